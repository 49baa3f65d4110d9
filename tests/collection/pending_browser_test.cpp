// The pending receipts screen as a user works it: the receipts still owed of
// every year through a filter on RECIBOS, rows coloured by member, the
// status labels following the current row, Space, the right button, Enter,
// a double click and the buttons selecting one receipt, a member's, all and
// all but an issue date; the summary; the tables given back on closing; and
// the claim dialog storing its settings.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <set>

#include "collection/pending_browser.h"
#include "collection_fixture.h"
#include "common/dialog_controls.h"
#include "common/key_typing.h"
#include "common/row_inks.h"
#include "common/screenshot.h"
#include "members/members_browse.h"
#include "output/preview_window.h"
#include "ui/qt/browse_list.h"
#include "ui/qt/edit_field.h"

namespace canalix::collection {
namespace {

using Button = PendingBrowser::Button;

class PendingScreen : public testing::CollectionDir {
 protected:
  void SetUp() override {
    CollectionDir::SetUp();
    a1 = addReceipt({"00001", "0001", "ALONSO RUIZ PEDRO", 1, "", 30.00});
    a2 = addReceipt({"00002", "0001", "ALONSO RUIZ PEDRO", 1, "", 12.50});
    addReceipt({"00003", "0002", "BENITO SANZ ANA", 1, "", 20.00, store::makeDate(2014, 4, 1)});  // paid
    // Paid, its surcharge of 2.00 still owed.
    b = addReceipt({"00006", "0002", "BENITO SANZ ANA", 1, "", 22.00, store::makeDate(2014, 4, 1)});
    edit(b, [](store::WorkArea& r) {
      r.put("ITotal", 20.00);
      r.put("IRecargo", 2.00);
      r.put("LRecargo", true);
    });
    c = addReceipt({"00004", "0003", "CANO GIL LUIS", 1, "", 8.00});
    c2013 = addReceipt({"00005", "0003", "CANO GIL LUIS", 1, "", 9.00, {}, {}, "06", "2013"});
    edit(c2013, [](store::WorkArea& r) { r.put("FEmision", store::makeDate(2013, 3, 1)); });
  }
  void edit(uint32_t recno, const std::function<void(store::WorkArea&)>& change) {
    store::WorkArea& r = ws->area("RECIBOS");
    r.DBGOTO(recno);
    ASSERT_TRUE(r.RLOCK());
    change(r);
    r.DBRUNLOCK();
    r.DBCOMMIT();
  }
  static QString cell(PendingBrowser& p, int row, int column) {
    return p.list()->model()->index(row, column).data().toString().trimmed();
  }
  static QColor background(PendingBrowser& p, int row) {
    return p.list()->model()->index(row, 2).data(Qt::BackgroundRole).value<QColor>();
  }
  static QColor text(PendingBrowser& p, int row) {
    return p.list()->model()->index(row, 2).data(Qt::ForegroundRole).value<QColor>();
  }
  static void click(PendingBrowser& p, Button which) { QTest::mouseClick(p.button(which), Qt::LeftButton); }
  uint32_t a1 = 0, a2 = 0, b = 0, c = 0, c2013 = 0;
};

TEST_F(PendingScreen, ListsTheReceiptsOwedByMemberWithTheMembersFigures) {
  PendingBrowser p(port, *ws);
  canalix::testing::showActive(p);
  ui::BrowseList* list = p.list();
  ASSERT_EQ(list->rows(), 5) << "the paid receipt is not listed; the surcharge owed and 2013 are";
  EXPECT_EQ(p.counter()->text(), "00005");
  EXPECT_EQ(ws->area("RECIBOS").filterText(), kPendingFilter);
  const std::vector<uint32_t> order = {a1, a2, b, c, c2013};
  for (int row = 0; row < 5; ++row) EXPECT_EQ(list->recordAt(row), order[size_t(row)]) << row;
  const std::vector<QColor> colours = {{200, 150, 100}, {200, 150, 100}, {250, 200, 15}, {200, 175, 100},
                                       {200, 175, 100}};
  for (int row = 0; row < 5; ++row) EXPECT_EQ(background(p, row), colours[size_t(row)]) << row;

  // The columns: the mark, "Fecha ", the receipts browser's, "F.Pago" after the member's name.
  const QAbstractItemModel* m = list->model();
  ASSERT_EQ(m->columnCount(), 27);
  EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), "Fecha ");
  EXPECT_EQ(m->headerData(16, Qt::Horizontal).toString(), "   Nombre Socio");
  EXPECT_EQ(m->headerData(17, Qt::Horizontal).toString(), "F.Pago");
  EXPECT_EQ(cell(p, 0, 1), "01-03-2014");
  EXPECT_EQ(cell(p, 0, 2), "00001");
  EXPECT_EQ(cell(p, 0, 4), "2014");
  EXPECT_EQ(cell(p, 3, 16), "CANO GIL LUIS");
  EXPECT_EQ(cell(p, 0, 17), "") << "no payment date yet: blank";
  EXPECT_EQ(cell(p, 2, 17), "01-04-2014");
  EXPECT_EQ(cell(p, 2, 10), "20.00");
  EXPECT_EQ(cell(p, 2, 11), "2.00");
  EXPECT_EQ(cell(p, 2, 12), "22.00");

