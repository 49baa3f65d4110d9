// checkIndex: the tree of each tag (verify) and its entries compared with the
// keys computed afresh from the records.
#include "store/index_check.h"

#include <algorithm>
#include <iterator>

#include "store/file_layer.h"
#include "store/names.h"
#include "store/work_area_state.h"

namespace canalix::store {
namespace {

std::string describe(const IndexEntry& e, const KeyText& showKey) {
  return "registro " + std::to_string(e.recno) + " clave \"" + (showKey ? showKey(e.key) : e.key) + "\"";
}

// One line for the entries of `a` that `b` lacks, naming the first of them;
// entries of records another copy is writing do not count.
void reportMissing(const std::vector<IndexEntry>& a, const std::vector<IndexEntry>& b, const std::string& what,
                   const KeyText& showKey, const std::function<bool(uint32_t)>& beingWritten,
                   std::vector<std::string>& problems) {
  std::vector<IndexEntry> missing;
  std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(missing), entryLess);
  std::erase_if(missing, [&](const IndexEntry& e) { return beingWritten(e.recno); });
  if (missing.empty()) return;
  problems.push_back(what + ": " + std::to_string(missing.size()) + " (el primero, " +
                     describe(missing.front(), showKey) + ")");
}

// Whether another copy holds a record locked: it is writing that record, whose
// new bytes may be in the table while its keys wait for the index lock.
std::function<bool(uint32_t)> writtenByOthers(const WorkArea::State& s) {
  const LockOffsets at = s.file->locks();
  return [&s, at](uint32_t recno) {
    return s.shared && s.file->env().lockedByOther(s.file->fd(), at.record(recno), 1, LockKind::kExclusive);
  };
}

}  // namespace

std::vector<std::string> checkIndex(WorkArea& area, const KeyText& showKey) {
  WorkArea::State& s = *area.state();
  std::vector<std::string> problems;
  if (!s.index) return problems;
  area.DBCOMMIT();
  // One picture of the index while other copies work: no change can reach it
  // while the shared lock is held, and records added meanwhile are not
  // looked at. A record another copy holds locked is being written: its new
  // bytes may be in the table while its keys wait for this lock.
  const CdxFile::ReadScope hold(*s.index);
  const CdxFile::WholeFileScope whole(*s.index);
  // A file whose pages are shared, looped or lost is not walked further.
  problems = s.index->audit();
  if (!problems.empty()) return problems;
  const uint32_t count = area.LASTREC();
  const auto beingWritten = writtenByOthers(s);
  for (size_t i = 0; i < s.orders.size(); ++i) {
    const int order = int(i + 1);
    const std::string tag = "etiqueta " + s.orders[i].name;
    for (std::string& p : s.index->verify(order)) problems.push_back(std::move(p));
    const std::vector<IndexEntry> actual = s.index->entries(order);
    const std::vector<IndexEntry> expected = collectKeys(area, s, s.orders[i], count);
    reportMissing(expected, actual, tag + ", claves que faltan", showKey, beingWritten, problems);
    reportMissing(actual, expected, tag + ", claves que sobran", showKey, beingWritten, problems);
  }
  return problems;
}

uint32_t bringOrdersUpToDate(WorkArea& area) {
  WorkArea::State& s = *area.state();
  if (!s.index) return 0;
  area.DBCOMMIT();
  CdxFile::ChangeScope hold(*s.index);
  const uint32_t count = area.LASTREC();
  const auto beingWritten = writtenByOthers(s);
  uint32_t changed = 0;
  for (size_t i = 0; i < s.orders.size(); ++i) {
    const int order = int(i + 1);
    const std::vector<IndexEntry> expected = collectKeys(area, s, s.orders[i], count);
    // A tree a copy left half-split is built again from the records.
    if (!s.index->verify(order).empty()) {
      s.index->rebuild(order, expected);
      ++changed;
      continue;
    }
    const std::vector<IndexEntry> actual = s.index->entries(order);
    std::vector<IndexEntry> missing, extra;
    std::set_difference(expected.begin(), expected.end(), actual.begin(), actual.end(), std::back_inserter(missing),
                        entryLess);
    std::set_difference(actual.begin(), actual.end(), expected.begin(), expected.end(), std::back_inserter(extra),
                        entryLess);
    for (const IndexEntry& e : extra) {
      if (beingWritten(e.recno)) continue;
      s.index->remove(order, e);
      ++changed;
    }
    for (const IndexEntry& e : missing) {
      if (beingWritten(e.recno)) continue;
      s.index->insert(order, e);
      ++changed;
    }
  }
  hold.finish();
  return changed;
}

std::vector<std::string> bringIndexesUpToDate(Workspace& ws) {
  std::vector<std::string> tables;
  for (const std::string& alias : ws.aliases()) {
    WorkArea& area = ws.area(alias);
    if (!area.indexAttached() || area.readOnly()) continue;
    if (bringOrdersUpToDate(area) > 0) tables.push_back(alias);
    area.DBGOTOP();  // where an opened table stands
  }
  return tables;
}

std::string indexesUpToDateNotice(const std::vector<std::string>& tables) {
  std::string names;
  for (const std::string& t : tables) names += (names.empty() ? "" : ", ") + t;
  return "CANALIX no se cerró bien en algún puesto: se han puesto al día los índices de " + names + ".";
}

std::vector<std::string> checkTagList(WorkArea& area, std::span<const TagDef> expected, std::string_view alsoNamed) {
  WorkArea::State& s = *area.state();
  std::vector<std::string> problems;
  if (!s.index) return problems;
  if (s.orders.size() != expected.size())
    problems.push_back("el índice tiene " + std::to_string(s.orders.size()) + " etiquetas y debe tener " +
                       std::to_string(expected.size()));
  const size_t both = std::min(s.orders.size(), expected.size());
  for (size_t i = 0; i < both; ++i) {
    const OrderDef& has = s.orders[i];
    const TagDef& want = expected[i];
    const std::string where = "orden " + std::to_string(i + 1) + " (" + has.name + ")";
    if (has.name != want.name && !(i == 0 && !alsoNamed.empty() && has.name == alsoNamed))
      problems.push_back(where + ": debe llamarse " + std::string(want.name));
    if (has.key.text() != want.keyExpression)
      problems.push_back(where + ": su clave es \"" + has.key.text() + "\" y debe ser \"" +
                         std::string(want.keyExpression) + "\"");
    if (has.descending != want.descending)
      problems.push_back(where + (want.descending ? ": debe ser descendente" : ": debe ser ascendente"));
    const std::string forText = has.forCondition ? has.forCondition->text() : std::string();
    if (forText != kOrderFor)
      problems.push_back(where + ": su condición es \"" + forText + "\" y debe ser \"" + std::string(kOrderFor) + "\"");
  }
  return problems;
}

std::vector<std::string> indexFileDamage(WorkArea& area, std::string_view table, bool trees) {
  WorkArea::State& s = *area.state();
  if (!s.index) return {};
  const CdxFile::ReadScope hold(*s.index);
  const CdxFile::WholeFileScope whole(*s.index);
  // The reorganisation names the one tag of USUARIOS after the table.
  std::vector<std::string> problems =
      checkTagList(area, tableOrders(table), sameName(table, "USUARIOS") ? "USUARIOS" : "");
  for (std::string& p : s.index->audit()) problems.push_back(std::move(p));
  if (!problems.empty() || !trees) return problems;
  for (size_t order = 1; order <= s.orders.size(); ++order)
    for (std::string& p : s.index->verify(int(order))) problems.push_back(std::move(p));
  return problems;
}

}  // namespace canalix::store
