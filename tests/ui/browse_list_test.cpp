// The browse list over a real table: order, scopes and filter; the selected
// row and the area's record in step; keys and clicks; another copy's append
// shown after a refresh; and a large table opened and scrolled reading only
// the rows in view (reads counted through the file layer).
#include "ui/qt/browse_list.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>
#include <string>
#include <vector>

#include "common/child_process.h"
#include "common/counting_file_layer.h"
#include "common/screenshot.h"
#include "output/number_format.h"
#include "store/table_engine.h"

namespace canalix::ui {
namespace {

using canalix::testing::Child;
using canalix::testing::CountingFileLayer;

// Three columns over PRUEBA: code and name as stored, and the kind formatted by STR to width 1 and
// right-aligned; the kind's width of 0 leaves that column for the list to size, which
// RowColoursAndIcons relies on.
std::vector<BrowseColumn> columns() {
  return {
      {"Clave", 60, Qt::AlignLeft | Qt::AlignVCenter, [](store::WorkArea& a) { return a.getText("Codigo"); }},
      {"Nombre", 120, Qt::AlignLeft | Qt::AlignVCenter,
       [](store::WorkArea& a) { return a.getText("Nombre"); }},
      {"Tipo", 0, Qt::AlignRight | Qt::AlignVCenter,
       [](store::WorkArea& a) { return output::STR(a.getNumber("Tipo"), 1); }}};
}

// Each test gets a fresh folder under /tmp, so tables written by one test never reach another.
class BrowseListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the trailing XXXXXX in place, so the template must be a writable array and
    // the new folder's name is read back from it.
    char tmpl[] = "/tmp/canalix-browse-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  // PRUEBA: code, name, kind; order 1 on the code, order 2 on the name
  // (descending), both without deleted records, as the program's orders are.
  void makeTable(const std::vector<std::tuple<std::string, std::string, int>>& rows) {
    // The table is opened exclusively here, so appends and puts need no record locks; the tests
    // reopen it shared through open().
    store::Workspace ws(dir);
    ws.DBCREATE("PRUEBA.DBF", {{"Codigo", 'C', 6, 0}, {"Nombre", 'C', 10, 0}, {"Tipo", 'N', 1, 0}});
    ASSERT_TRUE(ws.DBUSEAREA(true, "PRUEBA.DBF", "PRUEBA", false));
    store::WorkArea& t = ws.current();
    for (const auto& [code, name, kind] : rows) {
      t.DBAPPEND();
      t.put("Codigo", code);
      t.put("Nombre", name);
      t.put("Tipo", double(kind));
    }
    // The ORDCONDSET flag is false for the code order and true for the name order, the one the
    // cases expect to read EDCBA.
    t.ORDCONDSET("!DELETED()", false);
    t.ORDCREATE("PRUEBA", "CODIGO", "PRUEBA->Codigo");
    t.ORDCONDSET("!DELETED()", true);
    t.ORDCREATE("PRUEBA", "NOMBRE", "PRUEBA->Nombre");
    // Closing everything writes the records and both orders before any test reopens the file.
    ws.DBCLOSEALL();
  }
  // Records 1 to 5 hold C, A, E, B, D with kinds 1, 2, 1, 2, 1; the expected strings follow from
  // this, e.g. the kind-1 filter keeps C, E, D, shown in code order as CDE.
  void makeSample() {
    makeTable(
        {{"C", "CARMEN", 1}, {"A", "ANA", 2}, {"E", "ELENA", 1}, {"B", "BEATRIZ", 2}, {"D", "DIANA", 1}});
  }
  // Shared, so any write in a test needs RLOCK first; the list starts on the first record of the
  // code order.
  store::WorkArea& open(store::Workspace& ws) {
    EXPECT_TRUE(ws.DBUSEAREA(true, "PRUEBA.DBF", "PRUEBA", true));
    store::WorkArea& t = ws.current();
    t.DBSETORDER(1);
    t.DBGOTOP();
    return t;
  }
  // The first column of every row, as the list shows it.
  static std::string shown(BrowseList& list) {
    std::string all;
    // Cells are trimmed and joined with no separator, so a two-letter code such as BB adds two
    // letters to the result.
    for (int r = 0; r < list.rows(); ++r)
      all += list.model()->index(r, 0).data().toString().trimmed().toStdString();
    return all;
  }
  static void clickRow(BrowseList& list, int row) {
    // The click lands in the centre of the row's name column.
    const QRect cell = list.visualRect(list.model()->index(row, 1));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, cell.center());
  }

  std::filesystem::path dir;
};

