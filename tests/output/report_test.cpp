// The report engine over a real table on a canvas that records every text
// with its page and position: no record lost or repeated at page breaks, the
// titles and footers of every page, page totals carried forward, group
// subtotals, the extra page of a last record that fills its page, widths and
// alignments.
#include "output/report.h"

#include <gtest/gtest.h>

#include <map>
#include <numeric>
#include <set>

#include "output/date_format.h"
#include "output/number_format.h"
#include "store/store_fixture.h"
#include "ui/scripted_port.h"

namespace canalix::output {
namespace {

struct Said {
  int page;
  int row, col;
  std::string text;
  int width, align;
};

// A device of 100 pixels per inch on an A4 sheet, whose letters are all 6
// pixels wide, recording what is drawn. A turnable one turns to landscape
// before its first page, as a printer does.
class RecordingCanvas : public PageCanvas {
 public:
  explicit RecordingCanvas(bool landscape = false, bool turnable = false)
      : geometry_(sheetGeometry(2100, 2970, landscape, 100, 0.42)), turnable_(turnable) {}
  const PageGeometry& geometry() const override { return geometry_; }
  bool switchToLandscape() override {
    if (!turnable_ || pages > 0) return false;
    geometry_ = sheetGeometry(2100, 2970, true, 100, 0.42);
    ++turns;
    return true;
  }
  int textWidth(std::string_view text, const PrintFont*) const override {
    int n = 0;
    for (unsigned char c : text) n += (c & 0xC0) != 0x80;
    return 6 * n;
  }
  void StartPage() override {
    EXPECT_FALSE(open_) << "a page started inside another";
    open_ = true;
    ++pages;
  }
  void EndPage() override {
    EXPECT_TRUE(open_);
    open_ = false;
  }
  void Say(int row, int col, std::string_view text, const PrintFont*, int width, int, int,
           int align) override {
    EXPECT_TRUE(open_);
    EXPECT_GE(row, 0);
    EXPECT_LE(row + 20, geometry_.vertRes) << "drawn below the page: " << text;
    said.push_back({pages, row, col, std::string(text), width, align});
  }
  void Line(int top, int, int bottom, int, const PrintPen* pen) override {
    ++lines;
    (top == bottom ? ruleWidths : gridWidths).insert(pen ? pen->width : 0);
  }
  void Box(int, int, int, int, const PrintPen*) override {}
  void FillRect(const PixelRect&, const PrintBrush&) override {}
  void SayBitmap(int, int, std::string_view, int, int) override {}

  // The texts of page `page` beginning with `prefix`, in drawing order.
  std::vector<Said> on(int page, const std::string& prefix = "") const {
    std::vector<Said> out;
    for (const Said& s : said)
      if (s.page == page && s.text.compare(0, prefix.size(), prefix) == 0) out.push_back(s);
    return out;
  }
  std::vector<Said> starting(const std::string& prefix) const {
    std::vector<Said> out;
    for (const Said& s : said)
      if (s.text.compare(0, prefix.size(), prefix) == 0) out.push_back(s);
    return out;
  }

  bool pageOpen() const { return open_; }

  int pages = 0;
  int lines = 0;
  int turns = 0;
  std::set<int> ruleWidths;  // pen widths of the horizontal lines
  std::set<int> gridWidths;  // and of the vertical ones
  std::vector<Said> said;

 private:
  PageGeometry geometry_;
  bool turnable_;
  bool open_ = false;
};

// A column of one title and one data line; the rest as declared by default.
TRColumn column(const std::string& title, ValueProducer data, int size = 0) {
  TRColumn c;
  c.titles = {text(title)};
  c.data = {std::move(data)};
  c.size = size;
  return c;
}

class Report : public store::testing::ScratchDir {
 protected:
  // MOV records: name "SOCIO nnn", a date changing every 7 records, an amount.
  void makeTable(int count) {
    store::Workspace ws(dir);
    ws.DBCREATE("MOV.DBF", {{"Nombre", 'C', 20, 0}, {"Fecha", 'D', 8, 0}, {"Importe", 'N', 8, 2}});
    ASSERT_TRUE(ws.DBUSEAREA(true, "MOV.DBF", "MOV", false));
    store::WorkArea& a = ws.area("MOV");
    for (int i = 1; i <= count; ++i) {
      a.DBAPPEND();
      char name[21];
      std::snprintf(name, sizeof name, "SOCIO %03d", i);
      a.put("Nombre", std::string(name));
      a.put("Fecha", store::makeDate(2014, 3, 1 + (i - 1) / 7));
      a.put("Importe", amount(i));
    }
  }

