// A column report over a few hundred records written to a PDF file through the
// page printer, and read back with pdftotext as a person reads the paper: the
// headings and page numbers of every page, each record once and in order
// across the page breaks, every page's running total, the subtotals of each
// day and the grand total equal to the sums of the data. And the same report
// stopped halfway by pressing "Cancelar" in the real progress window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "common/screenshot.h"
#include "output/cp1252.h"
#include "output/date_format.h"
#include "output/number_format.h"
#include "output/print_job_qt.h"
#include "output/report.h"
#include "print_job.h"
#include "store/store_fixture.h"
#include "ui/qt/qt_port.h"
#include "ui/scripted_port.h"

namespace canalix::output {
namespace {

QString run(const QString& program, const QStringList& args) {
  QProcess process;
  process.start(program, args);
  if (!process.waitForFinished(30000)) return {};
  return QString::fromUtf8(process.readAllStandardOutput());
}

// Record i: "SOCIO nnn", a date that changes every 9 records, an amount.
double amount(int i) { return (i * 37 % 1000) / 4.0 + (i % 7) * 100; }
int dayOf(int i) { return 1 + (i - 1) / 9; }
// An amount as the listing prints it, without the picture's leading blanks.
std::string money(double v) {
  std::string s = utf8FromCp1252(TRANSFORM(Number(v, 13, 2), "@E 999,999.99"));
  return s.substr(s.find_first_not_of(' '));
}

// The pages of a PDF as pdftotext -layout reads them.
QStringList pdfPages(const QString& pdf) {
  QStringList pages = run("pdftotext", {"-layout", pdf, "-"}).split(QLatin1Char('\f'));
  if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) pages.removeLast();
  return pages;
}

class ReportPdf : public store::testing::ScratchDir {
 protected:
  void makeTable(int count) {
    store::Workspace ws(dir);
    ws.DBCREATE("MOV.DBF", {{"Nombre", 'C', 20, 0}, {"Fecha", 'D', 8, 0}, {"Importe", 'N', 9, 2}});
    ASSERT_TRUE(ws.DBUSEAREA(true, "MOV.DBF", "MOV", false));
    store::WorkArea& a = ws.area("MOV");
    for (int i = 1; i <= count; ++i) {
      a.DBAPPEND();
      char name[21];
      std::snprintf(name, sizeof name, "SOCIO %03d", i);
      a.put("Nombre", std::string(name));
      a.put("Fecha", store::makeDate(2014, 3, dayOf(i)));
      a.put("Importe", amount(i));
    }
  }

  // The listing of movements grouped by day, written to `pdf` through `ui`.
  PdfJobResult writeListing(ui::UiPort& ui, const QString& pdf) {
    store::Workspace ws(dir);
    if (!ws.DBUSEAREA(true, "MOV.DBF", "MOV", true)) return PdfJobResult::kNotWritten;
    store::WorkArea& a = ws.area("MOV");
    return printJobToPdf(
        ui, "Movimientos",
        [&](PageCanvas& job) {
          ReportHeading h;
          h.headerLines = {text("COMUNIDAD DE REGANTES DE PRUEBA")};
          h.titleLines = {text("LISTADO DE MOVIMIENTOS")};
          h.documentName = "Movimientos";
          auto report = RPTBEGIN(job, ui, std::move(h));
          TReport* r = report.get();
          r->footerLines = {[r] { return "Página: " + STR(r->nPage, 3); }};
          TRColumn nombre;
          nombre.titles = {text("Nombre")};
          nombre.data = {field(a, "Nombre")};
          RPTADDCOLUMN(*r, std::move(nombre));
          TRColumn fecha;
          fecha.titles = {text("Fecha")};
          fecha.data = {field(a, "Fecha")};
          RPTADDCOLUMN(*r, std::move(fecha));
          TRColumn importe;
          importe.titles = {text("Importe")};
          importe.data = {field(a, "Importe")};
          importe.pictures = {"@E 999,999.99"};
          importe.total = true;
          RPTADDCOLUMN(*r, std::move(importe));
          TRGroup byDay;
          byDay.expression = field(a, "Fecha");
          TRGroup& day = RPTADDGROUP(*r, std::move(byDay));
          day.footer = [&day] { return "Total día " + day.cValue; };
          RPTEND(*r);
          r->Activate(a);
        },
        pdf.toStdString());
  }

