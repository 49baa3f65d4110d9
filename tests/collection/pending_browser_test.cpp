// The pending receipts screen as a user works it: rows of the receipts still
// owed coloured by member, Space toggling one receipt, Enter all of the
// member's, the status labels following the current row; and the claim
// dialog storing its settings.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "collection/pending_browser.h"
#include "collection_fixture.h"
#include "common/screenshot.h"

namespace canalix::collection {
namespace {

class PendingScreen : public testing::CollectionDir {};

TEST_F(PendingScreen, RowsByMemberAndTheSelectionKeys) {
  const uint32_t a1 = addReceipt({"00001", "0001", "ALONSO RUIZ PEDRO", 1, "", 30.00});
  const uint32_t a2 = addReceipt({"00002", "0001", "ALONSO RUIZ PEDRO", 1, "", 12.50});
  addReceipt({"00003", "0002", "BENITO SANZ ANA", 1, "", 20.00, store::makeDate(2014, 4, 1)});  // paid
  const uint32_t c = addReceipt({"00004", "0003", "CANO GIL LUIS", 1, "", 8.00});
  PendingBrowser b(port, *ws);
  b.show();
  QTableWidget* t = b.table();
  ASSERT_EQ(t->rowCount(), 3) << "the paid receipt is not listed";
  EXPECT_EQ(t->item(0, 1)->background().color(), QColor(200, 150, 100));
  EXPECT_EQ(t->item(1, 1)->background().color(), QColor(200, 150, 100));
  EXPECT_EQ(t->item(2, 1)->background().color(), QColor(250, 200, 15));
  EXPECT_EQ(t->item(2, 5)->text(), "CANO GIL LUIS");
  QLabel* owed = nullptr;
  for (QLabel* l : b.findChildren<QLabel*>())
    if (l->text().contains("42.50")) owed = l;
  EXPECT_NE(owed, nullptr) << "the first member owes 42.50";

  t->setFocus();
  QTest::keyClick(t, Qt::Key_Space);
  EXPECT_EQ(b.selection(), (std::vector<uint32_t>{a1}));
  EXPECT_EQ(t->item(0, 2)->foreground().color(), QColor(255, 0, 0));
  t->setCurrentCell(2, 1);
  QTest::keyClick(t, Qt::Key_Return);
  EXPECT_EQ(b.selection(), (std::vector<uint32_t>{a1, c}));
  t->setCurrentCell(1, 1);
  QTest::keyClick(t, Qt::Key_Return);  // a2 unselected: the member's receipts not yet selected come in
  EXPECT_EQ(b.selection(), (std::vector<uint32_t>{a1, c, a2}));
  canalix::testing::saveScreenshot(b, "pendientes");
  QTest::keyClick(t, Qt::Key_Return);  // and a second Enter takes them all out
  EXPECT_EQ(b.selection(), (std::vector<uint32_t>{c}));
}

TEST_F(PendingScreen, ClaimDialogStoresItsSettings) {
  ClaimDialog d(port, *ws, {"05-00001-2014-El Pago"});
  d.show();
  canalix::testing::saveScreenshot(d, "reclamacion");
  QTest::mouseClick(d.detailOnly(), Qt::LeftButton, {}, QPoint(8, d.detailOnly()->height() / 2));
  EXPECT_TRUE(d.options().detailOnly);
  QPushButton* print = nullptr;
  for (QPushButton* p : d.findChildren<QPushButton*>())
    if (p->text() == "    Imprimir") print = p;
  ASSERT_NE(print, nullptr);
  QTest::mouseClick(print, Qt::LeftButton);
  EXPECT_EQ(d.result(), QDialog::Accepted);
  EXPECT_TRUE(ws->area("FRECU2").getLogical("CDetalle"));
}

}  // namespace
}  // namespace canalix::collection