 public:
  static double amount(int i) { return (i * 37 % 1000) / 4.0; }

 protected:
  // Runs a report of names and amounts, with the footer "Página: nnn".
  // A name column of `nameSize` letters (0: automatic) makes the report as wide as wanted.
  std::unique_ptr<TReport> declare(store::WorkArea& a) { return declare(a, canvas); }
  std::unique_ptr<TReport> declare(store::WorkArea& a, PageCanvas& job, int nameSize = 0) {
    ReportHeading h;
    h.titleLines = {text("LISTADO DE MOVIMIENTOS")};
    h.headerLines = {text("COMUNIDAD DE REGANTES DE PRUEBA")};
    h.documentName = "Movimientos";
    auto report = RPTBEGIN(job, port, std::move(h));
    TReport* r = report.get();
    r->footerLines = {[r] { return "Página: " + STR(r->nPage, 3); }};
    RPTADDCOLUMN(*r, column("Nombre", field(a, "Nombre"), nameSize));
    TRColumn& importe = RPTADDCOLUMN(*r, column("Importe", field(a, "Importe")));
    importe.pictures = {"@E 99,999.99"};
    importe.total = true;
    RPTEND(*r);
    return report;
  }

  RecordingCanvas canvas;
  ui::ScriptedPort port;
};

std::string money(double v) { return TRANSFORM(Number(v, 13, 2), "@E 99,999.99"); }

std::string recordName(int i) {
  char name[21];
  std::snprintf(name, sizeof name, "SOCIO %03d", i);
  return name;
}

// Checks every page of a run of `declare`: the header, title, column titles and
// "Página: n" footer on each, the records from the first on in order and each
// once, each page closing with the running total of the records printed so far.
// Returns how many records were printed.
int checkPages(const RecordingCanvas& canvas) {
  int record = 0;
  double carried = 0;
  for (int page = 1; page <= canvas.pages; ++page) {
    SCOPED_TRACE("page " + std::to_string(page));
    EXPECT_EQ(canvas.on(page, "COMUNIDAD DE REGANTES").size(), 1u);
    EXPECT_EQ(canvas.on(page, "LISTADO DE MOVIMIENTOS").size(), 1u);
    EXPECT_EQ(canvas.on(page, "Nombre").size(), 1u);
    const auto footer = canvas.on(page, "Página: ");
    EXPECT_EQ(footer.size(), 1u);
    if (!footer.empty()) {
      EXPECT_EQ(footer[0].text, "Página: " + STR(page, 3));
    }
    for (const Said& s : canvas.on(page, "SOCIO ")) {
      EXPECT_EQ(s.text.substr(0, 9), recordName(++record));
      carried += Report::amount(record);
    }
    // The last text above the footer is the running total so far.
    const std::vector<Said> texts = canvas.on(page);
    EXPECT_GE(texts.size(), 2u);
    if (texts.size() >= 2) {
      EXPECT_EQ(texts[texts.size() - 2].text, money(carried));
    }
  }
  return record;
}

TEST_F(Report, EveryRecordOnceInOrderWithTitlesFootersAndTotalsOnEveryPage) {
  makeTable(300);
  store::Workspace ws(dir);
  ASSERT_TRUE(ws.DBUSEAREA(true, "MOV.DBF", "MOV", true));
  store::WorkArea& a = ws.area("MOV");
  auto report = declare(a);
  ASSERT_TRUE(report->Activate(a));
  ASSERT_GT(canvas.pages, 3);
  EXPECT_EQ(report->nPage, canvas.pages);
  EXPECT_EQ(checkPages(canvas), 300);
  double sum = 0;
  for (int i = 1; i <= 300; ++i) sum += amount(i);
  EXPECT_EQ(canvas.on(canvas.pages).end()[-2].text, money(sum));
}

TEST_F(Report, GroupFootersShowTheirValueAndTheSumOfTheirRecordsOnly) {
  makeTable(40);
  store::Workspace ws(dir);
  ASSERT_TRUE(ws.DBUSEAREA(true, "MOV.DBF", "MOV", true));
  store::WorkArea& a = ws.area("MOV");
  auto report = declare(a);
  TRGroup byDay;
  byDay.expression = field(a, "Fecha");
  TRGroup& day = RPTADDGROUP(*report, std::move(byDay));
  day.footer = [&day] { return "Total día " + day.cValue; };
  ASSERT_TRUE(report->Activate(a));
  const auto footers = canvas.starting("Total día ");
  ASSERT_EQ(footers.size(), 6u);  // 40 records, a day every 7
  for (size_t d = 0; d < footers.size(); ++d) {
    SCOPED_TRACE(footers[d].text);
    EXPECT_EQ(footers[d].text, "Total día " + DTOC(store::makeDate(2014, 3, int(d) + 1)));
    double sum = 0;
    for (int i = int(d) * 7 + 1; i <= std::min(40, int(d) * 7 + 7); ++i) sum += amount(i);
    // The group total stands on the footer's line.
    bool found = false;
    for (const Said& s : canvas.said)
      if (s.page == footers[d].page && s.row == footers[d].row && s.text == money(sum)) found = true;
    EXPECT_TRUE(found) << money(sum);
  }
}

TEST_F(Report, ALastRecordThatFillsItsPagePutsTheGrandTotalsOnAFurtherPage) {
  // How many records one page holds, from a run over many.
  makeTable(120);
  int perPage = 0;
  {
    RecordingCanvas first;
    store::Workspace ws(dir);
    ASSERT_TRUE(ws.DBUSEAREA(true, "MOV.DBF", "MOV", true));
    auto report = declare(ws.area("MOV"), first);
    report->Activate(ws.area("MOV"));
    perPage = int(first.on(1, "SOCIO ").size());
  }
  ASSERT_GT(perPage, 10);
  std::filesystem::remove(dir / "MOV.DBF");
  makeTable(perPage);
  store::Workspace ws(dir);
  ASSERT_TRUE(ws.DBUSEAREA(true, "MOV.DBF", "MOV", true));
  auto report = declare(ws.area("MOV"));
  report->Activate(ws.area("MOV"));
  ASSERT_EQ(canvas.pages, 2);
  EXPECT_EQ(canvas.on(1, "SOCIO ").size(), size_t(perPage));
  EXPECT_TRUE(canvas.on(2, "SOCIO ").empty());
  EXPECT_EQ(canvas.on(2, "LISTADO DE MOVIMIENTOS").size(), 1u);
  EXPECT_EQ(canvas.on(2, "Nombre").size(), 1u);
  EXPECT_EQ(canvas.on(2, "Página: ").size(), 1u);
}

TEST_F(Report, AutomaticWidthsAndDefaultAlignments) {
  makeTable(12);
  store::Workspace ws(dir);
  ASSERT_TRUE(ws.DBUSEAREA(true, "MOV.DBF", "MOV", true));
  store::WorkArea& a = ws.area("MOV");
  auto report = RPTBEGIN(canvas, port, {});
  // A computed text whose first value is short: later longer values are cut at the cell.
  RPTADDCOLUMN(*report,
               column("N", [&a] { return CellValue(std::string(a.RECNO() == 1 ? "AB" : "ABCDEFGH")); }));
  RPTADDCOLUMN(*report, column("Importe", field(a, "Importe")));
  RPTEND(*report);
  ASSERT_TRUE(report->Activate(a));
  const auto cut = canvas.starting("ABCDEFGH");
  ASSERT_FALSE(cut.empty());
  EXPECT_EQ(cut[0].width, 2 * 6);  // as wide as "AB", its first value
  EXPECT_EQ(cut[0].align, 0);      // text: left
  const auto number = canvas.starting(STR(Number(amount(1), 8, 2)));
  ASSERT_FALSE(number.empty());
  EXPECT_EQ(number[0].align, 1);  // number: right
  EXPECT_EQ(number[0].width, 8 * 6);
}

TEST_F(Report, AnEmptyHeaderLineLetsTheTitleStartAtTheTopMargin) {
  makeTable(3);
  store::Workspace ws(dir);
  ASSERT_TRUE(ws.DBUSEAREA(true, "MOV.DBF", "MOV", true));
  ReportHeading h;
  h.titleLines = {text("TITULO")};
  h.headerLines = {text("")};
  auto report = RPTBEGIN(canvas, port, std::move(h));
  RPTADDCOLUMN(*report, column("", field(ws.area("MOV"), "Nombre")));
  ASSERT_TRUE(report->Activate(ws.area("MOV")));
  const auto title = canvas.starting("TITULO");
  ASSERT_EQ(title.size(), 1u);
  EXPECT_EQ(title[0].row, int(0.2 * 100));  // the top margin: 0.2 inch
}

TEST_F(Report, AReportWiderThanThePageAsksAndNoProducesNothing) {
  makeTable(3);
  store::Workspace ws(dir);
  ASSERT_TRUE(ws.DBUSEAREA(true, "MOV.DBF", "MOV", true));
  auto report = RPTBEGIN(canvas, port, {});
  RPTADDCOLUMN(*report, column("", field(ws.area("MOV"), "Nombre"), 200));
  RPTEND(*report);
  port.answer(false);
  EXPECT_FALSE(report->Activate(ws.area("MOV")));
  EXPECT_EQ(canvas.pages, 0);
  ASSERT_EQ(port.callsOf(ui::CallKind::kQuestion).size(), 1u);
}

// Widths on the 100 dpi sheet, letters 6 pixels wide: the usable width between
// the 0.2 inch margins is 754 pixels in portrait and 1096 in landscape. A name
// column of 130 letters makes the report 840 pixels wide, one of 200 letters 1260.
TEST_F(Report, AReportTooWideForPortraitTurnsToLandscapeAndOnlyTooWideThenAsks) {
  const std::string question =
      "El listado es más ancho que la página.\r\n¿Desea imprimirlo cortado por el borde derecho?";
  struct Case {
    const char* why;
    int nameSize;
    bool startsLandscape;
    bool turnable;
    bool answer;  // to the question, when asked
    int turns;
    bool asked;
    bool printed;
  };
  const Case cases[] = {
      {"fits portrait: stays portrait", 100, false, true, false, 0, false, true},
      {"too wide for portrait, fits landscape: turns without asking", 130, false, true, false, 1, false,
       true},
      {"too wide even in landscape, printed cut", 200, false, true, true, 1, true, true},
      {"too wide even in landscape, not wanted", 200, false, true, false, 1, true, false},
      {"a landscape device is not turned again", 200, true, true, true, 0, true, true},
      {"a device that cannot turn asks", 130, false, false, true, 0, true, true},
  };
  makeTable(60);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    RecordingCanvas job(c.startsLandscape, c.turnable);
    ui::ScriptedPort ui;
    ui.answer(c.answer);
    store::Workspace ws(dir);
    ASSERT_TRUE(ws.DBUSEAREA(true, "MOV.DBF", "MOV", true));
    store::WorkArea& a = ws.area("MOV");
    ReportHeading h;
    h.titleLines = {text("LISTADO DE MOVIMIENTOS")};
    auto report = RPTBEGIN(job, ui, std::move(h));
    RPTADDCOLUMN(*report, column("Nombre", field(a, "Nombre"), c.nameSize));
    TRColumn& importe = RPTADDCOLUMN(*report, column("Importe", field(a, "Importe")));
    importe.pictures = {"@E 99,999.99"};
    importe.total = true;
    RPTEND(*report);

    EXPECT_EQ(report->Activate(a), c.printed);
    EXPECT_EQ(job.turns, c.turns);
    const auto asked = ui.callsOf(ui::CallKind::kQuestion);
    ASSERT_EQ(asked.size(), c.asked ? 1u : 0u);
    if (c.asked) {
      EXPECT_EQ(asked[0].text, question);
    }
    if (!c.printed) {
      EXPECT_EQ(job.pages, 0);
      continue;
    }
    EXPECT_FALSE(job.pageOpen());
    EXPECT_EQ(job.on(job.pages, "SOCIO 060").size(), 1u);
    // Laid out on the page it is printed on: centred between the margins, or
    // from the left margin and cut at the right one when too wide.
    const int marginX = 20;
    const int usable = job.nHorzRes() - 2 * marginX;
    const int reportWidth = std::min(usable, c.nameSize * 6 + 6 + 9 * 6);
    const auto first = job.starting("SOCIO 001");
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].col, marginX + (usable - reportWidth) / 2);
    for (const Said& s : job.said) {
      EXPECT_GT(s.width, 0) << s.text;
      EXPECT_LE(s.col + s.width, marginX + usable) << "beyond the right margin: " << s.text;
    }
    // The amounts of a cut report lie beyond the edge: none is drawn.
    const bool cut = c.nameSize * 6 + 60 > usable;
    EXPECT_EQ(job.starting(money(amount(1))).empty(), cut);
  }
}