TEST_F(BrowseListTest, ShowsTheOrderWithinScopesAndFilter) {
  struct Case {
    const char* why;
    int order;
    const char* top;
    const char* bottom;
    bool onlyKindOne;
    const char* rows;
  };
  // Order 0 is record order, so CAEBD is the append order; the scope X to Z matches no code,
  // giving an empty list whose current row is not checked.
  const std::vector<Case> cases = {
      {"code order", 1, nullptr, nullptr, false, "ABCDE"},
      {"descending name order", 2, nullptr, nullptr, false, "EDCBA"},
      {"scopes on the code", 1, "B", "D", false, "BCD"},
      {"filter", 1, nullptr, nullptr, true, "CDE"},
      {"scope and filter", 1, "D", "E", true, "DE"},
      {"record order", 0, nullptr, nullptr, false, "CAEBD"},
      {"empty scope", 1, "X", "Z", false, ""},
  };
  makeSample();
  store::Workspace ws(dir);
  store::WorkArea& t = open(ws);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // The same area serves every case, so the previous case's filter is cleared before this one's
    // settings are applied.
    t.DBCLEARFILTER();
    t.DBSETORDER(c.order);
    if (c.top) t.ORDSCOPE(0, std::string(c.top));
    if (c.bottom) t.ORDSCOPE(1, std::string(c.bottom));
    if (c.onlyKindOne)
      t.DBSETFILTER([](store::WorkArea& a) { return a.getNumber("Tipo") == 1; }, "Tipo == 1");
    t.DBGOTOP();
    // The list is built after DBGOTOP, so each case's first visible record must come out as row 0.
    BrowseList list(t, columns());
    EXPECT_EQ(shown(list), c.rows);
    EXPECT_EQ(list.rows(), int(std::string(c.rows).size()));
    if (list.rows()) {
      EXPECT_EQ(list.currentIndex().row(), 0);
    }
  }
}

TEST_F(BrowseListTest, DeletedRecordsAreNotListed) {
  makeSample();
  store::Workspace ws(dir);
  store::WorkArea& t = open(ws);
  // DBSEEK finds B in the code order; the area is shared, so the delete needs the record lock
  // first.
  ASSERT_TRUE(t.DBSEEK(std::string("B")));
  ASSERT_TRUE(t.RLOCK());
  t.DBDELETE();
  t.DBRUNLOCK();
  t.DBCOMMIT();
  t.DBGOTOP();
  BrowseList list(t, columns());
  EXPECT_EQ(shown(list), "ACDE");
}

TEST_F(BrowseListTest, SelectionAndAreaMoveTogether) {
  makeSample();
  store::Workspace ws(dir);
  store::WorkArea& t = open(ws);
  // C is third in code order (A, B, C), so the list must open with row 2 current.
  ASSERT_TRUE(t.DBSEEK(std::string("C")));
  BrowseList list(t, columns());
  list.resize(400, 300);
  list.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
  EXPECT_EQ(list.currentIndex().row(), 2) << "the list opens on the area's record";

  QSignalSpy moved(&list, &BrowseList::currentRecordChanged);
  clickRow(list, 4);
  EXPECT_EQ(t.getText("Codigo"), "E     ");
  ASSERT_EQ(moved.count(), 1);
  // Row 4 in code order is E, the third record appended, so the signal carries record number 3.
  EXPECT_EQ(moved.at(0).at(0).toUInt(), 3u);

  // Up from E reaches D and Home reaches A; each key moves the area itself, not only the
  // selection.
  QTest::keyClick(&list, Qt::Key_Up);
  EXPECT_EQ(t.getText("Codigo"), "D     ");
  QTest::keyClick(&list, Qt::Key_Home);
  EXPECT_EQ(t.getText("Codigo"), "A     ");

  ASSERT_TRUE(t.DBSEEK(std::string("B")));
  list.followArea();
  EXPECT_EQ(list.currentIndex().row(), 1);
  EXPECT_EQ(t.getText("Codigo"), "B     ") << "following the area does not move it";
}

