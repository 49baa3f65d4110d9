// The annual summary of a parcel; see annual_summary.h.
//
// The page, in centimetres from the sheet's top-left corner (landscape):
// the community's name at 1.0; at 1.8-2.6 the parcel's box, the grey box of
// the year and the member's box; at 3.2 the column groups, at 3.8 the column
// titles; from 4.5 one row of 0.7 per receipt, then the grey totals row.
#include "members/annual_summary.h"

#include <array>
#include <functional>

#include "members/member_own_area.h"
#include "output/cp1252.h"
#include "output/date_format.h"
#include "output/number_format.h"
#include "output/text_format.h"

namespace canalix::members {
namespace {

using output::ALLTRIM;
using output::STR;

// dd-mm-yy, blank for the empty date.
std::string shortDate(store::Date d) {
  // The empty date gives an empty string. Otherwise each part keeps its last two digits,
  // zero-padded: day 5 gives "05" and year 2014 gives "14", so 5 March 2014 prints as "05-03-14".
  if (d.empty()) return {};
  const auto two = [](int n) { return std::string(1, char('0' + n / 10 % 10)) + char('0' + n % 10); };
  return two(output::DAY(d)) + "-" + two(output::MONTH(d)) + "-" + two(output::YEAR(d) % 100);
}

// A value of zero or below shows as blank. A positive one is formatted by STR to `width` and
// `decimals` and then trimmed.
std::string whenAbove(double v, int width, int decimals) {
  return v > 0 ? ALLTRIM(STR(v, width, decimals)) : std::string();
}

// The kind of a column sets how it is drawn. Text is centred and never totalled; quantities are
// right-aligned with no decimals; amounts are right-aligned with two decimals.
enum class Kind { kText, kQuantity, kAmount };

// One column of the table: its title, width, group and the value of a receipt.
struct Column {
  const char* title;
  double width;
  Kind kind;
  // This is empty for text columns. The row loop calls it only for non-text columns, because
  // calling an empty std::function throws.
  std::function<double(const store::WorkArea&)> value;  // quantities and amounts
};

// Normal consumption is the total less both overage bands. For example, Consumo 500, LSobre1 80
// and LSobre2 20 give 400.
double normalConsumption(const store::WorkArea& r) {
  return r.getNumber("Consumo") - r.getNumber("LSobre1") - r.getNumber("LSobre2");
}

constexpr double kLeft = 1.0;
constexpr double kRowHeight = 0.7;
constexpr double kTop = 4.5;

}  // namespace

std::string paymentState(const store::WorkArea& r) {
  if (r.getDate("FPago").empty()) return "Pte. Pago";
  if (r.getLogical("LRecargo")) return "Pte. Rec.";
  return shortDate(r.getDate("FPago"));
}

void IMPRIMESOCUADRO(output::PageCanvas& job, store::Workspace& ws, const std::string& ano,
                     const std::string& numparcela) {
  // The receipts are opened read-only in a separate area, so moving and scoping here leaves the
  // screen's RECIBOS as it was. When the area cannot be had, nothing is drawn.
  OwnArea own(ws, OwnArea::tableFile(ws, "RECIBOS"), "RECIBOS_RESUMEN", /*readOnly=*/true);
  store::WorkArea* r = own.get();
  if (!r) return;
  // Scoping both ends of the ANO3 order to year plus parcel number limits the walk to those
  // receipts. Without that order, the whole table is walked in natural order.
  const std::string key = ano + numparcela;
  const int order = r->orderNumber("ANO3");
  if (order > 0) {
    r->DBSETORDER(order);
    r->ORDSCOPE(0, store::Value(key));
    r->ORDSCOPE(1, store::Value(key));
  }
  // This test is needed whether or not the scope was set. The row loop stops at the first record
  // that fails it, so only a run of adjacent matching receipts is printed.
  const auto ours = [&] { return r->getText("Ano") == ano && r->getText("Numparcela") == numparcela; };
  r->DBGOTOP();
  while (!r->Eof() && !ours()) r->DBSKIP();
  // Returning here comes before SetSize and StartPage, so a parcel with no receipts that year
  // leaves `job` untouched.
  if (r->Eof()) return;

  const output::PrintFont a10{"Arial", 10}, a8{"Arial", 8}, a12b{"Arial", 12, true};
  const output::PrintFont a10b{"Arial", 10, true};
  const output::PrintPen thick{5}, thin{3};
  const output::PrintBrush grey{output::kLightGrey};
  const auto say = [&job](double row, double col, const std::string& utf8, const output::PrintFont& f, int align = 0) {
    job.CmSay(row, col, utf8, &f, 0, output::kBlack, output::kTransparent, align);
  };
  const auto box = [&job](double top, double left, double bottom, double right, const output::PrintPen& pen) {
    output::CAJA(top, left, bottom, right, job, 0, nullptr, &pen);
  };
  // Grey fills use mode 1 with the brush, and borders use mode 0 with a pen. The heading and group
  // boxes lay the grey again 0.05 inside the border after drawing it.
  const auto fill = [&](double top, double left, double bottom, double right) {
    output::CAJA(top, left, bottom, right, job, 1, &grey);
  };
  const auto field = [](const char* name) {
    return [name](const store::WorkArea& a) { return a.getNumber(name); };
  };

  // Indices are fixed by this order. Columns 0-3 take `texts`, 14 is the total to pay, 15 is the
  // payment state, and `groups` refers to these positions. The widths sum to 0.9 + 13×1.75 + 2×2.0
  // = 27.65 cm, so the table ends at 28.65 cm on the 29.7 cm landscape sheet.
  const std::vector<Column> columns = {
      {"Nº", 0.9, Kind::kText, {}},
      {"Fecha", 1.75, Kind::kText, {}},
      {"Ultima", 1.75, Kind::kText, {}},
      {"Anterior", 1.75, Kind::kText, {}},
      {"Normal", 1.75, Kind::kQuantity, normalConsumption},
      {"Sobrepas.1", 1.75, Kind::kQuantity, field("LSobre1")},
      {"Sobrepas.2", 1.75, Kind::kQuantity, field("LSobre2")},
      {"Total", 1.75, Kind::kQuantity, field("Consumo")},
      {"Mantenim.", 1.75, Kind::kAmount, field("IManteni")},
      {"Normal", 1.75, Kind::kAmount, field("IConsumo")},
      {"Sobrepas.1", 1.75, Kind::kAmount, field("ISobrepa1")},
      {"Sobrepas.2", 1.75, Kind::kAmount, field("ISobrepa2")},
      {"Adicional", 1.75, Kind::kAmount,
       [](const store::WorkArea& a) { return a.getNumber("IAdicio1") + a.getNumber("IAdicio2") + a.getNumber("IAdicio3"); }},
      {"Recargo", 1.75, Kind::kAmount, field("IRecargo")},
      {"Importe Total", 2.0, Kind::kAmount, field("ITotalyR")},
      {"Pte./F.-Pago", 2.0, Kind::kText, {}},
  };
  // Each left edge is the running sum of the widths before it: column 0 starts at 1.0, column 1 at
  // 1.9 and column 2 at 3.65.
  std::vector<double> lefts;
  double x = kLeft;
  for (const Column& c : columns) {
    lefts.push_back(x);
    x += c.width;
  }
  const double right = x;
  const auto colRight = [&](size_t i) { return lefts[i] + columns[i].width; };

  job.SetSize(output::kA4WidthTenthsMm, output::kA4LengthTenthsMm);
  job.switchToLandscape();
  job.StartPage();

  // Heading: the community, the parcel, the year and the member.
  const store::WorkArea& frecu2 = ws.area("FRECU2");
  // Table text is CP1252 and is converted to UTF-8 for drawing, while literals such as "Año " are
  // already UTF-8. PADC centres within 40 or 45 characters before the conversion, one byte per
  // character.
  say(1.0, kLeft, output::utf8FromCp1252(ALLTRIM(frecu2.getText("CoNombre"))), a12b);
  box(1.8, kLeft, 2.6, 11.0, thick);
  say(2.0, kLeft + 0.2,
      output::utf8FromCp1252(output::PADC(ALLTRIM(numparcela) + " - " + ALLTRIM(r->getText("Parcela")), 40)), a10);
  fill(1.8, 11.5, 2.6, 15.0);
  box(1.8, 11.5, 2.6, 15.0, thick);
  fill(1.85, 11.55, 2.55, 14.95);
  say(2.0, 12.0, "Año " + ano, a10b);
  box(1.8, 15.5, 2.6, right, thick);
  say(2.0, 15.7,
      output::utf8FromCp1252(
          output::PADC(ALLTRIM(r->getText("NumSocio")) + " - " + ALLTRIM(r->getText("Nombre")), 45)),
      a10);

  // Column groups over their columns, and the titles.
  const struct {
    const char* title;
    // `from` and `to` are inclusive column indices. For "Recibo" (0-1) the box runs from 1.0 to
    // colRight(1) = 3.65, with its title centred at 2.325.
    size_t from, to;
  } groups[] = {{"Recibo", 0, 1}, {"Lecturas", 2, 3}, {"Consumo (m3/kWh/h.)", 4, 7}, {"Importes", 8, 13}, {"Totales", 14, 15}};
  for (const auto& g : groups) {
    fill(3.2, lefts[g.from], 3.8, colRight(g.to));
    box(3.2, lefts[g.from], 3.8, colRight(g.to), thin);
    fill(3.22, lefts[g.from] + 0.02, 3.78, colRight(g.to) - 0.02);
    const double middle = (lefts[g.from] + colRight(g.to)) / 2;
    say(3.33, middle, g.title, a8, 2);
  }
  for (size_t i = 0; i < columns.size(); ++i) {
    box(3.8, lefts[i], kTop, colRight(i), thin);
    say(3.98, (lefts[i] + colRight(i)) / 2, columns[i].title, a8, 2);
  }

  // One row per receipt.
  std::vector<double> totals(columns.size(), 0.0);
  // An unpaid receipt adds its whole total to `pending`. A paid one with the surcharge still owed
  // adds only that surcharge.
  double pending = 0;
  double row = kTop;
  for (; !r->Eof() && ours(); r->DBSKIP()) {
    const std::array<std::string, 4> texts = {r->getText("NumRecibo"), shortDate(r->getDate("FEmision")),
                                              ALLTRIM(STR(r->getNumber("ActMetros"), 8, 0)),
                                              ALLTRIM(STR(r->getNumber("AntMetros"), 8, 0))};
    for (size_t i = 0; i < columns.size(); ++i) {
      box(row, lefts[i], row + kRowHeight, colRight(i), thin);
      const Column& c = columns[i];
      std::string text;
      // Columns 0-3 take their text from `texts`. The only later text column is 15, which shows
      // paymentState.
      if (i < texts.size()) {
        text = texts[i];
      } else if (c.kind == Kind::kText) {
        text = paymentState(*r);
      } else {
        // Every value goes into the totals, including zero and negative ones shown blank.
        const double v = c.value(*r);
        totals[i] += v;
        // The total to pay shows even when it is nought.
        text = i == 14 ? ALLTRIM(STR(v, 9, 2)) : whenAbove(v, 9, c.kind == Kind::kAmount ? 2 : 0);
      }
      // Text is centred on the column's middle (align 2), and numbers end 0.1 cm inside the right
      // edge (align 1).
      if (c.kind == Kind::kText) say(row + 0.2, (lefts[i] + colRight(i)) / 2, text, a8, 2);
      else say(row + 0.2, colRight(i) - 0.1, text, a8, 1);
    }
    if (r->getDate("FPago").empty()) pending += r->getNumber("ITotalyR");
    else if (r->getLogical("LRecargo")) pending += r->getNumber("IRecargo");
    row += kRowHeight;
  }

  // The totals row.
  fill(row, kLeft, row + kRowHeight, right);
  box(row, kLeft, row + kRowHeight, right, thick);
  fill(row + 0.05, kLeft + 0.05, row + kRowHeight - 0.05, right - 0.05);
  say(row + 0.2, kLeft + 0.2, "TOTALES", a8);
  // Starting at 4 leaves the first four text columns without a total. Column 15 shows the pending
  // sum; below 0.004, for example 0.003, it shows "Pagado".
  for (size_t i = 4; i < columns.size(); ++i) {
    const Column& c = columns[i];
    if (c.kind == Kind::kText) {
      say(row + 0.2, colRight(i) - 0.1, pending > 0.004 ? ALLTRIM(STR(pending, 9, 2)) : std::string("Pagado"), a8, 1);
      continue;
    }
    // Totals show even when zero, unlike row values.
    say(row + 0.2, colRight(i) - 0.1, ALLTRIM(STR(totals[i], 9, c.kind == Kind::kAmount ? 2 : 0)), a8, 1);
  }
  job.EndPage();
}

}  // namespace canalix::members