// The user presses "Cancelar" of the progress meter once it shows page n: the
// report stops after the record it is printing, and the pages made so far are
// complete and closed, with their titles, footers and totals.
TEST_F(Report, CancelStopsAfterTheCurrentRecordWithThePagesSoFarClosed) {
  makeTable(300);
  struct Case {
    int cancelAtStep;  // steps of the meter: one per page started
    int lastPage;
  };
  for (const Case c : {Case{1, 1}, Case{3, 3}}) {
    SCOPED_TRACE("cancelled at step " + std::to_string(c.cancelAtStep));
    RecordingCanvas job;
    ui::ScriptedPort ui;
    ui.cancelProgressAfter(c.cancelAtStep);
    store::Workspace ws(dir);
    ASSERT_TRUE(ws.DBUSEAREA(true, "MOV.DBF", "MOV", true));
    store::WorkArea& a = ws.area("MOV");
    ReportHeading h;
    h.titleLines = {text("LISTADO DE MOVIMIENTOS")};
    h.headerLines = {text("COMUNIDAD DE REGANTES DE PRUEBA")};
    h.documentName = "Movimientos";
    auto report = RPTBEGIN(job, ui, std::move(h));
    TReport* r = report.get();
    r->footerLines = {[r] { return "Página: " + STR(r->nPage, 3); }};
    RPTADDCOLUMN(*r, column("Nombre", field(a, "Nombre")));
    TRColumn& importe = RPTADDCOLUMN(*r, column("Importe", field(a, "Importe")));
    importe.pictures = {"@E 99,999.99"};
    importe.total = true;
    RPTEND(*r);

    EXPECT_TRUE(r->Activate(a));
    EXPECT_FALSE(job.pageOpen());
    EXPECT_EQ(job.pages, c.lastPage);
    const int printed = checkPages(job);
    EXPECT_GE(printed, 1);
    EXPECT_LT(printed, 300);
    // The meter's first step comes with the first record.
    if (c.cancelAtStep == 1) {
      EXPECT_EQ(printed, 1);
    }
    // The meter was the cancellable one, titled with the document, and was closed.
    const auto begun = ui.callsOf(ui::CallKind::kProgressBegin);
    ASSERT_EQ(begun.size(), 1u);
    EXPECT_EQ(begun[0].title, "Movimientos");
    EXPECT_EQ(ui.callsOf(ui::CallKind::kProgressEnd).size(), 1u);
  }
}

