// A file layer that counts the reads made on table files (.DBF), so that a
// test can tell how many records an operation read without timing it.
#pragma once

#include <algorithm>
#include <cctype>
#include <set>
#include <string>

#include "store/file_layer.h"

namespace canalix::testing {

class CountingFileLayer : public store::FileLayer {
 public:
  int open(const std::filesystem::path& path, bool writable, bool create, int& fd) override {
    const int rc = store::FileLayer::open(path, writable, create, fd);
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    if (rc == 0 && ext == ".DBF") tables_.insert(fd);
    return rc;
  }
  void close(int fd) override {
    tables_.erase(fd);
    store::FileLayer::close(fd);
  }
  int read(int fd, uint64_t offset, void* buf, size_t n, size_t& got) override {
    if (tables_.count(fd)) ++tableReads;
    return store::FileLayer::read(fd, offset, buf, n, got);
  }

  long tableReads = 0;  // reads of table files since the last reset

 private:
  std::set<int> tables_;
};

}  // namespace canalix::testing
