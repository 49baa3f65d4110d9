// The compound index file: pages, the tag directory, B+tree upkeep and the
// sharing protocol (lock byte, change counter, free-list head).
#include "store/names.h"
#include "store/cdx_file.h"

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <optional>
#include <set>
#include <thread>
#include <utility>

#include "store/engine_error.h"

namespace canalix::store {
namespace {

constexpr uint32_t kPage = 512;
constexpr uint32_t kReadAhead = 8;       // pages read at once
constexpr uint32_t kLongReadAhead = 64;  // pages read at once going on from the last read
constexpr size_t kDirtyLimit = 1024;     // changed pages kept back at most before they are written
constexpr uint32_t kNone = 0xFFFFFFFF;
constexpr uint64_t kLockByte = 0x7FFFFFFE;
constexpr int kLeafRoom = 488;       // bytes of an empty leaf after its 24-byte header
constexpr int kInteriorRoom = 500;   // bytes of an interior page after its 12-byte header
constexpr uint16_t kRootAttr = 1, kLeafAttr = 2;
constexpr size_t kMaxDepth = 32;  // far beyond any real tree; a deeper one is a cycle
constexpr uint8_t kTagOptions = 0x60, kForOption = 0x08, kDirectoryOptions = 0xE0;

uint32_t le32(const std::string& p, size_t at) {
  return uint32_t(uint8_t(p[at])) | uint32_t(uint8_t(p[at + 1])) << 8 | uint32_t(uint8_t(p[at + 2])) << 16 |
         uint32_t(uint8_t(p[at + 3])) << 24;
}
uint16_t le16(const std::string& p, size_t at) { return uint16_t(uint8_t(p[at]) | uint8_t(p[at + 1]) << 8); }
uint32_t be32(const std::string& p, size_t at) {
  return uint32_t(uint8_t(p[at])) << 24 | uint32_t(uint8_t(p[at + 1])) << 16 | uint32_t(uint8_t(p[at + 2])) << 8 |
         uint32_t(uint8_t(p[at + 3]));
}
void putLe(std::string& p, size_t at, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) p[at + size_t(i)] = char((v >> (8 * i)) & 0xFF);
}
void putBe32(std::string& p, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[at + size_t(i)] = char((v >> (8 * (3 - i))) & 0xFF);
}
int bitLength(int v) {
  int bits = 0;
  while (v >> bits) ++bits;
  return bits;
}
uint64_t mask(int bits) { return bits >= 64 ? ~0ull : (1ull << bits) - 1; }

// The packing of a leaf page: its entry count and the bits of an entry's
// record number, duplicate count and trail count in its bytes per entry.
struct LeafLayout {
  int count, recBits, dupBits, trailBits, bpe;
};
// False when the header cannot describe a leaf of one page. Every field takes
// at least one bit, so no shift of leafEntry reaches the width of an entry.
bool readLeafLayout(const std::string& p, LeafLayout& l) {
  l = {le16(p, 2), uint8_t(p[20]), uint8_t(p[21]), uint8_t(p[22]), uint8_t(p[23])};
  return l.bpe >= 3 && l.bpe <= 8 && l.recBits + l.dupBits + l.trailBits == 8 * l.bpe && l.recBits >= 1 &&
         l.dupBits >= 1 && l.trailBits >= 1 && 24 + l.count * l.bpe <= int(kPage);
}
// Entry `i` of a leaf: its record number, the bytes it shares with the key
// before and the fill bytes it ends with.
struct LeafEntry {
  uint32_t rec;
  int dup, trail;
};
LeafEntry leafEntry(const std::string& p, const LeafLayout& l, int i) {
  uint64_t v = 0;
  if constexpr (std::endian::native == std::endian::little)
    std::memcpy(&v, p.data() + 24 + size_t(i * l.bpe), size_t(l.bpe));
  else
    for (int b = l.bpe - 1; b >= 0; --b) v = v << 8 | uint8_t(p[24 + size_t(i * l.bpe + b)]);
  return {uint32_t(v & mask(l.recBits)), int((v >> l.recBits) & mask(l.dupBits)),
          int((v >> (l.recBits + l.dupBits)) & mask(l.trailBits))};
}

std::string paddedName(const std::string& name) {
  std::string k = upperAscii(name).substr(0, 10);
  k.resize(10, ' ');
  return k;
}

// The compression of one leaf entry: `dup` bytes taken from the previous
// key, `trail` fill bytes left off the end. The duplicate count never
// reaches into the previous key's trailing fill, which is not stored in the
// page: readers that rebuild a key from the bytes actually stored (not from
// the fill) would otherwise take zero bytes for those blanks.
struct LeafCompression {
  int dup, trail;
};
LeafCompression leafCompression(const char* prev, const char* key, int keyLength, char fill) {
  int dup = 0;
  if (prev) {
    int stored = keyLength;
    while (stored > 0 && prev[stored - 1] == fill) --stored;
    while (dup < stored && prev[dup] == key[dup]) ++dup;
  }
  int trail = 0;
  while (trail < keyLength - dup && key[keyLength - 1 - trail] == fill) ++trail;
  return {dup, trail};
}
LeafCompression leafCompression(const std::string* prev, const std::string& key, int keyLength, char fill) {
  return leafCompression(prev ? prev->data() : nullptr, key.data(), keyLength, fill);
}

// Bytes per entry and bits of the record number of a leaf whose highest
// record number is `maxRec`.
struct EntryWidth {
  int bytesPerEntry, recBits;
};
EntryWidth entryWidth(uint32_t maxRec, int keyLength) {
  EntryWidth w{3, 24 - 2 * bitLength(keyLength)};
  while (w.recBits < 0 || maxRec > mask(w.recBits)) w.bytesPerEntry++, w.recBits += 8;
  return w;
}

// Bytes a leaf needs for `keys`, with its entry width; -1 when more than a page.
struct LeafShape {
  int bytesPerEntry, recBits, dupBits, total;
};
LeafShape leafShape(const std::vector<IndexEntry>& keys, int keyLength, char fill) {
  uint32_t maxRec = 0;
  for (const auto& e : keys) maxRec = std::max(maxRec, e.recno);
  const EntryWidth w = entryWidth(maxRec, keyLength);
  LeafShape s{w.bytesPerEntry, w.recBits, bitLength(keyLength), 0};
  int data = 0;
  const std::string* prev = nullptr;
  for (const auto& e : keys) {
    const auto [dup, trail] = leafCompression(prev, e.key, keyLength, fill);
    data += keyLength - dup - trail;
    prev = &e.key;
  }
  s.total = int(keys.size()) * s.bytesPerEntry + data;
  return s;
}

bool fitsNode(const std::vector<IndexEntry>& keys, bool leaf, int keyLength, char fill) {
  if (leaf) return leafShape(keys, keyLength, fill).total <= kLeafRoom;
  return int(keys.size()) <= kInteriorRoom / (keyLength + 8);
}

// Fills one page after another with sorted entries, in one pass: the bytes
// of the page being filled grow by each entry's share as it comes, so that a
// run is cut exactly where fitsNode would first refuse it.
class RunPacker {
 public:
  RunPacker(bool leaf, int keyLength, char fill) : leaf_(leaf), keyLength_(keyLength), fill_(fill) {}

  // Adds `e` to the run being filled; false, leaving `e` out, when the run
  // would no longer fit its page (a first entry always goes in).
  bool add(const IndexEntry& e) {
    if (!leaf_) {
      if (!run_.empty() && int(run_.size()) + 1 > kInteriorRoom / (keyLength_ + 8)) return false;
      run_.push_back(e);
      return true;
    }
    const auto [dup, trail] = leafCompression(run_.empty() ? nullptr : &run_.back().key, e.key, keyLength_, fill_);
    const uint32_t maxRec = std::max(maxRec_, e.recno);
    const int data = data_ + keyLength_ - dup - trail;
    if (!run_.empty() && int(run_.size() + 1) * entryWidth(maxRec, keyLength_).bytesPerEntry + data > kLeafRoom)
      return false;
    run_.push_back(e);
    maxRec_ = maxRec;
    data_ = data;
    return true;
  }
  bool empty() const { return run_.empty(); }
  std::vector<IndexEntry> take() {
    maxRec_ = 0;
    data_ = 0;
    return std::exchange(run_, {});
  }

 private:
  bool leaf_;
  int keyLength_;
  char fill_;
  std::vector<IndexEntry> run_;
  uint32_t maxRec_ = 0;
  int data_ = 0;
};

}  // namespace

bool entryLess(const IndexEntry& a, const IndexEntry& b) {
  const int c = std::memcmp(a.key.data(), b.key.data(), std::min(a.key.size(), b.key.size()));
  if (c != 0) return c < 0;
  if (a.key.size() != b.key.size()) return a.key.size() < b.key.size();
  return a.recno < b.recno;
}

struct CdxFile::Node {
  uint32_t offset = 0;
  uint16_t attr = 0;
  uint32_t left = kNone, right = kNone;
  std::vector<IndexEntry> keys;     // interior: the highest entry of each child
  std::vector<uint32_t> children;   // interior only
  bool leaf() const { return attr & kLeafAttr; }
};

// ---- lock ---------------------------------------------------------------------

