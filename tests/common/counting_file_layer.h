// A file layer that counts the reads made on table files (.DBF) and on index
// files (.CDX), and the looks at a file's size, so that a test can tell how
// many records and pages an operation read without timing it.
#pragma once

#include <algorithm>
#include <cctype>
#include <map>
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
    if (rc == 0 && (ext == ".DBF" || ext == ".CDX")) files_[fd] = ext == ".DBF" ? kTable : kIndex;
    return rc;
  }
  void close(int fd) override {
    files_.erase(fd);
    store::FileLayer::close(fd);
  }
  int read(int fd, uint64_t offset, void* buf, size_t n, size_t& got) override {
    if (auto it = files_.find(fd); it != files_.end()) ++(it->second == kTable ? tableReads : indexReads);
    return store::FileLayer::read(fd, offset, buf, n, got);
  }
  int size(int fd, uint64_t& bytes) override {
    if (auto it = files_.find(fd); it != files_.end() && it->second == kTable) ++tableSizes;
    return store::FileLayer::size(fd, bytes);
  }
  void reset() { tableReads = indexReads = tableSizes = 0; }

  long tableReads = 0;  // reads of table files since the last reset
  long indexReads = 0;  // reads of index files
  long tableSizes = 0;  // looks at a table file's size (the record count in shared use)

 private:
  enum Kind { kTable, kIndex };
  std::map<int, Kind> files_;
};

}  // namespace canalix::testing
