// The ledger's operations and printouts; see ledger.h.
#include "accounting/ledger.h"

#include <algorithm>
#include <cstdio>

#include "config/configuration.h"
#include "output/cp1252.h"
#include "output/date_format.h"
#include "output/number_format.h"
#include "output/picture.h"
#include "output/report.h"
#include "output/text_format.h"
#include "ui/record_lock_idiom.h"

namespace canalix::accounting {
namespace {

using output::ALLTRIM;

// The low tone and the "Atención" title go with the message that a printout found nothing to
// print.
constexpr int kLowToneHz = 80;
constexpr int kLowToneMs = 300;
constexpr std::string_view kSummaryAttention = " ¡¡¡ Atención !!!";
// Each summary page holds 48 group lines, and the 49th line starts a new page.
constexpr int kGroupLinesPerPage = 48;
// The remarks column of the detailed listing, in letters: 33 would leave the
// one-year listing wider than a landscape A4 sheet in our Arial (Liberation
// Sans) and ask at every print whether to cut it.
constexpr int kRemarksWidth = 26;

// Converts CP1252 table text to UTF-8 for the printouts.
std::string utf8(std::string_view tableText) { return output::utf8FromCp1252(tableText); }

// The name of group `code` in CODIGOS (table text, trimmed), or nothing.
std::optional<std::string> groupName(store::Workspace& ws, const std::string& code) {
  // The record and order of CODIGOS are saved and put back, so a lookup made while CODIGOS is
  // being browsed or read does not move it.
  store::WorkArea& codigos = ws.area("CODIGOS");
  const uint32_t at = codigos.RECNO();
  const int order = codigos.INDEXORD();
  codigos.DBSETORDER(1);
  std::optional<std::string> name;
  if (codigos.DBSEEK(store::Value(code))) name = ALLTRIM(codigos.getText("NomCodigo"));
  codigos.DBSETORDER(order);
  codigos.DBGOTO(at);
  return name;
}

// The fields and widths the entry dialog's numbers are stored in.
struct NumericField {
  int width;
  int decimals;
};
// Each pair is the width and the decimals that amountRefusal and saveEntry use for a field. kTotal
// is one place wider, so total can reach 99,999,999.99.
constexpr NumericField kPrecio{11, 4}, kCantidad{10, 2}, kImporte{10, 2}, kIva{10, 2}, kTotal{11, 2};

// The value is rounded to the field's decimals first, so a value that only reaches the width after
// rounding up is refused.
bool fits(double value, NumericField f) { return output::fitsWidth(output::ROUND(value, f.decimals), f.width, f.decimals); }

// GASTOS positioned where a printout starts reading, and the test that it
// still reads the entries it wants. Restores the area's order, scopes and
// record when it goes.
class LedgerReading {
 public:
  // Both scopes are cleared so the printouts can read any year. With allYears the seek uses order
  // 3 and characters 4 to 7 of the key, so "2024   1" gives "   1". Otherwise it uses order 2 with
  // the whole key.
  LedgerReading(store::WorkArea& gastos, const LedgerReport& report) : gastos_(gastos), at_(gastos.RECNO()) {
    order_ = gastos.INDEXORD();
    gastos.ORDSCOPE(0, std::nullopt);
    gastos.ORDSCOPE(1, std::nullopt);
    key_ = report.allYears ? report.ledgerKey.substr(4, 4) : report.ledgerKey;
    gastos.DBSETORDER(report.allYears ? 3 : 2);
    found_ = gastos.DBSEEK(store::Value(key_));
  }
  // The destructor puts back the order and the record. The scopes stay cleared.
  ~LedgerReading() {
    gastos_.DBSETORDER(order_);
    gastos_.DBGOTO(at_);
  }
  LedgerReading(const LedgerReading&) = delete;
  LedgerReading& operator=(const LedgerReading&) = delete;
  bool found() const { return found_; }
  // A four-character key compares characters 4 to 7 of AnNum. Any other key must equal the whole
  // AnNum. Eof ends the reading.
  bool reading() const {
    if (gastos_.Eof()) return false;
    const std::string annum = gastos_.getText("AnNum");
    return (key_.size() == 4 ? annum.substr(4, 4) : annum) == key_;
  }

