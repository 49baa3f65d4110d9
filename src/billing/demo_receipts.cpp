// The demo community's receipts. The choice of which receipt is paid, owes
// its surcharge or was paid in cash follows the parcel's position, so the
// demo is the same every time it is made.
#include "billing/demo_receipts.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "billing/receipt_record.h"
#include "output/date_format.h"
#include "output/number_format.h"
#include "output/text_format.h"
#include "store/julian.h"

namespace canalix::billing {

namespace {

// Puts an area back on its record when the demo is done with it.
class Standing {
 public:
  // Records the area's current record number at construction so the destructor can return to it;
  // declaring one of these before moving an area is what keeps the caller's position.
  explicit Standing(store::WorkArea& area) : area_(area), recno_(area.RECNO()) {}
  Standing(const Standing&) = delete;
  Standing& operator=(const Standing&) = delete;
  // Runs at scope exit, on a normal return or an exception, in reverse declaration order, after
  // any order changes the function has already undone.
  ~Standing() { area_.DBGOTO(recno_); }

 private:
  store::WorkArea& area_;
  uint32_t recno_;
};

// The first day of the month after the `number`th period of `months` months.
store::Date periodEnd(int year, int months, int number) {
  // Example with months 2: number 1 gives month 2, so March 1 of `year`; number 6 gives month 12,
  // so January 1 of the next year; number 0 gives January 1 of `year`, which serves as the start
  // of period 1.
  const int month = months * number;  // the period's last month
  return month >= 12 ? store::makeDate(year + 1, 1, 1) : store::makeDate(year, month + 1, 1);
}

store::Date plusDays(store::Date d, int days) { return store::Date{d.julian + days}; }

struct ParcelRef {
  uint32_t parcel;
  uint32_t member;
};

// The active parcels with a holder, in PARCELAS' order.
std::vector<ParcelRef> billedParcels(store::WorkArea& parcelas, store::WorkArea& socios) {
  std::vector<ParcelRef> refs;
  // SOCIOS is switched to the NUMSOCIO order only for the DBSEEK by member number, and its
  // previous order is put back before returning.
  const int order = socios.INDEXORD();
  socios.DBSETORDER(socios.orderNumber("NUMSOCIO"));
  parcelas.DBGOTOP();
  while (!parcelas.Eof()) {
    // Parcels with `NoRecibo` set, or whose `NumSocio` has no SOCIOS record, are left out; record
    // numbers are kept so the main loop can DBGOTO each pair.
    if (!parcelas.getLogical("NoRecibo") && socios.DBSEEK(parcelas.getText("NumSocio")))
      refs.push_back({parcelas.RECNO(), socios.RECNO()});
    parcelas.DBSKIP();
  }
  socios.DBSETORDER(order);
  return refs;
}

}  // namespace

DemoReceipts makeDemoReceipts(ui::UiPort& ui, store::Workspace& ws, int year) {
  DemoReceipts made;
  const std::string yearText = std::to_string(year);
  // If the check fails for either "01" or "02" of this year, all counts are returned as zero and
  // nothing is written.
  for (const char* number : {"01", "02"})
    if (!checkReceiptNumber(ws, number, yearText).ok) return made;

  store::WorkArea& socios = ws.area("SOCIOS");
  store::WorkArea& parcelas = ws.area("PARCELAS");
  store::WorkArea& recibos = ws.area("RECIBOS");
  store::WorkArea& frecu2 = ws.area("FRECU2");
  // Only these three areas are put back on their records; FRECU2 is left on its first record.
  const Standing keepSocios(socios), keepParcelas(parcelas), keepRecibos(recibos);
  frecu2.DBGOTOP();
  const SurchargeSchedule schedule = readSchedule(frecu2);
  int months = static_cast<int>(frecu2.getNumber("Meses"));
  // Any `Meses` outside 1, 2, 3, 4, 6 and 12 is taken as 2, so both periods fall within the year
  // or end at January 1 of the next.
  if (months != 1 && months != 2 && months != 3 && months != 4 && months != 6 && months != 12) months = 2;

  const std::vector<ParcelRef> refs = billedParcels(parcelas, socios);
  for (size_t i = 0; i < refs.size(); ++i) {
    socios.DBGOTO(refs[i].member);
    parcelas.DBGOTO(refs[i].parcel);
    // Consumption of each period from the surface, varied by position.
    const double surface = std::max(parcelas.getNumber("Superficie"), 0.5);
    // Example: surface 1, months 2, i 0 gives c1 = 120 and c2 = 140; i 1 gives 60+37 = 97, so c1 =
    // 194, and 70+53 = 123, so c2 = 246.
    const double c1 = std::round(surface * months * double(60 + (i * 37) % 70));
    const double c2 = std::round(surface * months * double(70 + (i * 53) % 90));
    double end = parcelas.getNumber("AntMetros");
    // When the previous reading cannot cover both consumptions, a higher end is made up. Example:
    // i 0, AntMetros 0, c1+c2 260 gives end 1260 and readings 1000, 1120, 1260.
    if (end < c1 + c2) end = c1 + c2 + 1000 + double(i * 137);
    // Period p takes readings[p-1] as its previous reading and readings[p] as its current one, so
    // the two receipts chain without a gap.
    const double readings[3] = {end - c2 - c1, end - c2, end};

    for (int period = 1; period <= 2; ++period) {
      const store::Date issued = periodEnd(year, months, period);
      ReceiptValues r = newReceipt(socios, parcelas, frecu2, year);
      r.set("NumRecibo", output::leadingZeros(output::Number(period), 2));
      r.set("Concepto", periodConcept(months, period, year));
      r.set("FEmision", issued);
      r.set("FLimite", plusDays(issued, 30));
      r.set("AntFecha", periodEnd(year, months, period - 1));
      r.set("ActFecha", plusDays(issued, -1));
      r.set("AntMetros", readings[period - 1]);
      r.set("ActMetros", readings[period]);
      // A receipt is paid in cash when the parcel's default `Pago` is already 3, or when i % 6 is
      // 1 (positions 1, 7, 13, …).
      const bool inCash = r.number("Pago") == 3 || i % 6 == 1;
      if (inCash) r.set("Pago", 3.0);
      EditorState state{.isNew = true, .modifiable = true, .pago = static_cast<int>(r.number("Pago"))};
      // A failed first save skips the period without counting it, and no payment is attempted for
      // it.
      if (!writeReceipt(ui, ws, r, state, schedule)) continue;
      ++made.receipts;

      // The older period is nearly all paid; the newer one less so.
      const bool unpaid = period == 1 ? i % 7 == 6 : i % 4 == 3;
      if (unpaid) {
        ++made.unpaid;
        continue;
      }
      const bool owesSurcharge = period == 2 && i % 5 == 2;
      // The payment date falls 5 to 24 days after issue, depending on the position.
      r.set("FPago", plusDays(issued, 5 + int(i % 20)));
      if (owesSurcharge) {
        r.set("Recargo", 10.0);
        r.set("LRecargo", true);
      }
      // The second save records the payment. Only when it succeeds are the paid, surcharge and
      // cash counts raised, and a cash-book row is counted only when appending it succeeds.
      const EditorState payment{.unpaid = false, .pago = state.pago, .recargo = r.number("Recargo")};
      if (!writeReceipt(ui, ws, r, payment, schedule)) continue;
      ++made.paid;
      if (owesSurcharge) ++made.surchargeOwed;
      if (inCash) {
        ++made.cash;
        if (appendCashBookEntry(ui, ws, r)) ++made.cashBookRows;
      }
    }
  }
  return made;
}

}  // namespace canalix::billing

