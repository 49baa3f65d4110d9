// The selected records changed one by one under the record-lock idiom.
#include "ui/selected_records.h"

#include "ui/record_lock_idiom.h"

namespace canalix::ui {

std::optional<int> updateSelectedRecords(UiPort& ui, store::WorkArea& area,
                                         const std::vector<uint32_t>& records, std::string_view question,
                                         const std::function<bool(store::WorkArea&)>& accept,
                                         const std::function<void(store::WorkArea&)>& assign,
                                         const store::Sleeper& sleep) {
  // One record, or none, is written without asking. A No with two or more returns before the area
  // moves.
  if (records.size() > 1 && !ui.yesNo(question, kBulkTitle, DefaultAnswer::kNo)) return std::nullopt;
  const uint32_t standing = area.RECNO();
  LockRequest request;
  request.message = kBulkLockMessage;
  request.sleep = sleep;
  int written = 0;
  for (uint32_t recno : records) {
    area.DBGOTO(recno);
    // A number the area cannot stand on leaves it at Eof and is passed over.
    if (area.Eof()) continue;
    if (accept && !accept(area)) continue;
    if (writeRecord(ui, area, assign, request)) ++written;
  }
  // Committed even when nothing was written, then put back where it stood.
  area.DBCOMMIT();
  area.DBGOTO(standing);
  return written;
}

}  // namespace canalix::ui
