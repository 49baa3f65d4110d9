// The desk tools' screens used as a user uses them: keys typed on the euro
// calculator and the adding machine, the calendar moved by month and year.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTest>

#include "common/screenshot.h"
#include "config/calculator_dialog.h"
#include "output/date_format.h"

namespace canalix::config {
namespace {

// Keys are typed on the dialog itself. Return acts as equals: 10/3 gives 3,33, and clicking =
// again repeats the division by 3, giving 1,11.
TEST(CalculatorDialog, TypedKeysAndButtonsAndTheOverflowThatGoesOn) {
  CalculatorDialog d;
  d.show();
  QTest::keyClicks(&d, "10/3");
  QTest::keyClick(&d, Qt::Key_Return);
  EXPECT_EQ(d.eurosDisplay()->text().trimmed(), "3,33");
  QTest::mouseClick(d.key("="), Qt::LeftButton);
  EXPECT_EQ(d.eurosDisplay()->text().trimmed(), "1,11");
  // 'c' clears the calculator.
  QTest::keyClick(&d, 'c');
  // 99999999999 times 1000 is too wide for the display, which shows asterisks.
  QTest::keyClicks(&d, "99999999999*1000=");
  EXPECT_TRUE(d.eurosDisplay()->text().contains('*'));
  QTest::keyClicks(&d, "/1000=");  // the program goes on from the number, not from the asterisks
  // Dividing by 1000 brings the display back, with dots for thousands and a comma for decimals.
  EXPECT_EQ(d.eurosDisplay()->text().trimmed(), "99.999.999.999,00");
  QTest::keyClick(&d, 'c');
  QTest::keyClicks(&d, "1");
  // The pesetas button shows 1 euro as 166,00 pesetas, and the euros display keeps 1,00.
  d.pesetasButton()->click();
  EXPECT_EQ(d.pesetasDisplay()->text().trimmed(), "166,00");
  EXPECT_EQ(d.eurosDisplay()->text().trimmed(), "1,00");
  canalix::testing::saveScreenshot(d, "calculator");
}

TEST(AddingMachineDialog, TheTapeReadsAsOnPaper) {
  AddingMachine machine;
  // The tape is emptied first, so the row count below starts from zero.
  machine.clearAll();
  AddingMachineDialog d(machine);
  d.show();
  QTest::keyClicks(&d, "5+3=");
  EXPECT_DOUBLE_EQ(machine.nResult(), 8);
  // Four tape rows: the first row, the two operands, and the result marked with =.
  ASSERT_EQ(d.tape()->count(), 4);
  EXPECT_TRUE(d.tape()->item(3)->text().contains(QRegularExpression("8,00\\s+=")));
  EXPECT_EQ(d.resultDisplay()->text().trimmed(), "8,00");
  // + after = carries 8 into a new sum: 8+2 gives 10.
  QTest::keyClicks(&d, "+2=");
  EXPECT_DOUBLE_EQ(machine.nResult(), 10);
  canalix::testing::saveScreenshot(d, "adding-machine");
}

TEST(CalendarDialog, MonthsYearsAnd29February) {
  CalendarDialog d(store::makeDate(2012, 2, 29), "Calendario Perpetuo");
  d.show();
  EXPECT_EQ(d.longDate()->text(), "Miércoles , 29 Febrero 2.012");
  // The grid starts on Monday 30 January, so cell 0 is 30 January, cell 1 is 31 January and cell
  // 30 is 29 February.
  EXPECT_TRUE(d.dayButton(30)->isChecked()) << "February 2012 starts on a Wednesday: its grid on Monday 30 January";
  // One year up from a leap day gives 28 February 2013, the last day of that month.
  d.yearField()->stepUp();
  EXPECT_EQ(d.selected(), store::makeDate(2013, 2, 28));
  EXPECT_EQ(d.longDate()->text(), "Jueves , 28 Febrero 2.013");
  // The month list counts from 0, so index 5 is June and MONTH gives 6.
  d.monthList()->setCurrentIndex(5);
  EXPECT_EQ(output::MONTH(d.selected()), 6);
  EXPECT_EQ(d.dayButton(0)->text().trimmed(), "27") << "June 2013 starts on a Saturday: the grid on Monday 27 May";
  canalix::testing::saveScreenshot(d, "calendar");
}

}  // namespace
}  // namespace canalix::config
