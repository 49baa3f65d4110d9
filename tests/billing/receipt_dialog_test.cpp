// The receipt editor as a user meets it: the real dialog, values typed with
// QTest, Aceptar and Cancelar clicked, RECIBOS and CAJA read afterwards.
#include "billing/receipt_dialog.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "billing/billing_fixture.h"
#include "common/dialog_controls.h"
#include "common/screenshot.h"
#include "ui/qt/edit_field.h"
#include "ui/record_lock_idiom.h"

namespace canalix::billing {
namespace {

using testing::BillingDir;
using testing::noWait;

class ReceiptDialogTest : public BillingDir {
 protected:
  // A stored receipt of the fixture's parcel; RECIBOS stands on it.
  uint32_t storedReceipt(double ant, double act, int pago = 2, const std::string& number = "01") {
    // The receipt is built for year 2014, the same year open() passes to the dialog.
    ReceiptValues r = freshReceipt(2014);
    r.set("Pago", double(pago));
    r.set("Concepto", "Enero-Febrero/2014");
    r.set("FEmision", store::makeDate(2014, 3, 1));
    const uint32_t recno = saveNew(r, number, ant, act);
    // Clearing the port drops whatever the save reported, so a test's later checks see only the
    // dialog's calls.
    port.clear();
    // The edit dialog opens on RECIBOS's current record, so it is left standing on the receipt
    // just saved.
    ws->area("RECIBOS").DBGOTO(recno);
    return recno;
  }
  // A new receipt takes its member and parcel from SOCIOS and PARCELAS, so both are positioned
  // first. An edit relies on RECIBOS already standing on its record.
  std::unique_ptr<ReceiptDialog> open(bool isNew) {
    if (isNew) {
      ws->area("SOCIOS").DBGOTO(member);
      ws->area("PARCELAS").DBGOTO(parcel);
    }
    auto d =
        std::make_unique<ReceiptDialog>(port, *ws, isNew ? kNewReceiptTitle : kEditReceiptTitle, isNew, 2014);
    // With noWait, a held lock is reported at once instead of being retried, which the held-record
    // test depends on.
    d->setLockWait(noWait);
    canalix::testing::showActive(*d);
    return d;
  }
  // A missing child is reported by name as a test failure.
  static ui::EditField* field(QWidget* d, const char* name) {
    auto* f = d->findChild<ui::EditField*>(name);
    EXPECT_NE(f, nullptr) << name;
    return f;
  }
  // Enters the field as Tab would, types, and leaves it with Tab unless told not to.
  static void type(QWidget* d, const char* name, const char* text, bool leave = true) {
    ui::EditField* f = field(d, name);
    // TabFocusReason enters the field as keyboard navigation would. processEvents lets the
    // focus-in handling finish before any key arrives.
    f->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    QTest::keyClicks(f, text);
    if (leave) {
      // Tab goes to whatever holds focus now, since the field's own handling may have moved focus
      // elsewhere.
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QApplication::processEvents();
    }
  }
  static void click(QWidget* d, const char* name) {
    auto* b = d->findChild<QPushButton*>(name);
    // ASSERT in a void helper returns only from the helper. The test goes on and fails its own
    // later checks.
    ASSERT_NE(b, nullptr) << name;
    QTest::mouseClick(b, Qt::LeftButton);
    QApplication::processEvents();
  }
  static std::vector<std::string> breakdownTexts(QWidget* d) {
    auto* t = d->findChild<QTableWidget*>("breakdown");
    std::vector<std::string> texts;
    // Only column 0, the description of each breakdown row, is compared.
    for (int r = 0; r < t->rowCount(); ++r) texts.push_back(t->item(r, 0)->text().toStdString());
    return texts;
  }
};

TEST_F(ReceiptDialogTest, ModelBBackInsideTheFirstBandStoresNoSecondBand) {
  // Readings 100 and 880 reproduce the two-band worked example: 780 units, 30 of them in the
  // second band, 141.00 in all.
  const uint32_t recno = storedReceipt(100, 880);  // 780: 30 units in the second band
  auto d = open(false);
  EXPECT_EQ(d->windowTitle().toStdString(), "Modificar recibo");
  EXPECT_EQ(breakdownTexts(d.get()).size(), 5u);
  canalix::testing::saveScreenshot(*d, "recibo_modelo_b_pendiente");
  // While the index is typed the breakdown already follows it.
  type(d.get(), "ActMetros", "700", false);
  // 700 - 100 = 600 lies inside the first band, which ends at 750. The breakdown loses the
  // second-band row before the field is even left, so the list drops from five rows to four.
  EXPECT_EQ(breakdownTexts(d.get()),
            (std::vector<std::string>{"Mantenimiento 2,50 unidades de superficie", "Consumo normal",
                                      "Consumo sobrepasado hasta el 50% de derechos",
                                      "Canon de la Confederación"}));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(field(d.get(), "Consumo")->text().toStdString(), "600");
  // 100.50 matches the calculation table's case for 600 units inside the first band.
  EXPECT_EQ(field(d.get(), "ITotal")->text().toStdString(), "100.50");
  click(d.get(), "reciboAccept");
  EXPECT_EQ(d->result(), QDialog::Accepted) << port.dump();
  auto r = read("RECIBOS", recno);
  EXPECT_EQ(r->getNumber("Consumo"), 600);
  EXPECT_EQ(r->getNumber("LSobre1"), 100);
  EXPECT_EQ(r->getNumber("ISobrepa1"), 20.00);
  EXPECT_EQ(r->getNumber("LSobre2"), 0);
  EXPECT_EQ(r->getNumber("ISobrepa2"), 0);
  EXPECT_EQ(r->getNumber("ITotal"), 100.50);
}

TEST_F(ReceiptDialogTest, WithoutModiReciOnlyThePaymentDataChange) {
  // With ModiReci off, identity and amount fields lock and only the payment fields stay editable.
  setConfig([](store::WorkArea& f) { f.put("ModiReci", false); });
  const uint32_t recno = storedReceipt(100, 880);
  auto d = open(false);
  for (const char* name : {"Nomb", "Superficie", "Mantenim", "ActMetros", "PrecioSB1", "NumRecibo"})
    EXPECT_TRUE(field(d.get(), name)->isReadOnly()) << name;
  for (const char* name : {"Recargo", "FPago", "FLimite", "Cuenta"})
    EXPECT_FALSE(field(d.get(), name)->isReadOnly()) << name;
  type(d.get(), "Recargo", "10");
  EXPECT_EQ(d->findChild<QLabel*>("deadlineLabel")->text().toStdString(), "Fecha límite de pago voluntario");
  // A 10 % surcharge on the stored 141.00 gives 14.10, for 155.10 to pay. ITotal stays at 141.00.
  EXPECT_EQ(field(d.get(), "ITotalyR")->text().toStdString(), "155.10");
  click(d.get(), "reciboAccept");
  EXPECT_EQ(d->result(), QDialog::Accepted) << port.dump();
  auto r = read("RECIBOS", recno);
  EXPECT_EQ(r->getNumber("Recargo"), 10);
  EXPECT_EQ(r->getNumber("IRecargo"), 14.10);
  EXPECT_EQ(r->getNumber("ITotalyR"), 155.10);
  EXPECT_EQ(r->getNumber("ITotal"), 141.00);
  EXPECT_EQ(r->getNumber("Mantenim"), 3.10);
}

// The whole editor, buttons included, fits a 1366 x 768 screen under a
// title bar and a panel.
TEST_F(ReceiptDialogTest, TheEditorFitsA1366By768Screen) {
  storedReceipt(100, 880);
  auto d = open(false);
  const QSize size = d->sizeHint();
  EXPECT_LE(size.width(), 1366);
  // 64 pixels of the screen height are left for the title bar and a panel.
  EXPECT_LE(size.height(), 768 - 64) << "room for the title bar and a panel";
  d->resize(size);
  QApplication::processEvents();
  auto* accept = d->findChild<QPushButton*>("reciboAccept");
  ASSERT_NE(accept, nullptr);
  // The bottom edge of Aceptar, mapped into dialog coordinates, must not fall below the hinted
  // height. Otherwise the buttons would be cut off.
  EXPECT_LE(accept->mapTo(d.get(), QPoint(0, accept->height())).y(), size.height());
}

// Locked fields look locked and take no focus: a click on one while the
// surcharge is being edited leaves nothing to type into, and a key typed
// then changes no amount.
TEST_F(ReceiptDialogTest, AClickOnALockedFieldLeavesNoHiddenCaret) {
  setConfig([](store::WorkArea& f) { f.put("ModiReci", false); });
  const uint32_t recno = storedReceipt(100, 880);
  // The stored surcharge and amount to pay are read before opening, so the save can be checked to
  // keep them unchanged.
  const double surcharge = read("RECIBOS", recno)->getNumber("Recargo");
  const double toPay = read("RECIBOS", recno)->getNumber("ITotalyR");
  auto d = open(false);
  canalix::testing::saveScreenshot(*d, "recibo_sin_modireci");
  for (const char* name : {"Nomb", "Domicilio", "Mantenim", "PrecioC"}) {
    ui::EditField* locked = field(d.get(), name);
    EXPECT_FALSE(locked->hasFrame()) << name << ": flat";
    // A locked field's base color equals the window color, so it reads as plain text.
    EXPECT_EQ(locked->palette().color(QPalette::Base), locked->palette().color(QPalette::Window)) << name;
    EXPECT_EQ(locked->focusPolicy(), Qt::NoFocus) << name;
  }
  EXPECT_TRUE(field(d.get(), "Recargo")->hasFrame());
  const std::string total = field(d.get(), "ITotalyR")->text().toStdString();
  field(d.get(), "Recargo")->setFocus(Qt::TabFocusReason);
  QApplication::processEvents();
  // The click lands on a NoFocus field while Recargo holds focus. Afterwards no widget may hold
  // focus at all.
  QTest::mouseClick(field(d.get(), "Nomb"), Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_EQ(QApplication::focusWidget(), nullptr) << "no caret left in another field";
  // A key sent to the dialog with no focus must reach no field, so the amount to pay stays as
  // shown.
  QTest::keyClicks(d.get(), "6");
  QApplication::processEvents();
  EXPECT_EQ(field(d.get(), "ITotalyR")->text().toStdString(), total);
  click(d.get(), "reciboAccept");
  auto r = read("RECIBOS", recno);
  EXPECT_EQ(r->getNumber("Recargo"), surcharge);
  EXPECT_EQ(r->getNumber("ITotalyR"), toPay);
}

TEST_F(ReceiptDialogTest, CashPaymentOffersTheCashBookOnce) {
  // pago 3 is the payment method this test expects to offer the cash book.
  const uint32_t recno = storedReceipt(100, 880, 3);
  {
    auto d = open(false);
    // The date is typed as digits only. The question below shows it as 15-03-2014.
    type(d.get(), "FPago", "15032014");
    EXPECT_TRUE(field(d.get(), "Mantenim")->isReadOnly());  // paid on screen: amounts fixed
    // A queued yes answers the cash-book question and lets the CAJA row be written.
    port.answer(true);
    click(d.get(), "reciboAccept");
    EXPECT_EQ(d->result(), QDialog::Accepted) << port.dump();
  }
  ASSERT_EQ(port.callsOf(ui::CallKind::kQuestion).size(), 1u);
  EXPECT_EQ(port.callsOf(ui::CallKind::kQuestion)[0].title, "Libro de Caja");
  EXPECT_EQ(port.callsOf(ui::CallKind::kQuestion)[0].text,
            "\r\nQuiere anotar este pago en el libro de Caja ?\r\n\r\n15-03-2014 - Recibo 00001/01/2014  - "
            "Enero-Febrero/2014 - 141,00 - GARCIA LOPEZ JUAN");
  ASSERT_EQ(count("CAJA"), 1u);
  EXPECT_EQ(read("CAJA", 1)->getNumber("Importe"), 141.00);
  // Re-opened paid: saving again asks nothing and books nothing.
  ws->area("RECIBOS").DBGOTO(recno);
  // This yes must remain unused. answersLeft() == 1 below shows that re-saving a paid receipt asks
  // nothing.
  port.answer(true);
  {
    auto d = open(false);
    canalix::testing::saveScreenshot(*d, "recibo_modelo_b_pagado");
    click(d.get(), "reciboAccept");
    EXPECT_EQ(d->result(), QDialog::Accepted) << port.dump();
  }
  EXPECT_EQ(port.answersLeft(), 1u);
  EXPECT_EQ(count("CAJA"), 1u);
}

TEST_F(ReceiptDialogTest, NewCompanyReceiptKeepsItsHolderName) {
  // A member of kind E whose name is a company's. The typed PEPE must not replace it on the
  // receipt.
  member = addMember("   2", "", "", "", "E", 1, "", "RIEGOS DEL SUR S.L.");
  parcel = addParcel("00002", "   2", 1.0);
  auto d = open(true);
  EXPECT_EQ(d->windowTitle().toStdString(), "Alta de nuevo recibo");
  type(d.get(), "NumRecibo", "05");
  type(d.get(), "Nomb", "PEPE");
  type(d.get(), "ActMetros", "40");
  click(d.get(), "reciboAccept");
  EXPECT_EQ(d->result(), QDialog::Accepted) << port.dump();
  ASSERT_EQ(count("RECIBOS"), 1u);
  auto r = read("RECIBOS", 1);
  // The name field is padded, hence the trailing space within the first 20 characters.
  EXPECT_EQ(r->getText("Nombre").substr(0, 20), "RIEGOS DEL SUR S.L. ");
  EXPECT_EQ(r->getText("NumRecibo"), "05");
  EXPECT_EQ(r->getText("Ano"), "2014");
  EXPECT_EQ(r->getNumber("Consumo"), 40);
}

TEST_F(ReceiptDialogTest, FieldTooWideRefusesTheSaveAndStaysOpen) {
  auto d = open(true);
  type(d.get(), "NumRecibo", "01");
  // This index drives the second band past its width. The save is refused with an alert naming
  // LSobre2, and nothing is appended.
  type(d.get(), "ActMetros", "99999999");
  click(d.get(), "reciboAccept");
  EXPECT_TRUE(d->isVisible());
  EXPECT_NE(d->result(), QDialog::Accepted);
  ASSERT_FALSE(port.callsOf(ui::CallKind::kAlert).empty()) << port.dump();
  EXPECT_NE(port.callsOf(ui::CallKind::kAlert).back().text.find("LSobre2"), std::string::npos);
  EXPECT_EQ(count("RECIBOS"), 0u);
}

TEST_F(ReceiptDialogTest, NumberAlreadyUsedIsRefusedOnLeaving) {
  addParcel("00009", "   1", 1.0);
  // A receipt numbered 07 already exists for 2014. Leaving NumRecibo with 07 must alert and keep
  // focus there.
  storedReceipt(0, 10, 2, "07");
  auto d = open(true);
  type(d.get(), "NumRecibo", "07");
  ASSERT_EQ(port.callsOf(ui::CallKind::kAlert).size(), 1u);
  EXPECT_EQ(port.callsOf(ui::CallKind::kAlert)[0].text, "Ese número de recibo ya existe en ese año.");
  EXPECT_EQ(port.callsOf(ui::CallKind::kAlert)[0].title, "¡¡¡ Atención !!!");
  EXPECT_EQ(QApplication::focusWidget(), field(d.get(), "NumRecibo"));
}

TEST_F(ReceiptDialogTest, CancelarWritesNothing) {
  const uint32_t recno = storedReceipt(100, 880);
  // The whole table file is compared byte for byte, so even an unchanged rewrite would show up.
  const std::string before = bytes("RECIBOS.DBF");
  auto d = open(false);
  type(d.get(), "ActMetros", "5000");
  type(d.get(), "FPago", "01042014");
  click(d.get(), "reciboCancel");
  EXPECT_EQ(d->result(), QDialog::Rejected);
  EXPECT_EQ(bytes("RECIBOS.DBF"), before);
  EXPECT_EQ(count("CAJA"), 0u);
  (void)recno;
}

TEST_F(ReceiptDialogTest, ReceiptHeldByAnotherCopyIsNotWritten) {
  const uint32_t recno = storedReceipt(100, 880);
  auto d = open(false);
  type(d.get(), "FPago", "01042014");
  const std::string before = bytes("RECIBOS.DBF");
  // Another process holds the receipt's record. The save is tried while the lock is held and only
  // then is the child released.
  auto holder = recordHolder("RECIBOS", recno);
  click(d.get(), "reciboAccept");
  holder->signalChild();
  EXPECT_EQ(holder->wait(), 0);
  // The lock failure is signalled by two tones and the lock message, and the dialog stays open.
  EXPECT_EQ(port.toneFrequencies(), (std::vector<int>{400, 200}));
  EXPECT_EQ(port.calls().back().text, ui::kLockMessage);
  EXPECT_TRUE(d->isVisible());
  EXPECT_EQ(bytes("RECIBOS.DBF"), before);
}

TEST_F(ReceiptDialogTest, SepaButtonCallsTheHookOnTheReceipt) {
  const uint32_t recno = storedReceipt(100, 880);
  auto d = open(false);
  auto* sepa = d->findChild<QPushButton*>("sepaData");
  ASSERT_NE(sepa, nullptr);
  EXPECT_TRUE(sepa->isVisible());
  EXPECT_TRUE(sepa->isEnabled());
  EXPECT_EQ(sepa->toolTip().toStdString(), " Datos adicionales cuenta bancaria ");
  // With no hook installed the click does nothing and must not fail.
  QTest::mouseClick(sepa, Qt::LeftButton);  // no hook: nothing happens
  std::string account;
  uint32_t standing = 0;
  d->setSepaDataHook([&](const std::string& a) {
    account = a;
    standing = ws->area("RECIBOS").RECNO();
  });
  // RECIBOS is moved away first. The hook must still see the dialog's receipt as current when it
  // runs.
  ws->area("RECIBOS").DBGOTOP();
  QTest::mouseClick(sepa, Qt::LeftButton);
  EXPECT_EQ(account, "21000418450200051332");
  EXPECT_EQ(standing, recno);
  // Other payment methods hide it.
  auto* p3 = d->findChild<QWidget*>("Pago3");
  // The click is placed on the radio indicator at x 8, since a click elsewhere on the label may
  // not check it.
  QTest::mouseClick(p3, Qt::LeftButton, {}, QPoint(8, p3->height() / 2));  // on its circle
  EXPECT_TRUE(d->findChild<QAbstractButton*>("Pago3")->isChecked());
  EXPECT_FALSE(sepa->isVisible());
}

TEST_F(ReceiptDialogTest, ModelAScreens) {
  setConfig([](store::WorkArea& f) {
    // CoAB 1 switches to the single excess price, so PrecioSA shows and PrecioSB1 hides.
    f.put("CoAB", 1.0);
    f.put("PrecioSA", 0.30);
    f.put("Derechos", 150.0);
    f.put("ContadorSi", 2.0);
  });
  storedReceipt(100, 1000);
  auto d = open(false);
  EXPECT_TRUE(field(d.get(), "PrecioSA")->isVisible());
  EXPECT_FALSE(field(d.get(), "PrecioSB1")->isVisible());
  canalix::testing::saveScreenshot(*d, "recibo_modelo_a_pendiente");
  type(d.get(), "Recargo", "5");
  type(d.get(), "FPago", "20052014");
  click(d.get(), "reciboAccept");
  // The stored receipt is the table's only record, number 1. It is reopened after being paid to
  // capture the paid screen.
  ws->area("RECIBOS").DBGOTO(1);
  auto paid = open(false);
  // Once the receipt is paid, the LRecargo checkbox is expected to be enabled.
  EXPECT_TRUE(paid->findChild<QCheckBox*>("LRecargo")->isEnabled());
  canalix::testing::saveScreenshot(*paid, "recibo_modelo_a_pagado");
  // A new-receipt dialog is opened only so its screen can be captured.
  auto fresh = open(true);
  canalix::testing::saveScreenshot(*fresh, "recibo_nuevo");
}

}  // namespace
}  // namespace canalix::billing
