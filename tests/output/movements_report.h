// The movements listing the report tests print: a table MOV of names, dates
// and amounts, and the pieces its reports are declared from (the heading,
// the page-number footer, a column of one title and one data line).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "output/number_format.h"
#include "output/report.h"
#include "store/table_engine.h"

namespace canalix::output::testing {

// The name of movement `i`: "SOCIO nnn".
inline std::string recordName(int i) {
  char name[21];
  std::snprintf(name, sizeof name, "SOCIO %03d", i);
  return name;
}

// Creates MOV.DBF in `dir` with `count` movements: movement i named
// recordName(i), dated in March 2014 on a day that changes every `perDay`
// movements, with amount(i) in an Importe field `amountWidth` wide.
inline void makeMovements(const std::filesystem::path& dir, int count, int perDay, int amountWidth,
                          const std::function<double(int)>& amount) {
  store::Workspace ws(dir);
  ws.DBCREATE("MOV.DBF", {{"Nombre", 'C', 20, 0}, {"Fecha", 'D', 8, 0}, {"Importe", 'N', amountWidth, 2}});
  ASSERT_TRUE(ws.DBUSEAREA(true, "MOV.DBF", "MOV", false));
  store::WorkArea& a = ws.area("MOV");
  for (int i = 1; i <= count; ++i) {
    a.DBAPPEND();
    a.put("Nombre", recordName(i));
    a.put("Fecha", store::makeDate(2014, 3, 1 + (i - 1) / perDay));
    a.put("Importe", amount(i));
  }
}

// The heading of the movements listing: the community, the title and the
// document's name.
inline ReportHeading movementsHeading() {
  ReportHeading h;
  h.headerLines = {text("COMUNIDAD DE REGANTES DE PRUEBA")};
  h.titleLines = {text("LISTADO DE MOVIMIENTOS")};
  h.documentName = "Movimientos";
  return h;
}

// Gives every page of `r` the footer "Página: nnn".
inline void numberPages(TReport& r) {
  TReport* report = &r;
  r.footerLines = {[report] { return "Página: " + STR(report->nPage, 3); }};
}

// A column of one title and one data line; the rest as declared by default.
inline TRColumn column(const std::string& title, ValueProducer data, int size = 0) {
  TRColumn c;
  c.titles = {text(title)};
  c.data = {std::move(data)};
  c.size = size;
  return c;
}

}  // namespace canalix::output::testing
