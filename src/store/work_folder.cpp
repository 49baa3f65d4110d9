// The private work folder: mkdtemp on first use, removed at exit.
#include "store/work_folder.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include "store/engine_error.h"

namespace canalix::store {
namespace {

// Owns the folder for the life of the process.
class WorkFolder {
 public:
  WorkFolder() {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) base = "/tmp";
    std::string name = (std::filesystem::absolute(base) / "canalix-XXXXXX").string();
    if (::mkdtemp(name.data()) == nullptr)
      throw EngineError(err::kCreate, err::kCreateSub, "carpeta de trabajo", name, std::strerror(errno));
    path_ = name;
  }
  ~WorkFolder() {
    // A forked child leaving through exit() must not take its parent's folder.
    if (::getpid() != owner_) return;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  pid_t owner_ = ::getpid();
};

}  // namespace

const std::filesystem::path& privateWorkFolder() {
  static const WorkFolder folder;
  return folder.path();
}

}  // namespace canalix::store
