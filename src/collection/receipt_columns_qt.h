// The columns of the whole-table receipt lists: the receipts browser's, and
// the pending receipts screen's, which are the same with the issue date after
// the selection mark and the payment date after the member's name, laid out
// in that screen's widths.
#pragma once

#include <functional>
#include <vector>

#include "store/table_engine.h"
#include "ui/qt/browse_list.h"

namespace canalix::collection {

enum class ReceiptList { kReceipts, kPending };

// The columns of `list`; the first shows the selection mark where `selected`
// says the receipt is chosen.
std::vector<ui::BrowseColumn> receiptColumns(ReceiptList list, std::function<bool(store::WorkArea&)> selected);

}  // namespace canalix::collection