 private:
  store::WorkArea& gastos_;
  uint32_t at_;
  int order_ = 0;
  std::string key_;
  bool found_ = false;
};

// Both ends of the range are included.
bool inRange(store::Date d, const DateRange& range) { return d >= range.from && d <= range.to; }

// Only period 2 uses the user's dates. Any other period takes 1900-01-01 to 2100-12-31, which
// covers every year the year field allows.
DateRange rangeOf(const LedgerReport& report) {
  if (report.period == 2) return report.range;
  return {store::makeDate(1900, 1, 1), store::makeDate(2100, 12, 31)};
}

void noEntries(ui::UiPort& ui, std::string_view text) {
  ui.tone(kLowToneHz, kLowToneMs);
  ui.alert(text, kSummaryAttention);
}

std::string yearOf(const LedgerReport& report) { return report.ledgerKey.substr(0, 4); }

}  // namespace

// Year 2024 gives "2024   1". The buffer holds any four-digit year and the suffix.
std::string ledgerKey(int year) {
  char key[16];
  std::snprintf(key, sizeof key, "%04d   1", year);
  return key;
}

// Both scopes are set to the same key, so order 1 shows only the records whose key equals it.
// DBGOTOP then lands on the first of them, or at Eof when there are none.
void FILTROANO(store::WorkArea& gastos, int year) {
  const std::string key = ledgerKey(year);
  gastos.DBSETORDER(1);
  gastos.ORDSCOPE(0, store::Value(key));
  gastos.ORDSCOPE(1, store::Value(key));
  gastos.DBGOTOP();
}

// Each item is " " + code + " - " + trimmed name, for example " 001 - Luz". The code is left
// untrimmed so groupCodeOfItem finds it at characters 1 to 3.
std::vector<std::string> CARGACODIGOS(store::Workspace& ws) {
  store::WorkArea& codigos = ws.area("CODIGOS");
  const uint32_t at = codigos.RECNO();
  const int order = codigos.INDEXORD();
  codigos.DBSETORDER(1);
  std::vector<std::string> items;
  for (codigos.DBGOTOP(); !codigos.Eof(); codigos.DBSKIP())
    items.push_back(" " + codigos.getText("Codigo") + " - " + ALLTRIM(codigos.getText("NomCodigo")));
  codigos.DBSETORDER(order);
  codigos.DBGOTO(at);
  return items;
}

// Names are trimmed and blank names are skipped, so learnConcept's test for a duplicate compares
// trimmed texts.
std::vector<std::string> CARGACONCEPTOS(store::Workspace& ws) {
  store::WorkArea& concepto = ws.area("CONCEPTO");
  const uint32_t at = concepto.RECNO();
  const int order = concepto.INDEXORD();
  concepto.DBSETORDER(1);
  std::vector<std::string> items;
  for (concepto.DBGOTOP(); !concepto.Eof(); concepto.DBSKIP()) {
    const std::string text = ALLTRIM(concepto.getText("Concepto"));
    if (!text.empty()) items.push_back(text);
  }
  concepto.DBSETORDER(order);
  concepto.DBGOTO(at);
  return items;
}

// Any text shorter than four characters, including the blank combo item, gives an empty code.
std::string groupCodeOfItem(std::string_view item) {
  if (item.size() < 4) return {};
  return std::string(item.substr(1, 3));
}

// An empty code never matches. Any other code is padded to three characters, so "1" is compared as
// "1  ".
std::string groupItemOfCode(const std::vector<std::string>& groups, std::string_view code) {
  for (const std::string& item : groups)
    if (!code.empty() && groupCodeOfItem(item) == output::PADR(code, 3)) return item;
  return {};
}

// Every field except the key and the date keeps its default value.
LedgerEntry newEntry(const std::string& key, store::Date today) {
  LedgerEntry e;
  e.ledgerKey = key;
  e.fecha = today;
  return e;
}

LedgerEntry readEntry(const store::WorkArea& g) {
  LedgerEntry e;
  e.ledgerKey = g.getText("AnNum");
  e.fecha = g.getDate("Fecha");
  e.codigo = g.getText("Codigo");
  e.concepto = g.getText("Concepto");
  e.tipo = int(g.getNumber("Tipo"));
  e.precio = g.getNumber("Precio");
  e.cantidad = g.getNumber("Cantidad");
  e.importe = g.getNumber("Importe");
  e.iva = g.getNumber("IVA");
  e.total = g.getNumber("Total");
  e.observa[0] = g.getText("Observa1");
  e.observa[1] = g.getText("Observa2");
  e.observa[2] = g.getText("Observa3");
  return e;
}

// For example, price 2.5 and quantity 4 give an amount of 10, and VAT 2.1 then gives a total of
// 12.1. No rounding happens here.
void ACTUALIZA(LedgerEntry& entry) {
  entry.importe = entry.precio * entry.cantidad;
  entry.total = entry.importe + entry.iva;
}

// The check works on a copy, so `entry` is not changed. The typed field must fit its own width
// first, and then the amount and total it would produce must fit theirs.
std::optional<std::string> amountRefusal(const LedgerEntry& entry, EntryNumber which, double value) {
  LedgerEntry after = entry;
  switch (which) {
    case EntryNumber::kPrecio:
      if (!fits(value, kPrecio)) return "El precio no cabe en su campo: como máximo 999.999,9999.";
      after.precio = value;
      break;
    case EntryNumber::kCantidad:
      if (!fits(value, kCantidad)) return "La cantidad no cabe en su campo: como máximo 9.999.999,99.";
      after.cantidad = value;
      break;
    case EntryNumber::kIva:
      if (!fits(value, kIva)) return "El I.V.A. no cabe en su campo: como máximo 9.999.999,99.";
      after.iva = value;
      break;
  }
  ACTUALIZA(after);
  if (!fits(after.importe, kImporte))
    return "El importe (precio por cantidad) no cabe en su campo: como máximo 9.999.999,99.";
  if (!fits(after.total, kTotal)) return "El total no cabe en su campo: como máximo 99.999.999,99.";
  return std::nullopt;
}

// A group made only of blanks counts as no group.
bool COMPRUEBA(ui::UiPort& ui, std::string_view groupItem) {
  if (!ALLTRIM(groupItem).empty()) return true;
  ui.alert(kNoGroup, kAttentionTitle);
  return false;
}

// A new entry is appended and an existing one is written over the record GASTOS stands on, each
// with its own lock message. Parcela and Proveedo are always written as "001". Numbers are rounded
// to their stored decimals.
bool saveEntry(ui::UiPort& ui, store::Workspace& ws, const LedgerEntry& entry, bool isNew,
               const store::Sleeper& sleep) {
  ui::LockRequest request;
  request.append = isNew;
  request.message = isNew ? ui::kAppendMessage : ui::kLockMessage;
  request.sleep = sleep;
  return ui::writeRecord(
      ui, ws.area("GASTOS"),
      [&entry](store::WorkArea& g) {
        g.put("AnNum", entry.ledgerKey);
        g.put("Fecha", entry.fecha);
        g.put("Codigo", entry.codigo);
        g.put("Parcela", std::string("001"));
        g.put("Proveedo", std::string("001"));
        g.put("Concepto", entry.concepto);
        g.put("Tipo", double(entry.tipo));
        g.put("Precio", output::ROUND(entry.precio, 4));
        g.put("Cantidad", output::ROUND(entry.cantidad, 2));
        g.put("Importe", output::ROUND(entry.importe, 2));
        g.put("IVA", output::ROUND(entry.iva, 2));
        g.put("Total", output::ROUND(entry.total, 2));
        g.put("Observa1", entry.observa[0]);
        g.put("Observa2", entry.observa[1]);
        g.put("Observa3", entry.observa[2]);
      },
      request);
}

// An empty text, or one already in `concepts`, is neither asked about nor added. False means it
// was skipped, refused, or that the append failed. On success the list is sorted again so the
// combo stays in order.
bool learnConcept(ui::UiPort& ui, store::Workspace& ws, std::vector<std::string>& concepts,
                  std::string_view text, const store::Sleeper& sleep) {
  const std::string trimmed = ALLTRIM(text);
  if (trimmed.empty() || std::find(concepts.begin(), concepts.end(), trimmed) != concepts.end()) return false;
  const std::string question = "El Concepto: ´" + utf8(trimmed) + "´" +
                               " no está en base de datos de conceptos. ¿Quiere añadirlo ahora?";
  if (!ui.yesNo(question, kConceptQuestionTitle)) return false;
  ui::LockRequest request;
  request.append = true;
  request.message = ui::kAppendMessage;
  request.sleep = sleep;
  if (!ui::writeRecord(
          ui, ws.area("CONCEPTO"), [&trimmed](store::WorkArea& c) { c.put("Concepto", trimmed); }, request))
    return false;
  concepts.push_back(trimmed);
  std::sort(concepts.begin(), concepts.end());
  return true;
}

// This proposes the previous calendar quarter. On 2024-02-10 the quarter is 0, so it goes back to
// quarter 3 of 2023, which is 2023-10-01 to 2023-12-31. On 2024-05-20 it proposes 2024-01-01 up to
// the day before April 1, which is March 31.
DateRange proposedRange(store::Date today) {
  int year = output::YEAR(today);
  const int quarter = (output::MONTH(today) - 1) / 3;  // 0 to 3
  int previous = quarter - 1;
  if (previous < 0) {
    previous = 3;
    --year;
  }
  const int firstMonth = previous * 3 + 1;
  const store::Date from = store::makeDate(year, firstMonth, 1);
  const store::Date to = previous == 3 ? store::makeDate(year, 12, 31)
                                       : store::Date{store::makeDate(year, firstMonth + 3, 1).julian - 1};
  return {from, to};
}

LedgerPrintFlags readLedgerPrintFlags(store::Workspace& ws) {
  const store::WorkArea& f = config::configurationRecord(ws);
  return {f.getLogical("LDoble3"), f.getLogical("LFila3"), f.getLogical("PrevisuC3")};
}

// Only the configuration record is locked and written. No append is made.
bool saveLedgerPrintFlags(ui::UiPort& ui, store::Workspace& ws, const LedgerPrintFlags& flags,
                          const store::Sleeper& sleep) {
  ui::LockRequest request;
  request.sleep = sleep;
  return ui::writeRecord(
      ui, config::configurationRecord(ws),
      [&flags](store::WorkArea& f) {
        f.put("LDoble3", flags.twoLines);
        f.put("LFila3", flags.cellRules);
        f.put("PrevisuC3", flags.preview);
      },
      request);
}

// ---- The summary ----

namespace {

class Summary {
 public:
  // The rule is as many dashes as fit between 1 and 20.5 cm. Both the dash width and the count are
  // kept at least 1, so a zero width neither divides by zero nor leaves an empty rule.
  Summary(output::PageCanvas& job, const LedgerReport& report) : job_(job), report_(report) {
    const int dash = std::max(1, job.textWidth("-", &font_));
    const int span = job.Cmtr2Pix(0, 20.5).col - job.Cmtr2Pix(0, 1).col;
    rule_ = std::string(std::size_t(std::max(1, span / dash)), '-');
  }

