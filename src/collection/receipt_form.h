// The printed receipt (IMPRIMERECIBOS): one A4 page per receipt, drawn item
// by item in centimetres from the sheet's top-left corner: the frame and the
// community's letterhead, the receipt's identification, the parcel or meter,
// the holder, the readings, the calculation data, the billed concepts, the
// general-meter check, the totals with the surcharge schedule, the payment,
// and below either the paid stamp, the direct-debit notice or the stub to be
// paid at the bank counter with its Code 128 bar code.
//
// Plain C++ over the work areas; it draws on a page canvas and changes no record.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "output/page_canvas.h"
#include "store/table_engine.h"

namespace canalix::collection {

inline constexpr std::string_view kLogoFile = "LOGOTIPO.BMP";
inline constexpr std::string_view kPaidStamp = "PAGADO";
// The fixed part of the bar code between the issuer and the reference.
inline constexpr std::string_view kBarcodeSuffix = "500";

// The bar-code text of a receipt paid at the bank counter and its parts.
struct ReceiptBarcode {
  std::string issuer;      // characters 2 to 9 of the community's tax identifier
  std::string reference;   // parcel, receipt number and year, then two check digits
  std::string identifier;  // the due date as DDMMYY
  std::string amount;      // the total in cents, ten digits
  std::string text;        // "90" "507" issuer "500" reference identifier amount "0"
};

// The two check digits of a reference whose sum of values is `sum`: the
// first two decimals d of sum / 97 rounded to four decimals, written as
// 100 - d with two digits, "00" for 100.
std::string referenceCheckDigits(long long sum);

// The value of the digits `text` begins with (0 when it begins with none).
long long leadingNumber(std::string_view text);

// The bar code of a receipt from its fields (table text) and the community's
// tax identifier `coCif`.
ReceiptBarcode receiptBarcode(std::string_view coCif, std::string_view numparcela, std::string_view numRecibo,
                              std::string_view ano, store::Date fLimite, double iTotalyR);

// The date as dd-mm-yyyy; empty for the empty date.
std::string formDate(store::Date d);

// Whether the form treats the receipt as paid: `FPago` set and `LRecargo` false.
bool paidOnForm(const store::WorkArea& recibos);

// The name of the print job of `count` receipts, from the current receipt of
// `recibos` (the receipt the browser stands on), as a preview or a direct job
// names it. UTF-8.
std::string receiptsDocumentName(const store::WorkArea& recibos, std::size_t count, bool preview);

// Draws the receipt `recibos` stands on as one page of `job` (StartPage to
// EndPage). Requires: FRECU2 open on its record.
void printReceiptPage(output::PageCanvas& job, store::Workspace& ws, const store::WorkArea& recibos);

// The records of the receipts of one period (`Ano` and `NumRecibo`, table
// text) in parcel order. RECIBOS keeps its order and record.
std::vector<uint32_t> receiptsOfPeriod(store::Workspace& ws, std::string_view year, std::string_view number);

// IMPRIMERECIBOS: one page per record number of RECIBOS, in the given order;
// record numbers no longer in the table are passed over. RECIBOS is put back
// on the record it stood on. Requires: RECIBOS and FRECU2 open.
void IMPRIMERECIBOS(output::PageCanvas& job, store::Workspace& ws, const std::vector<uint32_t>& records);

}  // namespace canalix::collection
