// The screens of the XML remittance and of the returned debits as the
// treasurer uses them: the SEPA dialog's choice of form, the receipts
// browser's "Devoluciones" with its results, and the member's history line
// of a returned receipt.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QApplication>
#include <QTimer>
#include <fstream>

#include "collection/receipts_browser.h"
#include "collection/remittance_dialog.h"
#include "collection/returns_dialog.h"
#include "collection_fixture.h"
#include "common/dialog_controls.h"
#include "common/screenshot.h"
#include "members/bank_codes.h"
#include "members/members_browser.h"
#include "output/text_format.h"
#include "returns_files.h"
#include "ui/qt/browse_list.h"

namespace canalix::collection {
namespace {

// Returns the first push button under `w` whose text equals `text` exactly, leading blanks
// included, since the dialogs' labels start with four spaces ("    Aceptar", "    Salir"); returns
// nullptr when no button matches.
QPushButton* button(QWidget& w, const QString& text) {
  for (QPushButton* b : w.findChildren<QPushButton*>())
    if (b->text() == text) return b;
  return nullptr;
}

// Two direct-debit receipts share one account and both carry a payment date, so both count as paid
// and either can come back as returned. The plot and member rows match the first receipt's plot
// and member numbers so the browsers can show its holder.
class ReturnsScreens : public testing::CollectionDir {
 protected:
  void SetUp() override {
    CollectionDir::SetUp();
    // Only the first receipt's record number is kept; the tests take the second receipt to be at
    // `paid_ + 1`.
    paid_ = addReceipt({"00001", "   1", "GARCIA LOPEZ JUAN", 2, "21000418450200051332", 45.20, store::makeDate(2014, 3, 5)});
    addReceipt({"00002", "   2", "PEREZ RUIZ ANA", 2, "21000418450200051332", 30.00, store::makeDate(2014, 3, 5)});
    append("PARCELAS", [](store::WorkArea& p) {
      p.put("Numparcela", std::string("00001"));
      p.put("NumSocio", std::string("   1"));
      p.put("Nombre", std::string("GARCIA LOPEZ JUAN"));
      p.put("Parcela", std::string("El Pago"));
    });
    append("SOCIOS", [](store::WorkArea& s) {
      s.put("NumSocio", std::string("   1"));
      s.put("Nombre", std::string("GARCIA LOPEZ JUAN"));
    });
  }
  // Puts the receipt table on the first receipt before `sepaDefaults`, as every remittance call in
  // these tests does. The identifier is trimmed so it compares with the unpadded text written into
  // the pain.002 files and shown in the dialog heading.
  std::string creditor() {
    ws->area("RECIBOS").DBGOTO(paid_);
    return output::ALLTRIM(sepaCreditor(sepaDefaults(*ws, store::makeDate(2014, 3, 5))).creditorId);
  }
  uint32_t paid_ = 0;
};

// The flat form is the default and `options().xml` follows the combo box. With XML chosen, the
// remittance writes only the `.XML` file.
TEST_F(ReturnsScreens, SepaDialogChoosesTheXmlFormAndTheFileFollows) {
  ws->area("RECIBOS").DBGOTO(paid_);
  SepaOptions o = sepaDefaults(*ws, store::makeDate(2014, 3, 5));
  o.folder = dir.string();
  SepaDialog d(port, {"05-00001-El Pago", "05-00002-El Pago"}, o);
  canalix::testing::showActive(d);
  QComboBox* format = d.format();
  ASSERT_EQ(format->count(), 2);
  EXPECT_EQ(format->currentText(), "Fichero plano (Cuaderno 19-14)");
  EXPECT_EQ(format->itemText(1), "XML ISO 20022 (pain.008)");
  EXPECT_FALSE(d.options().xml);
  // The treasurer clicks into the list and takes the second form with the keyboard.
  QTest::mouseClick(format, Qt::LeftButton);
  format->hidePopup();
  format->setFocus();
  QTest::keyClick(format, Qt::Key_Down);
  EXPECT_EQ(format->currentText(), "XML ISO 20022 (pain.008)");
  canalix::testing::saveScreenshot(d, "norma19sepa-xml");
  QTest::mouseClick(button(d, "    Aceptar"), Qt::LeftButton);
  EXPECT_EQ(d.result(), QDialog::Accepted);
  SepaOptions chosen = d.options();
  EXPECT_TRUE(chosen.xml);
  chosen.fileName = "MARZO";
  // Answers yes to the remittance's question, so receipts that already carry a payment date, as
  // both do here, go into the file.
  port.answer(true);
  ASSERT_EQ(NORMA19SEPA(port, *ws, {paid_, paid_ + 1}, chosen, {.askOverwrite = false, .sleep = testing::noWait}),
            RemittanceResult::kWritten)
      << port.dump();
  EXPECT_TRUE(std::filesystem::exists(dir / "MARZO.XML"));
  EXPECT_FALSE(std::filesystem::exists(dir / "MARZO.Q19"));
  // The 38 characters are exactly the XML declaration, so the file starts with it and has no
  // byte-order mark before it.
  EXPECT_EQ(testing::readFile(dir / "MARZO.XML").substr(0, 38), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
}

// The file holds three returns: one for the paid receipt, one with a code missing from the reason
// list, and one whose reference matches no receipt. Only the first is recorded.
TEST_F(ReturnsScreens, DevolucionesFromTheReceiptsBrowserShowsEveryReturnAndItsResult) {
  const std::string us = creditor();
  // The IBAN is the computed prefix followed by the account, as the remittance writes it, so the
  // account check accepts the first return.
  const std::string iban = members::CALCULARIBAN("21000418450200051332") + "21000418450200051332";
  std::ofstream(dir / "DEVOL.XML", std::ios::binary)
      << testing::pain002({{"00001/05/2014-012345678Z", "45.20", iban, "AM04", us, ""},
                           {"00002/05/2014-012345678Z", "30.00", iban, "XX01", us, ""},
                           {"00007/05/2014-012345678Z", "10.00", iban, "AC04", us, ""}});
  ReceiptsBrowser b(port, *ws, 2014, " Gestión de Comunidad de Regantes");
  canalix::testing::showActive(b);
  QAbstractButton* returns = b.button(ReceiptsBrowser::Button::kReturns);
  ASSERT_NE(returns, nullptr);
  EXPECT_EQ(returns->text(), "    Devoluciones");
  canalix::testing::saveScreenshot(b, "recibostodos-devoluciones");
  // Gives the answer in advance to the file chooser that the Devoluciones button opens.
  port.answerFile(dir / "DEVOL.XML");
  std::vector<QStringList> rows;
  std::vector<QColor> colours;
  QString title, heading;
  // The returns dialog is modal, so the click further down does not return until it closes. This
  // zero-delay timer runs inside that modal loop: it copies the title, heading, cells and colours,
  // then clicks Salir. A failed ASSERT here only leaves the lambda, and the dialog then stays
  // open.
  QTimer::singleShot(0, [&] {
    auto* d = dynamic_cast<ReturnsDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    title = d->windowTitle();
    // The heading is taken to be the first QLabel the dialog owns.
    heading = d->findChildren<QLabel*>().front()->text();
    QTableWidget* t = d->table();
    for (int r = 0; r < t->rowCount(); ++r) {
      QStringList cells;
      for (int c = 0; c < t->columnCount(); ++c) cells << t->item(r, c)->text();
      rows.push_back(cells);
      // The first cell's background tells a recorded return from one that was refused.
      colours.push_back(t->item(r, 0)->background().color());
    }
    canalix::testing::saveScreenshot(*d, "devoluciones");
    QTest::mouseClick(button(*d, "    Salir"), Qt::LeftButton);
  });
  QTest::mouseClick(returns, Qt::LeftButton);
  EXPECT_EQ(title, " El fichero de devoluciones DEVOL.XML ha sido procesado");
  // "3 devoluciones, 1 anotadas" counts all rows of the file against the rows recorded, which
  // matches the three rows and single white row checked below.
  EXPECT_EQ(heading, "Fichero pain.002   Acreedor :  " + QString::fromStdString(us) + "   ( 3 devoluciones, 1 anotadas ) ");
  ASSERT_EQ(rows.size(), 3u);
  // The reference is shown without its part after the dash. The row also carries the member's
  // number and name, the code, the reason text and the result.
  EXPECT_EQ(rows[0], (QStringList{"10-03-2014", "45.20", "00001/05/2014", "   1", "GARCIA LOPEZ JUAN", "AM04",
                                  "Saldo insuficiente", "Devolución anotada. Recibo pendiente de pago."}));
  EXPECT_EQ(rows[1][7], "No anotada. Código de motivo desconocido: XX01");
  EXPECT_EQ(rows[2][7], "No anotada. Recibo desconocido.");
  // The recorded row stays white. Both refused rows get the same reddish colour, whatever the
  // reason they were refused.
  EXPECT_EQ(colours, (std::vector<QColor>{QColor(255, 255, 255), QColor(245, 158, 146), QColor(245, 158, 146)}));
  // The browser shows the receipt unpaid again.
  ws->area("RECIBOS").DBGOTO(paid_);
  // An empty payment date is how the receipt shows as unpaid again.
  EXPECT_TRUE(ws->area("RECIBOS").getDate("FPago").empty());

  // No file chosen: the message, nothing read.
  port.answerFile(std::nullopt);
  QTest::mouseClick(returns, Qt::LeftButton);
  EXPECT_NE(port.dump().find("No ha seleccionado ningún fichero."), std::string::npos);
}

TEST_F(ReturnsScreens, MembersHistoryShowsTheReturnedReceiptAsPendingWithItsReason) {
  const std::string us = creditor();
  std::ofstream(dir / "DEVOL.XML", std::ios::binary)
      << testing::pain002({{"00001/05/2014-012345678Z", "45.20", "", "MD06", us, ""}});
  // `taken()` counts the rows that were recorded, so exactly one receipt was marked before the
  // browser opens.
  ASSERT_EQ(processReturnsFile(port, *ws, dir / "DEVOL.XML", store::makeDate(2014, 3, 11), testing::noWait).taken(), 1);
  members::MembersBrowser browser(port, *ws, 2014, "");
  canalix::testing::showActive(browser);
  // The "returned" label appears only for a receipt with a recorded return. Its text joins the
  // return date, the code and the reason text.
  QLabel* note = browser.info("returned");
  EXPECT_TRUE(note->isVisible());
  EXPECT_EQ(note->text(), "Devuelto el 10-03-2014 - MD06 Devolución solicitada por el deudor");
  canalix::testing::saveScreenshot(browser, "socios-devuelto");
}

}  // namespace
}  // namespace canalix::collection
