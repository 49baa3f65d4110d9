// The yearly receipt summaries: the group and year totals checked against
// the receipts that make them (paid, unpaid, paid with the surcharge still
// owed, other years left out), the pages read back from the PDF, and the
// canalix-cli verb.
#include "collection/yearly_summaries.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "common/data_dir.h"
#include "output/print_job_qt.h"
#include "ui/scripted_port.h"

namespace canalix::collection {
namespace {

// One receipt as the tests store it. itotal is the quota before surcharge and irecargo is the
// surcharge. paid decides whether a payment date is written, and recargoOwed becomes LRecargo, the
// surcharge still owed on a paid receipt.
struct Receipt {
  const char* ano;
  const char* num;
  double consumo, lsobre1, lsobre2;
  double itotal, irecargo;
  bool paid, recargoOwed;
  double imanteni, iconsumo, isobrepa1, iadicio1;
};

class YearlySummariesTest : public canalix::testing::DataDirTest {
 protected:
  // Appends one record to RECIBOS, then unlocks and commits it. ASSERT_TRUE here returns only from
  // this helper, so a failed append skips the puts and addAll carries on with the next receipt.
  void addReceipt(const Receipt& r) {
    store::WorkArea& a = ws->area("RECIBOS");
    ASSERT_TRUE(a.DBAPPEND());
    a.put("Ano", std::string(r.ano));
    a.put("NumRecibo", std::string(r.num));
    // The issue date is 15 March for receipt number "01" and 15 September for any other, so the
    // printed row of the first group starts "01  15-03-14".
    a.put("FEmision", store::makeDate(std::stoi(r.ano), r.num[1] == '1' ? 3 : 9, 15));
    a.put("Consumo", r.consumo);
    a.put("LSobre1", r.lsobre1);
    a.put("LSobre2", r.lsobre2);
    a.put("ITotal", r.itotal);
    a.put("IRecargo", r.irecargo);
    // The total with surcharge is always derived, never given: for the unpaid receipt of period 02
    // it is 40 + 4 = 44.
    a.put("ITotalyR", r.itotal + r.irecargo);
    // Unpaid receipts get no FPago at all; paid ones are dated 1 October of their year.
    if (r.paid) a.put("FPago", store::makeDate(std::stoi(r.ano), 10, 1));
    a.put("LRecargo", r.recargoOwed);
    a.put("IManteni", r.imanteni);
    a.put("IConsumo", r.iconsumo);
    a.put("ISobrepa1", r.isobrepa1);
    a.put("IAdicio1", r.iadicio1);
    a.DBRUNLOCK();
    a.DBCOMMIT();
  }
  // Worked figures for 2014. Group 01: normal consumption 120-20 + 80 = 180, excess 20, quotas 50
  // + 30 = 80. Group 02: quotas 40 + 20 + 25 = 85, surcharges 4 + 2 = 6, billed 91. The 999 rows
  // of 2013 and 2015 would show in every total if they were counted.
  void addAll() {
    const Receipt receipts[] = {
        // Period 01: both paid.
        {"2014", "01", 120, 20, 0, 50, 0, true, false, 10, 30, 5, 5},
        {"2014", "01", 80, 0, 0, 30, 0, true, false, 10, 20, 0, 0},
        // Period 02: one unpaid with surcharge, one paid whose surcharge is owed, one paid.
        {"2014", "02", 100, 10, 5, 40, 4, false, false, 10, 25, 3, 2},
        {"2014", "02", 60, 0, 0, 20, 2, true, true, 10, 10, 0, 0},
        {"2014", "02", 50, 0, 0, 25, 0, true, false, 10, 15, 0, 0},
        // Another year, never counted.
        {"2013", "02", 999, 0, 0, 999, 0, false, false, 999, 0, 0, 0},
        {"2015", "01", 999, 0, 0, 999, 0, false, false, 999, 0, 0, 0},
    };
    for (const Receipt& r : receipts) addReceipt(r);
  }
  QTemporaryDir tmp;
  // The port handed to each print job.
  ui::ScriptedPort port;
};

TEST_F(YearlySummariesTest, GroupAndYearTotalsFollowTheReceipts) {
  addAll();
  store::WorkArea& recibos = ws->area("RECIBOS");
  // Moves to order 1 and record 3 first, so the checks below can tell whether summariseYear puts
  // both back after its scan.
  recibos.DBSETORDER(1);
  recibos.DBGOTO(3);
  const int order = recibos.INDEXORD();
  const YearSummary s = summariseYear(recibos, 2014);
  EXPECT_EQ(recibos.INDEXORD(), order);
  EXPECT_EQ(recibos.RECNO(), 3u) << "the receipts table is left where it stood";
  // One group per receipt number, "01" before "02".
  ASSERT_EQ(s.groups.size(), 2u);

  const SummaryValues& first = s.groups[0].values;
  EXPECT_EQ(s.groups[0].numRecibo, "01");
  EXPECT_EQ(first.receipts, 2);
  EXPECT_DOUBLE_EQ(first.normalConsumption, 180);
  EXPECT_DOUBLE_EQ(first.excessConsumption, 20);
  EXPECT_DOUBLE_EQ(first.quotasBilled, 80);
  EXPECT_DOUBLE_EQ(first.quotasPaid, 80);
  EXPECT_DOUBLE_EQ(first.quotasOwed, 0) << "all paid: nothing owed";
  EXPECT_DOUBLE_EQ(first.totalOwed, 0);

  const SummaryValues& second = s.groups[1].values;
  struct Expect {
    const char* what;
    double got, want;
  };
  // Each row carries its name, so a failed comparison says which figure differs.
  const std::vector<Expect> expects = {
      {"quotas billed", second.quotasBilled, 85},
      {"quotas paid", second.quotasPaid, 45},
      {"quotas owed", second.quotasOwed, 40},
      {"receipts with surcharge", double(second.surchargedReceipts), 2},
      {"surcharges billed", second.surchargesBilled, 6},
      {"surcharges paid", second.surchargesPaid, 0},
      {"surcharges owed (unpaid, and paid with LRecargo)", second.surchargesOwed, 6},
      {"total billed", second.totalBilled, 91},
      // 25 paid outright, plus 22 - 2 of the receipt paid without its surcharge.
      {"total paid", second.totalPaid, 45},
      // 44 unpaid, plus the 2 of surcharge still owed.
      {"total owed", second.totalOwed, 46},
      {"excess consumption", second.excessConsumption, 15},
  };
  for (const Expect& e : expects) EXPECT_DOUBLE_EQ(e.got, e.want) << e.what;

  // Year totals add up the groups: 80 + 91 = 171 billed, five receipts at 10 of maintenance = 50,
  // additional 5 + 2 = 7.
  EXPECT_EQ(s.totals.receipts, 5);
  EXPECT_DOUBLE_EQ(s.totals.totalBilled, 171);
  // Paid and owed split the billed amount between them: 80 + 0 + 45 + 46 = 171.
  EXPECT_DOUBLE_EQ(s.totals.totalPaid + s.totals.totalOwed, s.totals.totalBilled);
  EXPECT_DOUBLE_EQ(s.totals.maintenance, 50);
  EXPECT_DOUBLE_EQ(s.totals.additional1, 7);

  // A year without receipts gives no groups at all, not one empty group.
  EXPECT_TRUE(summariseYear(recibos, 2010).groups.empty());
}

TEST_F(YearlySummariesTest, PagesShowTheTotalsAndBlankZeros) {
  addAll();
  const YearSummary s = summariseYear(ws->area("RECIBOS"), 2014);
  const QString pdf = tmp.filePath("resumen.pdf");
  // Both pages go into one job. It is dated 2 January 2015, which the header shows as 02-01-2015.
  ASSERT_EQ(output::printJobToPdf(port, "Resumen Anual 2014",
                                  [&](output::PageCanvas& job) {
                                    IMPRIMECUADRO1(job, s, "COMUNIDAD DE REGANTES DE PRUEBA", store::makeDate(2015, 1, 2));
                                    IMPRIMECUADRO2(job, s, "COMUNIDAD DE REGANTES DE PRUEBA", store::makeDate(2015, 1, 2));
                                  },
                                  pdf.toStdString()),
            output::PdfJobResult::kWritten);
  QProcess p;
  // With -layout, pdftotext keeps each row's columns on one line, and it ends each page with a
  // form feed, which the split below relies on.
  p.start("pdftotext", {"-layout", pdf, "-"});
  p.waitForFinished(30000);
  const QString text = QString::fromUtf8(p.readAllStandardOutput());
  const QStringList pages = text.split('\f');
  ASSERT_GE(pages.size(), 2);
  EXPECT_TRUE(pages[0].contains(QRegularExpression("RESUMEN\\s+ANUAL"))) << text.toStdString();
  EXPECT_TRUE(pages[0].contains("COMUNIDAD DE REGANTES DE PRUEBA"));
  EXPECT_TRUE(pages[0].contains("02-01-2015"));
  // Either decimal mark is accepted for the year's 171 total.
  EXPECT_TRUE(pages[0].contains("171.00") || pages[0].contains("171,00")) << pages[0].toStdString();
  EXPECT_TRUE(pages[0].contains("TOTALES"));
  EXPECT_TRUE(pages[0].contains("Mantenimiento"));
  EXPECT_TRUE(pages[1].contains(QRegularExpression("DESGLOSE\\s+DE\\s+IMPORTES")));
  // The first group's row: nothing owed, so no figure after its total paid.
  const QRegularExpression firstRow("01\\s+15-03-14.*\\n");
  const auto m = firstRow.match(pages[0]);
  ASSERT_TRUE(m.hasMatch()) << pages[0].toStdString();
  EXPECT_TRUE(m.captured(0).trimmed().endsWith("80.00")) << m.captured(0).toStdString();
  // When CANALIX_SCREENSHOTS is set, pdftoppm renders each page as a 60 dpi PNG into that folder,
  // with names starting yearly-summary.
  if (const QString shots = qEnvironmentVariable("CANALIX_SCREENSHOTS"); !shots.isEmpty())
    QProcess::execute("pdftoppm", {"-png", "-r", "60", pdf, shots + "/yearly-summary"});

  // A year without receipts: the header and a totals row of zeros.
  const YearSummary empty = summariseYear(ws->area("RECIBOS"), 2010);
  EXPECT_EQ(output::printJobToPdf(port, "Resumen Anual 2010",
                                  [&](output::PageCanvas& job) { IMPRIMECUADRO1(job, empty, "X", {}); },
                                  tmp.filePath("vacio.pdf").toStdString()),
            output::PdfJobResult::kWritten);
}

TEST_F(YearlySummariesTest, CliVerbWritesBothPages) {
  addAll();
  // Closes the fixture's tables before a second process opens the same directory.
  ws->DBCLOSEALL();
  const QString pdf = tmp.filePath("cli.pdf");
  const QString dir = QString::fromStdString(this->dir.string());
  // CANALIX_CLI is the path of the built program; an exit status of 0 means the verb succeeded.
  EXPECT_EQ(QProcess::execute(CANALIX_CLI, {"summaries", dir, "--year", "2014", pdf}), 0);
  QProcess info;
  info.start("pdfinfo", {pdf});
  info.waitForFinished(30000);
  const QString out = QString::fromUtf8(info.readAllStandardOutput());
  EXPECT_TRUE(out.contains(QRegularExpression("Pages:\\s+2\\n"))) << out.toStdString();
  // 842 x 595 points is A4 turned on its side.
  EXPECT_TRUE(out.contains(QRegularExpression("Page size:\\s+842 x 595"))) << "landscape A4: " << out.toStdString();
  // Without --year the verb must fail.
  EXPECT_NE(QProcess::execute(CANALIX_CLI, {"summaries", dir, pdf}), 0);
}

}  // namespace
}  // namespace canalix::collection
