// The cash book and the cash counts: the sign rule and the width of Importe,
// the editors typed into as a user types, the listing and the printed count
// read back from their PDFs, and the two canalix-cli verbs.
#include "accounting/cash_book.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "accounting/cash_dialog.h"
#include "accounting_fixture.h"
#include "common/key_typing.h"
#include "common/screenshot.h"
#include "output/cp1252.h"
#include "output/print_job_qt.h"
#include "output/text_format.h"
#include "ui/qt/browse_list.h"
#include "ui/qt/edit_field.h"

namespace canalix::accounting {
namespace {

using ui::CallKind;

// Checks the cash book and the cash counts from their rules up to the command line.
// signedCashAmount and cashAmountFits are tested alone, then the saves and the two Qt editors on a
// fresh data directory, then the listing and the count printout rendered to PDF, then canalix-cli
// run as a separate process on the closed tables. Every PDF is read back with pdftotext -layout,
// so column spacing survives and regular expressions can match a totals row. PNGs are written only
// when CANALIX_SCREENSHOTS names a folder. Alerts are checked through the scripted port, which
// records each call instead of showing it.
QString pdfText(const QString& pdf) {
  QProcess p;
  p.start("pdftotext", {"-layout", pdf, "-"});
  p.waitForFinished(30000);
  return QString::fromUtf8(p.readAllStandardOutput());
}

// Without CANALIX_SCREENSHOTS nothing is written; with it, pdftoppm writes one PNG per page at 70
// dpi, prefixed with name, into that folder.
void keepPngs(const QString& pdf, const QString& name) {
  const QString shots = qEnvironmentVariable("CANALIX_SCREENSHOTS");
  if (shots.isEmpty()) return;
  QProcess::execute("pdftoppm", {"-png", "-r", "70", pdf, shots + "/" + name});
}

TEST(CashAmount, SignFollowsTheTypeAndTheFieldWidthIsKept) {
  struct Case {
    double typed;
    int tipo;
    double stored;
    bool fits;
  };
  // The stored value takes its sign from tipo alone, whatever sign was typed, and must fit eight
  // characters with two decimals: money in fits up to 99999.99, but for money out the minus sign
  // leaves room only up to 9999.99.
  const std::vector<Case> cases = {
      {25, kCashOut, -25, true},
      {-25, kCashOut, -25, true},
      {-25, kCashIn, 25, true},  // an existing movement switched from out to in
      {99999.99, kCashIn, 99999.99, true},
      {100000, kCashIn, 100000, false},  // nine characters: "100000.00"
      {9999.99, kCashOut, -9999.99, true},
      {10000, kCashOut, -10000, false},  // "-10000.00" is nine characters
      {99999999.99, kCashIn, 99999999.99, false},  // what the picture still admits
      {0.004, kCashIn, 0, true},
  };
  // SCOPED_TRACE tags each failure with the typed amount and kind, since all cases share one loop.
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.typed << " tipo " << c.tipo);
    EXPECT_DOUBLE_EQ(signedCashAmount(c.typed, c.tipo), c.stored);
    EXPECT_EQ(cashAmountFits(c.typed, c.tipo), c.fits);
  }
}

class CashBookTest : public testing::AccountingDir {
 protected:
  // Appends one movement with Importe already signed, as the editor would store it, so the
  // listings see the same values a user's entries leave.
  void movement(int y, int m, int d, double amount, int tipo, const char* what) {
    add("CAJA", [&](store::WorkArea& a) {
      a.put("Fecha", store::makeDate(y, m, d));
      a.put("Concepto", std::string(what));
      a.put("Cliente", std::string("PROVEEDOR"));
      a.put("Importe", signedCashAmount(amount, tipo));
      a.put("Tipo", double(tipo));
    });
  }
  // Prints the listing of the CAJA area into a PDF in the temporary folder and returns the text as
  // it is laid out on the page.
  QString listing(const CashListingOptions& o, const QString& name) {
    const QString pdf = tmp.filePath(name + ".pdf");
    store::WorkArea& caja = ws->area("CAJA");
    const auto result = output::printJobToPdf(
        port, "Listado de Caja", [&](output::PageCanvas& job) { IMPRIMECAJA(job, port, caja, o); }, pdf.toStdString());
    EXPECT_EQ(result, output::PdfJobResult::kWritten);
    keepPngs(pdf, name);
    return pdfText(pdf);
  }
  QTemporaryDir tmp;
};

