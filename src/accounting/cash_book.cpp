// The cash book and the cash counts; see cash_book.h.
#include "accounting/cash_book.h"

#include <cmath>

#include "output/date_format.h"
#include "output/number_format.h"
#include "output/picture.h"
#include "output/report.h"
#include "output/text_format.h"
#include "ui/record_lock_idiom.h"

namespace canalix::accounting {
namespace {

constexpr std::string_view kAttention = " ¡¡¡ Atención !!!";
constexpr int kBlue = output::windowsColour(0, 0, 255);

// Rounds to two decimals with std::round, which rounds halves away from zero. For example, 3.456 ×
// 100 = 345.6, which rounds to 346, giving 3.46.
double cents(double v) { return std::round(v * 100) / 100; }

// A new record is appended, while an existing one is locked in place. The waiting message shown
// matches whichever of the two is done.
ui::LockRequest saveRequest(bool isNew) {
  return {.append = isNew, .message = isNew ? ui::kAppendMessage : ui::kLockMessage};
}

// kAll deliberately falls out of the switch to the combined label. The listing heading reads
// "Listado de Caja de " followed by this text.
std::string kindText(CashKind kind) {
  switch (kind) {
    case CashKind::kIn:
      return "ENTRADAS";
    case CashKind::kOut:
      return "SALIDAS";
    case CashKind::kAll:
      break;
  }
  return "ENTRADAS/SALIDAS";
}

}  // namespace

// Index i here matches CashCount::notes[i], the ARQUEO field that readCashCount and saveCashCount
// use, and the i-th band of the printout. The last two numbers are the picture's width and height
// in centimetres.
const std::array<Denomination, 7> kBanknotes{{{"EU500", 500, "500 €", 3.4, 1.9},
                                              {"EU200", 200, "200 €", 3.3, 1.8},
                                              {"EU100", 100, "100 €", 3.2, 1.7},
                                              {"EU50", 50, "50 €", 3.0, 1.6},
                                              {"EU20", 20, "20 €", 2.9, 1.5},
                                              {"EU10", 10, "10 €", 2.7, 1.4},
                                              {"EU5", 5, "5 €", 2.6, 1.3}}};
// Indexed in the same way as CashCount::coins. Every coin picture is square.
const std::array<Denomination, 8> kCoins{{{"EU2", 2, "2 €", 2.0, 2.0},
                                          {"EU1", 1, "1 €", 1.9, 1.9},
                                          {"CE50", 0.5, "50 cent.", 1.8, 1.8},
                                          {"CE20", 0.2, "20 cent.", 1.7, 1.7},
                                          {"CE10", 0.1, "10 cent.", 1.6, 1.6},
                                          {"CE5", 0.05, "5 cent.", 1.5, 1.5},
                                          {"CE2", 0.02, "2 cent.", 1.4, 1.4},
                                          {"CE1", 0.01, "1 cent.", 1.3, 1.3}}};

// The sign typed is ignored. The amount is rounded to cents, then negated only for kCashOut, and
// any other tipo counts as money in. For example, -20.5 typed for an entry is stored as 20.5, and
// 20.5 typed as an outgoing is stored as -20.5.
double signedCashAmount(double typed, int tipo) {
  const double a = cents(std::fabs(typed));
  return tipo == kCashOut ? -a : a;
}

// Compares the rounded absolute value with the limit for its type. For example, 10000 fits as
// money in but not as money out, and 9999.994 rounds to 9999.99, which fits as money out.
bool cashAmountFits(double typed, int tipo) {
  const double a = std::fabs(signedCashAmount(typed, tipo));
  return a <= (tipo == kCashOut ? kCashOutMax : kCashInMax);
}

// Also used when the area is at end of file, where there is no record to read. A blank text is 40
// spaces, the width of the Concepto and Cliente fields.
CashMovement readCashMovement(const store::WorkArea& caja, bool isNew, store::Date today) {
  CashMovement m;
  if (isNew || caja.Eof()) {
    m.fecha = today;
    m.concepto = std::string(40, ' ');
    m.cliente = std::string(40, ' ');
    return m;
  }
  m.fecha = caja.getDate("Fecha");
  m.importe = caja.getNumber("Importe");
  m.concepto = caja.getText("Concepto");
  m.cliente = caja.getText("Cliente");
  m.tipo = caja.getNumber("Tipo") == kCashOut ? kCashOut : kCashIn;
  return m;
}

// The width is checked before writeRecord, so a refused amount neither appends nor locks a record.
bool saveCashMovement(ui::UiPort& ui, store::WorkArea& caja, bool isNew, const CashMovement& movement) {
  if (!cashAmountFits(movement.importe, movement.tipo)) {
    ui.alert(kCashAmountTooWide, kAttention);
    return false;
  }
  return ui::writeRecord(
      ui, caja,
      [&](store::WorkArea& a) {
        a.put("Fecha", movement.fecha);
        a.put("Importe", signedCashAmount(movement.importe, movement.tipo));
        a.put("Concepto", movement.concepto);
        a.put("Cliente", movement.cliente);
        a.put("Tipo", double(movement.tipo));
      },
      saveRequest(isNew));
}

// The first date is checked first, so when both dates are missing only that message is shown.
bool checkCashListing(ui::UiPort& ui, const CashListingOptions& options) {
  if (options.first.empty()) {
    ui.alert(kNoFirstDate, kAttention);
    return false;
  }
  if (options.last.empty()) {
    ui.alert(kNoLastDate, kAttention);
    return false;
  }
  return true;
}

bool IMPRIMECAJA(output::PageCanvas& job, ui::UiPort& ui, store::WorkArea& caja, const CashListingOptions& options) {
  if (!checkCashListing(ui, options)) return false;
  // The filter uses the dates in sorted order, so the range covers the same movements whichever
  // date was typed first. The title and the direction keep the order as typed.
  const store::Date low = std::min(options.first, options.last);
  const store::Date high = std::max(options.first, options.last);
  std::string title = "Del día " + output::DTOC(options.first);
  if (options.first != options.last) title += " al día " + output::DTOC(options.last);

  output::ReportHeading heading;
  heading.titleLines = {output::text(title)};
  heading.headerLines = {output::text("Listado de Caja de " + kindText(options.kind))};
  heading.fonts = {output::PrintFont{"Arial", 10}, output::PrintFont{"Arial", 10, true}};
  heading.documentName = std::string(kCashBookDocument);
  auto report = output::RPTBEGIN(job, ui, std::move(heading));
  output::TReport* r = report.get();
  // The footer captures the report pointer and reads nPage each time it is drawn, so every page
  // shows its own number.
  r->footerLines = {[r] { return "Página: " + output::STR(output::Number(r->nPage, 3, 0)); }};
  r->SetTxtColor(kBlue, 2);

  const store::WorkArea& a = caja;
  // Returns a reference to the column as stored in the report, which lets the caller set the
  // amount column's picture and total after adding it.
  auto column = [&](const char* title, output::ValueProducer data, const char* align) -> output::TRColumn& {
    output::TRColumn c;
    c.titles = {output::text(title)};
    c.data = {std::move(data)};
    c.alignment = align;
    return output::RPTADDCOLUMN(*r, std::move(c));
  };
  column("Fecha", output::field(a, "Fecha"), "CENTER");
  column("  Concepto", [&a] { return output::CellValue(a.getText("Concepto").substr(0, 36)); }, "LEFT");
  column("  Cliente/Proveedor", [&a] { return output::CellValue(a.getText("Cliente").substr(0, 16)); }, "LEFT");
  // Marks outgoings with "S" and leaves entries blank.
  column("T", [&a] { return output::CellValue(std::string(a.getNumber("Tipo") == kCashOut ? "S" : " ")); },
         "CENTER");
  output::TRColumn& amount = column("Importe", output::field(a, "Importe"), "RIGHT");
  amount.pictures = {"@E 9,999,999.99"};
  amount.total = true;
  // A subtotal is taken at each change of Fecha. The footer reads the group's cValue when it is
  // drawn, so it names the day being closed.
  if (options.dailySubtotals) {
    output::TRGroup g;
    g.expression = output::field(a, "Fecha");
    g.font = 2;
    output::TRGroup& group = output::RPTADDGROUP(*r, std::move(g));
    group.footer = [&group] { return output::SPACE(145) + "Total día " + group.cValue; };
  }
  output::RPTEND(*r);
  r->CellView();

  // The position is saved before changing order and moving, so it can be restored after the
  // listing.
  const uint32_t recno = caja.RECNO();
  const bool eof = caja.Eof();
  // Equal dates count as not ascending, so a one-day listing uses order 1 like a descending one.
  const bool ascending = options.first < options.last;
  caja.DBSETORDER(ascending ? 2 : 1);
  caja.DBGOTOP();
  // Chooses the records to print: the date within low..high with both ends included, and a type
  // matching the kind.
  const auto wanted = [&caja, low, high, kind = options.kind] {
    const store::Date d = caja.getDate("Fecha");
    if (d < low || d > high) return false;
    const bool out = caja.getNumber("Tipo") == kCashOut;
    return kind == CashKind::kAll || (kind == CashKind::kOut) == out;
  };
  // Stays true until the date passes the far end of the range in the direction walked: high when
  // ascending, low when descending.
  const auto inRange = [&caja, low, high, ascending] {
    const store::Date d = caja.getDate("Fecha");
    return ascending ? d <= high : d >= low;
  };
  const bool drawn = r->Activate(caja, wanted, inRange);
  caja.DBSETORDER(1);
  // A position that was at end of file is restored as LASTREC()+1, past the last record, rather
  // than as a record number.
  caja.DBGOTO(eof ? caja.LASTREC() + 1 : recno);
  return drawn;
}

// The cheques' amount is added into the banknotes' value. For example, 2 × 50, 1 × 5 and a cheque
// of 12.30 give 117.30.
double CashCount::notesValue() const {
  double v = chequeAmount;
  for (size_t i = 0; i < notes.size(); ++i) v += notes[i] * kBanknotes[i].face;
  return cents(v);
}

double CashCount::coinsValue() const {
  double v = 0;
  for (size_t i = 0; i < coins.size(); ++i) v += coins[i] * kCoins[i].face;
  return cents(v);
}

// Cheques are counted together with the banknotes, as their value is in notesValue.
int CashCount::notesCount() const {
  int n = cheques;
  for (int c : notes) n += c;
  return n;
}

int CashCount::coinsCount() const {
  int n = 0;
  for (int c : coins) n += c;
  return n;
}

// Each count is read from the field named in its Denomination entry and cast to int.
CashCount readCashCount(const store::WorkArea& arqueo, bool isNew, store::Date today) {
  CashCount c;
  if (isNew || arqueo.Eof()) {
    c.fecha = today;
    return c;
  }
  c.fecha = arqueo.getDate("Fecha");
  for (size_t i = 0; i < kBanknotes.size(); ++i) c.notes[i] = int(arqueo.getNumber(std::string(kBanknotes[i].field)));
  for (size_t i = 0; i < kCoins.size(); ++i) c.coins[i] = int(arqueo.getNumber(std::string(kCoins[i].field)));
  c.cheques = int(arqueo.getNumber("CHEQUE"));
  c.chequeAmount = arqueo.getNumber("ICHEQUE");
  return c;
}

// Writes the same fields that readCashCount reads, in the same index order. The cheques' amount is
// stored as 0 when there are no cheques.
bool saveCashCount(ui::UiPort& ui, store::WorkArea& arqueo, bool isNew, const CashCount& count) {
  return ui::writeRecord(
      ui, arqueo,
      [&](store::WorkArea& a) {
        a.put("Fecha", count.fecha);
        for (size_t i = 0; i < kBanknotes.size(); ++i) a.put(std::string(kBanknotes[i].field), double(count.notes[i]));
        for (size_t i = 0; i < kCoins.size(); ++i) a.put(std::string(kCoins[i].field), double(count.coins[i]));
        a.put("CHEQUE", double(count.cheques));
        a.put("ICHEQUE", count.cheques > 0 ? cents(count.chequeAmount) : 0.0);
      },
      saveRequest(isNew));
}

std::string cashCountTitle(store::Date fecha) { return "Arqueo de caja del día " + output::DTOC(fecha); }

// All drawing is in centimetres on one page. The grid has a 2 cm band per row from 4 to 22:
// banknotes and then cheques on the left, coins on the right, and the totals in the 20 to 22 band.
void IMPRIMEARQUEO(output::PageCanvas& job, const CashCount& count) {
  using output::CAJA;
  using output::LINEA;
  const output::PrintFont a10{"Arial", 10};
  const output::PrintFont a12b{"Arial", 12, true};
  const output::PrintPen thick{5};
  const output::PrintBrush grey{14671839};
  constexpr int kRight = 1;
  const auto figure = [&](double row, double col, const std::string& text) {
    job.CmSay(row, col, text, &a12b, 0, output::kBlack, output::kTransparent, kRight);
  };
  const auto countText = [](int n) { return output::TRANSFORM(output::Number(n, 6, 0), "@E 999999"); };
  const auto valueText = [](double v) { return output::TRANSFORM(output::Number(v, 9, 2), "@E 999999.99"); };
  // Each denomination's picture: a frame of the picture's size naming it.
  const auto picture = [&](double top, double left, const Denomination& d) {
    // Centres the picture vertically in its 2 cm band. For example, EU500 at 1.9 cm starts 0.05 cm
    // below the band's top.
    const double row = top + (2 - d.heightCm) / 2;
    CAJA(row, left, row + d.heightCm, left + d.widthCm, job, 0);
    job.CmSay(row + d.heightCm / 2 - 0.25, left + d.widthCm / 2, d.label, &a12b, 0, output::kBlack,
              output::kTransparent, 2);
  };

  job.SetSize(2100, 3100);
  job.StartPage();
  job.CmSay(1.5, 2.1, cashCountTitle(count.fecha), &a12b);
  CAJA(3, 2, 28, 19, job, 0, nullptr, &thick);
  const std::pair<double, const char*> heads[] = {{2.7, "Billetes y Cheques"}, {6.4, "Cantidad"}, {8.5, "Importe €"},
                                                  {11.6, "Monedas"},           {14.8, "Cantidad"}, {17.0, "Importe €"}};
  for (const auto& [col, text] : heads) job.CmSay(3.4, col, text, &a10);
  for (double col : {6.0, 8.0, 14.5, 16.5}) LINEA(3, col, 22, col, job);
  LINEA(3, 10.5, 22, 10.5, job, &thick);
  for (int row = 4; row <= 22; row += 2) {
    // The heavy lines are the grid's top edge and the two edges of the totals band.
    const bool heavy = row == 4 || row == 20 || row == 22;
    LINEA(row, 2, row, 19, job, heavy ? &thick : nullptr);
  }
  for (size_t i = 0; i < kBanknotes.size(); ++i) {
    const double top = 4 + 2.0 * i;
    picture(top, 2.3, kBanknotes[i]);
    // A denomination with a count of zero keeps its picture but shows no figures.
    if (count.notes[i] == 0) continue;
    figure(top + 1.8 - 0.5, 7.5, countText(count.notes[i]));
    figure(top + 1.8 - 0.5, 10, valueText(count.notes[i] * kBanknotes[i].face));
  }
  // 4 + 2 × 7 = 18, the band after the seventh banknote, beside the eighth coin.
  const double chequeTop = 4 + 2.0 * kBanknotes.size();
  job.CmSay(chequeTop + 0.7, 2.5, "Cheques", &a12b);
  // Cheque figures depend on the amount, not the count. A count with a zero amount prints nothing
  // here.
  if (count.chequeAmount > 0) {
    figure(chequeTop + 1.3, 7.5, countText(count.cheques));
    figure(chequeTop + 1.3, 10, valueText(count.chequeAmount));
  }
  for (size_t i = 0; i < kCoins.size(); ++i) {
    const double top = 4 + 2.0 * i;
    picture(top, 11.5, kCoins[i]);
    if (count.coins[i] == 0) continue;
    figure(top + 1.3, 16.0, countText(count.coins[i]));
    figure(top + 1.3, 18.4, valueText(count.coins[i] * kCoins[i].face));
  }
  job.CmSay(20.9, 3.0, "TOTALES", &a12b);
  figure(20.9, 7.5, countText(count.notesCount()));
  figure(20.9, 10, valueText(count.notesValue()));
  figure(20.9, 16.0, countText(count.coinsCount()));
  figure(20.9, 18.4, valueText(count.coinsValue()));
  job.CmSay(22.5, 9.2, "IMPORTE TOTAL", &a12b);
  CAJA(23, 8.5, 24, 12.5, job, 0, nullptr, &thick);
  CAJA(23.05, 8.55, 23.95, 12.45, job, 1, &grey);
  // The grand total counts the cheques once, through notesValue.
  figure(23.3, 11.6 + 0.6, valueText(count.notesValue() + count.coinsValue()) + " €");
  job.EndPage();
}

}  // namespace canalix::accounting
