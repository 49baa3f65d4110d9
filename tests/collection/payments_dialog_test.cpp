// The results dialog of a payments file as the treasurer uses it: the rows
// coloured by their result, "Salir" with the delete box ticked removing the
// processed file, and no file chosen refused with its message.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QTimer>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <fstream>

#include "collection/payments_dialog.h"
#include "collection/receipt_form.h"
#include "collection/receipts_browser.h"
#include "common/dialog_controls.h"
#include "collection_fixture.h"
#include "common/screenshot.h"
#include "output/print_job_qt.h"
#include "output/text_format.h"
#include "ui/qt/browse_list.h"

namespace canalix::collection {
namespace {

// Fixture that builds bank payment lines for its receipts and finds dialog buttons by their
// captions.
class PaymentsScreen : public testing::CollectionDir {
 protected:
  // One payments-file line for a receipt, built from its bar code: marker, issuer padded to 15,
  // bank 2100, branch 0418, paid date 150314 (15-03-2014), amount, identifier, 22 blanks,
  // reference, CRLF. When amount12 is given, it replaces all 12 amount digits.
  std::string record(uint32_t recno, std::string_view amount12 = {}) {
    store::WorkArea& r = ws->area("RECIBOS");
    r.DBGOTO(recno);
    const ReceiptBarcode code = receiptBarcode(ws->area("FRECU2").getText("CoCif"), r.getText("Numparcela"),
                                               r.getText("NumRecibo"), r.getText("Ano"), r.getDate("FLimite"),
                                               r.getNumber("ITotalyR"));
    return std::string(kPaymentMarker) + output::PADR(code.issuer, 15) + "2100" + "0418" + "150314" +
           (amount12.empty() ? "00" + code.amount : std::string(amount12)) + code.identifier + std::string(22, ' ') +
           code.reference + "\r\n";
  }
  // Matches the exact caption, leading blanks included, as in "    Salir". Returns null when no
  // button has that caption.
  QPushButton* button(QWidget& w, const QString& text) {
    for (QPushButton* b : w.findChildren<QPushButton*>())
      if (b->text() == text) return b;
    return nullptr;
  }
};

TEST_F(PaymentsScreen, RowsAreColouredByResultAndLeavingDeletesTheFileWhenTicked) {
  const uint32_t a = addReceipt({"00012", "0001", "GARCIA LOPEZ JUAN"});
  const uint32_t b = addReceipt({"00013", "0002", "PEREZ RUIZ ANA"});
  const std::filesystem::path file = dir / "PAGOS0314.TXE";
  // The first line pays a. The second offers 45.19 for b's 45.20. The third repeats a, which the
  // first line has just paid.
  std::ofstream(file, std::ios::binary) << record(a) << record(b, "000000004519") << record(a);
  // noWait makes the processing's pauses return at once.
  const PaymentsRun run = processPaymentsFile(port, *ws, file, testing::noWait);
  ASSERT_TRUE(run.done());
  PaymentsDialog d(port, *ws, run, file);
  d.show();
  QTableWidget* t = d.table();
  // One row per line, in file order.
  ASSERT_EQ(t->rowCount(), 3);
  EXPECT_EQ(d.windowTitle(), " El fichero de pagos PAGOS0314.TXE ha sido procesado");
  // Column 8 holds the observation, 3 and 4 the amounts, and 5 the parcel/receipt/year reference.
  EXPECT_EQ(t->item(0, 8)->text(), "Fecha de pago anotada.");
  EXPECT_EQ(t->item(0, 3)->text(), "45.20");
  EXPECT_EQ(t->item(0, 4)->text(), "45.20");
  EXPECT_EQ(t->item(0, 5)->text(), "00012/05/2014");
  EXPECT_EQ(t->item(0, 0)->background().color(), QColor(255, 255, 255));
  EXPECT_EQ(t->item(1, 8)->text(), "No anotada. No coinciden los importes.");
  EXPECT_EQ(t->item(1, 0)->background().color(), QColor(245, 158, 146));
  // The mismatched amount leaves the written-amount column blank.
  EXPECT_EQ(t->item(1, 4)->text(), "");
  EXPECT_EQ(t->item(2, 8)->text(), "Anotada anteriormente - 15-03-2014");
  EXPECT_EQ(t->item(2, 0)->background().color(), QColor(150, 250, 250));
  canalix::testing::saveScreenshot(d, "pagos_resultado");

  // The results report written to a PDF and read back by pdftotext.
  const std::filesystem::path pdf = dir / "pagos.pdf";
  ASSERT_EQ(output::printJobToPdf(
                port, paymentsReportName("PAGOS0314.TXE"),
                [&](output::PageCanvas& job) {
                  // The report is given the file name, the file's date, the issuer from the run
                  // and the row count, 3.
                  REPORTEPAGOS(job, port, *ws, "PAGOS0314.TXE", store::makeDate(2014, 3, 15), run.issuer, 3);
                },
                pdf),
            output::PdfJobResult::kWritten);
  // pdftotext is an external tool; -layout keeps the report's columns on their lines, so the
  // strings can be searched.
  const std::string text = "pdftotext -layout " + pdf.string() + " " + (dir / "pagos.txt").string();
  ASSERT_EQ(std::system(text.c_str()), 0);
  std::ifstream in(dir / "pagos.txt");
  const std::string read((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(read.find("Fecha del fichero: 15-03-2014"), std::string::npos) << read;
  EXPECT_NE(read.find("00013/05/2014"), std::string::npos) << read;
  // 135.59 is the sum of the three lines' amounts: 45.20 + 45.19 + 45.20.
  EXPECT_NE(read.find("135.59"), std::string::npos) << read;
  if (const char* shots = std::getenv("CANALIX_SCREENSHOTS"))
    std::filesystem::copy_file(pdf, std::filesystem::path(shots) / "pagos_informe.pdf",
                               std::filesystem::copy_options::overwrite_existing);

  // Clicked near the indicator so that the delete box is ticked.
  QTest::mouseClick(d.deleteBox(), Qt::LeftButton, {}, QPoint(8, d.deleteBox()->height() / 2));
  EXPECT_TRUE(d.deleteBox()->isChecked());
  // Leaving with the box ticked deletes the processed file, announces it and stores BorraPago as
  // true.
  QTest::mouseClick(button(d, "    Salir"), Qt::LeftButton);
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_EQ(port.calls().back().text, "El fichero PAGOS0314.TXE ha sido borrado");
  EXPECT_TRUE(ws->area("FRECU2").getLogical("BorraPago"));
}

TEST_F(PaymentsScreen, NoFileChosenIsRefused) {
  // The file chooser answers with no file. FICHEROPAGOS then raises a single alert and processes
  // nothing.
  port.answerFile(std::nullopt);
  FICHEROPAGOS(nullptr, port, *ws);
  ASSERT_EQ(port.callsOf(ui::CallKind::kAlert).size(), 1u);
  EXPECT_EQ(port.callsOf(ui::CallKind::kAlert)[0].text, kNoPaymentsFile);
  EXPECT_EQ(port.callsOf(ui::CallKind::kAlert)[0].title, kAttention);
}

// "Procesado de fichero de pagos" from the receipts browser standing on one
// receipt number of 2014: the payments of a receipt of another number and of
// another year are written too (the browser's scope is lifted for the
// matching), and the browser comes back on its period and its receipt.
TEST_F(PaymentsScreen, TheReceiptsBrowserKeepsItsPeriodAcrossAPaymentsFile) {
  // The receipts paid by the file lie outside the browser's period: number 04 of 2014 and number
  // 06 of 2013. The two receipts of number 05 stay unpaid.
  const uint32_t other = addReceipt({"00013", "0002", "PEREZ RUIZ ANA", 2, "21000418450200051332", 45.20, {}, {}, "04"});
  const uint32_t older = addReceipt({"00014", "0003", "SANZ GIL EVA", 2, "21000418450200051332", 45.20, {}, {}, "06", "2013"});
  const uint32_t shown = addReceipt({"00012", "0001", "GARCIA LOPEZ JUAN"});
  const uint32_t second = addReceipt({"00015", "0004", "ROS MAS LUIS"});
  const std::filesystem::path file = dir / "PAGOS0314.TXE";
  std::ofstream(file, std::ios::binary) << record(other) << record(older);

  ReceiptsBrowser b(port, *ws, 2014, " Gestión de Comunidad de Regantes");
  canalix::testing::showActive(b);
  // The counter shows the two receipts of number 05 in 2014.
  ASSERT_EQ(b.counter()->text(), "00002") << "the browser opens on receipt number 05 of 2014";
  // Row 1 is the second receipt of the period; the test later checks that the browser returns to
  // it.
  b.list()->goToRow(1);
  store::WorkArea& recibos = ws->area("RECIBOS");
  ASSERT_EQ(recibos.RECNO(), second);
  const int order = recibos.INDEXORD();

  port.answerFile(file);
  bool shownResults = false;
  // The results dialog is modal, so it is inspected and closed from a timer queued before the
  // click.
  QTimer::singleShot(0, [&] {
    auto* results = dynamic_cast<PaymentsDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(results, nullptr);
    shownResults = true;
    EXPECT_EQ(results->table()->rowCount(), 2);
    QTest::mouseClick(button(*results, "    Salir"), Qt::LeftButton);
  });
  QTest::mouseClick(b.button(ReceiptsBrowser::Button::kPayments), Qt::LeftButton);
  EXPECT_TRUE(shownResults);
  // Read by a separate reader from the files, so the dates are written to disk and not only held
  // in this workspace.
  EXPECT_EQ(read("RECIBOS", other)->getDate("FPago"), store::makeDate(2014, 3, 15));
  EXPECT_EQ(read("RECIBOS", older)->getDate("FPago"), store::makeDate(2014, 3, 15));
  EXPECT_TRUE(read("RECIBOS", shown)->getDate("FPago").empty());

  // After the file, RECIBOS is back on its saved order and record, with the period's two rows.
  // DBGOTOP lands on receipt number 05.
  EXPECT_EQ(recibos.INDEXORD(), order);
  EXPECT_EQ(recibos.RECNO(), second);
  EXPECT_EQ(b.counter()->text(), "00002") << "the period is back";
  EXPECT_EQ(b.list()->rows(), 2);
  EXPECT_EQ(b.list()->recordAt(b.list()->currentIndex().row()), second);
  recibos.DBGOTOP();
  EXPECT_EQ(recibos.getText("NumRecibo"), "05");
}

// A filter on the receipts (the pending receipts screen keeps one) hides no
// receipt from the matching and is given back.
TEST_F(PaymentsScreen, AFilterOnTheReceiptsIsLiftedForTheMatchingAndGivenBack) {
  // This receipt is already paid on 10-03-2014, so the filter below hides it.
  const uint32_t paid = addReceipt({"00012", "0001", "GARCIA LOPEZ JUAN", 2, "21000418450200051332", 45.20,
                                    store::makeDate(2014, 3, 10)});
  const uint32_t owed = addReceipt({"00013", "0002", "PEREZ RUIZ ANA"});
  const std::filesystem::path file = dir / "PAGOS0314.TXE";
  std::ofstream(file, std::ios::binary) << record(paid) << record(owed);
  store::WorkArea& recibos = ws->area("RECIBOS");
  // The filter shows only unpaid receipts. The matching must still find the paid one, which
  // reports its earlier date.
  recibos.DBSETFILTER([](store::WorkArea& a) { return a.getDate("FPago").empty(); }, "Empty(RECIBOS->FPago)");
  recibos.DBGOTO(owed);
  const PaymentsRun run = processPaymentsFile(port, *ws, file, testing::noWait);
  ASSERT_TRUE(run.done());
  ASSERT_EQ(run.rows.size(), 2u);
  EXPECT_EQ(run.rows[0].observa, "Anotada anteriormente - 10-03-2014") << "the paid receipt was found";
  EXPECT_EQ(run.rows[1].observa, "Fecha de pago anotada.");
  // The same filter, by its text, and the same record are given back after processing.
  EXPECT_EQ(recibos.filterText(), "Empty(RECIBOS->FPago)");
  EXPECT_EQ(recibos.RECNO(), owed);
  recibos.DBGOTOP();
  // Once both receipts are paid, the restored filter hides every record.
  EXPECT_TRUE(recibos.Eof()) << "both receipts are paid now: the filter shows none";
}

}  // namespace
}  // namespace canalix::collection
