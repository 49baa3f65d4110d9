// The members browser as a user works in it: typing in the search field,
// keys and clicks on the three lists, the buttons, then reading the lists,
// the information line and the tables. Also its rules without a window.
#include "members/members_browser.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QHeaderView>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cstdio>

#include "accounting/deletion.h"
#include "billing/demo_receipts.h"
#include "billing/parcels_browser.h"
#include "collection/pending_browser.h"
#include "collection/receipts_browser.h"
#include "common/counting_file_layer.h"
#include "common/screenshot.h"
#include "members/account_sepa_dialog.h"
#include "members/demo_community.h"
#include "members/member_fixture.h"
#include "members/member_record.h"
#include "members/members_browse.h"
#include "output/text_format.h"
#include "store/julian.h"
#include "ui/qt/bitmap_icons.h"
#include "ui/qt/browse_list.h"
#include "ui/qt/edit_field.h"
#include "ui/record_lock_idiom.h"

namespace canalix::members {
namespace {

using Button = MembersBrowser::Button;

// The browser's lock retries go through this, so a held record is given up at once.
void noWait(std::chrono::milliseconds) {}

// Each test gets the MembersDir data directory with the bitmap icon theme in use.
class MembersBrowserTest : public testing::MembersDir {
 protected:
  void SetUp() override {
    MembersDir::SetUp();
    ui::useBitmapTheme();
  }

  // A receipt of parcel `numparcela`; a null payment date leaves it unpaid.
  uint32_t addReceiptRecord(const std::string& numparcela, const std::string& numSocio,
                            const std::string& number, double totalyR, double recargo, store::Date paid = {},
                            bool surchargeOwed = false) {
    // The receipt is written straight into RECIBOS, without the editor.
    store::WorkArea& r = ws->area("RECIBOS");
    EXPECT_TRUE(r.DBAPPEND());
    r.put("Numparcela", numparcela);
    r.put("NumSocio", numSocio);
    // The year 2014 matches the working year the browser is opened with.
    r.put("Ano", std::string("2014"));
    r.put("NumRecibo", number);
    r.put("Parcela", std::string("La Vega"));
    // The amount without surcharge is the total less the surcharge: a total of 110 with a
    // surcharge of 10 gives 100.
    r.put("ITotal", totalyR - recargo);
    r.put("IRecargo", recargo);
    r.put("ITotalyR", totalyR);
    r.put("FPago", paid);
    r.put("LRecargo", surchargeOwed);
    r.put("Pago", 2.0);
    // DBAPPEND leaves the new record locked, so it is unlocked and committed before the browser
    // and other copies read it.
    r.DBRUNLOCK();
    r.DBCOMMIT();
    // Its record number is returned for tests that go back to it.
    return r.RECNO();
  }

  std::unique_ptr<MembersBrowser> open() {
    // The browser is opened on 2014, the year of the receipts written above.
    auto b = std::make_unique<MembersBrowser>(port, *ws, 2014, " Gestión de Comunidad de Regantes");
    b->setLockWait(noWait);
    // It is shown and the events processed, so the lists are filled before the test reads them.
    b->show();
    QApplication::processEvents();
    return b;
  }

