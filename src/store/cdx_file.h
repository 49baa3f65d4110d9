// One compound index file (.CDX): the tag directory, one B+tree of keys and
// record numbers per tag in 512-byte pages (interior pages and compressed
// leaf pages of the published CDX layout), the free-page list, and the lock
// byte and change counter through which copies of the program share it.
//
// Keys are byte strings of the tag's key length, compared as unsigned bytes,
// ties broken by record number; a descending tag is stored ascending and read
// backwards by the engine. What a key means is the engine's business.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "store/file_layer.h"

namespace canalix::store {

struct IndexEntry {
  std::string key;
  uint32_t recno;
  friend bool operator==(const IndexEntry&, const IndexEntry&) = default;
};
// Key bytes, then record number.
bool entryLess(const IndexEntry& a, const IndexEntry& b);

// Hands out the entries of a tag being built, one at a time in ascending
// order, into its argument; false once every entry has been handed out.
using EntrySource = std::function<bool(IndexEntry&)>;
// Inserts go into a leaf that has room without decoding it key by key (on
// unless a test turns it off to compare the bytes with the decoded path).
void setLeafInsertInPlace(bool on);

// A source over `sorted`, which must outlive it.
EntrySource entriesOf(const std::vector<IndexEntry>& sorted);

struct CdxTag {
  std::string name;      // upper case
  uint32_t header = 0;   // file offset of the tag header
  uint32_t root = 0;
  int keyLength = 0;
  uint8_t options = 0;
  bool descending = false;
  std::string keyExpression;
  std::string forExpression;
  char fill = ' ';  // trailing fill byte: blank for character keys, 0 for the others
};

// At most `limit` values by page offset; past the limit the oldest put go
// first, a few at a time, so that a large walk never empties the cache.
template <class V>
class PageCache {
 public:
  explicit PageCache(size_t limit) : limit_(limit) {}
  V* find(uint32_t at) {
    auto it = map_.find(at);
    return it == map_.end() ? nullptr : &it->second;
  }
  V& put(uint32_t at, V v) {
    auto [it, fresh] = map_.insert_or_assign(at, std::move(v));
    if (fresh) age_.push_back(at);
    while (map_.size() > limit_ && !age_.empty()) {
      if (age_.front() != at) map_.erase(age_.front());
      age_.pop_front();
    }
    // Offsets erased and put again leave stale places in the queue.
    if (age_.size() > 4 * limit_) {
      std::deque<uint32_t> live;
      for (uint32_t a : age_)
        if (map_.count(a)) live.push_back(a);
      age_.swap(live);
    }
    return map_.find(at)->second;
  }
  void erase(uint32_t at) { map_.erase(at); }
  void clear() {
    map_.clear();
    age_.clear();
  }
  size_t size() const { return map_.size(); }

