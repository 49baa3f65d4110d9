// The yearly receipt summaries; see yearly_summaries.h.
//
// Positions are centimetres from the sheet's corner, row then column; "→c"
// in the comments is a text right-aligned to end at column c.
#include "collection/yearly_summaries.h"

#include <cmath>
#include <cstdio>

#include "config/configuration.h"
#include "output/cp1252.h"
#include "output/date_format.h"
#include "output/number_format.h"
#include "output/text_format.h"

namespace canalix::collection {
namespace {

// Rounds to the nearest cent before formatting, so that amounts summed as doubles print at two
// decimals; std::round takes halves away from zero, so 0.125 gives 12.5 cents, rounds to 13 and
// prints as 0.13.
double cents(double v) { return std::round(v * 100) / 100; }

// Receipt numbers one page holds: the first summary stops above its concept
// totals (row 17.2), the second at the foot of its frame (row 19).
constexpr size_t kRowsFirst = 17;
constexpr size_t kRowsSecond = 19;

// Holds the page being drawn together with the fonts and pens of a summary. It keeps only a
// reference to the canvas, so it must not outlive the job passed to draw. The fonts and pens are
// handed to the canvas by address, which is why they are members and not temporaries.
struct Sheet {
  output::PageCanvas& job;
  output::PrintFont a10{"Arial", 10};
  output::PrintFont a8{"Arial", 8};
  output::PrintFont a12b{"Arial", 12, true};
  output::PrintPen pen5{5};
  output::PrintPen pen3{3};