  // Checks the pages read back; returns how many records they hold.
  int checkPages(const QStringList& pages) {
    const QRegularExpression record(QStringLiteral("^\\s*SOCIO (\\d{3})\\s+(\\S+)\\s+([\\d.,]+)\\s*$"));
    const QRegularExpression dayTotal(QStringLiteral("^\\s*Total día (\\S+)\\s+([\\d.,]+)\\s*$"));
    const QRegularExpression amountOnly(QStringLiteral("^\\s*([\\d.,]+)\\s*$"));
    int last = 0;
    double running = 0;
    double daySum = 0;
    int days = 0;
    for (int p = 1; p <= pages.size(); ++p) {
      SCOPED_TRACE("page " + std::to_string(p));
      const QString& page = pages[p - 1];
      EXPECT_EQ(page.count(QStringLiteral("COMUNIDAD DE REGANTES DE PRUEBA")), 1);
      EXPECT_EQ(page.count(QStringLiteral("LISTADO DE MOVIMIENTOS")), 1);
      EXPECT_TRUE(page.contains(QRegularExpression(QStringLiteral("Nombre\\s+Fecha\\s+Importe"))));
      EXPECT_EQ(page.count(QStringLiteral("Página:")), 1);
      EXPECT_TRUE(page.contains(QRegularExpression(QStringLiteral("Página:\\s+%1\\s*$").arg(p),
                                                   QRegularExpression::MultilineOption)));
      QString pageTotal;
      for (const QString& line : page.split(QLatin1Char('\n'))) {
        if (const auto m = record.match(line); m.hasMatch()) {
          const int i = m.captured(1).toInt();
          EXPECT_EQ(i, last + 1) << "a record lost or repeated: " << line.toStdString();
          last = i;
          EXPECT_EQ(m.captured(2).toStdString(), DTOC(store::makeDate(2014, 3, dayOf(i))));
          EXPECT_EQ(m.captured(3).toStdString(), money(amount(i)));
          running += amount(i);
          daySum += amount(i);
        } else if (const auto d = dayTotal.match(line); d.hasMatch()) {
          ++days;
          EXPECT_EQ(d.captured(1).toStdString(), DTOC(store::makeDate(2014, 3, dayOf(last))))
              << "the day above";
          EXPECT_EQ(d.captured(2).toStdString(), money(daySum)) << line.toStdString();
          daySum = 0;
        } else if (const auto t = amountOnly.match(line); t.hasMatch()) {
          pageTotal = t.captured(1);
        }
      }
      // The last amount alone on its line closes the page: the running total so far.
      EXPECT_EQ(pageTotal.toStdString(), money(running));
    }
    EXPECT_EQ(days, (last + 8) / 9) << "one subtotal per day";
    return last;
  }

  QTemporaryDir out;
};

TEST_F(ReportPdf, EveryPageHasItsHeadingsAndTotalsAndEveryRecordIsPrintedOnce) {
  constexpr int kRecords = 320;
  makeTable(kRecords);
  ui::ScriptedPort ui;
  const QString pdf = out.filePath("movimientos.pdf");
  ASSERT_EQ(writeListing(ui, pdf), PdfJobResult::kWritten);
  const QStringList pages = pdfPages(pdf);
  ASSERT_GE(pages.size(), 5);
  EXPECT_EQ(checkPages(pages), kRecords);
  double sum = 0;
  for (int i = 1; i <= kRecords; ++i) sum += amount(i);
  EXPECT_TRUE(pages.last().contains(QString::fromStdString(money(sum)))) << "the grand total";
  EXPECT_TRUE(run("pdfinfo", {pdf}).contains(QStringLiteral("Movimientos")));
  if (const QString shots = qEnvironmentVariable("CANALIX_SCREENSHOTS"); !shots.isEmpty()) {
    QDir().mkpath(shots);
    QFile::remove(shots + "/listado.pdf");
    QFile::copy(pdf, shots + "/listado.pdf");
    run("pdftoppm", {"-png", "-r", "60", "-f", "1", "-l", "2", pdf, shots + "/listado"});
  }
}

// The user presses "Cancelar" in the progress window once it shows page 3.
TEST_F(ReportPdf, CancelInTheProgressWindowStopsWithThePagesSoFarComplete) {
  makeTable(320);
  ui::QtPort ui;
  bool pressed = false;
  QString title;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* progress = qobject_cast<QProgressDialog*>(w);
      if (!progress || pressed || progress->labelText() != QStringLiteral("Página 3")) continue;
      title = progress->windowTitle();
      canalix::testing::saveScreenshot(*progress, "report-progress");
      for (QPushButton* b : progress->findChildren<QPushButton*>()) {
        if (b->text() != QStringLiteral("Cancelar")) continue;
        QTest::mouseClick(b, Qt::LeftButton);
        pressed = true;
      }
    }
  });
  watch.start(0);
  const QString pdf = out.filePath("cancelado.pdf");
  ASSERT_EQ(writeListing(ui, pdf), PdfJobResult::kWritten);
  watch.stop();
  ASSERT_TRUE(pressed);
  EXPECT_EQ(title, QStringLiteral("Movimientos"));
  const QStringList pages = pdfPages(pdf);
  EXPECT_EQ(pages.size(), 3);
  const int printed = checkPages(pages);
  EXPECT_GT(printed, 0);
  EXPECT_LT(printed, 320);
}