class CdxFile::Lock {
 public:
  Lock(CdxFile& f, bool exclusive) : f_(f), unwinding_(std::uncaught_exceptions()) {
    if (exclusive && f.readOnly_)
      throw EngineError(err::kReadOnly, err::kReadOnlySub, "índice", f.path_.string(), "índice abierto solo para lectura");
    // No lock waits for a burst of changes of this process on the same
    // file through another area: two areas on one table lock against each other.
    for (CdxFile* h : std::vector<CdxFile*>(writeHolders()))
      if (h != &f && h->path_ == f.path_) h->letGoOfChanges();
    // The burst's own exclusive hold serves every lock of its file.
    if (f.lockDepth_ == 0 && f.writeHeld_) {
      ++f.lockDepth_;
      return;
    }
    // A change waits for no burst of this process, whatever area of the file
    // it comes through: two areas on one table lock against each other.
    if (exclusive) releaseAllBursts();
    if (f.lockDepth_ == 0 && f.burstHeld_) {
      // The lock a burst kept serves this read while it is young; a change,
      // or a read after it aged, lets it go so that waiting copies get in.
      if (!exclusive && ++f.burstReads_ < kBurstReads &&
          std::chrono::steady_clock::now() - f.burstSince_ < kBurstTime) {
        ++f.lockDepth_;
        return;
      }
      f.releaseBurst();
      std::this_thread::yield();
    }
    if (f.lockDepth_ == 0 || (exclusive && !f.exclusive_)) {
      const LockResult r = f.env_.lock(f.fd_, kLockByte, 1, exclusive ? LockKind::kExclusive : LockKind::kShared, true);
      if (r != LockResult::kGranted)
        throw EngineError(err::kIndexLock, err::kIndexLockSub, "índice", f.path_.string(), "no se puede bloquear el índice");
      f.exclusive_ = f.exclusive_ || exclusive;
      if (exclusive && f.writeBurstDepth_ > 0 && !f.writeHeld_) {
        f.writeHeld_ = true;
        f.writeSince_ = std::chrono::steady_clock::now();
        writeHolders().push_back(&f);
      }
      if (f.lockDepth_ == 0) {
        f.refresh();
        if (!exclusive && f.burstDepth_ > 0) {
          burstHolders().push_back(&f);
          f.burstHeld_ = true;
          f.burstReads_ = 0;
          f.burstSince_ = std::chrono::steady_clock::now();
        }
      }
    }
    ++f.lockDepth_;
  }
  // Ends the outermost hold's change, so that a write that fails is
  // reported as an error (a destructor could not throw it).
  void finish() {
    if (f_.lockDepth_ == 1 && f_.changed_ && !(f_.writeHeld_ && f_.keepWriteHold())) f_.endChange(false);
  }
  ~Lock() {
    if (--f_.lockDepth_ > 0) return;
    const bool failing = std::uncaught_exceptions() > unwinding_;
    if (f_.writeHeld_) {
      if (!failing && f_.keepWriteHold()) {
        f_.keptInHold_ = f_.keptInHold_ || f_.changed_;
        return;  // kept for the burst's next change
      }
      f_.forgetWriteHold();
      // Changes that ended earlier in the hold are kept whatever happens to this one.
      if (f_.changed_) f_.endChange(failing && !f_.keptInHold_);
      f_.keptInHold_ = false;
      f_.env_.unlock(f_.fd_, kLockByte, 1);
      f_.exclusive_ = false;
      return;
    }
    if (f_.changed_) f_.endChange(failing);
    if (f_.burstHeld_ && !f_.exclusive_) return;  // kept for the burst's next read
    f_.forgetBurst();
    f_.env_.unlock(f_.fd_, kLockByte, 1);
    f_.exclusive_ = false;
  }

 private:
  // The files of this process whose bursts of changes keep the exclusive lock.
  static std::vector<CdxFile*>& writeHolders() {
    static std::vector<CdxFile*> holders;
    return holders;
  }
  // The files of this process whose bursts keep the lock.
  static std::vector<CdxFile*>& burstHolders() {
    static std::vector<CdxFile*> holders;
    return holders;
  }
  static void releaseAllBursts() {
    const std::vector<CdxFile*> holders = burstHolders();
    for (CdxFile* f : holders) f->releaseBurst();
  }
  friend class CdxFile;
  CdxFile& f_;
  int unwinding_;
};

void CdxFile::beginWriteBurst() { ++writeBurstDepth_; }

void CdxFile::endWriteBurst() {
  if (writeBurstDepth_ == 0) return;
  if (--writeBurstDepth_ == 0) letGoOfChanges();
}

bool CdxFile::keepWriteHold() const {
  return writeBurstDepth_ > 0 && dirty_.size() < kDirtyLimit / 2 &&
         std::chrono::steady_clock::now() - writeSince_ < kBurstTime;
}

void CdxFile::forgetWriteHold() {
  writeHeld_ = false;
  auto& holders = Lock::writeHolders();
  holders.erase(std::remove(holders.begin(), holders.end(), this), holders.end());
}

void CdxFile::letGoOfChanges() {
  if (!writeHeld_ || lockDepth_ > 0) return;
  forgetWriteHold();
  struct LetGo {
    CdxFile& f;
    ~LetGo() {
      f.keptInHold_ = false;
      f.env_.unlock(f.fd_, kLockByte, 1);
      f.exclusive_ = false;
    }
  } letGo{*this};
  if (changed_) endChange(false);
}

void CdxFile::beginBurst() { ++burstDepth_; }

void CdxFile::releaseBursts() { Lock::releaseAllBursts(); }

void CdxFile::endBurst() {
  if (burstDepth_ == 0) return;
  if (--burstDepth_ == 0) releaseBurst();
}

void CdxFile::forgetBurst() {
  if (!burstHeld_) return;
  burstHeld_ = false;
  auto& holders = Lock::burstHolders();
  holders.erase(std::remove(holders.begin(), holders.end(), this), holders.end());
}

void CdxFile::releaseBurst() {
  if (!burstHeld_) return;
  forgetBurst();
  if (lockDepth_ == 0) env_.unlock(fd_, kLockByte, 1);
}

CdxFile::ChangeScope::ChangeScope(CdxFile& f) : lock_(std::make_unique<Lock>(f, true)) {}
CdxFile::ChangeScope::~ChangeScope() = default;
void CdxFile::ChangeScope::finish() { lock_->finish(); }

CdxFile::ReadScope::ReadScope(CdxFile& f) : lock_(std::make_unique<Lock>(f, false)) {}
CdxFile::ReadScope::~ReadScope() = default;

CdxFile::WholeFileScope::WholeFileScope(CdxFile& f) : f_(f) {
  const uint64_t size = f.fileSize();
  if (size > kWholeFileLimit) return;
  constexpr size_t kRead = 1 << 20;
  std::string bytes(size, '\0');
  size_t at = 0;
  while (at < bytes.size()) {
    size_t got = 0;
    if (const int rc = f.env_.read(f.fd_, at, bytes.data() + at, std::min(kRead, bytes.size() - at), got)) f.ioFailed(rc);
    if (got == 0) break;
    at += got;
  }
  bytes.resize(at);
  f.whole_ = std::move(bytes);
}
CdxFile::WholeFileScope::~WholeFileScope() { f_.whole_.clear(); }

// ---- open, create ---------------------------------------------------------------

CdxFile::CdxFile(FileLayer& env, std::filesystem::path path, int fd, bool readOnly)
    : env_(env), path_(std::move(path)), fd_(fd), readOnly_(readOnly) {}

CdxFile::~CdxFile() {
  try {
    letGoOfChanges();
  } catch (...) {
    // Closing goes on; what could not be written is mended at the next start.
  }
  forgetWriteHold();
  forgetBurst();
  env_.close(fd_);
}

void CdxFile::corrupt(const std::string& detail) const {
  throw EngineError(err::kCorrupt, err::kCorruptSub, "índice", path_.string(), detail);
}
void CdxFile::ioFailed(int rc) const {
  throw EngineError(err::kWrite, err::kWriteSub, "índice", path_.string(), std::strerror(rc));
}

std::unique_ptr<CdxFile> CdxFile::open(FileLayer& env, const std::filesystem::path& path, bool readOnly,
                                       int& errnoOut) {
  int fd = -1;
  errnoOut = env.open(path, !readOnly, false, fd);
  if (errnoOut == EACCES || errnoOut == EPERM) return nullptr;
  if (errnoOut != 0)
    throw EngineError(err::kIndexOpen, err::kIndexOpenSub, "DBSETINDEX", path.string(), std::strerror(errnoOut));
  std::unique_ptr<CdxFile> f(new CdxFile(env, path, fd, readOnly));
  f->validate();
  return f;
}

void CdxFile::create(FileLayer& env, const std::filesystem::path& path) {
  std::string bytes(3 * kPage, '\0');
  putLe(bytes, 0, 2 * kPage, 4);  // the directory's root: an empty leaf after its header
  putLe(bytes, 12, 10, 2);
  bytes[14] = char(kDirectoryOptions);
  bytes[15] = 1;
  std::string leaf(kPage, '\0');
  putLe(leaf, 0, kRootAttr | kLeafAttr, 2);
  putLe(leaf, 4, kNone, 4);
  putLe(leaf, 8, kNone, 4);
  putLe(leaf, 12, kLeafRoom, 2);
  // Entry layout for the 10-byte tag names: 4 bits per count, 16 for the offset.
  putLe(leaf, 14, 0xFFFF, 4);
  leaf[18] = leaf[19] = 15;
  leaf[20] = 16;
  leaf[21] = leaf[22] = 4;
  leaf[23] = 3;
  bytes.replace(2 * kPage, kPage, leaf);
  if (const int rc = writeFileAside(env, path, bytes))
    throw EngineError(err::kCreate, err::kCreateSub, "ORDCREATE", path.string(), std::strerror(rc));
}