  // The first member owes 42.50 in two receipts; the second only its surcharge.
  EXPECT_EQ(p.status(0)->text(), "0001 - ALONSO RUIZ PEDRO");
  EXPECT_EQ(p.status(1)->text(), "00001 - El Pago");
  EXPECT_EQ(p.status(2)->text(), "  2");
  EXPECT_EQ(p.status(3)->text(), "   42.50");
  QTest::keyClick(list, Qt::Key_Down);
  QTest::keyClick(list, Qt::Key_Down);
  EXPECT_EQ(p.status(0)->text(), "0002 - BENITO SANZ ANA");
  EXPECT_EQ(p.status(2)->text(), "  1");
  EXPECT_EQ(p.status(3)->text(), "    2.00");
  EXPECT_TRUE(p.status(3)->isVisibleTo(&p));
  canalix::testing::saveScreenshot(p, "pendientes");
}

TEST_F(PendingScreen, SpaceRightClickEnterAndTheButtonsSelect) {
  PendingBrowser p(port, *ws);
  canalix::testing::showActive(p);
  ui::BrowseList* list = p.list();
  EXPECT_FALSE(p.button(Button::kViewSelection)->isEnabled());
  list->setFocus();
  QTest::keyClick(list, Qt::Key_Space);
  EXPECT_EQ(p.selection().records(), (std::vector<uint32_t>{a1}));
  EXPECT_EQ(p.selection().keys()[0], "05-00001-2014-El Pago" + std::string(33, ' '));
  EXPECT_EQ(text(p, 0), QColor(255, 0, 0));
  EXPECT_EQ(text(p, 1), QColor(0, 0, 0));
  EXPECT_TRUE(p.button(Button::kViewSelection)->isEnabled());
  // On the highlighted row the text of a selected receipt is yellow, of
  // another white; elsewhere a selected receipt's text is red.
  const auto inks = [&](int row) { return canalix::testing::rowInks(*list, row, 2, 12); };
  EXPECT_EQ(inks(0).count("amarillo"), 1u);
  QTest::keyClick(list, Qt::Key_Down);
  EXPECT_EQ(inks(1).count("amarillo"), 0u);
  EXPECT_EQ(inks(1).count("blanco"), 1u);
  EXPECT_EQ(inks(0).count("rojo"), 1u);
  QTest::keyClick(list, Qt::Key_Up);

  // Enter on another member's receipt adds all of that member's; on a member
  // half selected it adds the rest; a second Enter takes them all out,
  // whatever else is selected.
  list->goToRow(3);
  QTest::keyClick(list, Qt::Key_Return);
  EXPECT_EQ(p.selection().records(), (std::vector<uint32_t>{a1, c, c2013}));
  list->goToRow(1);
  QTest::keyClick(list, Qt::Key_Return);
  EXPECT_EQ(p.selection().records(), (std::vector<uint32_t>{a1, c, c2013, a2}));
  QTest::keyClick(list, Qt::Key_Return);
  EXPECT_EQ(p.selection().records(), (std::vector<uint32_t>{c, c2013}));

  // The right button toggles the receipt under it; a double click its member.
  const QRect third = list->visualRect(list->model()->index(2, 2));
  QTest::mouseClick(list->viewport(), Qt::RightButton, {}, third.center());
  EXPECT_EQ(p.selection().records(), (std::vector<uint32_t>{c, c2013, b}));
  const QRect fourth = list->visualRect(list->model()->index(3, 2));
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, fourth.center());
  EXPECT_EQ(p.selection().records(), (std::vector<uint32_t>{b}));

  // LEVELR toggles the current receipt, LEVELC its member's, LEVELT all or none.
  list->goToRow(0);
  click(p, Button::kSelectCurrent);
  EXPECT_EQ(p.selection().records(), (std::vector<uint32_t>{b, a1}));
  click(p, Button::kSelectMember);
  EXPECT_EQ(p.selection().records(), (std::vector<uint32_t>{b})) << "a1 was selected: the member's go out";
  click(p, Button::kSelectAll);
  EXPECT_TRUE(p.selection().empty());
  click(p, Button::kSelectAll);
  EXPECT_EQ(p.selection().records(), (std::vector<uint32_t>{a1, a2, b, c, c2013}));
  canalix::testing::saveScreenshot(p, "pendientes-seleccion");
}