// The same name on every line, with accented capitals over descenders: each
// line keeps its descenders (its cell does not cut them) and stays apart from
// the next.
TEST_F(ReportPdf, LinesOfTextNeitherTouchNorLoseTheirDescenders) {
  const std::string name = "\xCD\xF1igo Jim\xE9nez \xC1gape";  // "Íñigo Jiménez Ágape" in Windows-1252
  constexpr int kLines = 12;
  {
    store::Workspace ws(dir);
    ws.DBCREATE("NOM.DBF", {{"Nombre", 'C', 30, 0}});
    ASSERT_TRUE(ws.DBUSEAREA(true, "NOM.DBF", "NOM", false));
    for (int i = 0; i < kLines; ++i) {
      ws.area("NOM").DBAPPEND();
      ws.area("NOM").put("Nombre", name);
    }
  }
  // A preview job that notes the rows the names are drawn at.
  struct Rows : TPrinter {
    using TPrinter::TPrinter;
    std::vector<int> rows;
    void Say(int row, int col, std::string_view text, const PrintFont* font, int width, int colour,
             int bkMode, int align) override {
      if (text.rfind("\xC3\x8D", 0) == 0) rows.push_back(row);  // "Í" in UTF-8
      TPrinter::Say(row, col, text, font, width, colour, bkMode, align);
    }
  };
  ui::ScriptedPort ui;
  simulateNoPrinters(true);
  Rows job(ui);
  const PageGeometry g = testing::testGeometry();
  job.useGeometry(g);
  std::vector<RecordedJob> recorded;
  job.setPreviewSink([&](RecordedJob&& j, bool) { recorded.push_back(std::move(j)); });
  ASSERT_TRUE(job.PRINTBEGIN("Nombres", false, true));
  // The name alone, drawn without a cell: the ink a line of it has.
  const PrintFont arial;
  job.StartPage();
  job.Say(100, 100, utf8FromCp1252(name), &arial, 0, kBlack, kTransparent, 0);
  job.EndPage();
  job.rows.clear();
  store::Workspace ws(dir);
  ASSERT_TRUE(ws.DBUSEAREA(true, "NOM.DBF", "NOM", true));
  auto report = RPTBEGIN(job, ui, {});
  TRColumn nombre;
  nombre.data = {field(ws.area("NOM"), "Nombre")};
  RPTADDCOLUMN(*report, std::move(nombre));
  ASSERT_TRUE(report->Activate(ws.area("NOM")));
  job.PRINTEND();
  simulateNoPrinters(false);
  ASSERT_EQ(recorded.size(), 1u);
  ASSERT_EQ(recorded[0].pageCount(), 2);
  ASSERT_EQ(job.rows.size(), size_t(kLines));

  const QImage alone = testing::renderSheet(recorded[0].pages().at(0));
  const int lineInk = testing::inkBounds(alone).height();
  const QImage sheet = testing::renderSheet(recorded[0].pages().at(1));
  const QRect names =
      testing::inkBounds(sheet, QRect(0, job.rows.front() + g.offsetY - 2, sheet.width(), sheet.height()));
  const int pitch = job.rows[1] - job.rows[0];
  const int eachLine = names.height() - (kLines - 1) * pitch;
  EXPECT_GE(eachLine, lineInk - 1) << "descenders cut by the cell";
  EXPECT_LT(lineInk, pitch) << "a line's ink reaches the next line";
}

}  // namespace
}  // namespace canalix::output
