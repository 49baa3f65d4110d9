// Orders of a work area: attaching the compound index file, navigation in key
// order with scopes, seeks, key counts, building tags and keeping every tag up
// to date when a record is written.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "store/entry_sorter.h"
#include "store/names.h"
#include "store/work_area_state.h"

namespace canalix::store {
namespace {

// The 8-byte key of a number: big-endian IEEE double, sign bit flipped for
// zero and positive values, every byte inverted for negative ones, so that
// byte order is numeric order.
std::string numberKey(double v) {
  if (v == 0) v = 0;  // -0 sorts as 0
  uint64_t bits = 0;
  std::memcpy(&bits, &v, 8);
  bits = v < 0 ? ~bits : bits ^ (1ull << 63);
  std::string k(8, '\0');
  for (int i = 0; i < 8; ++i) k[size_t(i)] = char((bits >> (56 - 8 * i)) & 0xFF);
  return k;
}

int comparePrefix(const std::string& key, const std::string& prefix) {
  const size_t n = std::min(key.size(), prefix.size());
  const int c = std::memcmp(key.data(), prefix.data(), n);
  if (c != 0) return c;
  return key.size() < prefix.size() ? -1 : 0;
}

}  // namespace

std::string indexKey(const Value& v, KeyType type, bool prefix) {
  if (const auto* s = std::get_if<std::string>(&v)) {
    if (prefix) return *s;
    std::string k = s->substr(0, size_t(type.length));
    k.resize(size_t(type.length), ' ');
    return k;
  }
  if (const auto* d = std::get_if<double>(&v)) return numberKey(*d);
  if (const auto* d = std::get_if<Date>(&v)) return numberKey(double(d->julian));
  return std::get<bool>(v) ? "T" : "F";
}

namespace {

char fillOf(KeyType t) { return t.type == 'C' ? ' ' : '\0'; }

[[noreturn]] void badTag(const WorkArea::State& s, const std::string& detail) {
  throw EngineError(err::kCorrupt, err::kCorruptSub, "DBSETINDEX", s.index->path().string(), detail);
}

// The key and FOR result of the area's current buffer for `o`.
std::optional<std::string> keyOf(WorkArea& area, const OrderDef& o) {
  if (o.forCondition) {
    const Value pass = o.forCondition->evaluate(area);
    if (!std::get<bool>(pass)) return std::nullopt;
  }
  return indexKey(o.key.evaluate(area), o.type, false);
}

// Puts the area's record buffer and position back as they were when it was
// made: for reads that stand the buffer on other records on the way.
class PlaceKept {
 public:
  explicit PlaceKept(WorkArea::State& s) : s_(s), buffer_(s.buffer), recno_(s.recno), eof_(s.eof), entry_(s.entry) {}
  ~PlaceKept() {
    s_.buffer = buffer_;
    s_.recno = recno_;
    s_.eof = eof_;
    s_.entry = entry_;
  }
  PlaceKept(const PlaceKept&) = delete;
  PlaceKept& operator=(const PlaceKept&) = delete;

