// The perpetual calendar; see perpetual_calendar.h.
#include "config/perpetual_calendar.h"

#include <cstdlib>

#include "output/date_format.h"
#include "output/number_format.h"
#include "output/picture.h"

namespace canalix::config {
namespace {

// Indexed by DOW(date) - 1 with Domingo first, so DOW runs from 1 for Sunday to 7 for Saturday.
constexpr const char* kWeekdays[] = {"Domingo", "Lunes", "Martes", "Miércoles", "Jueves", "Viernes", "Sábado"};
constexpr const char* kMonths[] = {"Enero", "Febrero", "Marzo",      "Abril",   "Mayo",      "Junio",
                                   "Julio", "Agosto",  "Septiembre", "Octubre", "Noviembre", "Diciembre"};

// 1900 is not a leap year, 2000 is.
bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

}  // namespace

std::string DDATETOSTRING(store::Date date) {
  if (date.empty()) return {};
  return std::string(kWeekdays[output::DOW(date) - 1]) + " , " + output::STR(output::DAY(date), 2) + " " +
         kMonths[output::MONTH(date) - 1] + " " +
         output::TRANSFORM(output::Number(output::YEAR(date), 5, 0), "@E 9,999");
}

std::array<store::Date, 42> calendarGrid(int year, int month) {
  const store::Date first = store::makeDate(year, month, 1);
  // If the 1st is a Wednesday (DOW 4), (4 + 5) % 7 = 2, so the grid starts two days before it.
  const int fromMonday = (output::DOW(first) + 5) % 7;  // Monday 0 ... Sunday 6
  std::array<store::Date, 42> days{};
  // Six weeks always suffice: a 31-day month starting on Sunday fills 6 + 31 = 37 cells.
  for (int i = 0; i < 42; ++i) days[i] = store::Date{first.julian - fromMonday + i};
  return days;
}

store::Date chooseMonth(store::Date selected, int month, store::Date today) {
  const int year = output::YEAR(selected);
  const bool current = year == output::YEAR(today) && month == output::MONTH(today);
  return store::makeDate(year, month, current ? output::DAY(today) : 1);
}

store::Date chooseYear(store::Date selected, int year) {
  int day = output::DAY(selected);
  const int month = output::MONTH(selected);
  // For example, 29 February 2012 moved to 2013 gives 28 February 2013.
  if (month == 2 && day == 29 && !leap(year)) day = 28;
  return store::makeDate(year, month, day);
}

DayCount CALCUFECHAS(DayCount c) {
  // This applies only when exactly one date is missing and days is nonzero. For example, first J
  // and days 10 give last J + 9.
  if (c.days != 0 && c.first.empty() != c.last.empty()) {
    if (c.last.empty()) {
      c.last = store::Date{c.first.julian + c.days - 1};
    } else {
      c.first = store::Date{c.last.julian - c.days + 1};
    }
  }
  // Both ends count, so the same date gives 1. Reversed dates count the same, and a given days
  // value is overwritten.
  if (!c.first.empty() && !c.last.empty()) c.days = std::abs(c.last.julian - c.first.julian) + 1;
  return c;
}

}  // namespace canalix::config
