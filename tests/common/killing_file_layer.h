// A file layer that kills its process at its n-th change of a file (a write,
// truncation, rename, removal or creation), standing for a crash, a power cut
// or a killed program at that very point. With -1 it only counts.
#pragma once

#include <signal.h>

#include <filesystem>

#include "store/file_layer.h"

namespace canalix::testing {

class KillingLayer : public store::FileLayer {
 public:
  explicit KillingLayer(long killAt) : killAt_(killAt) {}
  long changes() const { return changes_; }
  int write(int fd, uint64_t offset, const void* buf, size_t n) override {
    change();
    return FileLayer::write(fd, offset, buf, n);
  }
  int truncate(int fd, uint64_t bytes) override {
    change();
    return FileLayer::truncate(fd, bytes);
  }
  int rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
    change();
    return FileLayer::rename(from, to);
  }
  int remove(const std::filesystem::path& path) override {
    change();
    return FileLayer::remove(path);
  }
  int open(const std::filesystem::path& path, bool writable, bool create, int& fd) override {
    if (create) change();
    return FileLayer::open(path, writable, create, fd);
  }

 private:
  void change() {
    if (++changes_ == killAt_) ::raise(SIGKILL);
  }
  long killAt_;
  long changes_ = 0;
};

}  // namespace canalix::testing