 private:
  WorkArea::State& s_;
  const std::string buffer_;
  const uint32_t recno_;
  const bool eof_;
  const std::optional<IndexEntry> entry_;
};

// Stands the area's buffer on each record of `recnos` (ascending, no
// repeats) in turn and calls `visit`: the records are read in few large
// sequential reads of the table instead of one read each (over a network,
// each read is a round trip). The area's buffer and position are left
// undefined.
void forRecordsInBulk(WorkArea::State& s, const std::vector<uint32_t>& recnos,
                      const std::function<void(uint32_t)>& visit) {
  constexpr size_t kReadBytes = 2 << 20;  // at most this much in one read
  constexpr size_t kGapBytes = 64 << 10;  // records further apart are read apart
  const size_t length = s.file->recordLength();
  // Left uninitialised: every read fills what it uses.
  if (!s.bulkBuffer) s.bulkBuffer.reset(new char[std::max(kReadBytes, length)]);
  char* const chunk = s.bulkBuffer.get();
  s.entry.reset();
  for (size_t i = 0; i < recnos.size();) {
    const uint32_t first = recnos[i];
    size_t j = i;
    while (j + 1 < recnos.size() && size_t(recnos[j + 1] - first + 1) * length <= kReadBytes &&
           size_t(recnos[j + 1] - recnos[j]) * length <= kGapBytes)
      ++j;
    s.file->readRecords(first, recnos[j] - first + 1, chunk);
    for (size_t k = i; k <= j; ++k) {
      const uint32_t r = recnos[k];
      s.buffer.assign(chunk + size_t(r - first) * length, length);
      s.recno = r;
      s.eof = false;
      visit(r);
    }
    i = j + 1;
  }
}

std::vector<uint32_t> allRecords(uint32_t count) {
  std::vector<uint32_t> all(count);
  for (uint32_t n = 0; n < count; ++n) all[n] = n + 1;
  return all;
}

}  // namespace

std::vector<IndexEntry> collectKeys(WorkArea& area, WorkArea::State& s, const OrderDef& o, uint32_t count) {
  std::vector<IndexEntry> out;
  {
    const PlaceKept kept(s);
    forRecordsInBulk(s, allRecords(count), [&](uint32_t n) {
      if (auto k = keyOf(area, o)) out.push_back({*k, n});
    });
  }
  std::sort(out.begin(), out.end(), entryLess);
  return out;
}

std::vector<std::unique_ptr<EntrySorter>> sortKeys(WorkArea& area, WorkArea::State& s,
                                                   const std::vector<const OrderDef*>& orders, uint32_t count) {
  std::vector<std::unique_ptr<EntrySorter>> sorters;
  for (const OrderDef* o : orders)
    sorters.push_back(std::make_unique<EntrySorter>(s.file->env(), o->type.type == 'C' ? o->type.length
                                                                   : o->type.type == 'L' ? 1
                                                                                         : 8));
  const PlaceKept kept(s);
  forRecordsInBulk(s, allRecords(count), [&](uint32_t n) {
    size_t memory = 0;
    for (size_t i = 0; i < orders.size(); ++i) {
      if (auto k = keyOf(area, *orders[i])) sorters[i]->add(*k, n);
      memory += sorters[i]->memoryUsed();
    }
    if (memory > tagBuildMemory())
      for (auto& sorter : sorters) sorter->spill();
  });
  return sorters;
}

namespace {

// An expression of tag `t` that does not parse ("CAJA->Fecho") is damage of
// the index file, not of the table, and is reported as such.
KeyExpression tagExpression(WorkArea& area, const WorkArea::State& s, const CdxTag& t, const std::string& text) {
  try {
    return KeyExpression(text, area);
  } catch (const EngineError& e) {
    badTag(s, "la etiqueta " + t.name + " tiene una expresión que no se puede evaluar, \"" + text + "\": " + e.detail());
  }
}

OrderDef parseTag(WorkArea& area, WorkArea::State& s, const CdxTag& t) {
  OrderDef o{t.name, tagExpression(area, s, t, t.keyExpression), std::nullopt, t.descending, {}};
  if (!t.forExpression.empty()) {
    o.forCondition.emplace(tagExpression(area, s, t, t.forExpression));
    if (o.forCondition->type().type != 'L') badTag(s, "la condición FOR de " + t.name + " no es lógica");
  }
  o.type = o.key.type();
  const int expected = o.type.type == 'C' ? o.type.length : o.type.type == 'L' ? 1 : 8;
  if (t.keyLength != expected)
    badTag(s, "la etiqueta " + t.name + " tiene claves de " + std::to_string(t.keyLength) + " bytes y su expresión da " +
                  std::to_string(expected));
  return o;
}

void loadOrders(WorkArea& area, WorkArea::State& s) {
  s.orders.clear();
  const std::vector<CdxTag> tags = s.index->tags();
  for (size_t i = 0; i < tags.size(); ++i) {
    s.orders.push_back(parseTag(area, s, tags[i]));
    s.index->setFill(int(i + 1), fillOf(s.orders.back().type));
  }
}

}  // namespace

bool attachIndex(WorkArea& area, WorkArea::State& s, const std::filesystem::path& path) {
  int rc = 0;
  std::unique_ptr<CdxFile> index = CdxFile::open(s.file->env(), path, s.readOnly, rc);
  if (!index) return false;
  s.index = std::move(index);
  try {
    loadOrders(area, s);
  } catch (...) {
    s.index.reset();
    s.orders.clear();
    throw;
  }
  s.file->setIndexAttached(true);
  return true;
}

// Attaches the index file or throws 21/1003, for the calls that cannot fail quietly.
static void requireIndex(WorkArea& area, WorkArea::State& s, const std::filesystem::path& path) {
  if (!attachIndex(area, s, path))
    throw EngineError(err::kIndexOpen, err::kIndexOpenSub, "DBSETINDEX", path.string(), "acceso denegado");
}

// Brings every tag up to date for the record in the buffer, written over
// `oldRecord` (or new, without keys, when `fresh`).
void updateKeys(WorkArea& area, WorkArea::State& s, const std::string& oldRecord, bool fresh) {
  if (!s.index) return;
  std::vector<std::optional<std::string>> before, after;
  for (const OrderDef& o : s.orders) after.push_back(keyOf(area, o));
  if (!fresh) {
    std::string current = oldRecord;
    std::swap(current, s.buffer);
    try {
      for (const OrderDef& o : s.orders) before.push_back(keyOf(area, o));
    } catch (...) {
      std::swap(current, s.buffer);
      throw;
    }
    std::swap(current, s.buffer);
  } else {
    before.assign(s.orders.size(), std::nullopt);
  }
  std::optional<CdxFile::ChangeScope> change;
  for (size_t i = 0; i < s.orders.size(); ++i) {
    if (before[i] == after[i]) continue;
    if (!change) change.emplace(*s.index);
    if (before[i]) s.index->remove(int(i + 1), {*before[i], s.recno});
    if (after[i]) s.index->insert(int(i + 1), {*after[i], s.recno});
  }
  if (change) change->finish();
}

void rebuildOrders(WorkArea& area, WorkArea::State& s, uint32_t count) {
  if (!s.index) return;
  std::vector<const OrderDef*> all;
  for (const OrderDef& o : s.orders) all.push_back(&o);
  const auto sorters = sortKeys(area, s, all, count);
  for (size_t i = 0; i < s.orders.size(); ++i) s.index->rebuildFrom(int(i + 1), sorters[i]->sorted());
}

// ---- navigation in key order ---------------------------------------------------

namespace {

// The controlling order as navigation sees it: a descending tag read from its
// highest entry down, and the scopes as bounds of that sequence.
class Sequence {
 public:
  explicit Sequence(WorkArea::State& s) : s_(s), def_(s.orders[size_t(s.order - 1)]) {}