  // On the first page of a one-year summary, the period goes on its own line under the title.
  // Every other page puts them on one line.
  void startPage() {
    job_.StartPage();
    ++page_;
    std::string title = "RESUMEN Gastos/Ingresos de  " + report_.communityName;
    if (!report_.allYears) title += " - " + std::string(" Año ") + yearOf(report_) + " ";
    const std::string range = report_.period == 2 ? " - Del " + output::DTOC(report_.range.from) + " Al " +
                                                        output::DTOC(report_.range.to)
                                                  : std::string();
    if (page_ == 1 && !report_.allYears) {
      say(1, 1, title);
      if (!range.empty()) say(1.5, 1, range);
    } else {
      say(1, 1, title + range);
    }
    say(2, 9.7, "Gastos");
    say(2, 16.5, "Ingresos");
    const std::pair<double, const char*> heads[] = {{2, "Grupo"},   {6.9, "Importe"}, {9.9, "IVA"}, {12, "Total"},
                                                    {14.2, "Importe"}, {16.9, "IVA"}, {19.1, "Total"}};
    for (const auto& [col, text] : heads) say(2.5, col, text);
    say(2.8, 1, rule_);
    row_ = 3.3;
    lines_ = 0;
  }

  // The page break comes before the line is written, so each page holds at most kGroupLinesPerPage
  // lines.
  void groupLine(const std::string& label, const double figures[6]) {
    if (lines_ == kGroupLinesPerPage) {
      job_.EndPage();
      startPage();
    }
    say(row_, 1, label);
    figuresAt(row_, figures);
    row_ += 0.5;
    ++lines_;
  }