  // The text of `column` in the list's current row, without the cell's blanks.
  static std::string current(ui::BrowseList* list, int column) {
    // The model is asked directly, at the list's current row.
    const QModelIndex at = list->model()->index(list->currentIndex().row(), column);
    return at.data().toString().trimmed().toStdString();
  }
  static std::string cell(ui::BrowseList* list, int row, int column) {
    return list->model()->index(row, column).data().toString().trimmed().toStdString();
  }
  static void click(MembersBrowser& b, Button which) {
    QTest::mouseClick(b.button(which), Qt::LeftButton);
    // Events are processed so that the click's effects are on screen before the test reads them.
    QApplication::processEvents();
  }
};

// Runs `act` on the modal dialog the next action opens, once it is shown.
void onModal(std::function<void(QDialog&)> act) {
  // The zero timer fires inside the modal dialog's own event loop, so activeModalWidget is that
  // dialog. onModal must be called before the action that opens the dialog, and that action blocks
  // until the dialog closes.
  QTimer::singleShot(0, [act] {
    auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    act(*d);
  });
}

// Types `text` over the edit field `name` of `dialog` and leaves it with Tab.
void typeInto(QDialog& dialog, const char* name, const QString& text) {
  // Fields are found by object name.
  auto* field = dialog.findChild<ui::EditField*>(QString::fromLatin1(name));
  ASSERT_NE(field, nullptr) << name;
  // Focus enters by Tab and leaves by Tab, so the field is entered and left the way a user does
  // it.
  field->setFocus(Qt::TabFocusReason);
  QTest::keyClicks(field, text);
  QTest::keyClick(field, Qt::Key_Tab);
  QApplication::processEvents();
}

void press(QDialog& dialog, const char* button) {
  // Buttons are found by object name as well.
  auto* b = dialog.findChild<QPushButton*>(QString::fromLatin1(button));
  ASSERT_NE(b, nullptr) << button;
  QTest::mouseClick(b, Qt::LeftButton);
}

// --- The rules without a window ------------------------------------------------

TEST_F(MembersBrowserTest, ReceiptAmountsSubtractOnlyTheSurchargeStillOwed) {
  struct Case {
    const char* why;
    double totalyR, recargo;
    bool paid, owed;
    double issued, paidAmount, pending;
  };
  const std::vector<Case> cases = {
      {"paid with the surcharge unpaid", 110.00, 10.00, true, true, 110.00, 100.00, 10.00},
      {"paid in full", 110.00, 10.00, true, false, 110.00, 110.00, 0.00},
      {"unpaid", 110.00, 10.00, false, false, 110.00, 0.00, 110.00},
      {"unpaid, the flag alone does not pay", 80.00, 5.00, false, true, 80.00, 0.00, 80.00},
  };
  // A receipt paid with its surcharge still owed counts as paid less the surcharge: 110 issued,
  // 100 paid, 10 pending. On an unpaid receipt the owed flag changes nothing.
  for (const Case& c : cases) {
    ReceiptAmounts a;
    addReceipt(a, c.totalyR, c.recargo, c.paid, c.owed);
    EXPECT_DOUBLE_EQ(a.issued, c.issued) << c.why;
    EXPECT_DOUBLE_EQ(a.paid, c.paidAmount) << c.why;
    EXPECT_DOUBLE_EQ(a.pending(), c.pending) << c.why;
  }
}

TEST_F(MembersBrowserTest, ButtonStatesFollowWhatThereIs) {
  struct Case {
    const char* why;
    bool member, parcel, receipt, altaReci;
    ButtonStates expected;
  };
  // A default ButtonStates has every button enabled, since the "everything" case uses it as it is,
  // so each expectation turns off only what it lacks.
  ButtonStates none;
  // With no member, everything is off except the new member button.
  none.memberEdit = none.memberDelete = none.memberNotes = none.memberPrint = false;
  none.selectAll = none.selectCurrent = false;
  none.parcelNew = none.parcelEdit = none.parcelDelete = false;
  none.receiptNew = none.receiptEdit = none.receiptDelete = none.receiptPrint = false;
  ButtonStates noParcel;
  noParcel.parcelEdit = noParcel.parcelDelete = noParcel.receiptNew = false;
  noParcel.receiptEdit = noParcel.receiptDelete = noParcel.receiptPrint = false;
  ButtonStates noReceipt;
  noReceipt.receiptEdit = noReceipt.receiptDelete = noReceipt.receiptPrint = false;
  ButtonStates all;
  ButtonStates allNoNew;
  // Without AltaReci, only the new receipt button goes off.
  allNoNew.receiptNew = false;
  const std::vector<Case> cases = {
      {"no member: only the new member", false, false, false, true, none},
      {"a member without parcels", true, false, false, true, noParcel},
      {"a parcel without receipts", true, true, false, true, noReceipt},
      {"everything", true, true, true, true, all},
      {"single receipts not permitted", true, true, true, false, allNoNew},
  };
  for (const Case& c : cases)
    EXPECT_EQ(buttonStates(c.member, c.parcel, c.receipt, c.altaReci, false), c.expected) << c.why;
}

TEST_F(MembersBrowserTest, CounterAndSelectionTitles) {
  // The counter is five digits, padded with zeros.
  EXPECT_EQ(counterText(0), "00000");
  EXPECT_EQ(counterText(300), "00300");
  struct Case {
    size_t count;
    const char* table;
    const char* title;
  };
  // The title agrees in number and gender with the table's records.
  for (const Case& c : std::vector<Case>{{1, "SOCIOS", "1 Socio seleccionado"},
                                         {2, "SOCIOS", "2 Socios seleccionados"},
                                         {1, "PARCELAS", "1 Parcela seleccionada"},
                                         {7, "PARCELAS", "7 Parcelas seleccionadas"},
                                         {1, "RECIBOS", "1 Recibo seleccionado"},
                                         {3, "RECIBOS", "3 Recibos seleccionados"}})
    EXPECT_EQ(selectionTitle(c.count, c.table), c.title);
}

TEST_F(MembersBrowserTest, LocatorFindsMemberNumbersAsTyped) {
  addMember("   7", "PEREZ");
  addMember("  12", "ALONSO");
  addMember(" 120", "RUIZ");
  store::WorkArea& s = ws->area("SOCIOS");
  // Tab 1 puts the members in number order.
  ORDEN(s, memberOrderTabs(), 1);
  // Typing 12 finds "  12" and not " 120", because the numbers are compared right-aligned.
  ASSERT_TRUE(LOCATOR(s, "12"));
  EXPECT_EQ(s.getText("NumSocio"), "  12");
  ASSERT_TRUE(LOCATOR(s, "120"));
  EXPECT_EQ(s.getText("NumSocio"), " 120");
  // 1205 is no member, so the list stays on " 120".
  EXPECT_FALSE(LOCATOR(s, "1205"));
  EXPECT_EQ(s.getText("NumSocio"), " 120") << "a number no member has leaves the list where it was";
}

// --- The screen --------------------------------------------------------------------

TEST_F(MembersBrowserTest, TypingGarGoesToTheFirstGarAndAnotherLetterStaysThere) {
  for (const char* name : {"MARTIN SOLER ANA", "GARRIDO VEGA LUIS", "ALONSO RUIZ PEDRO", "GARCIA PEREZ JUAN",
                           "GALVEZ MORA ROSA", "GARCIA LOPEZ MARIA", "MU\xF1OZ RUIZ ANA"})
    addMember(nextMemberNumber(ws->area("SOCIOS")), name);
  auto b = open();
  EXPECT_EQ(b->searchLabel()->text().toStdString(), "Buscar por Apellidos o Razón Social :");
  // The list opens in name order, on the first name alphabetically.
  EXPECT_EQ(current(b->members(), 2), "ALONSO RUIZ PEDRO");

  b->searchField()->setFocus();
  QTest::keyClicks(b->searchField(), "gar");
  QApplication::processEvents();
  EXPECT_EQ(b->searchField()->text().toStdString(), "GAR") << "the search is typed in capitals";
  // GAR goes to the first name at or after it in name order. GALVEZ sorts before it, and GARCIA
  // LOPEZ sorts before GARCIA PEREZ.
  EXPECT_EQ(current(b->members(), 2), "GARCIA LOPEZ MARIA");
  // The SOCIOS area moves with the list.
  EXPECT_EQ(ws->area("SOCIOS").getText("Nombre").substr(0, 18), "GARCIA LOPEZ MARIA");
  EXPECT_EQ(b->info("member")->text().toStdString(), "6 - GARCIA LOPEZ MARIA");

  QTest::keyClicks(b->searchField(), "Z");
  QApplication::processEvents();
  // No name begins with GARZ, so the list stays on the row already found.
  EXPECT_EQ(current(b->members(), 2), "GARCIA LOPEZ MARIA") << "GARZ continues no name";

  QTest::keyClick(b->searchField(), Qt::Key_Backspace);
  QTest::keyClicks(b->searchField(), "R");
  QApplication::processEvents();
  // After the backspace, GARR finds GARRIDO.
  EXPECT_EQ(current(b->members(), 2), "GARRIDO VEGA LUIS");

  // Coming back to the field starts a new search.
  b->members()->setFocus();
  // Leaving the field and coming back empties it.
  b->searchField()->setFocus();
  QApplication::processEvents();
  EXPECT_TRUE(b->searchField()->text().isEmpty());

  // A letter typed on the list goes to the first name at or after it.
  b->members()->setFocus();
  // No name begins with H, so the list goes to the next name in order, MARTIN, which was written
  // first and is number 1.
  QTest::keyClicks(b->members(), "h");
  QApplication::processEvents();
  EXPECT_EQ(current(b->members(), 2), "MARTIN SOLER ANA");
  EXPECT_EQ(b->info("member")->text().toStdString(), "1 - MARTIN SOLER ANA");

  // Only a to z are put in capitals, as in the names: "muñ" finds "MUñOZ".
  b->searchField()->setFocus();
  // Only the letters a to z go to capitals, so the typed ñ stays as it is and matches the stored
  // name.
  QTest::keyClicks(b->searchField(), "mu");
  QTest::sendKeyEvent(QTest::Click, b->searchField(), Qt::Key_Ntilde, QString::fromUtf8("ñ"), Qt::NoModifier);
  QApplication::processEvents();
  EXPECT_EQ(b->searchField()->text(), QString::fromUtf8("MUñ"));
  EXPECT_EQ(current(b->members(), 2), "MUñOZ RUIZ ANA");
}

TEST_F(MembersBrowserTest, OrderTabsChangeTheOrderAndTheSearchLabel) {
  addMember("   2", "ZAPATA", false, [](store::WorkArea& s) { s.put("Nif", std::string("11111111H")); });
  addMember("   1", "BLANCO", false, [](store::WorkArea& s) { s.put("Nif", std::string("22222222J")); });
  auto b = open();
  struct Case {
    int tab;
    const char* label;
    const char* first;
  };
  for (const Case& c : std::vector<Case>{{1, "Buscar por Número :", "BLANCO"},
                                         {2, "Buscar por NIF o CIF :", "ZAPATA"},
                                         {0, "Buscar por Apellidos o Razón Social :", "BLANCO"},
                                         {4, "Buscar por Apellidos o Razón Social :", "BLANCO"}}) {
    // By NIF, ZAPATA's 11111111H comes before BLANCO's 22222222J. By number and by name, BLANCO
    // comes first.
    b->orderTabs()->setCurrentIndex(c.tab);
    QApplication::processEvents();
    EXPECT_EQ(b->searchLabel()->text().toStdString(), c.label) << c.tab;
    EXPECT_EQ(cell(b->members(), 0, 2), c.first) << c.tab;
  }
}

TEST_F(MembersBrowserTest, SelectingTwiceLeavesTheSelectionAndSelectAllClearsIt) {
  addMember("   1", "ALONSO");
  addMember("   2", "BENITEZ");
  addMember("   3", "CANO");
  auto b = open();
  // There is nothing to view while the selection is empty.
  EXPECT_FALSE(b->button(Button::kViewSelection)->isEnabled());

  b->members()->setFocus();
  QTest::keyClick(b->members(), Qt::Key_Down);
  // Space on the second row puts member 2 into the selection. Its entry is the padded number, a
  // dash and the name.
  QTest::keyClick(b->members(), Qt::Key_Space);
  ASSERT_EQ(b->selection().size(), 1u);
  EXPECT_EQ(utf8(b->selection().entries()[0]).substr(0, 12), "   2-BENITEZ");
  // Column 0 shows the selection mark.
  EXPECT_FALSE(b->members()->model()->index(1, 0).data(Qt::DecorationRole).isNull()) << "the mark is shown";
  EXPECT_TRUE(b->button(Button::kViewSelection)->isEnabled());
  QTest::keyClick(b->members(), Qt::Key_Space);
  EXPECT_TRUE(b->selection().empty()) << "the second press takes the member out again";
  EXPECT_TRUE(b->members()->model()->index(1, 0).data(Qt::DecorationRole).isNull());

  // Right click and the button select too.
  const QRect row0 = b->members()->visualRect(b->members()->model()->index(0, 2));
  // A right click on row 0 selects it, and the button pressed on the same member takes it out
  // again.
  QTest::mouseClick(b->members()->viewport(), Qt::RightButton, {}, row0.center());
  click(*b, Button::kSelectCurrent);
  EXPECT_TRUE(b->selection().empty()) << "right click then the button: in and out";
  QTest::mouseClick(b->members()->viewport(), Qt::RightButton, {}, row0.center());
  ASSERT_EQ(b->selection().size(), 1u);

  // Select all on a selection clears it. On an empty selection it takes all three members.
  click(*b, Button::kSelectAll);
  EXPECT_TRUE(b->selection().empty()) << "select all on a selection clears it";
  click(*b, Button::kSelectAll);
  EXPECT_EQ(b->selection().size(), 3u) << "on an empty selection it takes every member";

  QStringList shown;
  std::string title;
  // The selection dialog is read and closed once it is open, and the click below blocks until
  // then.
  onModal([&](QDialog& d) {
    title = d.windowTitle().toStdString();
    auto* list = d.findChild<QListWidget*>();
    ASSERT_NE(list, nullptr);
    for (int i = 0; i < list->count(); ++i) shown << list->item(i)->text().trimmed();
    canalix::testing::saveScreenshot(d, "members_browser_selection");
    d.accept();
  });
  click(*b, Button::kViewSelection);
  EXPECT_EQ(title, "3 Socios seleccionados");
  EXPECT_EQ(shown, (QStringList{"1-ALONSO", "2-BENITEZ", "3-CANO"}));
  // Row 0 is still current after the dialog.
  EXPECT_EQ(current(b->members(), 2), "ALONSO") << "the list stays where it was";
}

TEST_F(MembersBrowserTest, AMemberWithParcelsIsNotDeletedAndOneWithoutIs) {
  addMember("   1", "ALONSO");
  addMember("   2", "BENITEZ");
  addParcel("00001", "   1", 2.5);
  auto b = open();
  // The answer Yes goes to the confirmation, and the deletion then meets the member's parcel.
  port.answer(true);
  click(*b, Button::kMemberDelete);
  ASSERT_FALSE(port.calls().empty());
  // The first call is the question naming the member, and the last is the guard's refusal.
  EXPECT_NE(port.calls().front().text.find("Socio    1 - ALONSO"), std::string::npos) << port.dump();
  EXPECT_EQ(port.calls().back().text, accounting::kMemberHasParcels);
  EXPECT_TRUE(reader("SOCIOS").member("   1"));
  // The counter still counts both members.
  EXPECT_EQ(b->counter()->text().toStdString(), "00002");

  port.clear();
  QTest::keyClick(b->members(), Qt::Key_Down);
  // Member 2 is made current and selected before the deletion.
  QTest::keyClick(b->members(), Qt::Key_Space);
  ASSERT_EQ(b->selection().size(), 1u);
  port.answer(true);
  click(*b, Button::kMemberDelete);
  EXPECT_FALSE(reader("SOCIOS").member("   2")) << port.dump();
  // The deleted member leaves the selection, so the view selection button goes off.
  EXPECT_TRUE(b->selection().empty()) << "a deleted member leaves the selection";
  EXPECT_FALSE(b->button(Button::kViewSelection)->isEnabled());
  EXPECT_EQ(b->counter()->text().toStdString(), "00001");
  EXPECT_EQ(current(b->members(), 2), "ALONSO");
}

TEST_F(MembersBrowserTest, EachDeletionNamesItsRecordAndKeepsWhatItsGuardKeeps) {
  addMember("   1", "ALONSO");
  addParcel("00001", "   1", 2.5);
  // One member, one parcel and one paid receipt are set up, so each deletion is stopped by its
  // guard.
  addReceiptRecord("00001", "   1", "03", 45.00, 0.00, store::makeDate(2014, 5, 2));
  auto b = open();
  struct Case {
    Button button;
    const char* description;
    std::string_view guard;
  };
  const std::vector<Case> cases = {
      {Button::kMemberDelete, "Socio    1 - ALONSO", accounting::kMemberHasParcels},
      {Button::kParcelDelete, "Parcela: ", accounting::kParcelHasReceipts},
      {Button::kReceiptDelete, "Recibo: 00001/03/2014-La Vega", accounting::kReceiptPaid},
  };
  // Each button asks first, naming the record, then meets its guard.
  for (const Case& c : cases) {
    port.clear();
    port.answer(true);
    click(*b, c.button);
    ASSERT_FALSE(port.calls().empty());
    EXPECT_NE(port.calls().front().text.find(c.description), std::string::npos) << port.dump();
    EXPECT_EQ(port.calls().back().text, c.guard);
  }
  // All three lists keep their one row.
  EXPECT_EQ(b->members()->rows(), 1);
  EXPECT_EQ(b->parcels()->rows(), 1);
  EXPECT_EQ(b->receipts()->rows(), 1);
}

// The receipts' button and the caption beside it open the receipts browser
// of the working year; on its closing the members browser still shows the
// receipts of its parcel.
TEST_F(MembersBrowserTest, TheReceiptsButtonAndCaptionOpenTheReceiptsBrowser) {
  addMember("   1", "ALONSO");
  addParcel("00001", "   1", 2.5);
  addReceiptRecord("00001", "   1", "01", 45.00, 0.00);
  auto b = open();
  QToolButton* caption = nullptr;
  // The caption is the tool button whose text is RECIBOS.
  for (QToolButton* t : b->findChildren<QToolButton*>())
    if (t->text() == "RECIBOS") caption = t;
  ASSERT_NE(caption, nullptr);
  for (QAbstractButton* opener : {static_cast<QAbstractButton*>(b->button(Button::kReceiptsAll)),
                                  static_cast<QAbstractButton*>(caption)}) {
    port.clear();
    int rows = -1;
    // The timer reads the modal receipts browser and closes it, and the click returns once it is
    // closed.
    QTimer::singleShot(0, [&rows] {
      auto* receipts = qobject_cast<collection::ReceiptsBrowser*>(QApplication::activeModalWidget());
      ASSERT_NE(receipts, nullptr) << "no receipts browser open";
      rows = receipts->list()->rows();
      receipts->reject();
    });
    QTest::mouseClick(opener, Qt::LeftButton);
    EXPECT_EQ(rows, 1) << "the year's receipt";
    // No message is shown on the way.
    EXPECT_TRUE(port.calls().empty()) << port.dump();
    // The browser's receipt list and the RECIBOS area are back on the parcel's receipt.
    EXPECT_EQ(b->receipts()->rows(), 1);
    EXPECT_EQ(ws->area("RECIBOS").getText("NumRecibo"), "01");
  }
}

// The pending receipts' button opens every receipt still owed, of every
// member; on its closing the members browser shows its parcel's receipts
// again, on the receipt it stood on, paid ones included.
TEST_F(MembersBrowserTest, ThePendingButtonOpensEveryReceiptOwedAndComesBackToTheParcel) {
  addMember("   1", "ALONSO");
  addMember("   2", "BLANCO");
  addParcel("00001", "   1", 2.5);
  addParcel("00002", "   2", 1.0);
  // Parcel 00001 has one paid and one unpaid receipt and parcel 00002 one unpaid receipt, so two
  // are owed in all.
  addReceiptRecord("00001", "   1", "01", 45.00, 0.00, store::makeDate(2014, 5, 2));
  addReceiptRecord("00001", "   1", "02", 30.00, 0.00);
  addReceiptRecord("00002", "   2", "01", 20.00, 0.00);
  auto b = open();
  ASSERT_EQ(b->receipts()->rows(), 2);
  // The browser stands on the second receipt, and its record number is kept to check the return.
  b->receipts()->goToRow(1);
  const uint32_t standing = ws->area("RECIBOS").RECNO();
  int rows = -1;
  QTimer::singleShot(0, [&rows] {
    auto* pending = dynamic_cast<collection::PendingBrowser*>(QApplication::activeModalWidget());
    ASSERT_NE(pending, nullptr) << "no pending receipts screen open";
    rows = pending->list()->rows();
    // The screen is closed with its own exit button, as a user leaves it.
    QTest::mouseClick(pending->button(collection::PendingBrowser::Button::kExit), Qt::LeftButton);
  });
  QTest::mouseClick(b->button(Button::kReceiptsPending), Qt::LeftButton);
  EXPECT_EQ(rows, 2) << "the two receipts owed, of both members";
  EXPECT_TRUE(port.calls().empty()) << port.dump();
  EXPECT_EQ(b->receipts()->rows(), 2);
  EXPECT_EQ(ws->area("RECIBOS").RECNO(), standing);
  EXPECT_EQ(b->receipts()->recordAt(b->receipts()->currentIndex().row()), standing);
  // The pending screen leaves no filter on RECIBOS.
  EXPECT_TRUE(ws->area("RECIBOS").filterText().empty());
}

TEST_F(MembersBrowserTest, AllParcelsOpensTheParcelsBrowserAndComesBackToTheMembersParcels) {
  addMember("   1", "ALONSO");
  addMember("   2", "BLANCO");
  addParcel("00001", "   1", 2.5);
  addParcel("00002", "   2", 1.0);
  auto b = open();
  QString seen;
  int rows = 0;
  QTimer::singleShot(0, [&] {
    // If no parcels browser opens, rows stays 0 and the check below fails.
    if (auto* parcels = qobject_cast<billing::ParcelsBrowser*>(QApplication::activeModalWidget())) {
      seen = parcels->windowTitle();
      rows = parcels->list()->rows();
      parcels->reject();
    }
  });
  click(*b, Button::kParcelsAll);
  // The parcels browser shows both parcels, of both members.
  EXPECT_EQ(rows, 2) << "every parcel, not only the member's";
  EXPECT_FALSE(seen.isEmpty());
  EXPECT_EQ(b->parcels()->rows(), 1) << "back on the member's parcels";
}

TEST_F(MembersBrowserTest, AmountsOfAReceiptPaidWithItsSurchargeUnpaid) {
  addMember("   1", "ALONSO");
  addParcel("00001", "   1", 2.5);
  // Parcel 00002 is flagged NoRecibo, and is marked NO ACTIVA below.
  const uint32_t notBilled = addParcel("00002", "   1", 1.25);
  {
    store::WorkArea& p = ws->area("PARCELAS");
    p.DBGOTO(notBilled);
    ASSERT_TRUE(p.RLOCK());
    p.put("NoRecibo", true);
    p.DBRUNLOCK();
    p.DBCOMMIT();
  }
  // Paid with its surcharge owed: 110 issued, 100 paid, 10 pending.
  addReceiptRecord("00001", "   1", "01", 110.00, 10.00, store::makeDate(2014, 5, 2), true);
  // The second parcel's receipt is 0.00 and unpaid.
  addReceiptRecord("00002", "   1", "01", 0.00, 0.00);
  // AltaReci lets the new receipt button be enabled.
  setConfig([](store::WorkArea& f) { f.put("AltaReci", true); });
  auto b = open();
  EXPECT_EQ(b->info("member")->text().toStdString(), "1 - ALONSO");
  // The surface is 2.5 + 1.25 m2, from the member's two parcels.
  EXPECT_EQ(b->info("surface")->text().toStdString(), "   3.75");
  EXPECT_EQ(b->info("parcels")->text().toStdString(), " 2");
  EXPECT_EQ(b->parcels()->rows(), 2);
  // While the first parcel is current, only its receipt is shown.
  EXPECT_EQ(b->receipts()->rows(), 1);
  EXPECT_EQ(b->info("issued")->text().toStdString(), "  110.00");
  EXPECT_EQ(b->info("paid")->text().toStdString(), "  100.00");
  EXPECT_EQ(b->info("pending")->text().toStdString(), "   10.00");
  EXPECT_EQ(b->receipts()->model()->index(0, 3).data(Qt::BackgroundRole).value<QColor>(),
            QColor(255, 150, 50));
  EXPECT_TRUE(b->button(Button::kReceiptNew)->isEnabled());

  EXPECT_TRUE(b->info("notActive")->text().isEmpty());

  // The second parcel, not billed: its receipt of 0.00, unpaid, shows no
  // amounts and can be deleted.
  b->parcels()->setFocus();
  QTest::keyClick(b->parcels(), Qt::Key_Down);
  // The second parcel has no name, hence the bare dash.
  EXPECT_EQ(b->info("parcel")->text().toStdString(), "00002 - ");
  EXPECT_EQ(b->info("notActive")->text().toStdString(), "NO ACTIVA");
  // For this parcel the amounts and their captions are hidden.
  EXPECT_TRUE(b->info("issued")->isHidden());
  EXPECT_TRUE(b->info("issuedCaption")->isHidden());
  EXPECT_EQ(b->receipts()->model()->index(0, 3).data(Qt::BackgroundRole).value<QColor>(),
            QColor(250, 150, 120));
  port.answer(true);
  // This unpaid receipt is deleted, and with no receipt left, edit and delete go off.
  click(*b, Button::kReceiptDelete);
  EXPECT_EQ(b->receipts()->rows(), 0) << port.dump();
  EXPECT_FALSE(b->button(Button::kReceiptEdit)->isEnabled());
  EXPECT_FALSE(b->button(Button::kReceiptDelete)->isEnabled());

  // The paid receipt is kept.
  QTest::keyClick(b->parcels(), Qt::Key_Up);
  // Back on the first parcel, deleting its paid receipt is refused.
  port.clear();
  port.answer(true);
  click(*b, Button::kReceiptDelete);
  EXPECT_EQ(port.calls().back().text, accounting::kReceiptPaid) << port.dump();
  EXPECT_EQ(b->receipts()->rows(), 1);
}

TEST_F(MembersBrowserTest, WithInactiveMembersHiddenTheCounterCountsTheActiveOnes) {
  addMember("   1", "ALONSO");
  addMember("   2", "BENITEZ", true);
  addMember("   3", "CANO");
  // Inactivo in the configuration is the browser's show-inactive choice, and false hides the
  // inactive members.
  setConfig([](store::WorkArea& f) { f.put("Inactivo", false); });
  auto b = open();
  EXPECT_FALSE(b->showInactive()->isChecked());
  // The counter shows members 1 and 3: it counts only what the list shows.
  EXPECT_EQ(b->counter()->text().toStdString(), "00002");
  EXPECT_EQ(b->members()->rows(), 2);

  QTest::mouseClick(b->showInactive(), Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_EQ(b->counter()->text().toStdString(), "00003");
  EXPECT_EQ(b->members()->rows(), 3);
  // The choice is written to FRECU2, and the browser opened again starts from it.
  EXPECT_TRUE(reader("FRECU2").area->getLogical("Inactivo")) << "the choice is kept for the next time";
  // Row 1 is the inactive member 2, marked in column 4.
  EXPECT_FALSE(b->members()->model()->index(1, 4).data(Qt::DecorationRole).isNull()) << "the inactive mark";

  b.reset();
  auto again = open();
  EXPECT_TRUE(again->showInactive()->isChecked());
  EXPECT_EQ(again->counter()->text().toStdString(), "00003");
  QTest::mouseClick(again->showInactive(), Qt::LeftButton);
  EXPECT_EQ(again->counter()->text().toStdString(), "00002");
  EXPECT_FALSE(reader("FRECU2").area->getLogical("Inactivo"));
}

TEST_F(MembersBrowserTest, TheShowInactiveChoiceIsNotWrittenUnderAnotherCopysLock) {
  addMember("   1", "ALONSO");
  addMember("   2", "BENITEZ", true);
  setConfig([](store::WorkArea& f) { f.put("Inactivo", false); });
  auto b = open();
  // Another copy locks FRECU2's record 1, where the choice is kept.
  auto holder = recordHolder("FRECU2", 1);
  QTest::mouseClick(b->showInactive(), Qt::LeftButton);
  // The holder is let go once the click has run.
  holder->signalChild();
  EXPECT_EQ(port.toneFrequencies(), (std::vector<int>{400, 200}));
  EXPECT_EQ(port.calls().back().text, ui::kLockMessage);
  // The list switches anyway and counts both members, though the choice is not written.
  EXPECT_EQ(b->counter()->text().toStdString(), "00002") << "the list shows what was asked for";
  EXPECT_FALSE(reader("FRECU2").area->getLogical("Inactivo"));
}

TEST_F(MembersBrowserTest, AnEmptyTableLeavesOnlyNuevo) {
  setConfig([](store::WorkArea& f) { f.put("AltaReci", true); });
  auto b = open();
  // On an empty table, only the new member button is enabled.
  EXPECT_EQ(b->counter()->text().toStdString(), "00000");
  EXPECT_TRUE(b->button(Button::kMemberNew)->isEnabled());
  canalix::testing::saveScreenshot(*b, "members_browser_empty");
  for (Button off : {Button::kMemberEdit, Button::kMemberDelete, Button::kMemberPrint, Button::kMemberNotes,
                     Button::kSelectAll, Button::kSelectCurrent, Button::kViewSelection, Button::kParcelNew,
                     Button::kParcelEdit, Button::kParcelDelete, Button::kReceiptNew, Button::kReceiptEdit,
                     Button::kReceiptDelete, Button::kReceiptPrint})
    EXPECT_FALSE(b->button(off)->isEnabled()) << int(off);
  // Tab goes down the screen's lists.
  b->activateWindow();
  // The window must be active before Tab can move the keyboard focus.
  ASSERT_TRUE(QTest::qWaitForWindowActive(b.get()));
  b->members()->setFocus();
  QTest::keyClick(b->members(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), b->parcels());
  QTest::keyClick(b->parcels(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), b->receipts());
  // Keys on the empty lists do nothing.
  b->members()->setFocus();
  // Space and Enter on an empty list select nothing and open nothing.
  QTest::keyClick(b->members(), Qt::Key_Space);
  QTest::keyClick(b->members(), Qt::Key_Return);
  EXPECT_TRUE(b->selection().empty());
  EXPECT_TRUE(port.calls().empty()) << port.dump();
}

TEST_F(MembersBrowserTest, MembersAreCreatedEditedAndAnnotatedFromTheList) {
  auto b = open();
  std::string title;
  // The new member dialog is filled in lower case, and the name is stored in capitals.
  onModal([&](QDialog& d) {
    title = d.windowTitle().toStdString();
    typeInto(d, "Sexo", "h");
    typeInto(d, "Ape1", "perez");
    typeInto(d, "Ape2", "gil");
    typeInto(d, "Nomb", "juan");
    typeInto(d, "Nif", "012345678z");
    press(d, "memberAccept");
  });
  b->members()->setFocus();
  // Insert on the list opens the new member dialog.
  QTest::keyClick(b->members(), Qt::Key_Insert);
  QApplication::processEvents();
  EXPECT_EQ(title, "Alta de nuevo Socio");
  EXPECT_EQ(b->counter()->text().toStdString(), "00001") << port.dump();
  ASSERT_EQ(b->members()->rows(), 1);
  EXPECT_EQ(current(b->members(), 2), "PEREZ GIL JUAN");
  EXPECT_EQ(b->info("member")->text().toStdString(), "1 - PEREZ GIL JUAN");
  EXPECT_TRUE(b->button(Button::kMemberEdit)->isEnabled());
  EXPECT_TRUE(b->button(Button::kParcelNew)->isEnabled());

  {
    // Another copy of the program adds a member meanwhile.
    store::Workspace other(dir);
    // A second Workspace acts as another copy: it appends member 2 and closes at the end of this
    // block.
    ASSERT_TRUE(other.DBUSEAREA(true, "SOCIOS.DBF", "SOCIOS", true));
    store::WorkArea& s = other.area("SOCIOS");
    ASSERT_TRUE(s.DBAPPEND());
    s.put("NumSocio", std::string("   2"));
    s.put("Nombre", std::string("MORENO LUIS"));
    s.put("Sexo", std::string("H"));
    s.DBRUNLOCK();
    s.DBCOMMIT();
  }
  onModal([&](QDialog& d) {
    title = d.windowTitle().toStdString();
    typeInto(d, "Ape1", "toledo");
    press(d, "memberAccept");
    // If the dialog is still open, the save was refused, so it is closed to let the test go on.
    if (d.isVisible()) {
      ADD_FAILURE() << "the member dialog stayed open: " << port.dump();
      d.reject();
    }
  });
  b->members()->setFocus();
  // Enter on the list opens the current member to be changed.
  QTest::keyClick(b->members(), Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(title.rfind("Ver/Modificar datos del socio ", 0), 0u) << title;
  // The re-read takes in the other copy's member as well.
  EXPECT_EQ(b->members()->rows(), 2) << "the other copy's member is shown too";
  // Renamed TOLEDO, the member now sorts after MORENO, so it moves to row 1 and the list follows
  // it there.
  EXPECT_EQ(current(b->members(), 2), "TOLEDO GIL JUAN") << "the list follows the member to its new place";
  EXPECT_EQ(cell(b->members(), 0, 2), "MORENO LUIS");
  EXPECT_EQ(b->counter()->text().toStdString(), "00002");

  onModal([&](QDialog& d) {
    // The notes dialog's text field is found by name.
    auto* notes = d.findChild<QWidget*>("notas");
    ASSERT_NE(notes, nullptr);
    notes->setFocus();
    QTest::keyClicks(notes, "Paga en mano");
    press(d, "notasAccept");
  });
  click(*b, Button::kMemberNotes);
  const int row = b->members()->currentIndex().row();
  // Column 5 marks a member that has notes.
  EXPECT_FALSE(b->members()->model()->index(row, 5).data(Qt::DecorationRole).isNull()) << port.dump();
}

TEST_F(MembersBrowserTest, ParcelsAreCreatedAndEditedFromTheMember) {
  addMember("   1", "ALONSO");
  addMember("   2", "BENITEZ");
  auto b = open();
  EXPECT_FALSE(b->button(Button::kParcelEdit)->isEnabled());
  // Member 2 becomes current before the parcel is added.
  QTest::keyClick(b->members(), Qt::Key_Down);

  std::string title;
  onModal([&](QDialog& d) {
    title = d.windowTitle().toStdString();
    typeInto(d, "Numparcela", "20001");
    typeInto(d, "Parcela", "Cortijo Alto");
    typeInto(d, "Superficie", "3.5");
    press(d, "parcelAccept");
  });
  click(*b, Button::kParcelNew);
  EXPECT_EQ(title, "Alta de nueva parcela");
  ASSERT_EQ(b->parcels()->rows(), 1) << port.dump();
  EXPECT_EQ(cell(b->parcels(), 0, 1), "Cortijo Alto");
  // Column 2 holds the member's number, so the new parcel belongs to member 2.
  EXPECT_EQ(cell(b->parcels(), 0, 2), "2") << "the parcel is the current member's";
  EXPECT_EQ(b->info("parcels")->text().toStdString(), " 1");
  // The member's one parcel gives the surface, shown with two decimals.
  EXPECT_EQ(b->info("surface")->text().toStdString(), "   3.50");
  EXPECT_EQ(b->info("parcel")->text().toStdString(), "20001 - Cortijo Alto");
  EXPECT_TRUE(b->button(Button::kParcelEdit)->isEnabled());

  // Enter on the parcel opens it to be changed.
  onModal([&](QDialog& d) {
    title = d.windowTitle().toStdString();
    typeInto(d, "Parcela", "Cortijo Bajo");
    press(d, "parcelAccept");
  });
  b->parcels()->setFocus();
  QTest::keyClick(b->parcels(), Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(title, "Ver/Modificar datos de parcela");
  EXPECT_EQ(cell(b->parcels(), 0, 1), "Cortijo Bajo");
  EXPECT_EQ(b->info("parcel")->text().toStdString(), "20001 - Cortijo Bajo");

  // The first member still has none.
  b->members()->setFocus();
  QTest::keyClick(b->members(), Qt::Key_Up);
  EXPECT_EQ(b->parcels()->rows(), 0);
  // The info line is blank rather than 0.
  EXPECT_TRUE(b->info("parcels")->text().trimmed().isEmpty());
}

TEST_F(MembersBrowserTest, ReceiptsOpenInTheirEditor) {
  addMember("   1", "ALONSO");
  addParcel("00001", "   1", 2.5);
  addReceiptRecord("00001", "   1", "01", 50.00, 0.00);
  // With AltaReci off, single receipts cannot be created.
  setConfig([](store::WorkArea& f) { f.put("AltaReci", false); });
  auto b = open();
  EXPECT_FALSE(b->button(Button::kReceiptNew)->isEnabled()) << "single receipts are not permitted";

  std::string title;
  onModal([&](QDialog& d) {
    title = d.windowTitle().toStdString();
    d.reject();
  });
  b->receipts()->setFocus();
  // Enter on the receipt opens its editor.
  QTest::keyClick(b->receipts(), Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(title, "Modificar recibo");

  // The receipt's SEPA data open over the editor, on the receipt.
  {
    store::WorkArea& r = ws->area("RECIBOS");
    // The account is put on the receipt the browser stands on, so that its SEPA data can be
    // opened.
    ASSERT_TRUE(r.RLOCK());
    r.put("Cuenta", std::string("21000418450200051332"));
    r.DBRUNLOCK();
    r.DBCOMMIT();
  }
  std::string sepaTitle;
  // The inner onModal is set before the button is pressed, so it runs in the SEPA dialog's own
  // loop, and the editor is closed after it.
  onModal([&](QDialog& editor) {
    onModal([&](QDialog& sepa) {
      sepaTitle = sepa.windowTitle().toStdString();
      sepa.reject();
    });
    press(editor, "sepaData");
    editor.reject();
  });
  QTest::keyClick(b->receipts(), Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(sepaTitle, kSepaTitle);

  // The browser is closed and opened again so that it reads AltaReci anew.
  b.reset();
  setConfig([](store::WorkArea& f) { f.put("AltaReci", true); });
  b = open();
  ASSERT_TRUE(b->button(Button::kReceiptNew)->isEnabled());
  title.clear();
  onModal([&](QDialog& d) {
    title = d.windowTitle().toStdString();
    d.reject();
  });
  click(*b, Button::kReceiptNew);
  EXPECT_EQ(title, "Alta de nuevo recibo");
  // There is still one receipt: cancelling the new receipt writes nothing.
  EXPECT_EQ(b->receipts()->rows(), 1) << "Cancelar writes nothing";
}

// --- The demonstration community --------------------------------------------------------

// On a 1366 x 768 screen the browser opens 1220 x 728: its parcels pane
// still shows five parcels, as many as a member usually holds.
TEST_F(MembersBrowserTest, TheParcelsPaneShowsFiveRowsOnA1366By768Screen) {
  {
    ui::ScriptedPort quiet;
    // These are enough Yes answers for the questions the demo filling asks.
    for (int i = 0; i < 8; ++i) quiet.answer(true);
    fillDemoCommunity(quiet, *ws);
    billing::makeDemoReceipts(quiet, *ws, 2013);
  }
  auto b = open();
  b->resize(1220, 728);
  QApplication::processEvents();
  ui::BrowseList* list = b->parcels();
  const int header = list->horizontalHeader()->isVisible() ? list->horizontalHeader()->height() : 0;
  // This counts the rows that fit whole in the viewport at the default row height.
  const int rowsShown = (list->viewport()->height()) / list->verticalHeader()->defaultSectionSize();
  EXPECT_GE(rowsShown, 5) << "viewport " << list->viewport()->height() << ", header " << header;
  canalix::testing::saveScreenshot(*b, "members_browser_1366x768");
}

TEST_F(MembersBrowserTest, MovingThroughTheDemoCommunityLinksTheListsReadingLittle) {
  {
    ui::ScriptedPort quiet;
    for (int i = 0; i < 8; ++i) quiet.answer(true);
    fillDemoCommunity(quiet, *ws);
    billing::makeDemoReceipts(quiet, *ws, 2013);
  }
  setConfig([](store::WorkArea& f) { f.put("Inactivo", true); });
  ws.reset();
  // The workspace is opened again through a layer that counts reads of the tables and the index.
  canalix::testing::CountingFileLayer env;
  ws = std::make_unique<store::Workspace>(dir, &env);
  // ABREFI opens the program's tables in the new workspace.
  store::ABREFI(*ws);

  // The count is reset so that only the opening is counted.
  env.tableReads = 0;
  auto b = open();
  b->resize(1280, 900);
  QApplication::processEvents();
  const long opening = env.tableReads;
  // The counter shows the demo community's 300 members, with the inactive shown as the
  // configuration now says.
  EXPECT_EQ(b->counter()->text().toStdString(), "00300");

  // Down to the next member; every 15th move a page down.
  long most = 0, mostPage = 0, total = 0;
  const int moves = 60;
  b->members()->setFocus();
  for (int i = 0; i < moves; ++i) {
    env.tableReads = 0;
    // For i = 14, 29, 44 and 59, four of the 60 moves are a page down.
    const bool page = i % 15 == 14;
    QTest::keyClick(b->members(), page ? Qt::Key_PageDown : Qt::Key_Down);
    QApplication::processEvents();
    (page ? mostPage : most) = std::max(page ? mostPage : most, env.tableReads);
    // Each kind of move keeps its own highest count, and the total gives the average.
    total += env.tableReads;
    // The parcels are the member's, the receipts the parcel's.
    const std::string numSocio = ws->area("SOCIOS").getText("NumSocio");
    ASSERT_GT(b->parcels()->rows(), 0) << numSocio;
    // Every parcel shown belongs to the current member, and every receipt to the current parcel.
    for (int r = 0; r < b->parcels()->rows(); ++r)
      EXPECT_EQ(cell(b->parcels(), r, 2), output::ALLTRIM(numSocio));
    const std::string numparcela = ws->area("PARCELAS").getText("Numparcela");
    EXPECT_EQ(current(b->parcels(), 0), numparcela);
    for (int r = 0; r < b->receipts()->rows(); ++r) EXPECT_EQ(cell(b->receipts(), r, 0), numparcela);
    EXPECT_EQ(b->info("member")->text().toStdString().rfind(output::ALLTRIM(numSocio) + " - ", 0), 0u);
  }
  std::printf("table reads: opening %ld, per member move %.1f on average, %ld at most, %ld for a page down\n",
              opening, double(total) / moves, most, mostPage);
  // The counts are recorded in the test output as well as checked.
  RecordProperty("reads_opening", int(opening));
  RecordProperty("reads_per_move_max", int(most));
  RecordProperty("reads_page_down_max", int(mostPage));
  EXPECT_LT(opening, 400);
  // A move reads the new member's parcels and receipts; now and then the
  // members list reads its next window of rows (64) as it scrolls.
  EXPECT_LT(double(total) / moves, 30.0);
  EXPECT_LT(most, 200) << "a move to the next member read " << most << " records";
  EXPECT_LT(mostPage, 300) << "a page down read " << mostPage << " records";

  // A member with several parcels; moving to another parcel, only the receipts follow.
  while (b->parcels()->rows() < 3) QTest::keyClick(b->members(), Qt::Key_Down);
  // The loop above moves down to a member with at least 3 parcels. End then goes to the last
  // parcel, and only the receipts must follow.
  b->parcels()->setFocus();
  env.tableReads = 0;
  QTest::keyClick(b->parcels(), Qt::Key_End);
  QApplication::processEvents();
  const long parcelMove = env.tableReads;
  const std::string numparcela = ws->area("PARCELAS").getText("Numparcela");
  EXPECT_EQ(cell(b->parcels(), b->parcels()->rows() - 1, 0), numparcela);
  EXPECT_EQ(b->info("parcel")->text().toStdString().substr(0, 5), numparcela);
  for (int r = 0; r < b->receipts()->rows(); ++r) EXPECT_EQ(cell(b->receipts(), r, 0), numparcela);
  std::printf("table reads: parcel move %ld\n", parcelMove);
  RecordProperty("reads_parcel_move", int(parcelMove));
  EXPECT_LT(parcelMove, 60);

  // With the inactive members hidden the moves read no more.
  QTest::mouseClick(b->showInactive(), Qt::LeftButton);
  // The inactive members are now hidden, so the moves below read through the filter.
  b->members()->setFocus();
  long mostFiltered = 0;
  for (int i = 0; i < 20; ++i) {
    env.tableReads = 0;
    QTest::keyClick(b->members(), Qt::Key_Down);
    QApplication::processEvents();
    mostFiltered = std::max(mostFiltered, env.tableReads);
  }
  std::printf("table reads: member move with inactive members hidden, %ld at most\n", mostFiltered);
  RecordProperty("reads_per_move_filtered_max", int(mostFiltered));
  EXPECT_LT(mostFiltered, 200);
  // The inactive are shown again, and two members are selected for the screenshot.
  QTest::mouseClick(b->showInactive(), Qt::LeftButton);
  b->members()->setFocus();
  for (int i = 0; i < 4; ++i) QTest::keyClick(b->members(), Qt::Key_Down);
  QTest::keyClick(b->members(), Qt::Key_Space);
  for (int i = 0; i < 3; ++i) QTest::keyClick(b->members(), Qt::Key_Down);
  QTest::keyClick(b->members(), Qt::Key_Space);
  EXPECT_EQ(b->selection().size(), 2u);
  canalix::testing::saveScreenshot(*b, "members_browser_demo");
  // The workspace reads through `env`: closed before it goes.
  b.reset();
  // The browser goes before the workspace, and the workspace before env, which it reads through.
  ws.reset();
}

// The browser opened over 9 999 members, one in ten inactive: with the
// inactive hidden (the default) the counter and the rows come from a few
// large reads of the table, not from a read of every member.
TEST_F(MembersBrowserTest, OpeningOverNineThousandMembersReadsLittleWithInactiveHidden) {
  // The members are written straight into the table without the index, which is rebuilt once at
  // the end.
  ws.reset();
  {
    store::Workspace w(dir);
    // The table is opened with no index, so the appends write no index keys.
    ASSERT_TRUE(w.DBUSEAREA(true, "SOCIOS.DBF", "", false, false, store::OpenIndex::kNone));
    store::WorkArea& s = w.current();
    for (int n = 1; n <= 9999; ++n) {
      s.DBAPPEND();
      const std::string number = std::to_string(n);
      s.put("NumSocio", std::string(4 - number.size(), ' ') + number);
      // The names come in an order unlike the numbers. Only member 9999 gets SOCIO 0, and 9999 is
      // not a multiple of 10, so it is active and first by name in both passes.
      s.put("Nombre", "SOCIO " + std::to_string((n * 7919) % 9999));
      s.put("Pago", 1.0);
      s.put("IS", 1.0);
      // Every tenth member is inactive: 999 of them, leaving 9000 active.
      s.put("Inactivo", n % 10 == 0);
    }
    w.DBCLOSEALL();
    // The old index is removed so that INDEXAFI builds it anew over the 9999 records.
    std::filesystem::remove(dir / "SOCIOS.CDX");
    store::INDEXAFI(w);
  }
  canalix::testing::CountingFileLayer env;
  long reads[2] = {0, 0};
  // The browser is opened twice, inactive hidden then shown, each time through the counting layer.
  for (bool shown : {false, true}) {
    SCOPED_TRACE(shown ? "inactive shown" : "inactive hidden");
    ws = std::make_unique<store::Workspace>(dir, &env);
    store::ABREFI(*ws);
    // The choice is written before opening, and env is reset after it, so only the opening is
    // counted.
    setConfig([shown](store::WorkArea& f) { f.put("Inactivo", shown); });
    env.reset();
    auto b = open();
    const long tableReads = env.tableReads, indexReads = env.indexReads;
    // reads[0] holds the hidden pass and reads[1] the shown one.
    reads[shown] = tableReads + indexReads;
    EXPECT_EQ(b->counter()->text().toStdString(), shown ? "09999" : "09000");
    EXPECT_EQ(b->members()->rows(), shown ? 9999 : 9000);
    // The first rows are the first names in order, none of them inactive when hidden.
    EXPECT_EQ(cell(b->members(), 0, 2), "SOCIO 0");
    // Column 1 is the member's number, and with the inactive hidden, none of the first 20 rows is
    // a multiple of 10.
    for (int r = 0; r < 20 && !shown; ++r) EXPECT_NE(std::stoi(cell(b->members(), r, 1)) % 10, 0) << r;
    std::printf("opening over 9 999 members, inactive %s: %ld table reads, %ld index reads\n",
                shown ? "shown" : "hidden", tableReads, indexReads);
    RecordProperty(shown ? "reads_opening_shown" : "reads_opening_hidden", int(tableReads + indexReads));
    b.reset();
    ws.reset();
  }
  EXPECT_LT(reads[0], 100);
  // Hiding the inactive costs a few large reads of the table more, not a read per member.
  EXPECT_LE(reads[0], reads[1] + 30);
}

}  // namespace
}  // namespace canalix::members