// A group header is never left alone at the foot of a page: the first record
// of its group follows it on the same page, whatever the page breaks.
TEST_F(Report, GroupHeadersStayWithTheirFirstRecord) {
  makeTable(300);
  for (int extraTitleLines : {0, 1, 2}) {
    SCOPED_TRACE(std::to_string(extraTitleLines) + " more title lines");
    RecordingCanvas job;
    store::Workspace ws(dir);
    ASSERT_TRUE(ws.DBUSEAREA(true, "MOV.DBF", "MOV", true));
    store::WorkArea& a = ws.area("MOV");
    auto report = declare(a, job);
    // Shifting the bottom row shifts where the breaks fall against the groups.
    for (int i = 0; i < extraTitleLines; ++i) report->titleLines.push_back(text("Marzo y abril de 2014"));
    TRGroup byDay;
    byDay.expression = field(a, "Fecha");
    byDay.header = [&a] { return "Día " + DTOC(std::get<store::Date>(fieldValue(a, "Fecha"))); };
    RPTADDGROUP(*report, std::move(byDay));
    ASSERT_TRUE(report->Activate(a));
    const auto headers = job.starting("Día ");
    ASSERT_EQ(headers.size(), 43u);  // 300 records, a day every 7
    for (const Said& h : headers) {
      const auto it = std::find_if(job.said.begin(), job.said.end(), [&](const Said& s) {
        return s.page > h.page || (s.page == h.page && s.row > h.row && s.text.rfind("SOCIO ", 0) == 0);
      });
      ASSERT_NE(it, job.said.end());
      EXPECT_EQ(it->page, h.page) << h.text << " left alone at the foot of page " << h.page;
    }
    EXPECT_EQ(checkPages(job), 300);
  }
}