void CdxFile::validate() {
  // The size is taken under the lock: another copy may grow the file and
  // point a root at the new pages between an earlier look and the lock.
  Lock lock(*this, false);
  const uint64_t size = fileSize();
  if (size <= 2 * kPage) corrupt("archivo de índice de " + std::to_string(size) + " bytes");
  auto checkHeader = [&](uint32_t at, const std::string& h, bool directory) {
    const uint32_t root = le32(h, 0);
    const int keyLength = le16(h, 12);
    if (root % kPage != 0 || root + kPage > size) corrupt("raíz fuera del archivo en la cabecera " + std::to_string(at));
    if (keyLength < 1 || keyLength > 240) corrupt("longitud de clave " + std::to_string(keyLength) + " no válida");
    if (directory) return;
    const int forPos = le16(h, 504), forLen = le16(h, 506), keyPos = le16(h, 508), keyLen = le16(h, 510);
    if (keyLen < 2 || keyPos + keyLen > int(kPage) || forLen < 1 || forPos + forLen > int(kPage))
      corrupt("expresiones fuera de la cabecera " + std::to_string(at));
  };
  checkHeader(0, tagHeader(0), true);
  for (const CdxTag& t : tags()) {
    if (t.header % kPage != 0 || t.header + 2 * kPage > size) corrupt("cabecera de etiqueta fuera del archivo");
    checkHeader(t.header, tagHeader(t.header), false);
  }
}

// ---- pages --------------------------------------------------------------------

void CdxFile::refresh() {
  std::string h(12, '\0');
  size_t got = 0;
  if (const int rc = env_.read(fd_, 0, h.data(), 12, got)) ioFailed(rc);
  const uint32_t freeHead = le32(h, 4), counter = be32(h, 8);
  if (freeHead == freeHead_ && counter == counter_ && directoryValid_) return;
  freeHead_ = freeHead;
  counter_ = counter;
  forgetWhatWasRead();
}

void CdxFile::forgetWhatWasRead() {
  whole_.clear();
  pages_.clear();
  nodes_.clear();
  cursor_.clear();
  entries_.clear();
  ordered_.clear();
  directoryValid_ = false;
}

uint64_t CdxFile::fileSize() {
  uint64_t size = 0;
  if (const int rc = env_.size(fd_, size)) ioFailed(rc);
  return std::max(size, endSeen_);
}

std::string CdxFile::tagHeader(uint32_t offset) {
  std::string h = page(offset);
  return h + page(offset + kPage);
}

const std::string& CdxFile::page(uint32_t offset) {
  if (!dirty_.empty())
    if (const auto d = dirty_.find(offset); d != dirty_.end()) return d->second;
  if (const std::string* cached = pages_.find(offset)) return *cached;
  if (offset % kPage != 0) corrupt("puntero de página " + std::to_string(offset) + " no múltiplo de 512");
  if (uint64_t(offset) + kPage <= whole_.size()) return pages_.put(offset, whole_.substr(offset, kPage));
  // The pages after it come with it: the leaves of a tag built in one go lie
  // one after another, so that a walk or a count finds its next leaves read.
  // A read that goes on where the last one ended reads further ahead.
  const uint32_t pages = oneAtATime_ ? 1 : offset == nextRun_ ? kLongReadAhead : kReadAhead;
  std::string run(size_t(pages) * kPage, '\0');
  size_t got = 0;
  if (const int rc = env_.read(fd_, offset, run.data(), run.size(), got)) ioFailed(rc);
  if (got < kPage) corrupt("página " + std::to_string(offset) + " fuera del archivo");
  nextRun_ = offset + uint32_t(got / kPage * kPage);
  for (size_t at = kPage; at + kPage <= got; at += kPage)
    if (!pages_.find(offset + uint32_t(at))) pages_.put(offset + uint32_t(at), run.substr(at, kPage));
  return pages_.put(offset, run.substr(0, kPage));
}

void CdxFile::writePage(uint32_t offset, const std::string& bytes) {
  whole_.clear();
  for (uint32_t at = 0; at < bytes.size(); at += kPage) {
    auto [it, fresh] = dirty_.try_emplace(offset + at);
    it->second.assign(bytes, at, kPage);
    if (fresh) dirtyOrder_.push_back(offset + at);
    nodes_.erase(offset + at);
    ordered_.erase(offset + at);
  }
  cursor_.clear();
  changed_ = true;
  // A long change (a tag built) goes to the file as it goes, in bounded memory.
  if (!exclusive_ || dirty_.size() >= kDirtyLimit) writeDirty();
}

void CdxFile::writeDirty() {
  // Pages past the end of the file first, in one write per run of them: a
  // copy that dies part way never leaves a page pointing beyond the end.
  // Then the others, in the order they were first changed.
  std::vector<uint32_t> order;
  order.reserve(dirty_.size());
  if (diskEnd_ > 0)
    for (auto it = dirty_.lower_bound(uint32_t(std::min<uint64_t>(diskEnd_, kNone))); it != dirty_.end(); ++it)
      order.push_back(it->first);
  for (uint32_t at : dirtyOrder_)
    if (diskEnd_ == 0 || at < diskEnd_) order.push_back(at);
  std::string run;
  for (size_t i = 0; i < order.size();) {
    size_t j = i + 1;
    while (j < order.size() && order[j] == order[j - 1] + kPage && j - i < kLongReadAhead) ++j;
    run.clear();
    for (size_t k = i; k < j; ++k) run += dirty_.at(order[k]);
    if (const int rc = env_.write(fd_, order[i], run.data(), run.size())) ioFailed(rc);
    wroteInHold_ = true;
    for (size_t k = i; k < j; ++k) {
      auto it = dirty_.find(order[k]);
      pages_.put(order[k], std::move(it->second));
      dirty_.erase(it);
    }
    i = j;
  }
  dirty_.clear();
  dirtyOrder_.clear();
  if (endSeen_ > diskEnd_) diskEnd_ = endSeen_;
}

void CdxFile::endChange(bool failed) {
  if (failed && !wroteInHold_) {
    // Nothing reached the file: it stays as it was, and so must what this
    // copy believes of it (roots, free list, pages) once read again.
    dirty_.clear();
    dirtyOrder_.clear();
    forgetWhatWasRead();
  } else {
    writeDirty();
    ++counter_;
    writeCounters();
  }
  changed_ = false;
  wroteInHold_ = false;
  diskEnd_ = endSeen_ = 0;
}

uint32_t CdxFile::appendPages(int count) {
  if (diskEnd_ == 0) {
    env_.size(fd_, diskEnd_);
    endSeen_ = std::max(endSeen_, diskEnd_);
  }
  const uint32_t at = uint32_t((endSeen_ + kPage - 1) / kPage * kPage);
  endSeen_ = uint64_t(at) + uint64_t(count) * kPage;
  writePage(at, std::string(size_t(count) * kPage, '\0'));
  return at;
}

uint32_t CdxFile::allocatePage() {
  if (freeHead_ == 0) return appendPages(1);
  const uint32_t at = freeHead_;
  if (at < 3 * kPage) corrupt("lista de páginas libres no válida");
  freeHead_ = le32(page(at), 0);
  if (freeHead_ == at || freeHead_ % kPage != 0 || freeHead_ >= fileSize()) corrupt("lista de páginas libres no válida");
  changed_ = true;
  return at;
}

void CdxFile::freePage(uint32_t offset) {
  std::string p(kPage, '\0');
  putLe(p, 0, freeHead_, 4);
  writePage(offset, p);
  freeHead_ = offset;
}

void CdxFile::writeCounters() {
  std::string b(8, '\0');
  putLe(b, 0, freeHead_, 4);
  putBe32(b, 4, counter_);
  if (const int rc = env_.write(fd_, 4, b.data(), 8)) ioFailed(rc);
  if (std::string* cached = pages_.find(0)) cached->replace(4, 8, b);
}

void CdxFile::sync() {
  if (!readOnly_) env_.sync(fd_);
}

// ---- nodes ----------------------------------------------------------------------

CdxFile::Node CdxFile::readNode(uint32_t offset, int keyLength, char fill) {
  const std::string& p = page(offset);
  Node n;
  n.offset = offset;
  n.attr = le16(p, 0);
  const int count = le16(p, 2);
  n.left = le32(p, 4);
  n.right = le32(p, 8);
  if (n.attr > 3) corrupt("página " + std::to_string(offset) + " de tipo desconocido");
  if (!n.leaf()) {
    if (count * (keyLength + 8) > kInteriorRoom) corrupt("página interior " + std::to_string(offset) + " desbordada");
    for (int i = 0; i < count; ++i) {
      const size_t at = 12 + size_t(i) * size_t(keyLength + 8);
      n.keys.push_back({p.substr(at, size_t(keyLength)), be32(p, at + size_t(keyLength))});
      n.children.push_back(be32(p, at + size_t(keyLength) + 4));
    }
    checkSorted(n, offset);
    return n;
  }
  LeafLayout l;
  if (!readLeafLayout(p, l)) corrupt("hoja " + std::to_string(offset) + " con cabecera no válida");
  const int bpe = l.bpe;
  size_t pos = kPage;
  n.keys.reserve(size_t(count));
  for (int i = 0; i < count; ++i) {
    const auto [rec, dup, trail] = leafEntry(p, l, i);
    const int len = keyLength - dup - trail;
    const size_t prevSize = i == 0 ? 0 : n.keys.back().key.size();
    if (len < 0 || size_t(dup) > prevSize || pos < size_t(24 + count * bpe + len))
      corrupt("hoja " + std::to_string(offset) + " con claves no válidas");
    pos -= size_t(len);
    // Built in place: the shared head of the previous key, the stored bytes, the fill.
    std::string key;
    key.reserve(size_t(keyLength));
    if (dup > 0) key.assign(n.keys.back().key, 0, size_t(dup));
    key.append(p, pos, size_t(len));
    key.append(size_t(trail), fill);
    n.keys.push_back({std::move(key), rec});
  }
  checkSorted(n, offset);
  return n;
}

