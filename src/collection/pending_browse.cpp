// The pending receipts screen's rules.
#include "collection/pending_browse.h"

#include <unordered_map>

#include "collection/area_place.h"
#include "collection/claims.h"
#include "output/number_format.h"
#include "output/text_format.h"

namespace canalix::collection {

// The four fields are joined untrimmed, so each keeps its table padding. Because Ano is part of
// the key, the same receipt number of two different years gives two distinct keys.
std::string pendingKey(const store::WorkArea& r) {
  return r.getText("NumRecibo") + "-" + r.getText("Numparcela") + "-" + r.getText("Ano") + "-" + r.getText("Parcela");
}

// The initializers take the pictures of SOCIOS and RECIBOS before the body changes the order and
// filter, so the destructor can put back exactly what the screen found.
PendingReceipts::PendingReceipts(store::Workspace& ws)
    : ws_(ws),
      recibos_(ws.area("RECIBOS")),
      socios_(store::takePicture(ws.area("SOCIOS"))),
      recibosAtOpening_(store::takePicture(recibos_)),
      alias_(ws.currentAlias()) {
  recibos_.DBSETORDER(recibos_.orderNumber("RECIPEN"));  // no scope
  recibos_.DBSETFILTER([](store::WorkArea& a) { return isPending(a); }, std::string(kPendingFilter));
  // The members' places, in RECIPEN order; the receipts read in bulk.
  std::unordered_map<uint32_t, std::string> memberOf;
  // Because the range expression is evaluated once, visibleRecords fills memberOf through the
  // callback before the loop body calls at(r). try_emplace keeps only a member's first position:
  // members A, A, B, A, C along RECIPEN give A=1, B=2, C=3.
  for (const uint32_t r : recibos_.visibleRecords([&](store::WorkArea& a) {
         memberOf.emplace(a.RECNO(), a.getText("NumSocio"));
         return true;
       }))
    positions_.try_emplace(memberOf.at(r), int(positions_.size()) + 1);
  // The walk moved the record pointer, so the screen starts again on the first pending receipt.
  recibos_.DBGOTOP();
}

PendingReceipts::~PendingReceipts() {
  // The filter is removed before the pictures are restored, so the restored record is not hidden
  // or skipped by the pending filter.
  recibos_.DBCLEARFILTER();
  store::restorePicture(ws_.area("SOCIOS"), socios_);
  store::restorePicture(recibos_, recibosAtOpening_);
  // The alias is selected again only if it was set and its table is still open.
  if (!alias_.empty() && ws_.used(alias_)) ws_.select(alias_);
}

int PendingReceipts::position(const std::string& numSocio) const {
  const auto found = positions_.find(numSocio);
  // A member missing from the list gets 0, which memberColour maps to the first colour.
  return found == positions_.end() ? 0 : found->second;
}

void PendingReceipts::scopeToMember() {
  const std::string member = recibos_.getText("NumSocio");
  // Setting both the top (0) and bottom (1) scope to the same member limits the RECIPEN order to
  // that member's receipts, and the pending filter still applies.
  recibos_.ORDSCOPE(0, member);
  recibos_.ORDSCOPE(1, member);
}

PendingReceipts::MemberFigures PendingReceipts::memberFigures() {
  MemberFigures f;
  // At Eof there is no current member, so all three figures stay zero.
  if (recibos_.Eof()) return f;
  // The place is kept before scoping, so the area returns to it when the function ends.
  AreaPlace keep(recibos_);
  scopeToMember();
  for (recibos_.DBGOTOP(); !recibos_.Eof(); recibos_.DBSKIP()) {
    ++f.count;
    f.issued += recibos_.getNumber("ITotalyR");
    // An unpaid receipt adds its whole ITotalyR. A paid one adds only ITotalyR less ITotal, which
    // is its surcharge. For example, with ITotal 50 and ITotalyR 55, a paid receipt adds 5 and an
    // unpaid one adds 55.
    f.owed += recibos_.getNumber("ITotalyR") - (recibos_.getDate("FPago").empty() ? 0 : recibos_.getNumber("ITotal"));
  }
  // Rounding once after the sum removes the floating-point drift that builds up over many
  // additions.
  f.owed = output::ROUND(f.owed, 2);
  return f;
}

void PendingReceipts::toggleMember(ReceiptSelection& selection) {
  if (recibos_.Eof()) return;
  // The choice depends only on the current receipt, read before scoping. If it is selected, all of
  // its member's receipts are removed, even those not selected; if not, the whole member is added.
  const bool selected = selection.contains(recibos_.RECNO());
  AreaPlace keep(recibos_);
  scopeToMember();
  if (!selected) return selection.addEvery(recibos_, [](const store::WorkArea&) { return true; });
  for (recibos_.DBGOTOP(); !recibos_.Eof(); recibos_.DBSKIP()) selection.remove(recibos_.RECNO());
}

void PendingReceipts::toggleAll(ReceiptSelection& selection) {
  if (!selection.empty()) return selection.clear();
  selection.addEvery(recibos_, [](const store::WorkArea&) { return true; });
}

void PendingReceipts::selectAllBut(ReceiptSelection& selection, const AllBut& allBut) {
  if (!selection.empty()) return selection.clear();
  // The year is compared as text against the trimmed Ano, so 2023 matches "2023" whatever the
  // field's padding.
  const std::string year = std::to_string(allBut.year);
  selection.addEvery(recibos_, [&](const store::WorkArea& a) {
    // Choice 1 leaves out only receipts issued on the date, in any year. Choice 2 also requires
    // the receipt's year to equal the chosen one.
    return a.getDate("FEmision") != allBut.date &&
           (allBut.choice != 2 || output::ALLTRIM(a.getText("Ano")) == year);
  });
}

Summary PendingReceipts::summary() {
  Summary s = RESUMEN(recibos_, true);
  s.title = std::string(kPendingSummaryTitle);
  return s;
}

}  // namespace canalix::collection
