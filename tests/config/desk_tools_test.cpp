// The desk calculators and the perpetual calendar, key by key: the cases a
// user meets (decimals refused, repeated equals, VAT taken out, the currency
// switch, the tape of the adding machine) and the overflow that must not end
// the program, then the calendar's grid, its 29 February and the day count.
#include <gtest/gtest.h>

#include "config/desk_calculators.h"
#include "config/perpetual_calendar.h"
#include "output/date_format.h"

namespace canalix::config {
namespace {

// Presses the keys of `keys` on a euro calculator: digits, '.', operations,
// '=' , 'S' sign, 'C' clear, 'B' backspace, 'P' pesetas, 'E' euros.
void press(EuroCalculator& c, std::string_view keys) {
  for (char k : keys) {
    switch (k) {
      case '+': case '-': case '*': case '/':
        c.operation(k);
        break;
      case '=': c.equals(); break;
      case 'S': c.changeSign(); break;
      case 'C': c.clear(); break;
      case 'B': c.backspace(); break;
      case 'P': c.setCurrency(kPesetas); break;
      case 'E': c.setCurrency(kEuros); break;
      // Any other character, the digits and '.', goes to digit().
      default: c.digit(k);
    }
  }
}

// Each case runs on a fresh calculator. "2+3*4=" gives (2+3)*4 = 20, not 14; in "12.345" the third
// decimal is refused; 1.25*1.25 keeps all four decimals of 1.5625.
TEST(EuroCalculator, KeysGiveTheResultsAUserExpects) {
  struct Case {
    const char* keys;
    const char* entry;
    const char* why;
  };
  const std::vector<Case> cases = {
      {"12.345", "12.34", "euros keep two decimals"},
      {"P12.5", "12.", "pesetas take no decimals; the point stays"},
      {"10/3=", "3.33", "division keeps two decimals"},
      {"10/3==", "1.11", "equals again repeats the division"},
      {"2+3*4=", "20", "operations apply in the order typed"},
      {"5-8=", "-3", ""},
      {"7/0=", "0", "division by zero gives 0"},
      {"1.25*1.25=", "1.5625", "products keep the decimals of both"},
      {"123BB", "1", "backspace"},
      {"12.5B", "12", "the point goes with its last digit"},
      {"9S", "-9", "sign change"},
      {"45+5C", "0", "clear"},
      {"1P", "166", "one euro in pesetas"},
      {"1PE", "1", "and back"},
  };
  for (const Case& c : cases) {
    // A failure names the keys pressed and the reason given for the case.
    SCOPED_TRACE(std::string(c.keys) + " " + c.why);
    EuroCalculator calc;
    press(calc, c.keys);
    EXPECT_EQ(calc.entry(), c.entry);
  }
}

TEST(EuroCalculator, PercentagesAndTheTwoDisplays) {
  EuroCalculator calc;
  press(calc, "100");
  // Mode 3 takes the rate out: 100/1.21 = 82.644 shows as 82.64.
  calc.percentage(3, 21);
  EXPECT_EQ(calc.entry(), "82.64") << "the amount without 21 % VAT";
  calc.clear();
  press(calc, "200");
  // Mode 1 takes the rate of the entry (15 % of 200 = 30), and mode 2 then adds it (30 plus 10 % =
  // 33).
  calc.percentage(1, 15);
  EXPECT_EQ(calc.entry(), "30");
  calc.percentage(2, 10);
  EXPECT_EQ(calc.entry(), "33");

  calc.clear();
  press(calc, "1P");
  // Both displays are right-aligned to 17 characters: 11 blanks before "166,00", 13 before "1,00".
  EXPECT_EQ(calc.pesetasDisplay(), "           166,00");
  EXPECT_EQ(calc.eurosDisplay(), "             1,00");
}

TEST(EuroCalculator, AnOverflowShowsAsterisksAndTheNextKeyStillWorks) {
  EuroCalculator calc;
  press(calc, "99999999999*1000=");
  EXPECT_NE(calc.eurosDisplay().find('*'), std::string::npos) << calc.eurosDisplay();
  // The next operator reads the number, never the display.
  press(calc, "/");
  press(calc, "1000=");
  // The division works on the stored 99999999999000, not on the asterisks.
  EXPECT_EQ(calc.entry(), "99999999999");
  EXPECT_EQ(calc.eurosDisplay().find('*'), std::string::npos);
  // Past what a double holds the result becomes 0 rather than infinity.
  for (int i = 0; i < 30; ++i) press(calc, "*99999999999999=");
  EXPECT_NO_THROW(press(calc, "+1="));
}

// Turns each tape row into one line of words: the value trimmed at both ends, then the mark after
// one blank. The blank is left out when either part is empty, so "   5,00 " with "+" reads "5,00
// +".
std::vector<std::string> tapeText(const AddingMachine& m) {
  std::vector<std::string> lines;
  for (const TapeLine& l : m.aRolloCalc()) {
    std::string v = l.value;
    v.erase(0, v.find_first_not_of(' '));
    while (!v.empty() && v.back() == ' ') v.pop_back();
    lines.push_back(v + (l.mark.empty() || v.empty() ? "" : " ") + l.mark);
  }
  return lines;
}

void pressAll(AddingMachine& m, std::initializer_list<std::string_view> keys) {
  for (std::string_view k : keys) m.press(k);
}

TEST(AddingMachine, SumsRepeatsAndCarriesTheResult) {
  AddingMachine m;
  // Each scenario starts with R; afterwards the tape's first row reads C.
  pressAll(m, {"R", "5", "+", "3", "="});
  EXPECT_DOUBLE_EQ(m.nResult(), 8);
  EXPECT_EQ(tapeText(m), (std::vector<std::string>{"C", "5,00 +", "3,00", "8,00 ="}));

  // + after + repeats the last operand: 5+3 is 8, and the second + adds 3 again, giving 11.
  pressAll(m, {"R", "5", "+", "3", "+", "+"});
  EXPECT_DOUBLE_EQ(m.nResult(), 11) << "the last operand is added again";

  pressAll(m, {"R", "5", "+", "3", "=", "+", "2", "="});
  EXPECT_DOUBLE_EQ(m.nResult(), 10) << "+ after = carries the result into a new sum";

  // On this machine x is the multiply key.
  pressAll(m, {"R", "6", "x", "7", "="});
  EXPECT_DOUBLE_EQ(m.nResult(), 42);
  // AP shows the result in pesetas without decimals; AE turns 166386 pesetas back into 1000 euros
  // at 166,386 pesetas to the euro.
  pressAll(m, {"1", "AP"});
  EXPECT_DOUBLE_EQ(m.nResult(), 166);
  EXPECT_EQ(m.display(), "            166 pts");
  pressAll(m, {"1", "6", "6", "3", "8", "6", "AE"});
  EXPECT_DOUBLE_EQ(m.nResult(), 1000);
  // Dividing by zero leaves the result at 900 instead of failing.
  pressAll(m, {"9", "0", "0", "/", "0", "="});
  EXPECT_DOUBLE_EQ(m.nResult(), 900) << "a zero divisor leaves the result";
}

TEST(PerpetualCalendar, GridLongDateYearMovesAndDayCount) {
  // June 2014 begins on a Sunday: the grid starts on the Monday six days before.
  const auto grid = calendarGrid(2014, 6);
  // The grid has 42 cells, six weeks of seven: here cell 0 is 26 May, cell 6 is 1 June and cell 41
  // is 6 July.
  EXPECT_EQ(grid[0], store::makeDate(2014, 5, 26));
  EXPECT_EQ(grid[6], store::makeDate(2014, 6, 1));
  EXPECT_EQ(grid[41], store::makeDate(2014, 7, 6));
  EXPECT_EQ(calendarGrid(2014, 9)[0], store::makeDate(2014, 9, 1)) << "a month that starts on Monday";

  EXPECT_EQ(DDATETOSTRING(store::makeDate(2014, 3, 5)), "Miércoles ,  5 Marzo 2.014");
  // An empty date gives an empty string.
  EXPECT_EQ(DDATETOSTRING({}), "");

  struct Move {
    store::Date from;
    int year;
    store::Date to;
  };
  const std::vector<Move> moves = {
      {store::makeDate(2012, 2, 29), 2013, store::makeDate(2013, 2, 28)},  // no 29 February: the 28th
      {store::makeDate(2012, 2, 29), 2016, store::makeDate(2016, 2, 29)},
      {store::makeDate(2000, 2, 29), 2100, store::makeDate(2100, 2, 28)},
      {store::makeDate(2014, 7, 31), 2015, store::makeDate(2015, 7, 31)},
  };
  // The day is kept unless the target year lacks it, in which case the month's last day is taken;
  // 2100 is no leap year, since a century year is a leap year only when divisible by 400.
  for (const Move& m : moves) EXPECT_EQ(chooseYear(m.from, m.year), m.to) << output::DTOC(m.from);
  EXPECT_EQ(DDATETOSTRING(chooseYear(store::makeDate(2012, 2, 29), 2013)), "Jueves , 28 Febrero 2.013");

  const store::Date today = store::makeDate(2014, 4, 17);
  // In these cases, choosing today's month gives today itself, and another month gives its 1st.
  EXPECT_EQ(chooseMonth(store::makeDate(2014, 1, 9), 4, today), today);
  EXPECT_EQ(chooseMonth(store::makeDate(2014, 1, 9), 5, today), store::makeDate(2014, 5, 1));

  // The count is inclusive: 31 days from 1 January end on 31 January, and 1 January to 31 December
  // counts 365 in either order.
  DayCount c = CALCUFECHAS({store::makeDate(2014, 1, 1), {}, 31});
  EXPECT_EQ(c.last, store::makeDate(2014, 1, 31));
  c = CALCUFECHAS({{}, store::makeDate(2014, 1, 31), 31});
  EXPECT_EQ(c.first, store::makeDate(2014, 1, 1));
  EXPECT_EQ(CALCUFECHAS({store::makeDate(2014, 1, 1), store::makeDate(2014, 12, 31), 0}).days, 365);
  EXPECT_EQ(CALCUFECHAS({store::makeDate(2014, 12, 31), store::makeDate(2014, 1, 1), 0}).days, 365);
}

}  // namespace
}  // namespace canalix::config