void CdxFile::checkSorted(const Node& n, uint32_t offset) const {
  for (size_t i = 1; i < n.keys.size(); ++i)
    if (!entryLess(n.keys[i - 1], n.keys[i])) corrupt("página " + std::to_string(offset) + " con claves desordenadas");
}

void CdxFile::writeNode(const Node& n, int keyLength, char fill) { writeIfFits(n, keyLength, fill); }

bool CdxFile::writeIfFits(const Node& n, int keyLength, char fill) {
  if (!n.leaf() && int(n.keys.size()) > kInteriorRoom / (keyLength + 8)) return false;
  std::string p(kPage, '\0');
  putLe(p, 0, n.attr, 2);
  putLe(p, 2, n.keys.size(), 2);
  putLe(p, 4, n.left, 4);
  putLe(p, 8, n.right, 4);
  if (!n.leaf()) {
    for (size_t i = 0; i < n.keys.size(); ++i) {
      const size_t at = 12 + i * size_t(keyLength + 8);
      p.replace(at, size_t(keyLength), n.keys[i].key);
      putBe32(p, at + size_t(keyLength), n.keys[i].recno);
      putBe32(p, at + size_t(keyLength) + 4, n.children[i]);
    }
    writePage(n.offset, p);
    return true;
  }
  std::string keys;
  std::vector<uint32_t> recs;
  keys.reserve(n.keys.size() * size_t(keyLength));
  for (const IndexEntry& e : n.keys) {
    keys.append(e.key, 0, size_t(keyLength));
    keys.resize(keys.size() + size_t(keyLength) - std::min(e.key.size(), size_t(keyLength)), fill);
    recs.push_back(e.recno);
  }
  return writeLeaf(n, keys, recs, keyLength, fill);
}

struct CdxFile::FlatLeaf {
  Node head;  // links and attributes; no keys
  std::string keys;
  std::vector<uint32_t> recs;
  std::vector<LeafCompression> packed;
  bool canonical = true;  // every entry compressed as leafCompression compresses it
};

bool CdxFile::writeLeaf(const Node& n, const std::string& keys, const std::vector<uint32_t>& recs, int keyLength,
                        char fill) {
  FlatLeaf leaf;
  leaf.keys = keys;
  leaf.recs = recs;
  const size_t kl = size_t(keyLength);
  leaf.packed.resize(recs.size());
  for (size_t i = 0; i < recs.size(); ++i)
    leaf.packed[i] = leafCompression(i == 0 ? nullptr : keys.data() + (i - 1) * kl, keys.data() + i * kl, keyLength, fill);
  return writeFlatLeaf(n, leaf, 0, recs.size(), keyLength);
}

namespace {

// The bytes entries [from, to) of a flat leaf take, with their entry width.
LeafShape flatShape(const std::vector<uint32_t>& recs, const std::vector<LeafCompression>& packed, size_t from,
                    size_t to, int keyLength) {
  uint32_t maxRec = 0;
  int data = 0;
  for (size_t i = from; i < to; ++i) {
    data += keyLength - packed[i].dup - packed[i].trail;
    maxRec = std::max(maxRec, recs[i]);
  }
  const EntryWidth w = entryWidth(maxRec, keyLength);
  return {w.bytesPerEntry, w.recBits, bitLength(keyLength), int(to - from) * w.bytesPerEntry + data};
}

}  // namespace

bool CdxFile::writeFlatLeaf(const Node& n, const FlatLeaf& leaf, size_t from, size_t to, int keyLength) {
  const LeafShape s = flatShape(leaf.recs, leaf.packed, from, to, keyLength);
  if (s.total > kLeafRoom) return false;
  std::string p(kPage, '\0');
  putLe(p, 0, n.attr, 2);
  putLe(p, 2, to - from, 2);
  putLe(p, 4, n.left, 4);
  putLe(p, 8, n.right, 4);
  const size_t kl = size_t(keyLength);
  const int bits = s.dupBits;
  putLe(p, 12, uint32_t(kLeafRoom - s.total), 2);
  putLe(p, 14, mask(std::min(s.recBits, 32)), 4);
  p[18] = char(mask(bits));
  p[19] = char(mask(bits));
  p[20] = char(s.recBits);
  p[21] = char(bits);
  p[22] = char(bits);
  p[23] = char(s.bytesPerEntry);
  size_t pos = kPage;
  for (size_t i = from; i < to; ++i) {
    const auto [dup, trail] = leaf.packed[i];
    const uint64_t v = uint64_t(leaf.recs[i]) | uint64_t(dup) << s.recBits | uint64_t(trail) << (s.recBits + bits);
    putLe(p, 24 + (i - from) * size_t(s.bytesPerEntry), v, s.bytesPerEntry);
    const size_t len = size_t(keyLength - dup - trail);
    pos -= len;
    std::memcpy(p.data() + pos, leaf.keys.data() + i * kl + size_t(dup), len);
  }
  writePage(n.offset, p);
  return true;
}

// ---- trees ----------------------------------------------------------------------

namespace {

// Splits `keys` into runs that each fit one page, in order, each as full as
// it can be.
std::vector<std::vector<IndexEntry>> packRuns(const std::vector<IndexEntry>& keys, bool leaf, int keyLength, char fill) {
  std::vector<std::vector<IndexEntry>> runs;
  RunPacker packer(leaf, keyLength, fill);
  for (const IndexEntry& e : keys) {
    if (packer.add(e)) continue;
    runs.push_back(packer.take());
    packer.add(e);
  }
  if (!packer.empty() || runs.empty()) runs.push_back(packer.take());
  return runs;
}

}  // namespace

uint32_t CdxFile::buildTree(const EntrySource& next, int keyLength, char fill) {
  // Leaves first, in key order, each page taken when its first entry comes
  // and written once the page of the next is known (its right link); then
  // the interior levels over the highest entry of each page below.
  RunPacker packer(true, keyLength, fill);
  std::vector<IndexEntry> tops;
  std::vector<uint32_t> pages;
  Node leaf;
  leaf.offset = allocatePage();
  leaf.attr = kLeafAttr;
  IndexEntry e;
  while (next(e)) {
    if (packer.add(e)) continue;
    const uint32_t following = allocatePage();
    leaf.keys = packer.take();
    leaf.right = following;
    writeNode(leaf, keyLength, fill);
    tops.push_back(leaf.keys.back());
    pages.push_back(leaf.offset);
    leaf.left = leaf.offset;
    leaf.offset = following;
    packer.add(e);
  }
  leaf.keys = packer.take();
  leaf.right = kNone;
  if (pages.empty()) {
    leaf.attr |= kRootAttr;
    writeNode(leaf, keyLength, fill);
    return leaf.offset;
  }
  writeNode(leaf, keyLength, fill);
  tops.push_back(leaf.keys.back());
  pages.push_back(leaf.offset);
  for (;;) {
    std::vector<Node> level;
    size_t first = 0;
    for (auto& run : packRuns(tops, false, keyLength, fill)) {
      Node n;
      n.offset = allocatePage();
      n.children.assign(pages.begin() + long(first), pages.begin() + long(first + run.size()));
      first += run.size();
      n.keys = std::move(run);
      level.push_back(std::move(n));
    }
    for (size_t i = 0; i < level.size(); ++i) {
      level[i].left = i == 0 ? kNone : level[i - 1].offset;
      level[i].right = i + 1 == level.size() ? kNone : level[i + 1].offset;
    }
    if (level.size() == 1) {
      level[0].attr |= kRootAttr;
      writeNode(level[0], keyLength, fill);
      return level[0].offset;
    }
    tops.clear();
    pages.clear();
    for (Node& n : level) {
      writeNode(n, keyLength, fill);
      tops.push_back(n.keys.back());
      pages.push_back(n.offset);
    }
  }
}

void CdxFile::freeTree(uint32_t root, int keyLength, char fill) {
  // Every page is found before any is freed, so a damaged tree (a page reached
  // twice, or a cycle) is refused with the file still as it was.
  std::vector<uint32_t> pages;
  std::set<uint32_t> seen;
  std::function<void(uint32_t, int)> walk = [&](uint32_t at, int depth) {
    if (depth > int(kMaxDepth) || !seen.insert(at).second)
      corrupt("árbol con la página " + std::to_string(at) + " repetida");
    const Node n = readNode(at, keyLength, fill);
    for (uint32_t child : n.children) walk(child, depth + 1);
    pages.push_back(at);
  };
  walk(root, 0);
  for (uint32_t at : pages) freePage(at);
}