TEST_F(BrowseListTest, KeysAndClicksReachTheScreen) {
  makeSample();
  store::Workspace ws(dir);
  store::WorkArea& t = open(ws);
  BrowseList list(t, columns());
  list.resize(400, 300);
  list.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
  QSignalSpy enter(&list, &BrowseList::enterPressed), space(&list, &BrowseList::spacePressed),
      insert(&list, &BrowseList::insertPressed), letter(&list, &BrowseList::letterTyped),
      twice(&list, &BrowseList::recordDoubleClicked), right(&list, &BrowseList::rightClicked);
  QTest::keyClick(&list, Qt::Key_Return);
  QTest::keyClick(&list, Qt::Key_Space);
  QTest::keyClick(&list, Qt::Key_Insert);
  EXPECT_EQ(enter.count(), 1);
  EXPECT_EQ(space.count(), 1);
  EXPECT_EQ(insert.count(), 1);

  // Letters position the list on the first code beginning with them.
  QTest::keyClicks(&list, "d");
  // Typing d reaches D, row 3 in code order, and emits letterTyped once.
  EXPECT_EQ(letter.count(), 1);
  EXPECT_EQ(t.getText("Codigo"), "D     ");
  EXPECT_EQ(list.currentIndex().row(), 3);
  // After another key the search starts again; a text beyond the last key
  // leaves the list where it was.
  QTest::keyClick(&list, Qt::Key_Up);
  QTest::keyClick(&list, Qt::Key_Down);
  // Up then Down brings the list back to D and restarts the search; z matches no code and sorts
  // after every one, so the area stays on D.
  QTest::keyClicks(&list, "z");
  EXPECT_EQ(t.getText("Codigo"), "D     ");

  const QRect cell = list.visualRect(list.model()->index(1, 0));
  // The double click on row 1 emits its signal and also moves the area to B.
  QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, cell.center());
  EXPECT_EQ(twice.count(), 1);
  EXPECT_EQ(t.getText("Codigo"), "B     ");
  // The right click on row 2 moves the area to C as well as emitting its signal.
  QTest::mouseClick(list.viewport(), Qt::RightButton, {},
                    list.visualRect(list.model()->index(2, 0)).center());
  EXPECT_EQ(right.count(), 1);
  EXPECT_EQ(t.getText("Codigo"), "C     ");

  // The screen's own handler takes keys first.
  list.setKeyHandler([](QKeyEvent& e) { return e.key() == Qt::Key_Return; });
  // The handler returns true for Return, so the list does nothing more and enterPressed stays at
  // one.
  QTest::keyClick(&list, Qt::Key_Return);
  EXPECT_EQ(enter.count(), 1);
}

TEST_F(BrowseListTest, RowColoursAndIcons) {
  makeSample();
  store::Workspace ws(dir);
  store::WorkArea& t = open(ws);
  std::vector<BrowseColumn> cols = columns();
  cols[0].icon = [](store::WorkArea& a) {
    return a.getNumber("Tipo") == 2 ? QIcon::fromTheme("edit-delete") : QIcon();
  };
  BrowseList list(t, cols);
  list.setRowColours([](store::WorkArea& a) {
    return RowColours{windowsColour(a.getNumber("Tipo") == 2 ? 9608949 : 16443277), std::nullopt};
  });
  // windowsColour is checked for one value against an explicit QColor, which then serves as row
  // 0's expected background.
  EXPECT_EQ(windowsColour(9608949), QColor(245, 158, 146));
  EXPECT_EQ(list.model()->index(0, 1).data(Qt::BackgroundRole).value<QColor>(),
            QColor(245, 158, 146));  // A, kind 2
  // Row 2 is C, kind 1, so it takes the other colour; column 2 keeps the alignment its column
  // declares.
  EXPECT_EQ(list.model()->index(2, 1).data(Qt::BackgroundRole).value<QColor>(), windowsColour(16443277));
  EXPECT_EQ(list.model()->index(2, 2).data(Qt::TextAlignmentRole).value<Qt::Alignment>(),
            Qt::AlignRight | Qt::AlignVCenter);
  // A column without width fits its title and rows; one with a width keeps it
  // unless its title needs more.
  cols[1].width = 0;
  cols[0].width = 10;
  // Now the name column has no width and the code column a width of 10, narrower than its title,
  // so the name column must fit BEATRIZ and the default width, and the code column its header
  // text.
  BrowseList defaults(t, cols);
  const QFontMetrics fm = defaults.fontMetrics();
  EXPECT_GE(defaults.columnWidth(1), fm.horizontalAdvance("BEATRIZ"));
  EXPECT_GE(defaults.columnWidth(1), BrowseList::kDefaultColumnWidth);
  EXPECT_GE(defaults.columnWidth(0), defaults.horizontalHeader()->fontMetrics().horizontalAdvance("Clave"));
  // The first list keeps the 120 its name column was given.
  EXPECT_EQ(list.columnWidth(1), 120);
}