 private:
  std::unordered_map<uint32_t, V> map_;
  std::deque<uint32_t> age_;
  size_t limit_;
};

class CdxFile {
 public:
  // Opens and validates an index file; throws 21/1003 or 32/1012. Returns
  // null (errno in `errnoOut`) when the system refuses access.
  static std::unique_ptr<CdxFile> open(FileLayer& env, const std::filesystem::path& path, bool readOnly,
                                       int& errnoOut);
  // Writes a new index file with an empty tag directory (aside, then renamed).
  static void create(FileLayer& env, const std::filesystem::path& path);
  ~CdxFile();
  CdxFile(const CdxFile&) = delete;
  CdxFile& operator=(const CdxFile&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Tags in order of their header offsets: order n is tags()[n - 1]. Re-read
  // when another copy changed the file.
  const std::vector<CdxTag>& tags();
  int tagNumber(const std::string& name);  // 0 when absent
  void setFill(int order, char fill);

  // Every entry of tag `order`, ascending; cached until the file changes.
  const std::vector<IndexEntry>& entries(int order);
  // Visits the entries of tag `order` from the first entry not below `from`
  // (above it when !inclusive) upwards, or from the last entry not above it
  // (below it when !inclusive) downwards, while `visit` returns true. One
  // shared lock covers the whole visit. A visit that starts within the leaf
  // where the last visit of that tag ended starts there, without going down
  // from the root, while the file has not changed.
  void scan(int order, const IndexEntry& from, bool forward, bool inclusive,
            const std::function<bool(const IndexEntry&)>& visit);
  // The number of entries e of tag `order` with low <= e <= high, counted
  // leaf by leaf (whole leaves inside the range by their size alone).
  uint32_t count(int order, const IndexEntry& low, const IndexEntry& high);
  // Problems of the tree of tag `order` (links, order of keys, interior keys
  // that are not the highest of their page), in Spanish; empty when sound.
  std::vector<std::string> verify(int order);
  // Problems of the file as a whole, in Spanish; empty when sound: the tag
  // directory (its tree readable, each name once), every page of the
  // directory and of every tag reached exactly once across them all and
  // readable, no interior page without keys, and the free-page list inside
  // the file, ending, and clear of every page in use.
  std::vector<std::string> audit();

  // Changes, each under the exclusive index lock.
  void insert(int order, const IndexEntry& e);
  void remove(int order, const IndexEntry& e);
  // Creates tag `name` (or replaces the tag of that name, keeping its number)
  // holding `sorted` entries; returns its order number.
  int createTag(const std::string& name, const std::string& keyExpression, const std::string& forExpression,
                int keyLength, char fill, bool descending, const std::vector<IndexEntry>& sorted);
  // The same, with the entries handed out by `sorted` as the leaves are
  // packed, so that they need not all be in memory at once.
  int createTagFrom(const std::string& name, const std::string& keyExpression, const std::string& forExpression,
                    int keyLength, char fill, bool descending, const EntrySource& sorted);
  // Replaces the entries of tag `order` (after a pack).
  void rebuild(int order, const std::vector<IndexEntry>& sorted);
  void rebuildFrom(int order, const EntrySource& sorted);
  void sync();

  class Lock;  // shared or exclusive hold of the lock byte (cdx_file.cpp)

  // Holds the exclusive lock across several changes, so that they cost one
  // lock and one step of the change counter.
  class ChangeScope {
   public:
    explicit ChangeScope(CdxFile& f);
    ~ChangeScope();
    // Writes what the scope changed now, so that a failed write is thrown
    // (the scope's end writes it too, but cannot throw). The lock is kept.
    void finish();

   private:
    std::unique_ptr<Lock> lock_;
  };

  // A burst of reads (a walk, an evaluation, a page of a list): from
  // beginBurst to the matching endBurst the shared lock a read takes is kept
  // for the reads that follow, and let go (then taken again, the change
  // counter read anew) after kBurstReads reads or kBurstTime, so that a copy
  // waiting to change the file waits no longer than that. A change of this
  // copy lets the kept lock go first. Bursts nest.
  static constexpr int kBurstReads = 1024;
  static constexpr std::chrono::microseconds kBurstTime{2000};
  void beginBurst();
  void endBurst();
  // Lets go the lock every burst of this process keeps (before a lock on a
  // table, which another copy may hold while it waits for an index lock).
  static void releaseBursts();

  // A burst of changes (an import, a generation's appends): from
  // beginWriteBurst to the matching endWriteBurst the exclusive lock a change
  // takes is kept for the changes that follow, and the pages they change
  // reach the file once, when it is let go: as a change ends kBurstTime after
  // the lock was taken, before a lock of another open file of the same index
  // in this process, and at the end of the burst. Other copies then see every
  // change; none waits longer than that. Bursts nest. Requires: the burst
  // wraps a run of changes with no waiting in it (the lock is let go only as
  // a change ends).
  void beginWriteBurst();
  void endWriteBurst();
  // True while a burst keeps the exclusive lock, its changes not all in the file yet.
  bool holdingChanges() const { return writeHeld_; }
  // Writes what a burst keeps back and lets its lock go (the burst goes on).
  void letGoOfChanges();

  // Holds the shared lock across several reads, so that they see one state
  // of the file while other copies wait to change it.
  class ReadScope {
   public:
    explicit ReadScope(CdxFile& f);
    ~ReadScope();

   private:
    std::unique_ptr<Lock> lock_;
  };

  // Within a ReadScope, for a check that reads every page: the whole file is
  // read in large sequential reads and its pages are served from that copy.
  // The pages of an index grown by appends lie anywhere in the file, and each
  // read of one would be a round trip over the network. A file larger than
  // kWholeFileLimit is read page by page as usual.
  static constexpr uint64_t kWholeFileLimit = uint64_t(256) << 20;
  class WholeFileScope {
   public:
    explicit WholeFileScope(CdxFile& f);
    ~WholeFileScope();

   private:
    CdxFile& f_;
  };

 private:
  CdxFile(FileLayer& env, std::filesystem::path path, int fd, bool readOnly);
  struct Node;
  void refresh();  // drops caches when offsets 4 to 11 differ from what was last seen
  void forgetWhatWasRead();  // every page, node and tag read from the file, to be read again
  void readDirectory();
  void validate();  // the headers and roots against the file, under the shared lock
  // The page at `offset`, from the cache; valid until the next page is read.
  const std::string& page(uint32_t offset);
  std::string tagHeader(uint32_t offset);  // the two pages of a tag header
  // Under the exclusive lock a page written is kept in `dirty_` and reaches
  // the file when the lock is let go (or when too many wait), runs of
  // neighbouring pages in one write each.
  void writePage(uint32_t offset, const std::string& bytes);
  void writeDirty();
  // What a hold of the exclusive lock does as it ends: the pages it changed
  // written, then the free-list head and the next change counter. With
  // `failed` (an error is on its way up) changes none of which reached the
  // file yet are dropped instead, the caches with them.
  void endChange(bool failed);
  uint32_t allocatePage();
  uint32_t appendPages(int count);
  void freePage(uint32_t offset);
  void freeTree(uint32_t root, int keyLength, char fill);
  Node readNode(uint32_t offset, int keyLength, char fill);
  // The node at `offset` decoded once and kept while the file does not change.
  std::shared_ptr<const Node> cachedNode(uint32_t offset, int keyLength, char fill);
  bool keepWriteHold() const;  // a burst of changes keeps its exclusive hold a while longer
  void forgetWriteHold();      // the hold is no longer a burst's
  void releaseBurst();  // lets the lock a burst kept go
  void forgetBurst();   // the lock is no longer the burst's (it is let go with the read holding it)
  void checkSorted(const Node& n, uint32_t offset) const;
  // The leaf where a visit from `from` starts, and the position in it.
  std::pair<std::shared_ptr<const Node>, long> startLeaf(int order, const CdxTag& t, const IndexEntry& from,
                                                         bool forward, bool inclusive);
  uint64_t fileSize();  // what the file holds, with the pages still waiting to be written
  void writeNode(const Node& n, int keyLength, char fill);
  bool writeIfFits(const Node& n, int keyLength, char fill);
  // Writes leaf `n` (its links and attributes) with `recs.size()` entries,
  // keys back to back in `keys`; false, writing nothing, when they overflow.
  bool writeLeaf(const Node& n, const std::string& keys, const std::vector<uint32_t>& recs, int keyLength, char fill);
  // A leaf read flat (cdx_file.cpp): keys back to back, record numbers, and
  // each entry's compression as the page stores it.
  struct FlatLeaf;
  // Reads the page at `offset` flat, with the checks of readNode; false when
  // it is not a leaf.
  bool readFlatLeaf(uint32_t offset, int keyLength, char fill, FlatLeaf& leaf);
  // Writes entries [from, to) of `leaf` as the page `head`, their
  // compression taken as it stands; false, writing nothing, when they
  // overflow the page.
  bool writeFlatLeaf(const Node& head, const FlatLeaf& leaf, size_t from, size_t to, int keyLength);
  // Inserts `e` into the leaf at the end of `path`'s descent in its bytes:
  // into the leaf when it has room, else split in two, each half written
  // once, the parent changed in its bytes. What the decoded path would
  // write, byte for byte. kParentFull leaves in `pieces` the parent, decoded
  // with the two halves' entries, to be written (and split) by carry, and
  // `path` without it; kNotHere, having written nothing, leaves the insert
  // to the decoded path.
  enum class LeafInsert { kDone, kParentFull, kNotHere };
  LeafInsert insertIntoLeaf(CdxTag& tag, uint32_t offset, const IndexEntry& e,
                            std::vector<std::pair<uint32_t, size_t>>& path, std::vector<Node>& pieces);
  // Sets entry `i` of the interior page at `offset` to `e` (its child kept),
  // in the page's bytes; gives the page's highest entry in `last`.
  void setInteriorEntry(uint32_t offset, int keyLength, size_t i, const IndexEntry& e, IndexEntry& last);
  // Writes `pieces` (one changed page, or a page split in several) and
  // carries the change up `path` to the root, splitting what overflows.
  void carry(CdxTag& tag, int order, std::vector<Node> pieces, std::vector<std::pair<uint32_t, size_t>> path);
  // Writes a tree of the entries of `next` bottom-up, leaves packed full in
  // one pass; returns its root.
  uint32_t buildTree(const EntrySource& next, int keyLength, char fill);
  void writeTagHeader(const CdxTag& t);
  void rootChanged(int order, uint32_t root);
  // One step of a descent, read from the page's bytes: false when the page
  // at `offset` is a leaf; else its entry count and in `i` the first entry
  // not below `e` (count when none).
  bool interiorStep(uint32_t offset, int keyLength, const IndexEntry& e, size_t& i, size_t& count);
  uint32_t childAt(uint32_t offset, int keyLength, size_t i);  // child page of interior entry i
  bool interiorEntryIs(uint32_t offset, int keyLength, size_t i, const IndexEntry& e);
  void insertInto(CdxTag& tag, int order, const IndexEntry& e);
  void removeFrom(CdxTag& tag, const IndexEntry& e);
  void writeCounters();
  [[noreturn]] void corrupt(const std::string& detail) const;
  [[noreturn]] void ioFailed(int rc) const;

  FileLayer& env_;
  std::filesystem::path path_;
  int fd_;
  bool readOnly_;
  int lockDepth_ = 0;
  bool exclusive_ = false;
  bool changed_ = false;
  uint32_t freeHead_ = 0;
  uint32_t counter_ = 0;
  bool directoryValid_ = false;
  std::vector<CdxTag> tags_;
  std::map<std::string, char> fills_;  // by tag name, set by the engine
  PageCache<std::string> pages_{4096};
  PageCache<std::shared_ptr<const Node>> nodes_{2048};  // decoded pages of the tags' trees
  std::map<int, uint32_t> cursor_;                      // by order: the leaf its last visit ended in
  uint32_t nextRun_ = 0;  // the page after the last pages read
  std::string whole_;     // the file's bytes while a WholeFileScope lasts
  int burstDepth_ = 0;
  bool burstHeld_ = false;  // the shared lock is kept for the burst's next read
  int burstReads_ = 0;
  std::chrono::steady_clock::time_point burstSince_;
  std::map<int, std::vector<IndexEntry>> entries_;
  std::map<uint32_t, std::string> dirty_;  // pages written under the exclusive lock, not yet in the file
  std::vector<uint32_t> dirtyOrder_;       // the same, in the order they were first written
  bool wroteInHold_ = false;               // some of this hold's changes already reached the file
  uint64_t diskEnd_ = 0;                   // the file's size on disk, measured once per hold (0: not yet)
  uint64_t endSeen_ = 0;                   // the end with the pages this hold added
  int writeBurstDepth_ = 0;
  bool writeHeld_ = false;   // a burst of changes keeps the exclusive lock between changes
  bool keptInHold_ = false;  // changes that ended are waiting in the kept hold
  std::chrono::steady_clock::time_point writeSince_;
  bool oneAtATime_ = false;                // a change is reading: its pages lie anywhere, none read ahead
  std::unordered_set<uint32_t> ordered_;   // interior pages whose keys were found in order since they were read
};

}  // namespace canalix::store