// Interior pages read in place: entries of key length + 8 bytes from byte 12,
// the key, then record number and child page big-endian.
namespace {

size_t interiorEntry(int keyLength, size_t i) { return 12 + i * size_t(keyLength + 8); }

// entryLess of the entry at `at` of page `p` and `e`, the entry left in the page.
bool storedLess(const std::string& p, size_t at, int keyLength, const IndexEntry& e) {
  const int c = std::memcmp(p.data() + at, e.key.data(), std::min(size_t(keyLength), e.key.size()));
  if (c != 0) return c < 0;
  if (size_t(keyLength) != e.key.size()) return size_t(keyLength) < e.key.size();
  return be32(p, at + size_t(keyLength)) < e.recno;
}

}  // namespace

bool CdxFile::interiorStep(uint32_t offset, int keyLength, const IndexEntry& e, size_t& i, size_t& count) {
  const std::string& p = page(offset);
  const uint16_t attr = le16(p, 0);
  if (attr > 3) corrupt("página " + std::to_string(offset) + " de tipo desconocido");
  if (attr & kLeafAttr) return false;
  count = le16(p, 2);
  if (int(count) * (keyLength + 8) > kInteriorRoom) corrupt("página interior " + std::to_string(offset) + " desbordada");
  // The order of the page, checked as a decoded page is checked, once
  // while it stays as it was read.
  for (size_t j = ordered_.count(offset) ? count : 1; j < count; ++j) {
    const size_t a = interiorEntry(keyLength, j - 1), b = a + size_t(keyLength + 8);
    const int c = std::memcmp(p.data() + a, p.data() + b, size_t(keyLength));
    if (c > 0 || (c == 0 && be32(p, a + size_t(keyLength)) >= be32(p, b + size_t(keyLength))))
      corrupt("página " + std::to_string(offset) + " con claves desordenadas");
  }
  ordered_.insert(offset);
  i = 0;
  while (i < count && storedLess(p, interiorEntry(keyLength, i), keyLength, e)) ++i;
  return true;
}

uint32_t CdxFile::childAt(uint32_t offset, int keyLength, size_t i) {
  return be32(page(offset), interiorEntry(keyLength, i) + size_t(keyLength) + 4);
}

bool CdxFile::interiorEntryIs(uint32_t offset, int keyLength, size_t i, const IndexEntry& e) {
  const std::string& p = page(offset);
  const size_t at = interiorEntry(keyLength, i);
  return e.key.size() == size_t(keyLength) && std::memcmp(p.data() + at, e.key.data(), size_t(keyLength)) == 0 &&
         be32(p, at + size_t(keyLength)) == e.recno;
}

namespace {

bool leafInPlace = true;

}  // namespace

void setLeafInsertInPlace(bool on) { leafInPlace = on; }

bool CdxFile::readFlatLeaf(uint32_t offset, int keyLength, char fill, FlatLeaf& leaf) {
  const size_t kl = size_t(keyLength);
  // The page as readNode reads it, with the same checks, into one string.
  const std::string& p = page(offset);
  Node& head = leaf.head;
  head.offset = offset;
  head.attr = le16(p, 0);
  head.left = le32(p, 4);
  head.right = le32(p, 8);
  if (head.attr > 3) corrupt("página " + std::to_string(offset) + " de tipo desconocido");
  if (!head.leaf()) return false;
  LeafLayout l;
  if (!readLeafLayout(p, l)) corrupt("hoja " + std::to_string(offset) + " con cabecera no válida");
  const int count = l.count, bpe = l.bpe;
  leaf.keys.resize(size_t(count) * kl);
  leaf.recs.resize(size_t(count));
  leaf.packed.resize(size_t(count));
  leaf.canonical = true;
  size_t pos = kPage;
  int storedBefore = 0;  // the bytes of the key before that are not trailing fill
  for (int i = 0; i < count; ++i) {
    const auto [rec, dup, trail] = leafEntry(p, l, i);
    leaf.recs[size_t(i)] = rec;
    leaf.packed[size_t(i)] = {dup, trail};
    const int len = keyLength - dup - trail;
    if (len < 0 || (i == 0 && dup > 0) || pos < size_t(24 + count * bpe + len))
      corrupt("hoja " + std::to_string(offset) + " con claves no válidas");
    pos -= size_t(len);
    char* key = leaf.keys.data() + size_t(i) * kl;
    if (dup > 0) std::memcpy(key, key - kl, size_t(dup));
    std::memcpy(key + dup, p.data() + pos, size_t(len));
    std::memset(key + dup + len, fill, size_t(trail));
    if (i > 0) {
      const int c = std::memcmp(key - kl, key, kl);
      if (c > 0 || (c == 0 && leaf.recs[size_t(i - 1)] >= rec))
        corrupt("página " + std::to_string(offset) + " con claves desordenadas");
    }
    // Whether leafCompression would store the entry so: the trail takes
    // every fill byte after the shared head, the head every byte it can.
    if (leaf.canonical) {
      const bool trailWhole = trail == keyLength - dup || key[keyLength - 1 - trail] != fill;
      const bool dupWhole = i == 0 || (dup <= storedBefore && (dup == storedBefore || (key - kl)[dup] != key[dup]));
      leaf.canonical = trailWhole && dupWhole;
    }
    int stored = keyLength - trail;
    while (stored > 0 && key[stored - 1] == fill) --stored;
    storedBefore = stored;
  }
  return true;
}

CdxFile::LeafInsert CdxFile::insertIntoLeaf(CdxTag& tag, uint32_t offset, const IndexEntry& e,
                                            std::vector<std::pair<uint32_t, size_t>>& path,
                                            std::vector<Node>& pieces) {
  const int keyLength = tag.keyLength;
  const char fill = tag.fill;
  const size_t kl = size_t(keyLength);
  if (e.key.size() != kl) return LeafInsert::kNotHere;
  thread_local FlatLeaf leaf;
  if (!readFlatLeaf(offset, keyLength, fill, leaf)) return LeafInsert::kNotHere;
  // After every entry not above e, as the decoded page takes it.
  size_t at = leaf.recs.size();
  while (at > 0) {
    const int c = std::memcmp(leaf.keys.data() + (at - 1) * kl, e.key.data(), kl);
    if (c < 0 || (c == 0 && leaf.recs[at - 1] <= e.recno)) break;
    --at;
  }
  leaf.keys.insert(at * kl, e.key);
  leaf.recs.insert(leaf.recs.begin() + long(at), e.recno);
  auto keyAt = [&](size_t i) { return leaf.keys.data() + i * kl; };
  const size_t count = leaf.recs.size();
  if (leaf.canonical) {
    // Only the new entry and the one after it compress differently.
    leaf.packed.insert(leaf.packed.begin() + long(at), leafCompression(at ? keyAt(at - 1) : nullptr, keyAt(at), keyLength, fill));
    if (at + 1 < count) leaf.packed[at + 1] = leafCompression(keyAt(at), keyAt(at + 1), keyLength, fill);
  } else {
    leaf.packed.resize(count);
    for (size_t i = 0; i < count; ++i) leaf.packed[i] = leafCompression(i ? keyAt(i - 1) : nullptr, keyAt(i), keyLength, fill);
  }
  Node& head = leaf.head;
  IndexEntry last;
  if (writeFlatLeaf(head, leaf, 0, count, keyLength)) {
    last = {std::string(keyAt(count - 1), kl), leaf.recs.back()};
  } else {
    // Split in two halves, as the decoded path splits a leaf: this page keeps
    // the lower half, a new page takes the upper. A root leaf, or halves that
    // do not fit, are left to the decoded path.
    if (path.empty()) return LeafInsert::kNotHere;
    const size_t half = count / 2;
    const LeafCompression firstOfUpper = leafCompression(nullptr, keyAt(half), keyLength, fill);
    const LeafCompression kept = leaf.packed[half];
    leaf.packed[half] = firstOfUpper;
    if (flatShape(leaf.recs, leaf.packed, 0, half, keyLength).total > kLeafRoom ||
        flatShape(leaf.recs, leaf.packed, half, count, keyLength).total > kLeafRoom) {
      leaf.packed[half] = kept;
      return LeafInsert::kNotHere;
    }
    Node lower = head, upper;
    lower.attr = uint16_t(head.attr & ~kRootAttr);
    upper.attr = lower.attr;
    upper.offset = allocatePage();
    upper.left = lower.offset;
    upper.right = head.right;
    lower.right = upper.offset;
    if (head.right != kNone) {
      // The right neighbour's left link, changed in its bytes.
      std::string neighbour = page(head.right);
      const uint16_t attr = le16(neighbour, 0);
      if (attr > 3 || !(attr & kLeafAttr)) corrupt("hoja " + std::to_string(head.right) + " enlazada no válida");
      putLe(neighbour, 4, upper.offset, 4);
      writePage(head.right, neighbour);
    }
    // `lower` keeps the packing of the first half; the upper starts afresh.
    leaf.packed[half] = kept;
    writeFlatLeaf(lower, leaf, 0, half, keyLength);
    leaf.packed[half] = firstOfUpper;
    writeFlatLeaf(upper, leaf, half, count, keyLength);
    const IndexEntry lowerLast{std::string(keyAt(half - 1), kl), leaf.recs[half - 1]};
    last = {std::string(keyAt(count - 1), kl), leaf.recs.back()};
    // The parent: the lower half's entry where the leaf's was, the upper's after it.
    const auto [parentAt, i] = path.back();
    const std::string& pp = page(parentAt);
    const size_t entries = le16(pp, 2), width = kl + 8;
    if (int(entries + 1) > kInteriorRoom / (keyLength + 8)) {
      path.pop_back();
      Node parent = readNode(parentAt, keyLength, fill);
      parent.keys[i] = lowerLast;
      parent.keys.insert(parent.keys.begin() + long(i + 1), last);
      parent.children.insert(parent.children.begin() + long(i + 1), upper.offset);
      pieces = {std::move(parent)};
      return LeafInsert::kParentFull;
    }
    std::string np(kPage, '\0');
    np.replace(0, 12, pp, 0, 12);
    putLe(np, 2, entries + 1, 2);
    const size_t split = interiorEntry(keyLength, i);
    np.replace(12, split - 12, pp, 12, split - 12);
    np.replace(split, kl, lowerLast.key);
    putBe32(np, split + kl, lowerLast.recno);
    np.replace(split + kl + 4, 4, pp, split + kl + 4, 4);
    np.replace(split + width, kl, last.key);
    putBe32(np, split + width + kl, last.recno);
    putBe32(np, split + width + kl + 4, upper.offset);
    const size_t rest = interiorEntry(keyLength, entries) - (split + width);
    np.replace(split + 2 * width, rest, pp, split + width, rest);
    const size_t top = interiorEntry(keyLength, entries);
    last = {np.substr(top, kl), be32(np, top + kl)};
    writePage(parentAt, np);
    path.pop_back();
  }
  // Up the tree while the changed page's highest entry is its parent's key for it.
  for (auto step = path.rbegin(); step != path.rend(); ++step) {
    if (interiorEntryIs(step->first, keyLength, step->second, last)) return LeafInsert::kDone;
    setInteriorEntry(step->first, keyLength, step->second, last, last);
  }
  return LeafInsert::kDone;
}