namespace canalix::billing {

int writeDemoReadings(store::Workspace& ws, const std::filesystem::path& file) {
  store::WorkArea& parcelas = ws.area("PARCELAS");
  store::WorkArea& frecu2 = ws.area("FRECU2");
  frecu2.DBGOTOP();
  // The file's reading number is one above the configuration's `NLectura`.
  const int number = int(output::VAL(frecu2.getText("NLectura")).value) + 1;
  const Standing keep(parcelas);
  const int order = parcelas.INDEXORD();
  // Lines come out in parcel-number order. The previous order is restored at the end, and `keep`
  // puts the record back after that.
  parcelas.DBSETORDER(parcelas.orderNumber("NUMPARCELA"));
  std::string text;
  int lines = 0;
  size_t i = 0;
  // `i` advances for every record visited, skipped ones included, so the variation depends on the
  // position among all parcels.
  for (parcelas.DBGOTOP(); !parcelas.Eof(); parcelas.DBSKIP(), ++i) {
    const std::string meter = output::ALLTRIM(parcelas.getText("ContadorId"));
    if (parcelas.getLogical("NoRecibo") || meter.empty()) continue;
    const store::Date last = parcelas.getDate("ActFecha");
    // A parcel never read gets a fixed date; otherwise the date is its last reading plus 31 days.
    const store::Date when = last.empty() ? store::makeDate(2014, 7, 31) : plusDays(last, 31);
    // Example: surface 2 at i 0 gives round(2 * 20) = 40; at i 1 gives round(2 * 49) = 98.
    const double consumption = std::round(std::max(parcelas.getNumber("Superficie"), 0.5) * double(20 + (i * 29) % 40));
    const double index = parcelas.getNumber("ActMetros") + consumption;
    std::string line(116, ' ');
    // Columns are 1-based and inclusive: put(30, 44, …) writes a 15-character cell starting at
    // index 29.
    const auto put = [&](size_t from, size_t to, const std::string& value, bool right) {
      const int width = int(to - from + 1);
      const std::string cell = right ? output::PADL(value, width) : output::PADR(value, width);
      line.replace(from - 1, size_t(width), cell);
    };
    put(1, 10, output::DTOC(when), false);
    put(11, 19, output::ALLTRIM(parcelas.getText("Hidrante")), false);
    put(20, 29, meter, false);
    // The consumption is written in litres (cubic metres times 1000), right-aligned.
    put(30, 44, std::to_string(long(consumption * 1000)), true);
    // The index in litres, with a few litres past the cubic metre.
    put(45, 53, std::to_string(long(index * 1000) + long(i % 400)), true);
    // Columns 54–58 and 86–110 stay blank.
    put(59, 85, output::ALLTRIM(parcelas.getText("Nombre")), false);
    put(111, 116, std::to_string(number), true);
    // Each line ends in CR LF.
    text += line + "\r\n";
    ++lines;
  }
  parcelas.DBSETORDER(order);
  // Any existing file is truncated. The throw comes after the order has been restored, and `keep`
  // still restores the record while unwinding.
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out.flush()) throw std::runtime_error("no se puede escribir " + file.string());
  return lines;
}

}  // namespace canalix::billing
