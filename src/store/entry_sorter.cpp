// The external sort of a tag build: in-memory records sorted by position,
// run files written and read back through the file layer in large blocks,
// and a merge of the runs by a heap of their current records.
#include "store/entry_sorter.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <queue>

#include "store/engine_error.h"
#include "store/file_layer.h"
#include "store/work_folder.h"

namespace canalix::store {
namespace {

constexpr size_t kBlock = 256 * 1024;  // bytes read or written at a time

std::filesystem::path newRunFile() {
  static std::atomic<unsigned> next{0};
  // Each name joins the process id with a counter shared by every sorter in the process, so two
  // runs never get the same file in the private work folder.
  return privateWorkFolder() / ("ORDEN" + std::to_string(getpid()) + "-" + std::to_string(next++) + ".TMP");
}

size_t buildMemory = 24u << 20;

}  // namespace

size_t tagBuildMemory() { return buildMemory; }
void setTagBuildMemory(size_t bytes) { buildMemory = bytes; }

// Reads one run file back a block at a time; when a load gets no bytes the block is empty and
// done() turns true.
struct EntrySorter::Run {
  FileLayer& env;
  std::filesystem::path path;
  size_t width;
  int fd = -1;
  uint64_t offset = 0;  // of the next block in the file
  std::string block;
  size_t at = 0;  // of the current record in `block`

  Run(FileLayer& e, std::filesystem::path p, size_t w) : env(e), path(std::move(p)), width(w) {
    if (const int rc = env.open(path, false, false, fd))
      throw EngineError(err::kRead, err::kReadSub, "ORDCREATE", path.string(), std::strerror(rc));
    load();
  }
  ~Run() {
    if (fd >= 0) env.close(fd);
  }
  bool done() const { return at >= block.size(); }
  const char* current() const { return block.data() + at; }
  void advance() {
    at += width;
    if (at >= block.size()) load();
  }
  void load() {
    // Blocks hold whole records only: with width 14, 262144 / 14 = 18724 records, so 262136 bytes
    // are asked for and no record is split across two reads.
    block.resize(kBlock / width * width);
    size_t got = 0;
    if (const int rc = env.read(fd, offset, block.data(), block.size(), got))
      throw EngineError(err::kRead, err::kReadSub, "ORDCREATE", path.string(), std::strerror(rc));
    // A run file whose size is not a whole number of records was cut short.
    if (got % width != 0) throw EngineError(err::kRead, err::kReadSub, "ORDCREATE", path.string(), "ordenación incompleta");
    block.resize(got);
    offset += got;
    at = 0;
  }
};

EntrySorter::EntrySorter(FileLayer& env, int keyLength) : env_(env), width_(size_t(keyLength) + 4) {}

EntrySorter::~EntrySorter() {
  // The runs close their files before the files are removed.
  runs_.clear();
  for (const auto& f : runFiles_) env_.remove(f);
}

void EntrySorter::add(const std::string& key, uint32_t recno) {
  records_.append(key);
  // Big-endian, so memcmp breaks a tie of keys by record number: 258 (00 00 01 02) sorts after 255
  // (00 00 00 FF).
  const char rec[4] = {char(recno >> 24), char(recno >> 16), char(recno >> 8), char(recno)};
  records_.append(rec, 4);
  ++count_;
}

// Sorts the positions rather than moving the records; each comparison covers the key and the
// record number together.
std::vector<uint32_t> EntrySorter::sortedPositions() const {
  std::vector<uint32_t> order(count_);
  for (size_t i = 0; i < count_; ++i) order[i] = uint32_t(i);
  const char* base = records_.data();
  const size_t w = width_;
  std::sort(order.begin(), order.end(),
            [base, w](uint32_t a, uint32_t b) { return std::memcmp(base + a * w, base + b * w, w) < 0; });
  return order;
}

void EntrySorter::spill() {
  // An empty sorter writes no run, so no empty run file is ever left.
  if (count_ == 0) return;
  const std::filesystem::path path = newRunFile();
  // Recorded before the open so the destructor removes even a run that failed halfway.
  runFiles_.push_back(path);
  int fd = -1;
  auto failed = [&](int rc) {
    if (fd >= 0) env_.close(fd);
    throw EngineError(err::kWrite, err::kWriteSub, "ORDCREATE", path.string(), std::strerror(rc));
  };
  if (const int rc = env_.open(path, true, true, fd)) failed(rc);
  std::string block;
  uint64_t offset = 0;
  for (uint32_t i : sortedPositions()) {
    block.append(records_, i * width_, width_);
    if (block.size() < kBlock) continue;
    if (const int rc = env_.write(fd, offset, block.data(), block.size())) failed(rc);
    offset += block.size();
    block.clear();
  }
  // Writes whatever is left of the last block, which may be empty.
  if (const int rc = env_.write(fd, offset, block.data(), block.size())) failed(rc);
  env_.close(fd);
  records_.clear();
  count_ = 0;
}

EntrySource EntrySorter::sorted() {
  auto decode = [keyLength = width_ - 4](const char* r, IndexEntry& e) {
    e.key.assign(r, keyLength);
    const auto* b = reinterpret_cast<const unsigned char*>(r + keyLength);
    e.recno = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | uint32_t(b[3]);
  };
  // Without runs the entries are read straight from records_ in sorted order, so the source needs
  // the sorter alive.
  if (runFiles_.empty()) {
    // Everything in memory: no file at all.
    return [this, decode, order = sortedPositions(), i = size_t(0)](IndexEntry& e) mutable {
      if (i == order.size()) return false;
      decode(records_.data() + order[i++] * width_, e);
      return true;
    };
  }
  // The entries still in memory become one more run, so the merge reads only files.
  spill();
  runs_.clear();
  for (const auto& f : runFiles_) runs_.push_back(std::make_unique<Run>(env_, f, width_));
  // std::priority_queue keeps its greatest element on top; comparing with "greater" puts the run
  // whose current record is smallest there.
  auto later = [w = width_](const Run* a, const Run* b) { return std::memcmp(a->current(), b->current(), w) > 0; };
  std::priority_queue<Run*, std::vector<Run*>, decltype(later)> heap(later);
  for (const auto& r : runs_)
    if (!r->done()) heap.push(r.get());
  // Each call takes the run with the smallest record, hands that record out, moves the run on and
  // puts it back unless it is exhausted.
  return [decode, heap = std::move(heap)](IndexEntry& e) mutable {
    if (heap.empty()) return false;
    Run* r = heap.top();
    heap.pop();
    decode(r->current(), e);
    r->advance();
    if (!r->done()) heap.push(r);
    return true;
  };
}

}  // namespace canalix::store