void CdxFile::setInteriorEntry(uint32_t offset, int keyLength, size_t i, const IndexEntry& e, IndexEntry& last) {
  const size_t kl = size_t(keyLength);
  std::string p = page(offset);
  const size_t entries = le16(p, 2);
  // Past the entries the page is zeros, as writeNode leaves it.
  const size_t end = interiorEntry(keyLength, entries);
  std::fill(p.begin() + long(end), p.end(), '\0');
  const size_t at = interiorEntry(keyLength, i);
  p.replace(at, kl, e.key);
  putBe32(p, at + kl, e.recno);
  const size_t top = interiorEntry(keyLength, entries - 1);
  last = {p.substr(top, kl), be32(p, top + kl)};
  writePage(offset, p);
}

// `order` 0 is the tag directory itself, whose keys are the tag names.
namespace {

// While it lives, pages are read one at a time.
struct OneAtATime {
  explicit OneAtATime(bool& flag) : flag_(flag), was_(flag) { flag_ = true; }
  ~OneAtATime() { flag_ = was_; }
  bool& flag_;
  bool was_;
};

}  // namespace

void CdxFile::insertInto(CdxTag& tag, int order, const IndexEntry& e) {
  const OneAtATime reads(oneAtATime_);
  // Descend to the leaf, choosing the first child whose highest entry is not
  // below e (the last when e is above them all). Interior pages are searched
  // in their bytes and decoded only when they must change.
  std::vector<std::pair<uint32_t, size_t>> path;
  uint32_t at = tag.root;
  for (size_t i = 0, count = 0; interiorStep(at, tag.keyLength, e, i, count);) {
    if (count == 0 || path.size() > kMaxDepth) corrupt("árbol de la etiqueta " + tag.name + " no válido");
    i = std::min(i, count - 1);
    path.push_back({at, i});
    at = childAt(at, tag.keyLength, i);
  }
  std::vector<Node> pieces;
  if (leafInPlace) {
    switch (insertIntoLeaf(tag, at, e, path, pieces)) {
      case LeafInsert::kDone: return;
      case LeafInsert::kParentFull: return carry(tag, order, std::move(pieces), std::move(path));
      case LeafInsert::kNotHere: break;
    }
  }
  Node node = readNode(at, tag.keyLength, tag.fill);
  node.keys.insert(std::upper_bound(node.keys.begin(), node.keys.end(), e, entryLess), e);
  pieces.clear();
  pieces.push_back(std::move(node));
  carry(tag, order, std::move(pieces), std::move(path));
}

void CdxFile::carry(CdxTag& tag, int order, std::vector<Node> pieces, std::vector<std::pair<uint32_t, size_t>> path) {
  // Write the changed node; when it overflows, split it and carry the new
  // siblings into its parent, up to a new root when the root splits.
  for (;;) {
    Node& first = pieces.front();
    // The usual change leaves the page within its size: written at once.
    const bool written = pieces.size() == 1 && writeIfFits(first, tag.keyLength, tag.fill);
    if (!written && !fitsNode(first.keys, first.leaf(), tag.keyLength, tag.fill)) {
      const bool leaf = first.leaf();
      const uint16_t attr = uint16_t(first.attr & ~kRootAttr);
      const uint32_t right = first.right;
      std::vector<IndexEntry> keys = std::move(first.keys);
      std::vector<uint32_t> children = std::move(first.children);
      const size_t half = keys.size() / 2;
      std::vector<std::vector<IndexEntry>> runs{{keys.begin(), keys.begin() + long(half)}, {keys.begin() + long(half), keys.end()}};
      if (!fitsNode(runs[0], leaf, tag.keyLength, tag.fill) || !fitsNode(runs[1], leaf, tag.keyLength, tag.fill))
        runs = packRuns(keys, leaf, tag.keyLength, tag.fill);
      std::vector<Node> split;
      size_t next = 0;
      for (size_t r = 0; r < runs.size(); ++r) {
        Node n;
        n.offset = r == 0 ? pieces.front().offset : allocatePage();
        n.attr = attr;
        if (!leaf) n.children.assign(children.begin() + long(next), children.begin() + long(next + runs[r].size()));
        next += runs[r].size();
        n.keys = std::move(runs[r]);
        split.push_back(std::move(n));
      }
      split.front().left = pieces.front().left;
      for (size_t r = 0; r + 1 < split.size(); ++r) {
        split[r].right = split[r + 1].offset;
        split[r + 1].left = split[r].offset;
      }
      split.back().right = right;
      if (right != kNone) {
        Node neighbour = readNode(right, tag.keyLength, tag.fill);
        neighbour.left = split.back().offset;
        writeNode(neighbour, tag.keyLength, tag.fill);
      }
      pieces = std::move(split);
    }
    if (!written)
      for (const Node& n : pieces) writeNode(n, tag.keyLength, tag.fill);
    if (path.empty()) {
      if (pieces.size() == 1) return;
      Node root;
      root.offset = allocatePage();
      root.attr = kRootAttr;
      for (const Node& n : pieces) root.keys.push_back(n.keys.back()), root.children.push_back(n.offset);
      tag.root = root.offset;
      rootChanged(order, root.offset);
      pieces = {std::move(root)};
      continue;
    }
    const auto [parentAt, i] = path.back();
    path.pop_back();
    const bool topChanged = pieces.size() > 1 || !interiorEntryIs(parentAt, tag.keyLength, i, pieces.back().keys.back());
    if (!topChanged) return;
    Node parent = readNode(parentAt, tag.keyLength, tag.fill);
    parent.keys[i] = pieces.front().keys.back();
    for (size_t r = 1; r < pieces.size(); ++r) {
      parent.keys.insert(parent.keys.begin() + long(i + r), pieces[r].keys.back());
      parent.children.insert(parent.children.begin() + long(i + r), pieces[r].offset);
    }
    pieces = {std::move(parent)};
  }
}

void CdxFile::removeFrom(CdxTag& tag, const IndexEntry& e) {
  const OneAtATime reads(oneAtATime_);
  std::vector<std::pair<uint32_t, size_t>> path;
  uint32_t at = tag.root;
  for (size_t i = 0, count = 0; interiorStep(at, tag.keyLength, e, i, count);) {
    if (path.size() > kMaxDepth) corrupt("árbol de la etiqueta " + tag.name + " no válido");
    if (i == count) return;  // beyond every key: not in the tag
    path.push_back({at, i});
    at = childAt(at, tag.keyLength, i);
  }
  Node node = readNode(at, tag.keyLength, tag.fill);
  auto it = std::find(node.keys.begin(), node.keys.end(), e);
  if (it == node.keys.end()) return;
  node.keys.erase(it);
  for (;;) {
    if (node.keys.empty() && !path.empty()) {
      // An empty page leaves the tree; its neighbours close the gap.
      if (node.left != kNone) {
        Node l = readNode(node.left, tag.keyLength, tag.fill);
        l.right = node.right;
        writeNode(l, tag.keyLength, tag.fill);
      }
      if (node.right != kNone) {
        Node r = readNode(node.right, tag.keyLength, tag.fill);
        r.left = node.left;
        writeNode(r, tag.keyLength, tag.fill);
      }
      freePage(node.offset);
      const auto [parentAt, i] = path.back();
      path.pop_back();
      Node parent = readNode(parentAt, tag.keyLength, tag.fill);
      parent.keys.erase(parent.keys.begin() + long(i));
      parent.children.erase(parent.children.begin() + long(i));
      node = std::move(parent);
      continue;
    }
    if (node.keys.empty()) node.attr = kRootAttr | kLeafAttr;  // the last key of the tag is gone
    writeNode(node, tag.keyLength, tag.fill);
    if (path.empty()) return;
    const auto [parentAt, i] = path.back();
    path.pop_back();
    if (interiorEntryIs(parentAt, tag.keyLength, i, node.keys.back())) return;
    Node parent = readNode(parentAt, tag.keyLength, tag.fill);
    parent.keys[i] = node.keys.back();
    node = std::move(parent);
  }
}

// ---- tags -----------------------------------------------------------------------

