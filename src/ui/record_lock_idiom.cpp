// The record-lock idiom over the store's retrying append and lock.
#include "ui/record_lock_idiom.h"

namespace canalix::ui {
namespace {

constexpr int kRetrySeconds = 5;
constexpr int kToneMilliseconds = 110;  // two clock ticks of 1/18.2 s

void reportFailure(UiPort& ui, const LockRequest& request) {
  if (request.beforeFailure) request.beforeFailure();
  ui.tone(400, kToneMilliseconds);
  ui.tone(200, kToneMilliseconds);
  if (request.box == LockBox::kStop) {
    ui.stop(request.message);
  } else {
    ui.info(request.message);
  }
}

}  // namespace

bool writeRecord(UiPort& ui, store::WorkArea& area, const std::function<void(store::WorkArea&)>& assign,
                 const LockRequest& request) {
  // A failed append is the same failure as a failed lock; the area stays on
  // the record it was on, which nothing touches.
  if (request.append && !store::ADDREC(area, kRetrySeconds, request.sleep)) {
    reportFailure(ui, request);
    return false;
  }
  // The appended record is locked already; locking it again would first
  // write it blank, with its keys, and it could no longer be taken back.
  const bool appended = request.append && area.isLocked(area.RECNO());
  if (!appended && !store::RECLOCK(area, kRetrySeconds, request.sleep)) {
    reportFailure(ui, request);
    return false;
  }
  try {
    assign(area);
    area.DBRUNLOCK();  // writes the record and its keys
  } catch (...) {
    // Nothing of a new record that failed half-way stays; an existing one
    // keeps what the engine wrote of it, and its lock is let go.
    if (!appended || !area.withdrawAppend()) area.DBRUNLOCK();
    throw;
  }
  if (request.commit) area.DBCOMMIT();
  return true;
}

}  // namespace canalix::ui
