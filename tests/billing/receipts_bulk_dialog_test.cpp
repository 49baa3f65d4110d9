// RECIBOVARIOS as a user meets it: boxes ticked, values typed, the
// confirmation answered, RECIBOS read afterwards.
#include "billing/receipts_bulk_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "billing/billing_fixture.h"
#include "common/screenshot.h"
#include "ui/qt/edit_field.h"

namespace canalix::billing {
namespace {

using testing::BillingDir;
using testing::noWait;

class ReceiptsBulkDialogTest : public BillingDir {
 protected:
  void SetUp() override {
    BillingDir::SetUp();
    // Each receipt's record number goes into records in the order 01, 02, 03, and open() hands
    // them to the dialog with one text line each.
    for (const char* n : {"01", "02", "03"}) records.push_back(saveNew(freshReceipt(2014), n, 0, 780));
    // Drops what the port logged while the receipts were saved, so callsOf later counts only the
    // dialog's own questions.
    port.clear();
    // Leaves RECIBOS on the last receipt. The first test checks that RECIBOS is still on this
    // record after the dialog has written all three.
    ws->area("RECIBOS").DBGOTO(records[2]);
  }
  std::unique_ptr<ReceiptsBulkDialog> open() {
    const std::vector<std::string> texts = {"00001 01/2014 GARCIA LOPEZ JUAN 141,00",
                                            "00001 02/2014 GARCIA LOPEZ JUAN 141,00",
                                            "00001 03/2014 GARCIA LOPEZ JUAN 141,00"};
    auto d = std::make_unique<ReceiptsBulkDialog>(port, *ws, "2014", "", texts, records);
    d->setLockWait(noWait);
    d->show();
    d->activateWindow();
    // typeHere sends keys to QApplication::focusWidget(), so the window must be active before any
    // typing.
    EXPECT_TRUE(QTest::qWaitForWindowActive(d.get()));
    return d;
  }
  static void tick(QWidget* d, const char* name) {
    auto* box = d->findChild<QCheckBox*>(name);
    ASSERT_NE(box, nullptr) << name;
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    QApplication::processEvents();
  }
  // Types into the field that has the focus and leaves it.
  static void typeHere(const char* text) {
    // Relies on the tick just before it having moved focus to the field that box unlocks.
    QTest::keyClicks(QApplication::focusWidget(), text);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QApplication::processEvents();
  }
  static void click(QWidget* d, const char* name) {
    QTest::mouseClick(d->findChild<QPushButton*>(name), Qt::LeftButton);
    QApplication::processEvents();
  }

  std::vector<uint32_t> records;
};

TEST_F(ReceiptsBulkDialogTest, TickedChangesOnlyAfterYes) {
  auto d = open();
  EXPECT_EQ(d->findChild<QLabel*>("heading")->text().toStdString(), "Recibos del año 2014");
  EXPECT_EQ(d->findChild<QLabel*>("count")->text().toStdString(), "3 recibos seleccionados");
  EXPECT_EQ(d->findChild<QListWidget*>("selection")->count(), 3);
  // FPago stays read-only until changeFPago is ticked.
  EXPECT_TRUE(d->findChild<ui::EditField*>("FPago")->isReadOnly());
  tick(d.get(), "changeFPago");
  // Typed as day, month, year: 01052014 is read back below as 1 May 2014.
  typeHere("01052014");
  tick(d.get(), "changeRecargo");
  typeHere("5");
  canalix::testing::saveScreenshot(*d, "recibovarios");
  const std::string before = bytes("RECIBOS.DBF");
  // The first attempt is answered No. The dialog must stay open, ask exactly once with No as the
  // default, and leave RECIBOS.DBF byte for byte as it was.
  port.answer(false);
  click(d.get(), "bulkAccept");
  EXPECT_TRUE(d->isVisible());
  ASSERT_EQ(port.callsOf(ui::CallKind::kQuestion).size(), 1u);
  EXPECT_EQ(port.callsOf(ui::CallKind::kQuestion)[0].defaultAnswer, ui::DefaultAnswer::kNo);
  EXPECT_EQ(bytes("RECIBOS.DBF"), before);
  port.answer(true);
  click(d.get(), "bulkAccept");
  // When the answer is Yes, the same click closes the dialog as accepted, having written every one
  // of the three selected receipts.
  EXPECT_EQ(d->result(), QDialog::Accepted);
  EXPECT_EQ(d->written(), 3);
  for (uint32_t recno : records) {
    auto r = read("RECIBOS", recno);
    EXPECT_EQ(r->getDate("FPago"), store::makeDate(2014, 5, 1));
    EXPECT_EQ(r->getNumber("Recargo"), 5);
    // A surcharge of 5 on 141,00 gives IRecargo 7.05 and ITotalyR 141.00 + 7.05 = 148.05.
    EXPECT_EQ(r->getNumber("IRecargo"), 7.05);
    EXPECT_EQ(r->getNumber("ITotalyR"), 148.05);
    EXPECT_TRUE(r->getDate("FLimite").empty());  // its box was not ticked
  }
  // After writing all three receipts, RECIBOS is still on the record SetUp left it on.
  EXPECT_EQ(ws->area("RECIBOS").RECNO(), records[2]);
}

TEST_F(ReceiptsBulkDialogTest, CancelarWritesNothing) {
  // The snapshot is taken before the dialog opens, so opening it must not touch the file either.
  const std::string before = bytes("RECIBOS.DBF");
  auto d = open();
  tick(d.get(), "changeFLimite");
  typeHere("30062014");
  click(d.get(), "bulkCancel");
  EXPECT_EQ(d->result(), QDialog::Rejected);
  // Cancelling asks no confirmation at all, and the FLimite value typed above is dropped.
  EXPECT_TRUE(port.callsOf(ui::CallKind::kQuestion).empty());
  EXPECT_EQ(bytes("RECIBOS.DBF"), before);
}

}  // namespace
}  // namespace canalix::billing
