// The sort of a tag being built. Each entry is kept as one fixed-size record:
// the key's bytes (every key of a tag has the tag's key length) followed by
// the record number in 4 bytes big-endian, so that comparing two records byte
// by byte compares the entries as the index orders them (key, then record).
//
// Entries stay in memory until the builder calls spill(); spill() sorts them
// and writes them as one run file (the records back to back) in the process's
// private work folder. sorted() then merges the runs and what is still in
// memory, handing the entries out one at a time, so a tag of any size is
// built in the memory the builder allows.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "store/cdx_file.h"

namespace canalix::store {

class FileLayer;

// Bytes the entries of one tag build (all its tags together) may hold in
// memory before they are spilled to runs; 24 MB unless set (tests set less
// to make small builds go through the runs).
size_t tagBuildMemory();
void setTagBuildMemory(size_t bytes);

class EntrySorter {
 public:
  EntrySorter(FileLayer& env, int keyLength);
  ~EntrySorter();  // removes its run files
  EntrySorter(const EntrySorter&) = delete;
  EntrySorter& operator=(const EntrySorter&) = delete;

  // Requires: key.size() == keyLength.
  void add(const std::string& key, uint32_t recno);
  // Bytes held in memory by the entries added since the last spill.
  size_t memoryUsed() const { return records_.size() + 4 * count_; }
  // Writes the entries in memory as one sorted run. Throws 24/1011 when the
  // run file cannot be written.
  void spill();
  // Every entry added, ascending, one at a time; valid while the sorter
  // lives and nothing more is added. Throws 23/1010 when a run cannot be read.
  EntrySource sorted();

  struct Run;  // one run file being read back (entry_sorter.cpp)

 private:
  std::vector<uint32_t> sortedPositions() const;

  FileLayer& env_;
  size_t width_;  // bytes of one record: key length + 4
  std::string records_;
  size_t count_ = 0;
  std::vector<std::filesystem::path> runFiles_;
  std::vector<std::unique_ptr<Run>> runs_;
};

}  // namespace canalix::store
