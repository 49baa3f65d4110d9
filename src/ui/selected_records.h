// Changing several selected records of a table at once ("Modificar registros
// seleccionados"): one question, then each record written under the
// record-lock idiom.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "store/retry_locks.h"
#include "store/table_engine.h"
#include "ui/ui_port.h"

namespace canalix::ui {

inline constexpr std::string_view kBulkTitle = "Modificar registros seleccionados";
inline constexpr std::string_view kBulkLockMessage =
    "No es posible modificar el registro;inténtelo más tarde, por favor.";

// Asks `question` (titled kBulkTitle, default No) when more than one record
// is selected, then visits the records `records` of `area` still there, in
// that order: `accept`, when given, may pass one over (returning false after
// telling the user why); `assign` puts the fields of the others, each written
// through writeRecord, a record that cannot be locked passed over after the
// tones and kBulkLockMessage. The area is committed and put back on the record
// it stood on. The records written, or nullopt when the user said no.
std::optional<int> updateSelectedRecords(UiPort& ui, store::WorkArea& area,
                                         const std::vector<uint32_t>& records, std::string_view question,
                                         const std::function<bool(store::WorkArea&)>& accept,
                                         const std::function<void(store::WorkArea&)>& assign,
                                         const store::Sleeper& sleep = {});

}  // namespace canalix::ui