  // The balance is income total (index 5) minus expense total (index 2). It is printed even when
  // it is zero.
  void endWithBalance(const double totals[6]) {
    say(row_, 1, rule_);
    say(row_ + 0.5, 1, "TOTALES..........................");
    figuresAt(row_ + 0.5, totals);
    say(row_ + 1.0, 1, rule_);
    say(row_ + 1.5, 1, "SALDO (Ingresos - Gastos )");
    sayRight(row_ + 1.5, 20.5, amount(totals[5] - totals[2], true));
    say(row_ + 2.0, 1, rule_);
    job_.EndPage();
  }

 private:
  // Zero figures print as blank, so empty cells stay clear. Only the balance asks for zero to be
  // shown.
  static std::string amount(double value, bool evenZero = false) {
    if (value == 0 && !evenZero) return {};
    return output::TRANSFORM(output::Number(value), "@E 999,999,999.99");
  }
  void figuresAt(double row, const double figures[6]) {
    // The right edges in centimetres of the three expense and three income columns.
    constexpr double ends[6] = {8.5, 10.9, 13.3, 15.7, 18.1, 20.5};
    for (int i = 0; i < 6; ++i) sayRight(row, ends[i], amount(figures[i]));
  }
  void say(double row, double col, const std::string& text) { job_.CmSay(row, col, text, &font_); }
  void sayRight(double row, double col, const std::string& text) {
    if (!text.empty()) job_.CmSay(row, col, text, &font_, 0, output::kBlack, output::kTransparent, 1);
  }