// Another copy of the program appends a record: the list shows it once it is
// refreshed, in its place in the order.
TEST_F(BrowseListTest, ShowsAnotherCopysAppendAfterRefresh) {
  makeSample();
  // The child waits for the parent's signal, so the list reads the file before the append exists.
  Child other([this](Child& self) {
    self.waitParent();
    store::Workspace ws(dir);
    if (!ws.DBUSEAREA(true, "PRUEBA.DBF", "PRUEBA", true)) return 1;
    store::WorkArea& t = ws.current();
    // The shared append locks the new record; the child releases and commits it before telling the
    // parent, leaving Tipo blank.
    if (!t.DBAPPEND()) return 2;
    t.put("Codigo", std::string("BB"));
    t.put("Nombre", std::string("BRUNO"));
    t.DBRUNLOCK();
    t.DBCOMMIT();
    ws.DBCLOSEALL();
    self.signalParent();
    return 0;
  });
  store::Workspace ws(dir);
  store::WorkArea& t = open(ws);
  BrowseList list(t, columns());
  EXPECT_EQ(shown(list), "ABCDE");
  // signalChild starts the append and waitChild blocks until it is committed and the file closed.
  other.signalChild();
  other.waitChild();
  EXPECT_EQ(other.wait(), 0);
  EXPECT_EQ(shown(list), "ABCDE") << "nothing changes until the list is refreshed";
  list.refresh();
  // BB sorts between B and C in code order, so the joined codes read ABBBCDE.
  EXPECT_EQ(shown(list), "ABBBCDE");
  EXPECT_EQ(t.getText("Codigo"), "A     ") << "the refresh keeps the record the list stood on";
}

// A table of 100 000 records opens, goes to its end and back reading a few
// windows of rows, never the table.
TEST_F(BrowseListTest, LargeTableReadsOnlyWhatIsShown) {
  constexpr int kRecords = 100000;
  {
    store::Workspace ws(dir);
    ws.DBCREATE("PRUEBA.DBF", {{"Codigo", 'C', 6, 0}, {"Nombre", 'C', 10, 0}, {"Tipo", 'N', 1, 0}});
    ASSERT_TRUE(ws.DBUSEAREA(true, "PRUEBA.DBF", "PRUEBA", false));
    store::WorkArea& t = ws.current();
    for (int i = 0; i < kRecords; ++i) {
      t.DBAPPEND();
      char code[8];
      // 7919 shares no factor with 100000, so i*7919 mod 100000 takes each value from 0 to 99999
      // once: the last code in order is 099999, and row r of the code order shows r in six digits.
      snprintf(code, sizeof code, "%06d", (i * 7919) % kRecords);  // not in record order
      t.put("Codigo", std::string(code));
    }
    t.ORDCONDSET("!DELETED()", false);
    t.ORDCREATE("PRUEBA", "CODIGO", "PRUEBA->Codigo");
    ws.DBCLOSEALL();
  }
  // Table reads are counted through the file layer the workspace is given; the counter is reset
  // before each step so each figure covers that step alone.
  CountingFileLayer env;
  store::Workspace ws(dir, &env);
  store::WorkArea& t = open(ws);
  env.tableReads = 0;
  BrowseList list(t, columns());
  list.resize(400, 400);
  list.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
  // Processing events lets the view paint and fetch its visible rows before the count is taken.
  QApplication::processEvents();
  const long opening = env.tableReads;
  EXPECT_EQ(list.rows(), kRecords);
  EXPECT_LT(opening, 200) << "opening read " << opening << " records";
  RecordProperty("reads_opening", int(opening));

  env.tableReads = 0;
  QTest::keyClick(&list, Qt::Key_End);
  QApplication::processEvents();
  const long toEnd = env.tableReads;
  EXPECT_EQ(t.getText("Codigo"), "099999");
  EXPECT_LT(toEnd, 200) << "going to the end read " << toEnd << " records";
  RecordProperty("reads_end", int(toEnd));

  env.tableReads = 0;
  // Setting the scroll bar to 50000 jumps to the middle; the top row must show its own number as
  // its code, which holds only when rows follow the code order.
  list.verticalScrollBar()->setValue(kRecords / 2);
  QApplication::processEvents();
  EXPECT_LT(env.tableReads, 200);
  const int top = list.rowAt(0);
  EXPECT_EQ(list.model()->index(top, 0).data().toString().toStdString(),
            QString::asprintf("%06d", top).toStdString());
  RecordProperty("reads_middle", int(env.tableReads));
  std::printf("records read: opening %ld, to the end %ld, to the middle %ld\n", opening, toEnd,
              env.tableReads);
}

}  // namespace
}  // namespace canalix::ui