// LEVELM opens ELIGESELE: choice 1 leaves out the current receipt's issue
// date; choice 2, with a year typed, takes that year's receipts but those of
// the date typed.
TEST_F(PendingScreen, AllButAnIssueDateOrAllOfAYearButADate) {
  edit(a2, [](store::WorkArea& r) { r.put("FEmision", store::makeDate(2014, 5, 2)); });
  PendingBrowser p(port, *ws);
  canalix::testing::showActive(p);
  struct Case {
    const char* why;
    std::function<void(AllButDialog&)> choose;
    std::vector<uint32_t> selected;
  };
  const std::vector<Case> cases = {
      {"choice 1 as offered: all but the receipts issued on 01-03-2014", [](AllButDialog&) {}, {a2, c2013}},
      {"choice 2: the year 2013 offered as 2014, typed, no date",
       [](AllButDialog& d) {
         QTest::mouseClick(d.choiceButton(2), Qt::LeftButton, {}, QPoint(6, d.choiceButton(2)->height() / 2));
         EXPECT_FALSE(d.dateField(1)->isEnabled() && !d.dateField(1)->isReadOnly());
         canalix::testing::typeIntoField(d.yearField(), "2013");
       },
       {c2013}},
      {"choice 2: the year 2014 but the receipts issued on 02-05-2014",
       [](AllButDialog& d) {
         QTest::mouseClick(d.choiceButton(2), Qt::LeftButton, {}, QPoint(6, d.choiceButton(2)->height() / 2));
         canalix::testing::typeIntoField(d.dateField(2), "02052014");
       },
       {a1, b, c}},
  };
  for (const Case& k : cases) {
    bool shown = false;
    QTimer::singleShot(0, [&] {
      auto* d = dynamic_cast<AllButDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(d, nullptr);
      shown = true;
      EXPECT_EQ(d->dateField(1)->dateValue(), store::makeDate(2014, 3, 1)) << "the current receipt's date";
      EXPECT_EQ(d->yearField()->numberValue().value, 2014);
      k.choose(*d);
      if (std::string(k.why).starts_with("choice 1")) canalix::testing::saveScreenshot(*d, "eligesele");
      QTest::mouseClick(canalix::testing::control<QPushButton>(*d, "aceptar"), Qt::LeftButton);
    });
    p.list()->goToRow(0);
    click(p, Button::kSelectAllBut);
    EXPECT_TRUE(shown);
    EXPECT_EQ(p.selection().records(), k.selected) << k.why;
    // With a selection, the same button empties it.
    QTimer::singleShot(0, [] {
      if (auto* d = dynamic_cast<AllButDialog*>(QApplication::activeModalWidget()))
        QTest::mouseClick(canalix::testing::control<QPushButton>(*d, "aceptar"), Qt::LeftButton);
    });
    click(p, Button::kSelectAllBut);
    EXPECT_TRUE(p.selection().empty()) << k.why;
  }
}

