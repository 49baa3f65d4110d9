// The rules of the pending receipts screen (RECIBOSPEN) that need no window:
// the receipts still owed shown through a filter on RECIBOS in member order
// (RECIPEN), the member list that colours the rows, the current member's
// count and amount owed, the selection's toggles (one receipt, a member's,
// all, all but one issue date) and the summary; and giving the tables back
// as they were when the screen closes.
//
// Texts are table text (Windows-1252) unless they say UTF-8.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "collection/receipts_browse.h"
#include "store/area_snapshot.h"
#include "store/table_engine.h"

namespace canalix::collection {

inline constexpr std::string_view kPendingTitle = "Todos los recibos pendientes de pago";  // UTF-8
inline constexpr std::string_view kPendingSummaryTitle = "Resumen de todos los servicios pendientes de pago";
inline constexpr std::string_view kPendingFilter = "Empty(RECIBOS->FPago) .Or. RECIBOS->LRecargo";

// The selection key of the receipt `recibos` stands on: NumRecibo, "-",
// Numparcela, "-", Ano, "-" and Parcela, untrimmed (the year included, since
// every year is listed).
std::string pendingKey(const store::WorkArea& recibos);

// What SELERECR leaves out: choice 1, the receipts issued on `date`; choice 2,
// those issued on `date` and those of another year than `year`.
struct AllBut {
  int choice = 1;
  store::Date date;
  int year = 0;
};

// The pending receipts as the screen shows them, for as long as it lives.
class PendingReceipts {
 public:
  // Opening. Requires: SOCIOS and RECIBOS open in `ws`. Remembers what both
  // tables and the current alias stood on; clears the receipts' scope, puts
  // them on order RECIPEN with the pending filter, builds the member list
  // and goes to the top.
  explicit PendingReceipts(store::Workspace& ws);
  // Closing: both tables get their orders, scopes, filters and records back
  // as the screen found them (the receipts scoped to the members browser's
  // parcel), and the alias that was current is selected again.
  ~PendingReceipts();
  PendingReceipts(const PendingReceipts&) = delete;
  PendingReceipts& operator=(const PendingReceipts&) = delete;

  store::WorkArea& receipts() const { return recibos_; }
  // The position (1, 2, 3...) of member `numSocio` in the member list: the
  // members in order of first appearance along RECIPEN; 0 when absent.
  int position(const std::string& numSocio) const;
  // The members of the list.
  size_t members() const { return positions_.size(); }

  // The current member's pending receipts: how many, the sum of their
  // ITotalyR, and the amount owed (ITotalyR less ITotal where FPago is set,
  // the surcharge being all that is owed there). RECIBOS keeps its record.
  struct MemberFigures {
    int count = 0;
    double issued = 0;
    double owed = 0;
  };
  MemberFigures memberFigures();

  // SELERECP: when the current receipt is selected, every pending receipt of
  // its member leaves the selection; otherwise those not yet selected are
  // appended in order RECIPEN.
  void toggleMember(ReceiptSelection& selection);
  // SELERECT: a selection that is not empty is emptied; otherwise every
  // pending receipt is appended, without limit.
  void toggleAll(ReceiptSelection& selection);
  // SELERECR: a selection that is not empty is emptied; otherwise every
  // pending receipt that `allBut` does not leave out is appended.
  void selectAllBut(ReceiptSelection& selection, const AllBut& allBut);
  // The summary of the pending receipts (the receipts browser's, titled
  // kPendingSummaryTitle).
  Summary summary();

 private:
  // Scopes RECIBOS (order RECIPEN) to the member it stands on.
  void scopeToMember();
  store::Workspace& ws_;
  store::WorkArea& recibos_;
  store::AreaPicture socios_, recibosAtOpening_;
  std::string alias_;
  std::map<std::string, int> positions_;
};

}  // namespace canalix::collection