TEST_F(CashBookTest, SavingSetsTheSignAndRefusesAnAmountTooWide) {
  store::WorkArea& caja = ws->area("CAJA");
  // A new movement dated 5 January 2014; kCashOut turns the typed 25 into -25 on save.
  CashMovement m = readCashMovement(caja, true, store::makeDate(2014, 1, 5));
  m.importe = 25;
  m.tipo = kCashOut;
  ASSERT_TRUE(saveCashMovement(port, caja, true, m));
  EXPECT_DOUBLE_EQ(caja.getNumber("Importe"), -25);
  // Reread from the saved record: switching the same movement to kCashIn rewrites it as +25.
  m = readCashMovement(caja, false, {});
  EXPECT_DOUBLE_EQ(m.importe, -25);
  m.tipo = kCashIn;
  ASSERT_TRUE(saveCashMovement(port, caja, false, m));
  EXPECT_DOUBLE_EQ(caja.getNumber("Importe"), 25);

  m.importe = 123456.78;
  // 123456.78 needs nine characters, so the save is refused before anything is appended, and
  // exactly one alert names the reason.
  EXPECT_FALSE(saveCashMovement(port, caja, true, m));
  EXPECT_EQ(caja.LASTREC(), 1u) << "nothing appended";
  ASSERT_EQ(port.callsOf(CallKind::kAlert).size(), 1u);
  EXPECT_EQ(port.callsOf(CallKind::kAlert)[0].text, kCashAmountTooWide);
}

TEST_F(CashBookTest, TheEditorKeepsTheFocusOnAnAmountTooWideAndStoresTheSign) {
  store::WorkArea& caja = ws->area("CAJA");
  CashEntryDialog dialog(port, caja, "Alta de nuevo Apunte", true);
  dialog.show();
  QApplication::setActiveWindow(&dialog);
  dialog.outButton()->setChecked(true);
  // The window colour follows the chosen kind; it is checked here for out and again below for in.
  EXPECT_EQ(dialog.palette().color(QPalette::Window), ui::windowsColour(kCashOutColour));
  // 12000 as money out would store -12000.00, which is nine characters, so leaving the field
  // raises the alert.
  canalix::testing::typeIntoField(dialog.amountField(), "12000");
  EXPECT_EQ(port.callsOf(CallKind::kAlert).size(), 1u);
  EXPECT_TRUE(dialog.amountField()->hasFocus()) << "the focus stays on the refused amount";
  port.clear();
  dialog.amountField()->selectForRetyping();
  canalix::testing::typeIntoField(dialog.amountField(), "25");
  EXPECT_TRUE(port.callsOf(CallKind::kAlert).empty());
  canalix::testing::typeIntoField(dialog.conceptField(), "GASOIL");
  canalix::testing::saveScreenshot(dialog, "cash-entry-out");
  dialog.inButton()->setChecked(true);
  EXPECT_EQ(dialog.palette().color(QPalette::Window), ui::windowsColour(kCashInColour));
  dialog.outButton()->setChecked(true);
  dialog.accept();
  ASSERT_TRUE(dialog.saved());
  EXPECT_DOUBLE_EQ(caja.getNumber("Importe"), -25);
  // Tipo 2 is what the out button stores.
  EXPECT_EQ(caja.getNumber("Tipo"), 2);
  EXPECT_EQ(output::ALLTRIM(caja.getText("Concepto")), "GASOIL");
}