// The summary counts the receipts owed; closing gives the members browser's
// receipts back their parcel's scope, order and record, without the filter.
TEST_F(PendingScreen, SummaryAndClosingGiveTheTablesBack) {
  store::WorkArea& recibos = ws->area("RECIBOS");
  store::WorkArea& socios = ws->area("SOCIOS");
  recibos.DBSETORDER(recibos.orderNumber("NUMPARCELA"));
  recibos.ORDSCOPE(0, std::string("00002"));
  recibos.ORDSCOPE(1, std::string("00002"));
  recibos.DBGOTOP();
  ASSERT_EQ(recibos.RECNO(), a2);
  const int sociosOrder = socios.INDEXORD();
  ws->select("SOCIOS");
  {
    PendingBrowser p(port, *ws);
    canalix::testing::showActive(p);
    const Summary s = [&] {
      std::optional<Summary> got;
      QTimer::singleShot(0, [&] {
        QWidget* d = QApplication::activeModalWidget();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), "Resumen de todos los servicios pendientes de pago");
        canalix::testing::saveScreenshot(*d, "pendientes-resumen");
        d->close();
      });
      click(p, Button::kSummary);
      return PendingReceipts(*ws).summary();
    }();
    EXPECT_EQ(s.all.receipts, 5);
    EXPECT_DOUBLE_EQ(s.pending.total(), 30.00 + 12.50 + 2.00 + 8.00 + 9.00);
    EXPECT_DOUBLE_EQ(s.paid.amount, 20.00) << "the receipt paid but for its surcharge";
    p.list()->goToRow(3);
    QTest::mouseClick(p.button(Button::kExit), Qt::LeftButton);
    EXPECT_FALSE(p.isVisible());
  }
  EXPECT_TRUE(recibos.filterText().empty());
  EXPECT_EQ(recibos.INDEXORD(), recibos.orderNumber("NUMPARCELA"));
  EXPECT_EQ(recibos.RECNO(), a2);
  EXPECT_EQ(recibos.ORDKEYCOUNT(), 1u) << "scoped to the parcel again";
  EXPECT_EQ(socios.INDEXORD(), sociosOrder);
  EXPECT_EQ(ws->currentAlias(), "SOCIOS");
}

// "Imprimir" with the receipts of two members selected: the claim dialog
// lists their keys; with only the detail asked, the preview opens on one
// detail page a member.
TEST_F(PendingScreen, PrintingTheSelectionPreviewsOneDetailPageAMember) {
  PendingBrowser p(port, *ws);
  canalix::testing::showActive(p);
  p.list()->setFocus();
  QTest::keyClick(p.list(), Qt::Key_Return);  // the first member's two receipts
  p.list()->goToRow(3);
  QTest::keyClick(p.list(), Qt::Key_Space);
  int listed = -1, pages = -1;
  QString previewTitle;
  QTimer::singleShot(0, [&] {
    auto* d = dynamic_cast<ClaimDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    for (QLabel* l : d->findChildren<QLabel*>())
      if (l->text().endsWith(" Recibos seleccionados")) listed = l->text().section(' ', 0, 0).toInt();
    QTest::mouseClick(d->detailOnly(), Qt::LeftButton, {}, QPoint(8, d->detailOnly()->height() / 2));
    QTimer::singleShot(0, [&] {
      if (output::PreviewWindow* preview = output::PreviewWindow::open()) {
        pages = preview->pageCount();
        previewTitle = preview->windowTitle();
        preview->close();
      }
    });
    for (QPushButton* b : d->findChildren<QPushButton*>())
      if (b->text() == "    Imprimir") QTest::mouseClick(b, Qt::LeftButton);
  });
  click(p, Button::kPrint);
  EXPECT_EQ(listed, 3);
  EXPECT_EQ(pages, 2);
  EXPECT_EQ(previewTitle, "Detalle de recibos pendiente de pago");
  EXPECT_EQ(p.selection().size(), 3u) << "the selection stays for another print";
  EXPECT_EQ(ws->area("RECIBOS").filterText(), kPendingFilter);
}

TEST_F(PendingScreen, ClaimDialogStoresItsSettings) {
  ClaimDialog d(port, *ws, {"05-00001-2014-El Pago"});
  d.show();
  EXPECT_EQ(d.windowTitle(), "Imprimir reclamaciones de recibos pendientes de pago");
  auto* printer = canalix::testing::control<QAbstractButton>(d, "printerSetup");
  ASSERT_NE(printer, nullptr);
  EXPECT_EQ(printer->toolTip(), "Configurar Impresión");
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