void CdxFile::rootChanged(int order, uint32_t root) {
  const uint32_t header = order == 0 ? 0 : tags_[size_t(order - 1)].header;
  std::string p = page(header);
  putLe(p, 0, root, 4);
  writePage(header, p);
}

void CdxFile::readDirectory() {
  if (directoryValid_) return;
  const std::string h = page(0);
  CdxTag dir;
  dir.root = le32(h, 0);
  dir.keyLength = le16(h, 12);
  if (dir.keyLength != 10) corrupt("directorio de etiquetas no válido");
  std::vector<IndexEntry> names;
  std::set<uint32_t> seen;
  std::function<void(uint32_t, int)> walk = [&](uint32_t at, int depth) {
    if (depth > int(kMaxDepth) || !seen.insert(at).second) corrupt("árbol del directorio no válido");
    const Node n = readNode(at, 10, ' ');
    if (n.leaf())
      names.insert(names.end(), n.keys.begin(), n.keys.end());
    else
      for (uint32_t c : n.children) walk(c, depth + 1);
  };
  walk(dir.root, 0);
  std::sort(names.begin(), names.end(), [](const IndexEntry& a, const IndexEntry& b) { return a.recno < b.recno; });
  tags_.clear();
  for (const IndexEntry& e : names) {
    if (e.recno < 3 * kPage || e.recno % kPage != 0) corrupt("cabecera de etiqueta fuera del archivo");
    const std::string th = tagHeader(e.recno);
    CdxTag t;
    t.name = e.key.substr(0, e.key.find_last_not_of(' ') + 1);
    t.header = e.recno;
    t.root = le32(th, 0);
    t.keyLength = le16(th, 12);
    t.options = uint8_t(th[14]);
    t.descending = le16(th, 502) != 0;
    const int forPos = le16(th, 504), forLen = le16(th, 506), keyPos = le16(th, 508), keyLen = le16(th, 510);
    auto text = [&](int pos, int len) {
      if (len < 1 || pos + len > int(kPage)) return std::string();
      const std::string raw = th.substr(size_t(kPage + pos), size_t(len - 1));
      return raw.substr(0, raw.find('\0'));
    };
    t.keyExpression = text(keyPos, keyLen);
    t.forExpression = text(forPos, forLen);
    if (auto it = fills_.find(t.name); it != fills_.end()) t.fill = it->second;
    tags_.push_back(std::move(t));
  }
  directoryValid_ = true;
}

const std::vector<CdxTag>& CdxFile::tags() {
  Lock lock(*this, false);
  readDirectory();
  return tags_;
}

int CdxFile::tagNumber(const std::string& name) {
  const std::string want = upperAscii(name);
  const auto& all = tags();
  for (size_t i = 0; i < all.size(); ++i)
    if (all[i].name == want) return int(i + 1);
  return 0;
}

void CdxFile::setFill(int order, char fill) {
  const std::string name = tags()[size_t(order - 1)].name;
  fills_[name] = fill;
  tags_[size_t(order - 1)].fill = fill;
  entries_.erase(order);
  nodes_.clear();
  cursor_.clear();
}

const std::vector<IndexEntry>& CdxFile::entries(int order) {
  Lock lock(*this, false);
  readDirectory();
  auto it = entries_.find(order);
  if (it != entries_.end()) return it->second;
  const CdxTag& t = tags_.at(size_t(order - 1));
  std::vector<IndexEntry> all;
  std::set<uint32_t> seen;
  std::function<void(uint32_t, int)> walk = [&](uint32_t at, int depth) {
    if (depth > int(kMaxDepth) || !seen.insert(at).second) corrupt("árbol de la etiqueta " + t.name + " no válido");
    const Node n = readNode(at, t.keyLength, t.fill);
    if (n.leaf())
      all.insert(all.end(), n.keys.begin(), n.keys.end());
    else
      for (uint32_t c : n.children) walk(c, depth + 1);
  };
  walk(t.root, 0);
  return entries_[order] = std::move(all);
}

void CdxFile::insert(int order, const IndexEntry& e) {
  Lock lock(*this, true);
  readDirectory();
  insertInto(tags_.at(size_t(order - 1)), order, e);
  entries_.erase(order);
  lock.finish();
}

void CdxFile::remove(int order, const IndexEntry& e) {
  Lock lock(*this, true);
  readDirectory();
  removeFrom(tags_.at(size_t(order - 1)), e);
  entries_.erase(order);
  lock.finish();
}

std::shared_ptr<const CdxFile::Node> CdxFile::cachedNode(uint32_t offset, int keyLength, char fill) {
  if (const auto* cached = nodes_.find(offset)) return *cached;
  return nodes_.put(offset, std::make_shared<const Node>(readNode(offset, keyLength, fill)));
}

std::pair<std::shared_ptr<const CdxFile::Node>, long> CdxFile::startLeaf(int order, const CdxTag& t,
                                                                         const IndexEntry& from, bool forward,
                                                                         bool inclusive) {
  // "Past" is the first entry the visit must not start before (forward) or
  // the first it must not reach (backward): >= from, or > from.
  auto past = [&](const IndexEntry& k) { return inclusive != forward ? entryLess(from, k) : !entryLess(k, from); };
  auto position = [&](const Node& leaf) {
    const long i = long(std::partition_point(leaf.keys.begin(), leaf.keys.end(),
                                             [&](const IndexEntry& k) { return !past(k); }) -
                        leaf.keys.begin());
    return forward ? i : i - 1;
  };
  // The leaf the last visit ended in serves when `from` lies within its keys:
  // the entries next to it are then in it or in its neighbours.
  if (auto c = cursor_.find(order); c != cursor_.end())
    if (const auto* cached = nodes_.find(c->second)) {
      const std::shared_ptr<const Node> leaf = *cached;
      if (leaf->leaf() && !leaf->keys.empty() && !entryLess(from, leaf->keys.front()) &&
          !entryLess(leaf->keys.back(), from))
        return {leaf, position(*leaf)};
    }
  std::shared_ptr<const Node> node = cachedNode(t.root, t.keyLength, t.fill);
  for (size_t depth = 0; !node->leaf(); ++depth) {
    if (node->keys.empty() || depth > kMaxDepth) corrupt("árbol de la etiqueta " + t.name + " no válido");
    size_t i = 0;
    while (i + 1 < node->keys.size() && !past(node->keys[i])) ++i;
    node = cachedNode(node->children[i], t.keyLength, t.fill);
  }
  return {node, position(*node)};
}

void CdxFile::scan(int order, const IndexEntry& from, bool forward, bool inclusive,
                   const std::function<bool(const IndexEntry&)>& visit) {
  Lock lock(*this, false);
  readDirectory();
  const CdxTag& t = tags_.at(size_t(order - 1));
  auto [node, i] = startLeaf(order, t, from, forward, inclusive);
  cursor_[order] = node->offset;
  // Keys within a leaf were found in order when it was decoded; what is left
  // to check is the first key visited against `from` and each leaf's first
  // key against the last of the leaf before (pages out of order would make
  // navigation go round for ever).
  std::optional<std::set<uint32_t>> seen;
  std::shared_ptr<const Node> before;
  bool first = true;
  for (;;) {
    for (; i >= 0 && i < long(node->keys.size()); i += forward ? 1 : -1) {
      const IndexEntry& e = node->keys[size_t(i)];
      if (first || before) {
        const bool inOrder =
            before ? (forward ? entryLess(before->keys[forward ? before->keys.size() - 1 : 0], e)
                              : entryLess(e, before->keys[0]))
            : forward ? (inclusive ? !entryLess(e, from) : entryLess(from, e))
                      : (inclusive ? !entryLess(from, e) : entryLess(e, from));
        if (!inOrder) corrupt("hojas de la etiqueta " + t.name + " desordenadas");
        first = false;
        before.reset();
      }
      if (!visit(e)) return;
    }
    const uint32_t next = forward ? node->right : node->left;
    if (next == kNone) return;
    if (!seen) seen.emplace(std::set<uint32_t>{node->offset});
    if (!seen->insert(next).second) corrupt("hojas de la etiqueta " + t.name + " enlazadas en ciclo");
    if (!node->keys.empty()) before = node;
    node = cachedNode(next, t.keyLength, t.fill);
    if (!node->leaf()) corrupt("hoja de la etiqueta " + t.name + " enlazada con una página interior");
    cursor_[order] = node->offset;
    i = forward ? 0 : long(node->keys.size()) - 1;
  }
}

uint32_t CdxFile::count(int order, const IndexEntry& low, const IndexEntry& high) {
  Lock lock(*this, false);
  readDirectory();
  const CdxTag& t = tags_.at(size_t(order - 1));
  if (entryLess(high, low)) return 0;
  auto [node, i] = startLeaf(order, t, low, true, true);
  std::optional<std::set<uint32_t>> seen;
  uint32_t n = 0;
  for (;;) {
    const auto& keys = node->keys;
    if (!keys.empty() && !entryLess(high, keys.back())) {
      n += uint32_t(long(keys.size()) - i);
    } else {
      const auto end = std::partition_point(keys.begin() + i, keys.end(),
                                            [&](const IndexEntry& k) { return !entryLess(high, k); });
      return n + uint32_t(end - (keys.begin() + i));
    }
    const uint32_t next = node->right;
    if (next == kNone) return n;
    if (!seen) seen.emplace(std::set<uint32_t>{node->offset});
    if (!seen->insert(next).second) corrupt("hojas de la etiqueta " + t.name + " enlazadas en ciclo");
    const std::shared_ptr<const Node> before = node;
    node = cachedNode(next, t.keyLength, t.fill);
    if (!node->leaf()) corrupt("hoja de la etiqueta " + t.name + " enlazada con una página interior");
    if (!node->keys.empty() && !before->keys.empty() && !entryLess(before->keys.back(), node->keys.front()))
      corrupt("hojas de la etiqueta " + t.name + " desordenadas");
    i = 0;
  }
}

