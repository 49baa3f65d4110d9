// checkIndex: the tree of each tag (verify) and its entries compared with the
// keys computed afresh from the records.
#include "store/index_check.h"

#include <algorithm>
#include <iterator>

#include "store/work_area_state.h"

namespace canalix::store {
namespace {

std::string describe(const IndexEntry& e, const KeyText& showKey) {
  return "registro " + std::to_string(e.recno) + " clave \"" + (showKey ? showKey(e.key) : e.key) + "\"";
}

// One line for the entries of `a` that `b` lacks, naming the first of them.
void reportMissing(const std::vector<IndexEntry>& a, const std::vector<IndexEntry>& b, const std::string& what,
                   const KeyText& showKey, std::vector<std::string>& problems) {
  std::vector<IndexEntry> missing;
  std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(missing), entryLess);
  if (missing.empty()) return;
  problems.push_back(what + ": " + std::to_string(missing.size()) + " (el primero, " +
                     describe(missing.front(), showKey) + ")");
}

}  // namespace

std::vector<std::string> checkIndex(WorkArea& area, const KeyText& showKey) {
  WorkArea::State& s = *area.state();
  std::vector<std::string> problems;
  if (!s.index) return problems;
  area.DBCOMMIT();
  const uint32_t count = area.LASTREC();
  for (size_t i = 0; i < s.orders.size(); ++i) {
    const int order = int(i + 1);
    const std::string tag = "etiqueta " + s.orders[i].name;
    for (std::string& p : s.index->verify(order)) problems.push_back(std::move(p));
    const std::vector<IndexEntry> actual = s.index->entries(order);
    const std::vector<IndexEntry> expected = collectKeys(area, s, s.orders[i], count);
    reportMissing(expected, actual, tag + ", claves que faltan", showKey, problems);
    reportMissing(actual, expected, tag + ", claves que sobran", showKey, problems);
  }
  return problems;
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

}  // namespace canalix::store