  output::PageCanvas& job_;
  const LedgerReport& report_;
  output::PrintFont font_{"Arial", 10};
  std::string rule_;
  int page_ = 0;
  int lines_ = 0;
  double row_ = 3.3;
};

}  // namespace

// Consecutive records with the same Codigo make one line, so the grouping follows the index order
// that LedgerReading chose. Records outside the range are read but not added, so a group with none
// in range still prints with blank figures.
bool summaryPrintout(ui::UiPort& ui, store::Workspace& ws, output::PageCanvas& job, const LedgerReport& report) {
  store::WorkArea& gastos = ws.area("GASTOS");
  LedgerReading reading(gastos, report);
  if (!reading.found()) {
    noEntries(ui, report.allYears ? "Empresa sin Ingresos/Gastos en esas fechas" : "Empresa sin Ingresos/Gastos en ese año");
    return false;
  }
  const DateRange range = rangeOf(report);
  Summary summary(job, report);
  summary.startPage();
  double totals[6] = {};
  while (reading.reading()) {
    const std::string code = gastos.getText("Codigo");
    double figures[6] = {};
    while (reading.reading() && gastos.getText("Codigo") == code) {
      if (inRange(gastos.getDate("Fecha"), range)) {
        // Income figures go to slots 3 to 5 and every other type to slots 0 to 2.
        const int base = int(gastos.getNumber("Tipo")) == 2 ? 3 : 0;
        figures[base] += gastos.getNumber("Importe");
        figures[base + 1] += gastos.getNumber("IVA");
        figures[base + 2] += gastos.getNumber("Total");
      }
      gastos.DBSKIP();
    }
    const std::optional<std::string> name = groupName(ws, code);
    summary.groupLine(utf8(code) + "  " + (name ? utf8(*name) : std::string("Código inexistente")), figures);
    for (int i = 0; i < 6; ++i) totals[i] += figures[i];
  }
  summary.endWithBalance(totals);
  return true;
}

// ---- The detail ----

bool detailPrintout(ui::UiPort& ui, store::Workspace& ws, output::PageCanvas& job, const LedgerReport& report,
                    bool direct) {
  store::WorkArea& gastos = ws.area("GASTOS");
  LedgerReading reading(gastos, report);
  if (!reading.found()) {
    noEntries(ui, report.allYears ? "Empresa sin Gastos/Ingresos" : "Empresa sin Ingresos/Gastos en ese año");
    return false;
  }
  using namespace output;
  // Tipo 2 prints income and any other value prints expenses.
  const std::string kindWord = report.type == 2 ? "Ingresos" : "Gastos";
  ReportHeading heading;
  std::string title = "DESGLOSE de los " + kindWord + " de  " + report.communityName;
  if (!report.allYears) title += " - " + std::string(" Año ") + yearOf(report) + " ";
  heading.titleLines = {text(title)};
  std::string header;
  // A direct print shows today's date. Otherwise a period-2 report shows its range, and any other
  // report leaves the header empty.
  if (direct) {
    header = "Fecha: " + DTOC(DATE());
  } else if (report.period == 2) {
    header = "Del " + DTOC(report.range.from) + " Al " + DTOC(report.range.to);
  }
  heading.headerLines = {text(header)};
  heading.fonts = {PrintFont{"Arial", 10}, PrintFont{"Arial", 10, true}};
  heading.documentName = std::string(kDetailDocument);
  std::unique_ptr<TReport> r = RPTBEGIN(job, ui, heading);
  TReport* rp = r.get();
  r->footerLines = {[rp] { return "Página: " + STR(rp->nPage, 3); }};
  r->SetTxtColor(windowsColour(0, 0, 255), 2);
  if (report.cellRules) r->CellView();

  const auto column = [&](std::vector<std::string> titles, std::vector<ValueProducer> data, int size,
                          std::string picture, bool total, std::string align) {
    TRColumn c;
    c.titles.clear();
    for (std::string& t : titles) c.titles.push_back(text(std::move(t)));
    c.data = std::move(data);
    c.size = size;
    if (!picture.empty()) c.pictures = {picture};
    c.total = total;
    c.alignment = std::move(align);
    RPTADDCOLUMN(*r, std::move(c));
  };
  const bool oneYear = !report.allYears;
  // With two lines, the concept column's second line is this empty cell.
  const ValueProducer blank = [] { return CellValue(std::string()); };
  column({"Fecha"}, {field(gastos, "Fecha")}, oneYear ? 8 : 0, "", false, "CENTER");
  column({"Cód."}, {field(gastos, "Codigo")}, oneYear ? 4 : 0, "", false, "CENTER");
  if (report.twoLines)
    column({"   Concepto          ", ""}, {field(gastos, "Concepto"), blank}, oneYear ? 27 : 0, "", false, "LEFT");
  else
    column({"   Concepto          "}, {field(gastos, "Concepto")}, oneYear ? 27 : 0, "", false, "LEFT");
  column({"Precio"}, {field(gastos, "Precio")}, oneYear ? 9 : 8, "@E 99,999,999.9999", false, "RIGHT");
  column({"Cantidad"}, {field(gastos, "Cantidad")}, oneYear ? 6 : 8, "@E 99,999,999.99", true, "RIGHT");
  column({"Importe"}, {field(gastos, "Importe")}, oneYear ? 9 : 8, "@E 99,999,999.99", true, "RIGHT");
  column({"I.V.A."}, {field(gastos, "IVA")}, oneYear ? 6 : 8, "@E 99,999,999.99", true, "RIGHT");
  column({"Total"}, {field(gastos, "Total")}, oneYear ? 9 : 8, "@E 999,999,999.99", true, "RIGHT");
  if (oneYear) {
    store::WorkArea* g = &gastos;
    column({"Observaciones"},
           {[g] {
             return CellValue(ALLTRIM(g->getText("Observa1")) + " " + ALLTRIM(g->getText("Observa2")) + " " +
                              ALLTRIM(g->getText("Observa3")));
           }},
           kRemarksWidth, "", false, "LEFT");
  }
  store::WorkArea* g = &gastos;
  store::Workspace* w = &ws;
  TRGroup group;
  // The report starts a new group whenever Codigo changes. The header shows the group's name, or
  // "Grupo inexistente" when CODIGOS has no such code.
  group.expression = [g] { return CellValue(g->getText("Codigo")); };
  group.header = [g, w] {
    const std::string code = g->getText("Codigo");
    const std::optional<std::string> name = groupName(*w, code);
    return name ? "Grupo " + utf8(code) + "-" + utf8(*name) : std::string("Grupo inexistente");
  };
  group.font = 2;
  TRGroup& added = RPTADDGROUP(*r, std::move(group));
  // The footer is drawn once the next group's first record is read: the code
  // is the one of the group being closed.
  TRGroup* closing = &added;
  added.footer = [closing] {
    return std::string(93, ' ') + "Total Grupo " + utf8(closing->cValue) + "....................";
  };
  RPTEND(*r);

  const DateRange range = rangeOf(report);
  const int type = report.type;
  const LedgerReading* rd = &reading;
  // The first lambda chooses which records print: the report's type with a date in range. The
  // second keeps the reading going while reading() holds, so it stops at the first record of
  // another key or at Eof.
  r->Activate(
      gastos,
      [g, type, range] { return int(g->getNumber("Tipo")) == type && inRange(g->getDate("Fecha"), range); },
      [rd] { return rd->reading(); });
  return true;
}

}  // namespace canalix::accounting