  // Comparison of a key with a prefix, in the direction of the sequence.
  int cmp(const std::string& key, const std::string& prefix) const {
    const int c = comparePrefix(key, prefix);
    return def_.descending ? -c : c;
  }
  bool beforeTop(const std::string& key) const { return s_.scopeTop && cmp(key, *s_.scopeTop) < 0; }
  bool afterBottom(const std::string& key) const { return s_.scopeBottom && cmp(key, *s_.scopeBottom) > 0; }

  // Entries to start from: the first of the sequence whose key is not before
  // `prefix`, and the last whose key is not after it (inclusive walks).
  IndexEntry firstFrom(const std::string& prefix) const { return def_.descending ? high(prefix) : low(prefix); }
  IndexEntry lastUpTo(const std::string& prefix) const { return def_.descending ? low(prefix) : high(prefix); }
  IndexEntry first() const { return firstFrom(""); }
  IndexEntry last() const { return lastUpTo(""); }
  IndexEntry topStart() const { return s_.scopeTop ? firstFrom(*s_.scopeTop) : first(); }
  IndexEntry bottomStart() const { return s_.scopeBottom ? lastUpTo(*s_.scopeBottom) : last(); }
  // The keys within the scopes, counted in the index alone.
  uint32_t countInScope() const {
    const IndexEntry top = topStart(), bottom = bottomStart();
    return def_.descending ? s_.index->count(s_.order, bottom, top) : s_.index->count(s_.order, top, bottom);
  }

  void walk(const IndexEntry& from, bool forward, bool inclusive, const std::function<bool(const IndexEntry&)>& visit) {
    s_.index->scan(s_.order, from, forward != def_.descending, inclusive, visit);
  }

