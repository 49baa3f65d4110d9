// The perpetual calendar (CALENDARIO) and the day count (CALCUFECHAS): the
// long form of a date, the 6 x 7 grid of a month, and the moves between
// months and years.
#pragma once

#include <array>
#include <string>

#include "store/julian.h"

namespace canalix::config {

// DDATETOSTRING: "Sábado , 29 Febrero 2.012"; empty for the empty date (UTF-8).
std::string DDATETOSTRING(store::Date date);

// The 42 days shown for `month` of `year`, from the Monday on or before its 1st.
std::array<store::Date, 42> calendarGrid(int year, int month);

// The selected date moved to `month` of its year: today's day when that is
// the current month, else the 1st.
store::Date chooseMonth(store::Date selected, int month, store::Date today);
// The selected date moved to `year`, keeping day and month; 29 February in a
// year without it becomes 28 February.
store::Date chooseYear(store::Date selected, int year);

struct DayCount {
  store::Date first;
  store::Date last;
  int days = 0;
};
// CALCUFECHAS: completes the missing date from the other and the days, then
// counts the days of two dates, both ends included.
DayCount CALCUFECHAS(DayCount count);

}  // namespace canalix::config