TEST_F(CashBookTest, ListingRangesKindsAndDailySubtotals) {
  movement(2014, 1, 3, 100, kCashIn, "COBRO UNO");
  movement(2014, 1, 3, 40, kCashOut, "PAGO UNO");
  movement(2014, 1, 20, 60.5, kCashOut, "PAGO DOS");
  movement(2014, 2, 1, 999, kCashIn, "FEBRERO");
  store::WorkArea& caja = ws->area("CAJA");
  // Records the order and the record the area stands on, so the listing can be shown to restore
  // both afterwards.
  caja.DBSETORDER(1);
  caja.DBGOTOP();
  const uint32_t stood = caja.RECNO();

  CashListingOptions o{store::makeDate(2014, 1, 1), store::makeDate(2014, 1, 31), CashKind::kOut, false};
  QString text = listing(o, "cash-book-out");
  EXPECT_TRUE(text.contains("Listado de Caja de SALIDAS"));
  EXPECT_TRUE(text.contains("Del día 01-01-2014 al día 31-01-2014")) << text.toStdString();
  // Both January payments count, -40 - 60.50 = -100,50; the income and the February entry are left
  // out.
  EXPECT_TRUE(text.contains("-100,50")) << "money out totals negative: " << text.toStdString();
  EXPECT_FALSE(text.contains("COBRO UNO"));
  EXPECT_FALSE(text.contains("FEBRERO"));
  EXPECT_EQ(caja.INDEXORD(), 1);
  EXPECT_EQ(caja.RECNO(), stood);

  // The dates are given last first, with all kinds and a subtotal for each day.
  o = {store::makeDate(2014, 1, 31), store::makeDate(2014, 1, 1), CashKind::kAll, true};
  text = listing(o, "cash-book-daily");
  EXPECT_LT(text.indexOf("PAGO DOS"), text.indexOf("COBRO UNO")) << "entered backwards: newest first";
  // On 3 January, 100 in and 40 out give 60,00; on 20 January there is only the 60.50 out. The net
  // for the month is 60 - 60.50 = -0,50.
  EXPECT_TRUE(text.contains(QRegularExpression("Total día 03-01-2014\\s+60,00"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QRegularExpression("Total día 20-01-2014\\s+-60,50")));
  EXPECT_TRUE(text.contains("-0,50")) << "the net total";

  port.clear();
  EXPECT_FALSE(checkCashListing(port, {{}, store::makeDate(2014, 1, 1), CashKind::kAll, false}));
  ASSERT_EQ(port.callsOf(CallKind::kAlert).size(), 1u);
  EXPECT_EQ(port.callsOf(CallKind::kAlert)[0].text, kNoFirstDate);
  // The port is not cleared between the two checks, so the missing last date is the second alert.
  EXPECT_FALSE(checkCashListing(port, {store::makeDate(2014, 1, 1), {}, CashKind::kAll, false}));
  EXPECT_EQ(port.callsOf(CallKind::kAlert)[1].text, kNoLastDate);
}

TEST_F(CashBookTest, CountEditorAndPrintout) {
  store::WorkArea& arqueo = ws->area("ARQUEO");
  CashCountDialog dialog(port, arqueo, "Alta de nuevo Arqueo", true);
  dialog.show();
  QApplication::setActiveWindow(&dialog);
  // The cheque amount opens only once a cheque count is typed.
  EXPECT_TRUE(dialog.chequeAmountField()->isReadOnly()) << "no cheques yet";
  canalix::testing::typeIntoField(dialog.coinField(4), "3");  // 10 cents
  canalix::testing::typeIntoField(dialog.noteField(0), "2");  // 500 euros
  canalix::testing::typeIntoField(dialog.chequesField(), "4");
  EXPECT_FALSE(dialog.chequeAmountField()->isReadOnly());
  canalix::testing::saveScreenshot(dialog, "cash-count");
  dialog.accept();
  ASSERT_TRUE(dialog.saved());
  const CashCount c = readCashCount(arqueo, false, {});
  EXPECT_EQ(c.notes[0], 2);
  EXPECT_EQ(c.coins[4], 3);
  EXPECT_EQ(c.cheques, 4);
  // Three coins in slot 4 at 10 cents each give 0.30.
  EXPECT_DOUBLE_EQ(c.coinsValue(), 0.3);
  EXPECT_EQ(c.notesCount(), 6) << "the cheques count with the banknotes";

  const QString pdf = tmp.filePath("arqueo.pdf");
  ASSERT_EQ(output::printJobToPdf(port, cashCountTitle(c.fecha),
                                  [&](output::PageCanvas& job) { IMPRIMEARQUEO(job, c); }, pdf.toStdString()),
            output::PdfJobResult::kWritten);
  keepPngs(pdf, "cash-count-print");
  const QString text = pdfText(pdf);
  EXPECT_TRUE(text.contains("0,30")) << text.toStdString();
  // Two banknotes in slot 0 at 500 each give 1000,00; with the coins the total is 1000,30.
  EXPECT_TRUE(text.contains("1000,00"));
  EXPECT_TRUE(text.contains("1000,30 €")) << "IMPORTE TOTAL";
  // The totals row reads 6 notes and cheques, 1000,00, 3 coins, 0,30, in that column order.
  EXPECT_TRUE(text.contains(QRegularExpression("TOTALES\\s+6\\s+1000,00\\s+3\\s+0,30"))) << text.toStdString();
}

TEST_F(CashBookTest, CliVerbsWriteTheListingAndTheNewestCount) {
  movement(2014, 1, 3, 100, kCashIn, "COBRO UNO");
  movement(2014, 5, 9, 30, kCashOut, "PAGO MAYO");
  movement(2015, 1, 1, 7, kCashIn, "OTRO AÑO");
  // Two counts, on 1 and 2 June 2014, told apart by the number stored in EU20.
  for (int day : {1, 2}) {
    add("ARQUEO", [&](store::WorkArea& a) {
      a.put("Fecha", store::makeDate(2014, 6, day));
      a.put("EU20", double(day));
    });
  }
  // All areas are closed before canalix-cli opens the same files in its own process.
  ws->DBCLOSEALL();
  const QString cli = CANALIX_CLI;
  const QString dir = QString::fromStdString(this->dir.string());
  const QString book = tmp.filePath("libro.pdf");
  EXPECT_EQ(QProcess::execute(cli, {"cash-book", dir, "--year", "2014", book}), 0);
  keepPngs(book, "cash-book-cli");
  QString text = pdfText(book);
  // --year 2014 becomes the range 1 January to 31 December, so the 2015 movement is left out and
  // the net is 100 - 30 = 70,00.
  EXPECT_TRUE(text.contains("Del día 01-01-2014 al día 31-12-2014"));
  EXPECT_TRUE(text.contains("PAGO MAYO"));
  EXPECT_FALSE(text.contains("OTRO"));
  EXPECT_TRUE(text.contains("70,00"));
  const QString count = tmp.filePath("arqueo.pdf");
  EXPECT_EQ(QProcess::execute(cli, {"cash-count", dir, count}), 0);
  text = pdfText(count);
  // Without --date, the newest count (2 June) is printed.
  EXPECT_TRUE(text.contains("Arqueo de caja del día 02-06-2014"));
  EXPECT_TRUE(text.contains("40,00"));
  EXPECT_EQ(QProcess::execute(cli, {"cash-count", dir, count, "--date", "01-06-2014"}), 0);
  EXPECT_TRUE(pdfText(count).contains("Arqueo de caja del día 01-06-2014"));
  // A date with no count on record makes the command fail.
  EXPECT_NE(QProcess::execute(cli, {"cash-count", dir, count, "--date", "05-06-2014"}), 0);
  // A missing or non-numeric --year is refused with a non-zero exit.
  EXPECT_NE(QProcess::execute(cli, {"cash-book", dir, book}), 0) << "the year is required";
  EXPECT_NE(QProcess::execute(cli, {"cash-book", dir, "--year", "dos", book}), 0);
}

}  // namespace
}  // namespace canalix::accounting
