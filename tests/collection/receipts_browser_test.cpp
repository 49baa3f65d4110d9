// The receipts browser as a user meets it: the period it opens on, the
// filter and the year arrows, the selection by key and by buttons with the
// 4000 limit, the summary's figures, closing, and the SEPA dialog's accounts.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include "collection/pending_browser.h"
#include "collection/receipts_browser.h"
#include "collection/remittance_dialog.h"
#include "collection_fixture.h"
#include "common/dialog_controls.h"
#include "common/key_typing.h"
#include "common/demo_community.h"
#include "common/row_inks.h"
#include "common/screenshot.h"
#include "store/table_orders.h"
#include "ui/qt/browse_list.h"
#include "ui/qt/edit_field.h"

namespace canalix::collection {
namespace {

using testing::CollectionDir;
using testing::ReceiptRow;

// Five receipts over two years: four of 2014, one of period 01 and three of period 02, and one of
// 2013 in period 06. With them the tests can tell a period, a whole year and another year apart.
class ReceiptsBrowserTest : public CollectionDir {
 protected:
  void SetUp() override {
    CollectionDir::SetUp();
    // The first two share parcel 00001, payment form 2 and an account. The second of them carries
    // a payment date, so it is the only 2014 receipt that counts as paid.
    addReceipt({"00001", "   1", "UNO", 2, "21000418450200051332", 10.00, {}, {}, "01"});
    addReceipt({"00001", "   1", "UNO", 2, "21000418450200051332", 20.00, store::makeDate(2014, 5, 2), {}, "02"});
    addReceipt({"00002", "   2", "DOS", 1, "", 30.00, {}, {}, "02"});
    addReceipt({"00003", "   3", "TRES", 3, "", 40.00, {}, {}, "02"});
    addReceipt({"00009", "   9", "OTRO AÑO", 2, "21000418450200051332", 5.00, {}, {}, "06", "2013"});
  }
};

TEST_F(ReceiptsBrowserTest, OpensOnTheLastNumberAndWidensToTheYearAndOtherYears) {
  ReceiptsBrowser b(port, *ws, 2014, " Gestión de Comunidad de Regantes");
  canalix::testing::showActive(b);
  // The browser opens on the year's last receipt number, 02, which has three receipts. The status
  // line starts with the current receipt as 00001/02/2014.
  EXPECT_EQ(b.counter()->text(), "00003");
  EXPECT_EQ(b.numberIndicator()->text(), "02");
  EXPECT_EQ(b.status()->text().left(22), "00001/02/2014  -  El P");
  // The activated signal is emitted by hand because setCurrentIndex does not emit it. The list
  // then widens to all four 2014 receipts and the indicator shows T.
  b.filter()->setCurrentIndex(1);
  emit b.filter()->activated(1);
  EXPECT_EQ(b.counter()->text(), "00004");
  EXPECT_EQ(b.numberIndicator()->text(), "T");

  // Space selects, the direct-debit button toggles the selection off again.
  b.list()->setFocus();
  QTest::keyClick(b.list(), Qt::Key_Space);
  EXPECT_EQ(b.selection().size(), 1u);
  // A selected receipt's text is yellow on the highlighted row, red elsewhere.
  const int row = b.list()->currentIndex().row();
  EXPECT_EQ(canalix::testing::rowInks(*b.list(), row, 1, 4).count("amarillo"), 1u);
  // Moving off the row and back lets the same row be checked once without the highlight. Down is
  // used on row 0 because Up would have nowhere to go.
  QTest::keyClick(b.list(), row == 0 ? Qt::Key_Down : Qt::Key_Up);
  EXPECT_EQ(canalix::testing::rowInks(*b.list(), row, 1, 4).count("rojo"), 1u);
  QTest::keyClick(b.list(), row == 0 ? Qt::Key_Up : Qt::Key_Down);
  EXPECT_TRUE(b.button(ReceiptsBrowser::Button::kViewSelection)->isEnabled());
  // The debit button is a toggle. With a selection present it clears it; with none it selects the
  // two receipts with payment form 2, both of parcel 00001.
  b.button(ReceiptsBrowser::Button::kSelectDebit)->click();
  EXPECT_TRUE(b.selection().empty());
  b.button(ReceiptsBrowser::Button::kSelectDebit)->click();
  EXPECT_EQ(b.selection().size(), 2u);
  b.button(ReceiptsBrowser::Button::kSelectDebit)->click();
  // After another clear, the unpaid button selects three of the four, leaving out the one with a
  // payment date.
  b.button(ReceiptsBrowser::Button::kSelectUnpaid)->click();
  EXPECT_EQ(b.selection().size(), 3u);
  // The period 01 receipt of parcel 00001 has the first key, padded with 33 blanks.
  EXPECT_EQ(b.selection().keys()[0], "01-00001-El Pago" + std::string(33, ' '));

  // A year step: every receipt of that year, the selection emptied.
  b.yearField()->stepDown();
  // 2013 holds only the period 06 receipt, hence 00001. A year with no receipts, 2010, shows
  // 00000.
  EXPECT_EQ(b.yearField()->value(), 2013);
  EXPECT_EQ(b.counter()->text(), "00001");
  EXPECT_TRUE(b.selection().empty());
  EXPECT_FALSE(b.button(ReceiptsBrowser::Button::kViewSelection)->isEnabled());
  b.yearField()->setValue(2010);
  EXPECT_EQ(b.counter()->text(), "00000");
}

TEST_F(ReceiptsBrowserTest, ClosingScopesTheReceiptsToTheCurrentParcel) {
  store::WorkArea& parcelas = ws->area("PARCELAS");
  append("PARCELAS", [](store::WorkArea& p) { p.put("Numparcela", std::string("00001")); });
  // The parcel table is placed on parcel 00001 before the browser opens, since closing scopes
  // RECIBOS to the current parcel.
  parcelas.DBGOTOP();
  {
    // The browser lives in its own block so it is destroyed before RECIBOS is inspected.
    ReceiptsBrowser b(port, *ws, 2014, "t");
    b.show();
    b.reject();
  }
  store::WorkArea& r = ws->area("RECIBOS");
  // Parcel 00001 owns the two 2014 receipts of UNO, so two keys remain in scope.
  EXPECT_EQ(r.ORDKEYCOUNT(), 2u);
}

TEST_F(ReceiptsBrowserTest, SummaryCountsASurchargeStillOwedAsPending) {
  // A receipt with a payment date whose surcharge flag is still set: its 100 counts as paid, its
  // surcharge of 5 as pending.
  append("RECIBOS", [](store::WorkArea& a) {
    a.put("Ano", std::string("2014"));
    a.put("NumRecibo", std::string("02"));
    a.put("Numparcela", std::string("00004"));
    a.put("ITotal", 100.0);
    a.put("IRecargo", 5.0);
    a.put("ITotalyR", 105.0);
    a.put("FPago", store::makeDate(2014, 6, 1));
    a.put("LRecargo", true);
    a.put("Superficie", 2.5);
  });
  store::WorkArea& r = ws->area("RECIBOS");
  openReceipts(r, 2014);
  // Period 02 of 2014 now holds 20 paid, 30 and 40 unpaid, and this 100. That gives all 190, paid
  // 20 + 100 = 120 and pending 30 + 40 = 70.
  const Summary s = RESUMEN(r, false);
  EXPECT_EQ(s.title, "Resumen del recibo 02/2014");
  EXPECT_DOUBLE_EQ(s.all.amount, 190.0);
  EXPECT_DOUBLE_EQ(s.paid.amount, 120.0);
  EXPECT_DOUBLE_EQ(s.pending.amount, 70.0);
  EXPECT_DOUBLE_EQ(s.paid.surcharge, 0.0);
  EXPECT_DOUBLE_EQ(s.pending.surcharge, 5.0);
  EXPECT_EQ(s.paid.receipts, 2);
  EXPECT_EQ(s.pending.receipts, 2);
  // The receipt with the owed surcharge counts only toward pending.withSurcharge; the two pending
  // receipts are DOS and TRES.
  EXPECT_EQ(s.pending.withSurcharge, 1);
  EXPECT_EQ(s.paid.withSurcharge, 0);
  // The pending total adds the owed surcharge: 70 + 5 = 75.
  EXPECT_DOUBLE_EQ(s.pending.total(), 75.0);
  SummaryDialog d(s);
  canalix::testing::saveScreenshot(d, "resumen");
}

TEST_F(ReceiptsBrowserTest, SelectAllRefusesMoreThan4000ButTheDirectDebitToggleDoesNot) {
  store::WorkArea& r = ws->area("RECIBOS");
  // The table is locked for the bulk append, then unlocked and committed, before openReceipts
  // reads it.
  ASSERT_TRUE(r.FLOCK());
  for (int i = 0; i < 4000; ++i) {
    r.DBAPPEND();
    r.put("Ano", std::string("2014"));
    r.put("NumRecibo", std::string("02"));
    r.put("Pago", 2.0);
  }
  r.DBRUNLOCK();
  r.DBCOMMIT();
  openReceipts(r, 2014);
  // Period 02 of 2014 now holds its three receipts plus the 4000 new ones.
  ASSERT_EQ(r.ORDKEYCOUNT(), 4003u);
  ReceiptSelection sel;
  r.DBGOTOP();
  // One receipt is selected first, so a refused select-all can be seen to leave the selection as
  // it was.
  sel.toggle(r);
  for (SelectAll which : {SelectAll::kEvery, SelectAll::kUnpaid}) {
    port.clear();
    sel.toggleAll(port, r, which);
    // Each refusal is exactly one message and leaves the selection unchanged.
    ASSERT_EQ(port.calls().size(), 1u);
    EXPECT_EQ(port.calls()[0].text, "No se pueden seleccionar más de 4000 registros.");
    EXPECT_EQ(sel.size(), 1u);
  }
  // The debit toggle has no limit. The first call clears the one selected; the second selects the
  // 4000 new receipts with payment form 2 plus UNO of period 02, giving 4001.
  sel.toggleAll(port, r, SelectAll::kDirectDebit);
  EXPECT_TRUE(sel.empty());
  sel.toggleAll(port, r, SelectAll::kDirectDebit);
  EXPECT_EQ(sel.size(), 4001u);
}

TEST_F(ReceiptsBrowserTest, SepaDialogFollowsTheEditedAccountOfTheChosenChoice) {
  ws->area("RECIBOS").DBGOTO(1);
  SepaOptions o = sepaDefaults(*ws, store::makeDate(2014, 3, 5));
  o.chosen = 1;
  SepaDialog d(port, {"02-00001-El Pago"}, o);
  canalix::testing::showActive(d);
  // Before its choice is picked, the second account cannot be typed into.
  EXPECT_FALSE(d.account(1)->isEnabled() && !d.account(1)->isReadOnly());
  // Widgets are counted from zero, so choice(1) is the second option, which options() reports as
  // chosen 2 although the dialog started from chosen 1.
  d.choice(1)->click();
  d.account(1)->setFocus();
  canalix::testing::typeIntoField(d.account(1), "21000418450200051332");
  // Leaving the field with Tab makes the dialog show ES91 as the IBAN prefix for the typed
  // account.
  QTest::keyClick(d.account(1), Qt::Key_Tab);
  EXPECT_EQ(d.ibanPrefix(1)->text(), "ES91");
  const SepaOptions chosen = d.options();
  EXPECT_EQ(chosen.chosen, 2);
  EXPECT_EQ(chosen.accounts[1], "21000418450200051332");
  // The creditor IBAN is the shown prefix followed by the chosen account.
  EXPECT_EQ(sepaCreditor(chosen).creditorIban, "ES9121000418450200051332");
  canalix::testing::saveScreenshot(d, "norma19sepa");
}

TEST_F(ReceiptsBrowserTest, Pictures) {
  // Runs only when a screenshots folder is set in the environment.
  if (qEnvironmentVariable("CANALIX_SCREENSHOTS").isEmpty()) GTEST_SKIP() << "sin carpeta de imágenes";
  ReceiptsBrowser b(port, *ws, 2014, "t");
  b.filter()->setCurrentIndex(1);
  emit b.filter()->activated(1);
  // Row 1 is selected and the cursor moved on to row 2, so the picture shows a selected row
  // without the highlight.
  b.list()->goToRow(1);
  b.toggleCurrent();
  b.list()->goToRow(2);
  canalix::testing::saveScreenshot(b, "recibostodos");
  ws->area("RECIBOS").DBGOTO(2);
  Norma19Dialog n(port, {"02-00001-El Pago", "02-00002-El Pago"}, norma19Defaults(*ws, 2014), "02", 2014);
  canalix::testing::saveScreenshot(n, "norma19");
  Announcement a{"R02A2014.N19", "/home/regantes/remesas", true,
                 std::string(90, '-') + "\r\n  COMUNIDAD DE REGANTES DE PRUEBA\r\n" + std::string(90, '-') +
                     "\r\n  UNO - 45.20\r\n  DOS - No incluido - Revisar forma de pago\r\n" + std::string(90, '-') +
                     "\r\n Importe total :  45.20\r\n" + std::string(90, '-') + "\r\n"};
  // Armed before SALIDAFI so it fires while the content window is up; it captures that window and
  // closes it, so the test does not stay on it.
  QTimer::singleShot(300, [] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && w->windowTitle().startsWith("Contenido")) {
        canalix::testing::saveScreenshot(*w, "salidafi");
        w->close();
      }
  });
  SALIDAFI(nullptr, port, a);
}

// The browser over the demonstration community's receipts of 2013, its
// last period selected for a remittance.
TEST(ReceiptsBrowserDemo, Picture) {
  if (qEnvironmentVariable("CANALIX_SCREENSHOTS").isEmpty()) GTEST_SKIP() << "sin carpeta de imágenes";
  canalix::testing::DemoCommunity demo;
  ASSERT_TRUE(demo.ready());
  store::Workspace& ws = demo.workspace();
  {
    // The port and the browsers live in a block so they are gone before the demonstration
    // community is.
    ui::ScriptedPort port;
    ReceiptsBrowser b(port, ws, 2013, " Gestión de Comunidad de Regantes");
    // A single debit click on the empty selection selects the debited receipts before the picture
    // is taken.
    b.button(ReceiptsBrowser::Button::kSelectDebit)->click();
    b.list()->goToRow(3);
    canalix::testing::saveScreenshot(b, "recibostodos-demo");
    PendingBrowser pending(port, ws);
    canalix::testing::saveScreenshot(pending, "pendientes-demo");
  }
}

}  // namespace
}  // namespace canalix::collection