  void say(double row, double col, std::string_view text, const output::PrintFont& font) {
    job.CmSay(row, col, text, &font);
  }
  // Ends the text at column col, which is the "→c" of the heading comment, always in Arial 10,
  // black on a transparent background.
  void right(double row, double col, std::string_view text) {
    job.CmSay(row, col, text, &a10, 0, output::kBlack, output::kTransparent, 1);
  }
  void box(double top, double left, double bottom, double rightCol, const output::PrintPen& pen) {
    output::CAJA(top, left, bottom, rightCol, job, 0, nullptr, &pen);
  }
  // Fills a rectangle with CAJA's mode 1 and the default pen; callers pass a rectangle set 0.02 cm
  // inside an outlined box (2.02..2.68 inside 2..2.7) so that the box's border stays visible.
  void grey(double top, double left, double bottom, double rightCol) {
    output::CAJA(top, left, bottom, rightCol, job, 1);
  }
};

// Field widths: amounts take 9 characters with 2 decimals, counts take 5 digits, and consumption
// is shown whole in 9 characters.
std::string amount(double v) { return output::STR(output::Number(cents(v), 9, 2)); }
std::string count(int n) { return output::STR(output::Number(n, 5, 0)); }
std::string whole(double v) { return output::STR(output::Number(v, 9, 0)); }
// dd-mm-yy.
std::string shortDate(store::Date d) {
  char text[16];
  // The year is taken modulo 100, so 5 March 2024 prints as "05-03-24"; the 16-byte buffer holds
  // the 8 characters and the terminator.
  std::snprintf(text, sizeof text, "%02d-%02d-%02d", output::DAY(d), output::MONTH(d), output::YEAR(d) % 100);
  return text;
}
std::string trimmed(const std::string& s) { return output::ALLTRIM(s); }

// Starts a new landscape page and draws its frame (rows 3 to 19, columns 0.9 to 28.8) and the
// title boxes for community, year and issue date. It then writes the column headings of whichever
// summary `first` selects. Every page must begin here because this is where StartPage is called.
void header(Sheet& s, int year, const std::string& community, store::Date today, bool first) {
  s.job.switchToLandscape();
  s.job.SetSize(2100, 2970);
  s.job.StartPage();
  s.box(3, 0.9, 19, 28.8, s.pen5);
  s.box(2, 0.9, 2.7, 11, s.pen3);
  s.box(2, 11.5, 2.7, 13, s.pen5);
  s.grey(2.02, 11.52, 2.68, 12.98);
  s.box(2, 13.5, 2.7, 16.0, s.pen3);
  s.box(2, 16.5, 2.7, 28.8, s.pen3);
  s.say(1.65, 12, "Año", s.a8);
  s.say(1.65, 13.6, "Fecha de emisión", s.a8);
  // PADC centres the community's name in 45 characters.
  s.say(2.15, 1.0, output::PADC(community, 45), s.a10);
  s.say(2.1, 11.75, output::STR(output::Number(year, 4, 0)), s.a12b);
  s.say(2.15, 13.8, output::DTOC(today), s.a10);
  if (first) {
    s.say(2.15, 21.0, "RESUMEN  ANUAL", s.a10);
  } else {
    s.say(2.15, 18.3, "RESUMEN  ANUAL - DESGLOSE  DE  IMPORTES", s.a10);
  }
  s.say(3.1, 1.8, "Recibo", s.a8);
  output::LINEA(3.5, 0.9, 3.5, 28.8, s.job);
  s.say(3.6, 1.2, "Nº", s.a8);
  s.say(3.6, 2.2, "Fecha", s.a8);
  s.say(3.1, 4.8, "Consumo (m3/kWh/h.)", s.a8);
  s.say(3.6, 4.0, "Normal", s.a8);
  s.say(3.6, 5.3, "Sobrepasado", s.a8);
  s.say(3.6, 7.6, "Total", s.a8);
  struct Head {
    double row, col;
    const char* text;
  };
  // 14 headings for the first summary and 13 for the breakdown, each placed by row and column in
  // centimetres.
  static constexpr Head kFirst[] = {
      {3.1, 11.9, "Cuotas"},   {3.6, 9.1, "Nº Recibos"}, {3.6, 10.9, "Facturado"}, {3.6, 12.8, "Pagado"},
      {3.6, 14.7, "Debe"},     {3.1, 19.0, "Recargos"},  {3.6, 16.2, "Nº Recibos"}, {3.6, 18.1, "Facturado"},
      {3.6, 20.0, "Pagado"},   {3.6, 21.9, "Debe"},      {3.1, 25.4, "Totales"},    {3.6, 23.5, "Facturado"},
      {3.6, 25.4, "Pagado"},   {3.6, 27.4, "Debe"}};
  static constexpr Head kSecond[] = {
      {3.1, 15.5, "Importes"}, {3.6, 9.1, "Mantenim."}, {3.6, 10.9, "C.Normal"}, {3.6, 12.7, "C.Sobrep.1"},
      {3.6, 14.5, "C.Sobrep.2"}, {3.6, 16.3, "C.Adic.1"}, {3.6, 18.1, "C.Adic.2"}, {3.6, 20.0, "C.Adic.3"},
      {3.6, 21.9, "Recargo"},  {3.1, 25.4, "Totales"},  {3.6, 23.5, "Facturado"}, {3.6, 25.4, "Pagado"},
      {3.6, 27.4, "Debe"}};
  if (first) {
    for (const Head& h : kFirst) s.say(h.row, h.col, h.text, s.a8);
  } else {
    for (const Head& h : kSecond) s.say(h.row, h.col, h.text, s.a8);
  }
}

// A value printed only when above zero.
void positive(Sheet& s, double row, double col, double v) {
  // Zero and negative amounts leave the cell blank.
  if (v > 0) s.right(row, col, amount(v));
}

// Draws one receipt-number row with its top at r. It has a small box for the number and 15 cells
// 1.7 cm wide at a pitch of 1.8 cm starting at 1.7 (1.7–3.4, 3.5–5.2, … 26.9–28.6). Each value is
// right-aligned just inside its cell's end, for example 5.0 for the cell that ends at 5.2.
void groupRow(Sheet& s, double r, const SummaryGroup& g, bool first) {
  s.box(r, 1.1, r + 0.5, 1.6, s.pen3);
  for (int i = 0; i < 15; ++i) {
    const double c = 1.7 + 1.8 * i;
    s.box(r, c, r + 0.5, c + 1.7, s.pen3);
  }
  // Texts sit 0.07 cm below the top of the cells.
  const double row = r + 0.07;
  const SummaryValues& v = g.values;
  s.say(row, 1.15, output::utf8FromCp1252(g.numRecibo), s.a10);
  if (!g.issued.empty()) s.say(row, 1.8, shortDate(g.issued), s.a10);
  if (v.normalConsumption > 0) s.right(row, 5.0, whole(v.normalConsumption));
  if (v.excessConsumption > 0) s.right(row, 6.9, whole(v.excessConsumption));
  if (v.totalConsumption > 0) s.right(row, 8.7, whole(v.totalConsumption));
  if (first) {
    // The receipt count and the quotas billed are printed even when they are zero.
    s.right(row, 10.2, count(v.receipts));
    s.right(row, 12.3, amount(v.quotasBilled));
    positive(s, row, 14.1, v.quotasPaid);
    positive(s, row, 15.9, v.quotasOwed);
    // A group with no surcharged receipt leaves all four surcharge cells blank.
    if (v.surchargedReceipts > 0) {
      s.right(row, 17.3, count(v.surchargedReceipts));
      s.right(row, 19.4, amount(v.surchargesBilled));
      positive(s, row, 21.2, v.surchargesPaid);
      positive(s, row, 23.0, v.surchargesOwed);
    }
    s.right(row, 24.9, amount(v.totalBilled));
  } else {
    positive(s, row, 10.5, v.maintenance);
    positive(s, row, 12.3, v.consumption);
    positive(s, row, 14.1, v.excess1);
    positive(s, row, 15.9, v.excess2);
    positive(s, row, 17.7, v.additional1);
    positive(s, row, 19.4, v.additional2);
    positive(s, row, 21.2, v.additional3);
    positive(s, row, 23.0, v.surchargesBilled);
    positive(s, row, 24.9, v.totalBilled);
  }
  // The paid and owed columns at the right are shared by both summaries.
  positive(s, row, 26.7, v.totalPaid);
  positive(s, row, 28.5, v.totalOwed);
}

// Draws the grey totals band, 1.1 cm tall, right under the last group row. It holds 14 cells
// starting at 3.5 (the last one 26.9–28.6). Unlike group rows, the texts here are left-aligned at
// the start of each cell.
void totalsRow(Sheet& s, double r, const SummaryValues& t, bool first) {
  s.box(r, 1.0, r + 1.1, 28.7, s.pen5);
  s.grey(r + 0.02, 1.02, r + 1.08, 28.68);
  s.say(r + 0.35, 1.6, "TOTALES", s.a10);
  // Puts the cells 0.3 cm inside the band, so they run from r+0.3 to r+0.8 of a band that ends at
  // r+1.1.
  r += 0.3;
  for (int i = 0; i < 14; ++i) {
    const double c = 3.5 + 1.8 * i;
    s.box(r, c, r + 0.5, c + 1.7, s.pen3);
  }
  const double row = r + 0.07;
  const auto left = [&](double col, const std::string& text) { s.say(row, col, text, s.a10); };
  const auto leftPositive = [&](double col, double v) {
    if (v > 0) left(col, amount(v));
  };
  // Normal and total consumption are printed even at zero; excess consumption is printed only
  // above zero.
  left(3.6, whole(t.normalConsumption));
  if (t.excessConsumption > 0) left(5.6, whole(t.excessConsumption));
  left(7.3, whole(t.totalConsumption));
  if (first) {
    left(9.5, count(t.receipts));
    left(10.8, amount(t.quotasBilled));
    leftPositive(12.6, t.quotasPaid);
    leftPositive(14.4, t.quotasOwed);
    if (t.surchargedReceipts > 0) {
      left(16.7, count(t.surchargedReceipts));
      left(18.0, amount(t.surchargesBilled));
      leftPositive(19.8, t.surchargesPaid);
      leftPositive(21.6, t.surchargesOwed);
    }
  } else {
    left(9.0, amount(t.maintenance));
    left(10.8, amount(t.consumption));
    leftPositive(12.6, t.excess1);
    leftPositive(14.4, t.excess2);
    leftPositive(16.2, t.additional1);
    leftPositive(18.0, t.additional2);
    leftPositive(19.8, t.additional3);
    leftPositive(21.6, t.surchargesBilled);
  }
  left(23.4, amount(t.totalBilled));
  leftPositive(25.2, t.totalPaid);
  leftPositive(27.0, t.totalOwed);
}

// Draws column separators from the top of the frame (3) down to `bottom`: after the number and
// date, after consumption, and before the totals. The first summary adds one at 16.05, between
// quotas and surcharges.
void verticals(Sheet& s, double bottom, bool first) {
  for (double c : {3.45, 8.86, 23.25}) output::LINEA(3.0, c, bottom, c, s.job);
  if (first) output::LINEA(3.0, 16.05, bottom, 16.05, s.job);
}

// Draws boxes below the frame (rows 17.2–18.5), one per concept. Maintenance and normal
// consumption always appear; the others appear only above zero. The additional concepts show as
// one sum of the three.
void conceptTotals(Sheet& s, const SummaryValues& t) {
  struct Concept {
    double nameCol, importeCol, boxLeft, boxRight;
    const char* name;
    double value;
    bool always;
  };
  const Concept concepts[] = {
      {1.6, 1.9, 1.6, 3.3, "Mantenimiento", t.maintenance, true},
      {4.4, 4.9, 4.6, 6.3, "Consumo Normal", t.consumption, true},
      {7.0, 7.9, 7.6, 9.3, "Consumo Sobrepasado", t.excess1, false},
      {10.1, 11.1, 10.6, 12.3, "Consumo Sobrepasado 2", t.excess2, false},
      {13.4, 14.2, 13.6, 15.3, "Conceptos Adicionales", t.additional1 + t.additional2 + t.additional3, false}};
  for (const Concept& c : concepts) {
    if (!c.always && !(c.value > 0)) continue;
    s.say(17.2, c.importeCol, "Importe", s.a8);
    s.say(17.6, c.nameCol, c.name, s.a8);
    s.box(18, c.boxLeft, 18.5, c.boxRight, s.pen5);
    s.right(18.05, c.boxRight - 0.1, amount(c.value));
  }
}

// Lays the groups out in pages of perPage rows, 0.7 cm apart, starting at row 4. With 40 groups
// the first summary puts groups 0–16, 17–33 and 34–39 on three pages, and only the last page gets
// totals. Seventeen rows end at 4+17×0.7 = 15.9, so the band ends at 17.0, above the concept
// totals at 17.2. The do-while draws one page even with no groups, where the totals stand at row
// 4.
void draw(output::PageCanvas& job, const YearSummary& summary, const std::string& community, store::Date today,
          bool first) {
  Sheet s{job};
  const size_t perPage = first ? kRowsFirst : kRowsSecond;
  size_t next = 0;
  do {
    header(s, summary.year, community, today, first);
    double r = 4;
    const size_t end = std::min(summary.groups.size(), next + perPage);
    for (; next < end; ++next, r += 0.7) groupRow(s, r, summary.groups[next], first);
    if (next == summary.groups.size()) {
      totalsRow(s, r, summary.totals, first);
      // 0.3 + 0.8 is the bottom of the totals cells, so the separators stop there; on a page
      // without totals they stop at the last row.
      verticals(s, r + 0.3 + 0.8, first);
      if (first) conceptTotals(s, summary.totals);
    } else {
      verticals(s, r, first);
    }
    job.EndPage();
  } while (next < summary.groups.size());
}

}  // namespace

// Adds field by field. It collects a group's receipts and also the groups into the year, so a
// field missing here stays zero in both.
void SummaryValues::add(const SummaryValues& o) {
  normalConsumption += o.normalConsumption;
  excessConsumption += o.excessConsumption;
  totalConsumption += o.totalConsumption;
  receipts += o.receipts;
  quotasBilled += o.quotasBilled;
  quotasPaid += o.quotasPaid;
  quotasOwed += o.quotasOwed;
  surchargedReceipts += o.surchargedReceipts;
  surchargesBilled += o.surchargesBilled;
  surchargesPaid += o.surchargesPaid;
  surchargesOwed += o.surchargesOwed;
  totalBilled += o.totalBilled;
  totalPaid += o.totalPaid;
  totalOwed += o.totalOwed;
  maintenance += o.maintenance;
  consumption += o.consumption;
  excess1 += o.excess1;
  excess2 += o.excess2;
  additional1 += o.additional1;
  additional2 += o.additional2;
  additional3 += o.additional3;
}

// Works out one receipt's contribution. With Consumo 120, LSobre1 20 and LSobre2 10, normal
// consumption is 90, excess 30 and total 120. If FPago is empty, everything is owed. If it is paid
// and LRecargo is set, the quota is paid and the surcharge owed: with ITotal 50, IRecargo 5 and
// ITotalyR 55, the total paid is 50 and the total owed is 5. Otherwise everything is paid.
SummaryValues receiptValues(const store::WorkArea& r) {
  SummaryValues v;
  const double consumo = r.getNumber("Consumo");
  const double excess = r.getNumber("LSobre1") + r.getNumber("LSobre2");
  v.normalConsumption = consumo - excess;
  v.excessConsumption = excess;
  v.totalConsumption = consumo;
  v.receipts = 1;
  const bool paid = !r.getDate("FPago").empty();
  const bool surchargeOwed = r.getLogical("LRecargo");
  const double total = r.getNumber("ITotal");
  const double surcharge = r.getNumber("IRecargo");
  const double withSurcharge = r.getNumber("ITotalyR");
  v.quotasBilled = total;
  (paid ? v.quotasPaid : v.quotasOwed) = total;
  // The count is 1 only when the surcharge is positive, while the amounts are copied whatever
  // their sign.
  v.surchargedReceipts = surcharge > 0 ? 1 : 0;
  v.surchargesBilled = surcharge;
  if (paid && !surchargeOwed) {
    v.surchargesPaid = surcharge;
  } else {
    v.surchargesOwed = surcharge;
  }
  v.totalBilled = withSurcharge;
  if (!paid) {
    v.totalOwed = withSurcharge;
  } else if (surchargeOwed) {
    v.totalPaid = withSurcharge - surcharge;
    v.totalOwed = surcharge;
  } else {
    v.totalPaid = withSurcharge;
  }
  v.maintenance = r.getNumber("IManteni");
  v.consumption = r.getNumber("IConsumo");
  v.excess1 = r.getNumber("ISobrepa1");
  v.excess2 = r.getNumber("ISobrepa2");
  v.additional1 = r.getNumber("IAdicio1");
  v.additional2 = r.getNumber("IAdicio2");
  v.additional3 = r.getNumber("IAdicio3");
  return v;
}

// Saves the area's order, record and end-of-file state, then soft-seeks the 4-digit year in order
// ANO2 so that it lands on the first key at or after it. The outer loop stops at the first record
// of another year. Records are grouped while NumRecibo stays the same, so this relies on ANO2
// keeping a year's receipt numbers together.
YearSummary summariseYear(store::WorkArea& recibos, int year) {
  YearSummary summary;
  summary.year = year;
  const int order = recibos.INDEXORD();
  const uint32_t recno = recibos.RECNO();
  const bool eof = recibos.Eof();
  const std::string ano = output::STR(output::Number(year, 4, 0));
  recibos.DBSETORDER(recibos.orderNumber("ANO2"));
  recibos.DBSEEK(ano, /*soft=*/true);
  while (!recibos.Eof() && recibos.getText("Ano") == ano) {
    SummaryGroup g;
    g.numRecibo = recibos.getText("NumRecibo");
    // The group's date comes from its first record only.
    g.issued = recibos.getDate("FEmision");
    while (!recibos.Eof() && recibos.getText("Ano") == ano && recibos.getText("NumRecibo") == g.numRecibo) {
      g.values.add(receiptValues(recibos));
      recibos.DBSKIP();
    }
    summary.totals.add(g.values);
    summary.groups.push_back(std::move(g));
  }
  recibos.DBSETORDER(order);
  // An area that was at end of file is sent past the last record again, rather than to a record
  // number that was never meaningful.
  recibos.DBGOTO(eof ? recibos.LASTREC() + 1 : recno);
  return summary;
}

// CoNombre is trimmed in its stored encoding and then converted from CP1252 to UTF-8.
std::string communityName(store::Workspace& ws) {
  return output::utf8FromCp1252(trimmed(config::configurationRecord(ws).getText("CoNombre")));
}

void IMPRIMECUADRO1(output::PageCanvas& job, const YearSummary& summary, const std::string& community,
                    store::Date today) {
  // Both entry points differ only in the `first` flag that draw passes on.
  draw(job, summary, community, today, true);
}

void IMPRIMECUADRO2(output::PageCanvas& job, const YearSummary& summary, const std::string& community,
                    store::Date today) {
  draw(job, summary, community, today, false);
}

}  // namespace canalix::collection
