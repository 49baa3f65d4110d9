// The ledger's printouts written to PDF, read back with pdftotext: the
// summary over two pages with its totals and balance, and the detailed listing
// laid out on the page. With CANALIX_SCREENSHOTS set, the PDFs are kept there
// to be looked at.
#include <QDir>
#include <gtest/gtest.h>

#include "accounting/accounting_fixture.h"
#include "accounting/ledger.h"
#include "output/print_job_qt.h"
#include "output_qt/pdf_tools.h"

namespace canalix::accounting {
namespace {

// Fills the fixture with fifty groups, codes 001 to 050, each with one 2014 entry whose amounts
// grow with its number, so the summary runs onto a second page.
class LedgerPdf : public testing::AccountingDir {
 protected:
  void SetUp() override {
    AccountingDir::SetUp();
    for (int i = 1; i <= 50; ++i) {
      char code[8], name[32];
      std::snprintf(code, sizeof code, "%03d", i);
      std::snprintf(name, sizeof name, "GRUPO NUMERO %d", i);
      addGroup(code, name);
      add("GASTOS", [&](store::WorkArea& g) {
        g.put("AnNum", ledgerKey(2014));
        // Month 1 + i % 12 and day 1 + i % 28 keep every date valid: group 1 falls on 2 February,
        // group 12 on 13 January.
        g.put("Fecha", store::makeDate(2014, 1 + i % 12, 1 + i % 28));
        g.put("Codigo", std::string(code));
        g.put("Concepto", std::string("CONCEPTO ") + code);
        // Tipo 2 marks the groups whose number divides by 3, which the summary counts as income;
        // every other group is an expense.
        g.put("Tipo", double(i % 3 == 0 ? 2 : 1));
        g.put("Precio", 10.0 * i);
        g.put("Cantidad", 1.0);
        g.put("Importe", 10.0 * i);
        g.put("IVA", 2.1 * i);
        g.put("Total", 12.1 * i);
        g.put("Observa1", std::string("NOTA"));
      });
    }
  }
  // Prints the job to a PDF in the fixture's folder and returns its path for pdfPages; the copy
  // into CANALIX_SCREENSHOTS overwrites a PDF of the same name left there before.
  QString write(const std::string& name, const output::PrintJobFunction& draw) {
    const std::filesystem::path pdf = dir / (name + ".pdf");
    EXPECT_EQ(output::printJobToPdf(port, name, draw, pdf), output::PdfJobResult::kWritten);
    const QString folder = qEnvironmentVariable("CANALIX_SCREENSHOTS");
    if (!folder.isEmpty()) {
      QDir().mkpath(folder);
      std::filesystem::copy_file(pdf, std::filesystem::path(folder.toStdString()) / (name + ".pdf"),
                                 std::filesystem::copy_options::overwrite_existing);
    }
    return QString::fromStdString(pdf.string());
  }
  LedgerReport report(int kind) {
    LedgerReport r;
    r.kind = kind;
    r.ledgerKey = ledgerKey(2014);
    r.communityName = "C.R. DE PRUEBA";
    return r;
  }
};

TEST_F(LedgerPdf, SummaryOverTwoPagesWithTotalsAndBalance) {
  // Kind 1 asks for the summary printout; the detail test below passes kind 2.
  const LedgerReport r = report(1);
  const QStringList pages = output::testing::pdfPages(
      write("resumen_gastos", [&](output::PageCanvas& job) { summaryPrintout(port, *ws, job, r); }));
  ASSERT_GE(pages.size(), 2);
  // pdftotext gives runs of blanks as one.
  for (QString& page : const_cast<QStringList&>(pages)) page = page.simplified();
  EXPECT_TRUE(pages[0].contains(QStringLiteral("RESUMEN Gastos/Ingresos de C.R. DE PRUEBA - Año 2014")));
  // The trailing blank keeps the check from matching groups 10 to 19, whose lines also begin
  // "GRUPO NUMERO 1".
  EXPECT_TRUE(pages[0].contains(QStringLiteral("001 GRUPO NUMERO 1 ")));
  EXPECT_TRUE(pages[0].contains(QStringLiteral("048 GRUPO NUMERO 48")));
  EXPECT_FALSE(pages[0].contains(QStringLiteral("049 GRUPO"))) << "48 group lines a page";
  EXPECT_TRUE(pages[1].contains(QStringLiteral("050 GRUPO NUMERO 50")));
  EXPECT_TRUE(pages[1].contains(QStringLiteral("TOTALES")));
  // Expenses: groups not divisible by 3; income: the others. Totals 12.1 x sum.
  EXPECT_TRUE(pages[1].contains(QStringLiteral("SALDO (Ingresos - Gastos )")));
  // Income sums 3 + 6 + ... + 48 = 408 and expenses 1275 - 408 = 867, so the balance is (408 -
  // 867) x 12.1 = -5553.90, with a dot for thousands and a comma for decimals.
  EXPECT_TRUE(pages[1].contains(QStringLiteral("-5.553,90"))) << pages[1].toStdString();
}

TEST_F(LedgerPdf, DetailOfExpensesFitsItsPage) {
  const LedgerReport r = report(2);
  const QStringList pages = output::testing::pdfPages(
      write("desglose_gastos", [&](output::PageCanvas& job) { detailPrintout(port, *ws, job, r, false); }));
  // Unlike the placed canvas of the ledger tests, which measures wider and cannot turn the page,
  // the PDF page lets the listing fit, so no question about printing cut is put.
  EXPECT_TRUE(port.callsOf(ui::CallKind::kQuestion).empty()) << "laid out without asking to cut";
  ASSERT_GE(pages.size(), 1);
  EXPECT_TRUE(pages[0].simplified().contains(QStringLiteral("DESGLOSE de los Gastos de C.R. DE PRUEBA")));
  // Not simplified: the group heading must come out with exactly these blanks.
  EXPECT_TRUE(pages[0].contains(QStringLiteral("Grupo 001-GRUPO NUMERO 1")));
  EXPECT_TRUE(pages[0].contains(QStringLiteral("Total Grupo 001")));
  // Group 003 has Tipo 2, so its concept must not appear on any page of the expenses' listing.
  EXPECT_FALSE(pages.join(QString()).contains(QStringLiteral("CONCEPTO 003"))) << "income left out";
}

}  // namespace
}  // namespace canalix::accounting
