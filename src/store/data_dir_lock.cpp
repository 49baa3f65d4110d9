// The data directory's lock on the first byte of CANALIX.LCK.
#include "store/data_dir_lock.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include "store/engine_error.h"

namespace canalix::store {
namespace {

FileLayer& realLayer() {
  static FileLayer layer;
  return layer;
}

constexpr std::string_view kMarkPrefix = "CANALIX-";
constexpr std::string_view kMarkSuffix = ".RUN";

bool isMark(const std::string& name) {
  return name.size() > kMarkPrefix.size() + kMarkSuffix.size() && name.starts_with(kMarkPrefix) &&
         name.ends_with(kMarkSuffix);
}

std::string machineName() {
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) != 0 || !host[0]) return "equipo";
  std::string name = host;
  for (char& c : name)
    if (c == '/' || c == '.') c = '_';
  return name;
}

}  // namespace

DataDirLock::DataDirLock(const std::filesystem::path& dir, FileLayer* env)
    : env_(env ? env : &realLayer()), dir_(dir) {
  const std::filesystem::path path = dir / kDataDirLockFile;
  int rc = env_->open(path, true, false, fd_);
  // Created empty when missing; two copies creating it at once both find it empty.
  if (rc == ENOENT) rc = env_->open(path, true, true, fd_);
  if (rc != 0)
    throw EngineError(err::kOpen, err::kOpenSub, "DBUSEAREA", path.string(), std::strerror(rc));
}

DataDirLock::~DataDirLock() {
  release();
  env_->close(fd_);
}

LockResult DataDirLock::take(LockKind kind) {
  const LockResult result = env_->lock(fd_, 0, 1, kind);
  if (result == LockResult::kGranted) kind_ = kind == LockKind::kShared ? Held::kShared : Held::kExclusive;
  return result;
}

LockResult DataDirLock::share() {
  const LockResult result = take(LockKind::kShared);
  if (result == LockResult::kGranted && markFd_ < 0) placeMark();
  return result;
}

// A mark whose lock can be had belongs to no running copy. Ours is locked
// under a private name before it takes its own, so no copy starting at the
// same moment can take it for a dead one.
void DataDirLock::placeMark() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir_, ec)) {
    if (!isMark(entry.path().filename().string())) continue;
    int fd = -1;
    if (env_->open(entry.path(), true, false, fd) != 0) continue;
    if (env_->lock(fd, 0, 1, LockKind::kExclusive) == LockResult::kGranted) {
      deadCopies_ = true;
      env_->remove(entry.path());
    }
    env_->close(fd);
  }
  const std::string own = std::string(kMarkPrefix) + machineName() + "-" + std::to_string(getpid());
  const std::filesystem::path aside = dir_ / ("." + own + ".tmp");
  if (env_->open(aside, true, true, markFd_) != 0) {
    markFd_ = -1;
    return;  // a directory that takes no mark still works; only a later repair is lost
  }
  mark_ = dir_ / (own + std::string(kMarkSuffix));
  if (env_->lock(markFd_, 0, 1, LockKind::kExclusive) != LockResult::kGranted || env_->rename(aside, mark_) != 0) {
    env_->remove(aside);
    env_->close(markFd_);
    markFd_ = -1;
  }
}

void DataDirLock::removeMark() {
  if (markFd_ < 0) return;
  env_->remove(mark_);
  env_->close(markFd_);
  markFd_ = -1;
}

LockResult DataDirLock::makeExclusive() { return take(LockKind::kExclusive); }

void DataDirLock::release() {
  removeMark();
  if (kind_ == Held::kNone) return;
  env_->unlock(fd_, 0, 1);
  kind_ = Held::kNone;
}

}  // namespace canalix::store