 private:
  static IndexEntry low(const std::string& prefix) { return {prefix, 0}; }
  IndexEntry high(const std::string& prefix) const {
    std::string k = prefix;
    if (k.size() < size_t(def_.type.length) + 1) k.resize(size_t(def_.type.length) + 1, '\xFF');
    return {k, UINT32_MAX};
  }
  WorkArea::State& s_;
  const OrderDef& def_;
};

// The records the table holds: from the file size in shared use.
uint32_t records(const WorkArea::State& s) { return s.shared ? s.file->countFromSize() : s.count; }

// A key's record must exist. In shared use the file only grows, so the size
// is measured again only for a record beyond the last one known.
void requireRecord(WorkArea::State& s, uint32_t recno) {
  if (recno >= 1 && recno <= (s.shared ? s.knownRecords : s.count)) return;
  if (s.shared) s.knownRecords = records(s);
  if (recno < 1 || recno > records(s))
    throw EngineError(err::kCorrupt, err::kCorruptSub, "índice", (s.index ? s.index->path() : s.file->path()).string(),
                      "el registro " + std::to_string(recno) + " no existe en la tabla");
}

// At end of file; `count` 0 when not measured.
void toEof(WorkArea::State& s, uint32_t count) {
  if (count == 0) count = records(s);
  s.entry.reset();
  s.recno = count + 1;
  s.eof = true;
  s.buffer = s.file->blankRecord();
}

// Stands on the record of `e` and tells whether it is visible.
bool visibleEntry(WorkArea& area, WorkArea::State& s, const IndexEntry& e, uint32_t) {
  requireRecord(s, e.recno);
  s.recno = e.recno;
  s.eof = false;
  s.entry = e;
  s.file->readRecord(e.recno, s.buffer);
  if (s.buffer[0] == '*') return false;
  return !s.filter || s.filter(area);
}

// Which of the records `recnos` are visible (not deleted, passing the
// filter), by record number: read in few large sequential reads of the table
// instead of one read per record. The area's buffer and position are used
// for the filter and left undefined.
std::vector<char> visibleAmong(WorkArea& area, WorkArea::State& s, std::vector<uint32_t> recnos,
                               const std::function<bool(WorkArea&)>& also = {}) {
  std::sort(recnos.begin(), recnos.end());
  recnos.erase(std::unique(recnos.begin(), recnos.end()), recnos.end());
  std::vector<char> visible(recnos.empty() ? 0 : size_t(recnos.back()) + 1, 0);
  if (!recnos.empty()) requireRecord(s, recnos.back());
  forRecordsInBulk(s, recnos, [&](uint32_t r) {
    visible[r] = s.buffer[0] != '*' && (!s.filter || s.filter(area)) && (!also || also(area));
  });
  return visible;
}

// Walks from `from` to the first visible record within the scopes; false when none.
bool seekVisible(WorkArea& area, WorkArea::State& s, Sequence& q, const IndexEntry& from, bool forward,
                 bool inclusive, uint32_t count) {
  bool found = false;
  q.walk(from, forward, inclusive, [&](const IndexEntry& e) {
    if (forward ? q.afterBottom(e.key) : q.beforeTop(e.key)) return false;
    if (forward ? q.beforeTop(e.key) : q.afterBottom(e.key)) return true;
    found = visibleEntry(area, s, e, count);
    return !found;
  });
  return found;
}

// The entry of the current record in the controlling order (where it would be).
IndexEntry here(WorkArea& area, WorkArea::State& s) {
  // Moving on from the entry itself keeps navigation going forward even when
  // an entry and its record disagree.
  if (s.entry && s.entry->recno == s.recno) return *s.entry;
  const std::optional<std::string> key = keyOf(area, s.orders[size_t(s.order - 1)]);
  return {key.value_or(std::string()), s.recno};
}

}  // namespace

void orderedEnd(WorkArea& area, WorkArea::State& s, bool bottom, uint32_t count) {
  Sequence q(s);
  const bool found = bottom ? seekVisible(area, s, q, q.bottomStart(), false, true, count)
                            : seekVisible(area, s, q, q.topStart(), true, true, count);
  if (!found) {
    toEof(s, count);
    s.bof = true;
  }
}

void orderedSkip(WorkArea& area, WorkArea::State& s, long n, uint32_t count) {
  Sequence q(s);
  for (long i = 0; i < std::labs(n); ++i) {
    if (n > 0) {
      if (s.eof) return;
      if (!seekVisible(area, s, q, here(area, s), true, false, count)) return toEof(s, count);
      continue;
    }
    const bool moved = s.eof ? seekVisible(area, s, q, q.bottomStart(), false, true, count)
                             : seekVisible(area, s, q, here(area, s), false, false, count);
    if (moved) continue;
    // Before the first visible record: stand on it, with BOF set.
    s.bof = true;
    if (!seekVisible(area, s, q, q.topStart(), true, true, count)) toEof(s, count);
    return;
  }
}

// ---- the area's order operations -----------------------------------------------

static std::filesystem::path indexPath(WorkArea& area, const std::string& indexFile) {
  std::filesystem::path p = indexFile.empty() ? area.path().stem().string() + ".CDX" : indexFile;
  if (p.extension().empty()) p += ".CDX";
  return area.workspace().resolve(p.string());
}

void WorkArea::DBSETINDEX(const std::string& indexFile) {
  const std::filesystem::path path = indexPath(*this, indexFile);
  if (!s_->index || s_->index->path() != path) {
    flush(*this, *s_, LASTREC());
    s_->index.reset();
    s_->order = 0;
    requireIndex(*this, *s_, path);
  }
  if (s_->order == 0 && !s_->orders.empty()) {
    s_->order = 1;
    DBGOTOP();
  }
}

void WorkArea::DBSETORDER(int order) {
  flush(*this, *s_, LASTREC());
  s_->order = order >= 1 && order <= int(s_->orders.size()) ? order : 0;
  s_->scopeTop.reset();
  s_->scopeBottom.reset();
}

int WorkArea::INDEXORD() const { return s_->order; }
bool WorkArea::indexAttached() const { return s_->index != nullptr; }
int WorkArea::orderCount() const { return int(s_->orders.size()); }

char WorkArea::orderKeyType(int order) const {
  if (order < 1 || order > int(s_->orders.size())) return 0;
  return s_->orders[size_t(order - 1)].type.type;
}

int WorkArea::orderNumber(const std::string& name) const {
  const std::string want = upperAscii(name);
  for (size_t i = 0; i < s_->orders.size(); ++i)
    if (s_->orders[i].name == want) return int(i + 1);
  return 0;
}

bool WorkArea::DBSEEK(const Value& key, bool soft) {
  State& s = *s_;
  if (s.changed) flush(*this, s, LASTREC());
  const uint32_t count = 0;  // measured only where needed
  s.bof = false;
  s.found = false;
  if (s.order == 0) {
    toEof(s, count);
    return false;
  }
  Sequence q(s);
  const std::string prefix = indexKey(key, s.orders[size_t(s.order - 1)].type, true);
  bool stands = false;
  q.walk(q.firstFrom(prefix), true, true, [&](const IndexEntry& e) {
    if (q.afterBottom(e.key)) return false;
    if (q.beforeTop(e.key) || !visibleEntry(*this, s, e, count)) return true;
    s.found = q.cmp(e.key, prefix) == 0;
    stands = s.found || soft || ws_.softSeek();
    return false;
  });
  if (!stands) toEof(s, count);
  return s.found;
}

void WorkArea::ORDSCOPE(int which, const std::optional<Value>& value) {
  if (s_->order == 0) return;
  std::optional<std::string> bound;
  if (value) bound = indexKey(*value, s_->orders[size_t(s_->order - 1)].type, true);
  (which == 0 ? s_->scopeTop : s_->scopeBottom) = bound;
}

// Counts the visible keys of the controlling order from the top, up to the
// current record when `upToCurrent`; the area keeps its position. Under a
// filter the records of the keys are read in bulk, in record order.
static uint32_t countKeys(WorkArea& area, WorkArea::State& s, bool upToCurrent) {
  const uint32_t recno = s.recno;
  const PlaceKept kept(s);
  Sequence q(s);
  uint32_t n = 0;
  bool reached = false;
  std::vector<uint32_t> keys;  // under a filter: the records of the keys, in key order
  q.walk(q.topStart(), true, true, [&](const IndexEntry& e) {
    if (q.afterBottom(e.key)) return false;
    if (q.beforeTop(e.key)) return true;
    if (s.filter)
      keys.push_back(e.recno);
    else
      ++n;
    reached = e.recno == recno;
    return !(upToCurrent && reached);
  });
  if (s.filter) {
    const std::vector<char> visible = visibleAmong(area, s, keys);
    for (uint32_t r : keys) n += uint32_t(visible[r]);
    // A current record the filter hides has no place among the visible keys.
    if (reached && !visible[recno]) reached = false;
  }
  return !upToCurrent || reached ? n : 0;
}

// The visible records of the whole table, read in record order; the area keeps its position.
static uint32_t countInRecordOrder(WorkArea& area, WorkArea::State& s) {
  const uint32_t count = area.LASTREC();
  flush(area, s, count);
  const PlaceKept kept(s);
  const std::vector<char> visible = visibleAmong(area, s, allRecords(count));
  return uint32_t(std::count(visible.begin(), visible.end(), char(1)));
}

uint32_t WorkArea::ORDKEYCOUNT() {
  if (s_->order == 0) return LASTREC();
  if (s_->changed) flush(*this, *s_, LASTREC());
  if (!s_->filter) return Sequence(*s_).countInScope();
  // An unscoped order whose FOR condition, if any, leaves out only deleted
  // records holds a key for every visible record: the filter decides alone,
  // and the table is read in its own order with no walk of the tag.
  const std::optional<KeyExpression>& forCondition = s_->orders[size_t(s_->order - 1)].forCondition;
  if (!s_->scopeTop && !s_->scopeBottom && (!forCondition || sameName(forCondition->text(), "!DELETED()")))
    return countInRecordOrder(*this, *s_);
  return countKeys(*this, *s_, false);
}

uint32_t WorkArea::visibleCount() {
  if (s_->order != 0) return ORDKEYCOUNT();
  return countInRecordOrder(*this, *s_);
}

void WorkArea::forRecords(std::vector<uint32_t> recnos, const std::function<void(WorkArea&)>& visit) {
  State& s = *s_;
  const uint32_t count = LASTREC();
  flush(*this, s, count);
  std::sort(recnos.begin(), recnos.end());
  recnos.erase(std::unique(recnos.begin(), recnos.end()), recnos.end());
  std::erase_if(recnos, [&](uint32_t r) { return r == 0 || r > count; });
  const PlaceKept kept(s);
  forRecordsInBulk(s, recnos, [&](uint32_t) { visit(*this); });
}

std::vector<uint32_t> WorkArea::visibleRecords(const std::function<bool(WorkArea&)>& also) {
  State& s = *s_;
  const uint32_t count = LASTREC();
  flush(*this, s, count);
  const PlaceKept kept(s);
  std::vector<uint32_t> walk;
  if (s.order == 0) {
    walk = allRecords(count);
  } else {
    Sequence q(s);
    q.walk(q.topStart(), true, true, [&](const IndexEntry& e) {
      if (q.afterBottom(e.key)) return false;
      if (!q.beforeTop(e.key)) walk.push_back(e.recno);
      return true;
    });
  }
  const std::vector<char> visible = visibleAmong(*this, s, walk, also);
  std::erase_if(walk, [&](uint32_t r) { return !visible[r]; });
  return walk;
}

uint32_t WorkArea::ORDKEYNO() {
  if (s_->eof) return 0;
  if (s_->order == 0) return s_->recno;
  flush(*this, *s_, LASTREC());
  return countKeys(*this, *s_, true);
}

// A filtered ORDKEYGOTO to a key nearer the top than this steps record by record.
constexpr uint32_t kStepsBeforeBulk = 64;

bool WorkArea::ORDKEYGOTO(uint32_t n) {
  State& s = *s_;
  const uint32_t count = LASTREC();
  flush(*this, s, count);
  s.bof = false;
  s.found = false;
  if (n == 0) {
    toEof(s, count);
    return false;
  }
  if (s.order == 0) {
    DBGOTOP();
    if (n > 1 && !s.eof) DBSKIP(long(n - 1));
    return !s.eof;
  }
  Sequence q(s);
  uint32_t seen = 0;
  bool stands = false;
  if (s.filter && n > kStepsBeforeBulk) {
    // Far down a filtered order: the keys' records read in bulk.
    std::vector<uint32_t> keys;
    q.walk(q.topStart(), true, true, [&](const IndexEntry& e) {
      if (q.afterBottom(e.key)) return false;
      if (!q.beforeTop(e.key)) keys.push_back(e.recno);
      return true;
    });
    const std::vector<char> visible = visibleAmong(*this, s, keys);
    for (uint32_t r : keys)
      if (visible[r] && ++seen == n) {
        s.recno = r;
        s.eof = false;
        s.entry.reset();
        s.file->readRecord(r, s.buffer);
        return true;
      }
    toEof(s, count);
    return false;
  }
  q.walk(q.topStart(), true, true, [&](const IndexEntry& e) {
    if (q.afterBottom(e.key)) return false;
    if (q.beforeTop(e.key)) return true;
    if (s.filter) {
      if (!visibleEntry(*this, s, e, count)) return true;
      stands = ++seen == n;
      return !stands;
    }
    // Counted as ORDKEYCOUNT counts: by the index alone, up to the wanted key.
    if (seen < n) ++seen;
    if (seen < n) return true;
    stands = visibleEntry(*this, s, e, count);
    return !stands;
  });
  if (!stands) toEof(s, count);
  return stands;
}

ReadBurst::ReadBurst(WorkArea& area) : area_(area), index_(area.state()->index.get()) {
  if (index_) index_->beginBurst();
}

ReadBurst::~ReadBurst() {
  // An index attached anew during the burst never began it.
  if (index_ && area_.state()->index.get() == index_) index_->endBurst();
}

void WorkArea::ORDCONDSET(const std::string& forText, bool descending) {
  s_->pendingFor = forText;
  s_->pendingDescending = descending;
}

void WorkArea::ORDCREATE(const std::string& indexFile, const std::string& tag, const std::string& keyText) {
  const NewTag wanted{tag, keyText, s_->pendingFor, s_->pendingDescending};
  s_->pendingFor.clear();
  s_->pendingDescending = false;
  createTags(indexFile, {wanted});
}

void WorkArea::createTags(const std::string& indexFile, const std::vector<NewTag>& tags) {
  State& s = *s_;
  if (tags.empty()) return;
  if (s.readOnly) throw EngineError(err::kReadOnly, err::kReadOnlySub, "ORDCREATE", s.file->name(), "tabla abierta solo para lectura");
  flush(*this, *s_, LASTREC());
  const std::filesystem::path path = indexPath(*this, indexFile);
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) CdxFile::create(s.file->env(), path);
  if (!s.index || s.index->path() != path) {
    s.index.reset();
    s.order = 0;
    requireIndex(*this, s, path);
  }
  // Every expression is parsed before anything is built.
  std::vector<OrderDef> defs;
  for (const NewTag& wanted : tags) {
    CdxTag t;
    t.name = upperAscii(wanted.name);
    t.keyExpression = wanted.keyExpression;
    t.forExpression = wanted.forExpression;
    t.descending = wanted.descending;
    KeyExpression k(wanted.keyExpression, *this);
    t.keyLength = k.type().type == 'C' ? k.type().length : k.type().type == 'L' ? 1 : 8;
    defs.push_back(parseTag(*this, s, t));
  }
  std::vector<const OrderDef*> all;
  for (const OrderDef& o : defs) all.push_back(&o);
  const auto sorters = sortKeys(*this, s, all, LASTREC());
  int number = 0;
  for (size_t i = 0; i < tags.size(); ++i) {
    const OrderDef& o = defs[i];
    const int keyLength = o.type.type == 'C' ? o.type.length : o.type.type == 'L' ? 1 : 8;
    number = s.index->createTagFrom(upperAscii(tags[i].name), tags[i].keyExpression, tags[i].forExpression, keyLength,
                                    fillOf(o.type), tags[i].descending, sorters[i]->sorted());
  }
  loadOrders(*this, s);
  s.order = number;
  s.scopeTop.reset();
  s.scopeBottom.reset();
  DBGOTOP();
}

}  // namespace canalix::store