std::vector<std::string> CdxFile::verify(int order) {
  Lock lock(*this, false);
  readDirectory();
  const CdxTag& t = tags_.at(size_t(order - 1));
  std::vector<std::string> problems;
  std::vector<uint32_t> leaves;
  std::set<uint32_t> seen;
  std::function<void(uint32_t, int, const IndexEntry*)> walk = [&](uint32_t at, int depth, const IndexEntry* top) {
    if (depth > int(kMaxDepth) || !seen.insert(at).second) corrupt("árbol de la etiqueta " + t.name + " no válido");
    const Node n = readNode(at, t.keyLength, t.fill);
    const std::string where = "etiqueta " + t.name + ", página " + std::to_string(at) + ": ";
    if (((n.attr & kRootAttr) != 0) != (depth == 0)) problems.push_back(where + "marca de raíz errónea");
    if (n.keys.empty() && depth > 0) problems.push_back(where + "página vacía");
    for (size_t i = 1; i < n.keys.size(); ++i)
      if (!entryLess(n.keys[i - 1], n.keys[i])) problems.push_back(where + "claves desordenadas");
    if (top && !n.keys.empty() && !(n.keys.back() == *top))
      problems.push_back(where + "la clave de la página superior no es la mayor de esta");
    if (n.leaf()) {
      leaves.push_back(at);
      return;
    }
    for (size_t i = 0; i < n.children.size(); ++i) walk(n.children[i], depth + 1, &n.keys[i]);
  };
  walk(t.root, 0, nullptr);
  for (size_t i = 0; i < leaves.size(); ++i) {
    const Node n = readNode(leaves[i], t.keyLength, t.fill);
    const uint32_t left = i == 0 ? kNone : leaves[i - 1], right = i + 1 == leaves.size() ? kNone : leaves[i + 1];
    if (n.left != left || n.right != right)
      problems.push_back("etiqueta " + t.name + ", hoja " + std::to_string(leaves[i]) + ": enlaces con las hojas vecinas erróneos");
  }
  return problems;
}

void CdxFile::writeTagHeader(const CdxTag& t) {
  std::string h(2 * kPage, '\0');
  putLe(h, 0, t.root, 4);
  putLe(h, 12, uint32_t(t.keyLength), 2);
  h[14] = char(t.options);
  h[15] = 1;
  putLe(h, 502, t.descending ? 1 : 0, 2);
  const size_t keyLen = t.keyExpression.size(), forLen = t.forExpression.size();
  if (keyLen + forLen + 2 > kPage) corrupt("expresiones de la etiqueta " + t.name + " demasiado largas");
  putLe(h, 504, keyLen + 1, 2);
  putLe(h, 506, forLen + 1, 2);
  putLe(h, 508, 0, 2);
  putLe(h, 510, keyLen + 1, 2);
  h.replace(kPage, keyLen, t.keyExpression);
  h.replace(kPage + keyLen + 1, forLen, t.forExpression);
  writePage(t.header, h);
}

EntrySource entriesOf(const std::vector<IndexEntry>& sorted) {
  return [&sorted, i = size_t(0)](IndexEntry& e) mutable {
    if (i == sorted.size()) return false;
    e = sorted[i++];
    return true;
  };
}

int CdxFile::createTag(const std::string& name, const std::string& keyExpression, const std::string& forExpression,
                       int keyLength, char fill, bool descending, const std::vector<IndexEntry>& sorted) {
  return createTagFrom(name, keyExpression, forExpression, keyLength, fill, descending, entriesOf(sorted));
}

int CdxFile::createTagFrom(const std::string& name, const std::string& keyExpression, const std::string& forExpression,
                           int keyLength, char fill, bool descending, const EntrySource& sorted) {
  if (keyLength < 1 || keyLength > 240)
    throw EngineError(err::kCreate, err::kCreateSub, "ORDCREATE", path_.string(), "clave de " + std::to_string(keyLength) + " bytes");
  Lock lock(*this, true);
  readDirectory();
  CdxTag t;
  t.name = upperAscii(name).substr(0, 10);
  t.keyLength = keyLength;
  t.fill = fill;
  t.descending = descending;
  t.keyExpression = keyExpression;
  t.forExpression = forExpression;
  t.options = uint8_t(kTagOptions | (forExpression.empty() ? 0 : kForOption));
  fills_[t.name] = fill;
  int order = 0;
  for (size_t i = 0; i < tags_.size(); ++i)
    if (tags_[i].name == t.name) order = int(i + 1);
  if (order != 0) {
    const CdxTag& old = tags_[size_t(order - 1)];
    freeTree(old.root, old.keyLength, old.fill);
    t.header = old.header;
  } else {
    t.header = appendPages(2);
  }
  t.root = buildTree(sorted, keyLength, fill);
  writeTagHeader(t);
  if (order == 0) {
    CdxTag dir;
    dir.root = le32(page(0), 0);
    dir.keyLength = 10;
    insertInto(dir, 0, {paddedName(t.name), t.header});
  }
  directoryValid_ = false;
  entries_.clear();
  readDirectory();
  lock.finish();
  return tagNumber(t.name);
}

void CdxFile::rebuild(int order, const std::vector<IndexEntry>& sorted) { rebuildFrom(order, entriesOf(sorted)); }

void CdxFile::rebuildFrom(int order, const EntrySource& sorted) {
  Lock lock(*this, true);
  readDirectory();
  CdxTag& t = tags_.at(size_t(order - 1));
  freeTree(t.root, t.keyLength, t.fill);
  t.root = buildTree(sorted, t.keyLength, t.fill);
  rootChanged(order, t.root);
  entries_.erase(order);
  lock.finish();
}

// ---- audit ----------------------------------------------------------------------

std::vector<std::string> CdxFile::audit() {
  Lock lock(*this, false);
  std::vector<std::string> problems;
  try {
    readDirectory();
  } catch (const EngineError& e) {
    problems.push_back("directorio de etiquetas: " + e.detail());
    return problems;
  }
  const uint64_t size = fileSize();
  std::map<uint32_t, std::string> owner;  // every page in use, and by what
  const auto claim = [&](uint32_t at, const std::string& who) {
    const auto [it, fresh] = owner.emplace(at, who);
    if (fresh) return true;
    problems.push_back(it->second == who ? who + " pasa dos veces por la página " + std::to_string(at)
                                         : "página " + std::to_string(at) + " usada por " + it->second + " y por " + who);
    return false;
  };
  // A tree is walked page by page, each page claimed before it is read, so a
  // loop or a page shared with another tree stops the walk at once.
  const auto walkTree = [&](uint32_t root, int keyLength, char fill, const std::string& who) {
    std::function<void(uint32_t, size_t)> walk = [&](uint32_t at, size_t depth) {
      if (depth > kMaxDepth) {
        problems.push_back(who + ": árbol demasiado profundo");
        return;
      }
      if (at % kPage != 0 || uint64_t(at) + kPage > size) {
        problems.push_back(who + ": página " + std::to_string(at) + " fuera del archivo");
        return;
      }
      if (!claim(at, who)) return;
      const Node n = readNode(at, keyLength, fill);
      if (!n.leaf() && n.keys.empty()) problems.push_back(who + ", página " + std::to_string(at) + ": página interior vacía");
      for (uint32_t child : n.children) walk(child, depth + 1);
    };
    try {
      walk(root, 0);
    } catch (const EngineError& e) {
      problems.push_back(who + ": " + e.detail());
    }
  };
  claim(0, "el directorio de etiquetas");
  claim(kPage, "el directorio de etiquetas");
  walkTree(le32(page(0), 0), 10, ' ', "el directorio de etiquetas");
  std::set<std::string> names;
  for (const CdxTag& t : tags_) {
    const std::string who = "la etiqueta " + t.name;
    if (!names.insert(t.name).second) problems.push_back("la etiqueta " + t.name + " está dos veces en el directorio");
    if (t.header % kPage != 0 || uint64_t(t.header) + 2 * kPage > size) {
      problems.push_back("cabecera de " + who + " fuera del archivo");
      continue;
    }
    const bool first = claim(t.header, "la cabecera de " + who);
    const bool second = claim(t.header + kPage, "la cabecera de " + who);
    if (!first || !second) continue;
    walkTree(t.root, t.keyLength, t.fill, who);
  }
  // The free list as it stands on file, followed no further than the file has pages.
  uint32_t at = le32(page(0), 4);
  std::set<uint32_t> free;
  while (at != 0) {
    if (at % kPage != 0 || uint64_t(at) + kPage > size) {
      problems.push_back("la lista de páginas libres sale del archivo en " + std::to_string(at));
      break;
    }
    if (const auto used = owner.find(at); used != owner.end()) {
      problems.push_back("la lista de páginas libres pasa por la página " + std::to_string(at) + ", usada por " +
                         used->second);
      break;
    }
    if (!free.insert(at).second) {
      problems.push_back("la lista de páginas libres vuelve sobre sí misma en la página " + std::to_string(at));
      break;
    }
    at = le32(page(at), 0);
  }
  return problems;
}

}  // namespace canalix::store
