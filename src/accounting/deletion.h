// BORRAREGISTRO: the deletion of a record with confirmation, the guards that
// keep members with parcels, parcels with receipts and receipts paid or
// owing, and the lock of the record. Every browser of the program deletes
// through it.
#pragma once

#include <string>
#include <string_view>

#include "store/retry_locks.h"
#include "store/table_engine.h"
#include "ui/ui_port.h"

namespace canalix::accounting {

inline constexpr std::string_view kDeleteTitle = "Eliminar registro";
inline constexpr std::string_view kDeleteLockMessage =
    "No es posible borrar el registro;inténtelo más tarde, por favor.";
inline constexpr std::string_view kMemberHasParcels =
    "      Este socio no se puede borrar\r\nmientras haya parcelas a su nombre.";
inline constexpr std::string_view kParcelHasReceipts =
    "      Esta parcela no se puede borrar\r\nmientras tenga recibos emitidos.";
inline constexpr std::string_view kReceiptPaid =
    "Esta recibo no se puede borrar\r\nmientras tenga fecha de pago.";
inline constexpr std::string_view kReceiptOwing =
    "Esta recibo no se puede borrar\r\nmientras el importe sea mayor que cero.";
inline constexpr std::string_view kLastUser =
    "      Este usuario no se puede borrar:\r\nes el único usuario que puede entrar en el programa.";

// The question asked before deleting: "Atención:", the question and, after an
// empty line, `description` (UTF-8).
std::string deletionQuestion(std::string_view description);

// Deletes the current record of `area`, the table `tableName`, after the user
// answers "Sí" (default "No") and the table's guard lets it: a member with
// parcels, a parcel with receipts, a receipt with a payment date or an amount
// above zero, and the last user of USUARIOS are kept with a message. The
// guards look at every record of the other table, whatever the screens' order,
// scopes and filter on it, and leave its area as it was. The record is
// marked deleted under the record-lock idiom. True when it was deleted.
// Nothing is asked when `area` is at end of file. `sleep` is the lock
// retries' wait (empty: real time).
bool BORRAREGISTRO(ui::UiPort& ui, store::Workspace& ws, store::WorkArea& area, std::string_view tableName,
                   std::string_view description, const store::Sleeper& sleep = {});

}  // namespace canalix::accounting