// A report over no records still gives its page: headings, zero totals, footer.
TEST_F(Report, AnEmptyTableGivesOnePageWithZeroTotals) {
  makeTable(0);
  store::Workspace ws(dir);
  ASSERT_TRUE(ws.DBUSEAREA(true, "MOV.DBF", "MOV", true));
  auto report = declare(ws.area("MOV"));
  ASSERT_TRUE(report->Activate(ws.area("MOV")));
  EXPECT_EQ(canvas.pages, 1);
  EXPECT_EQ(checkPages(canvas), 0);
}

// Pens are given in points: on the 100 dpi device a pen of 2 points is 2.78
// pixels, rounded to 3 for the rules and cut to 2 for the grid lines.
TEST_F(Report, RulesAndGridLinesArePensInPointsAtTheDevicesResolution) {
  makeTable(10);
  store::Workspace ws(dir);
  ASSERT_TRUE(ws.DBUSEAREA(true, "MOV.DBF", "MOV", true));
  auto report = declare(ws.area("MOV"));
  report->pens = {PrintPen{2}};
  report->CellView();
  ASSERT_TRUE(report->Activate(ws.area("MOV")));
  EXPECT_EQ(canvas.ruleWidths, std::set<int>{3});
  EXPECT_EQ(canvas.gridWidths, std::set<int>{2});
}

}  // namespace
}  // namespace canalix::output
