// The ledger's operations: the ledger key and the year's scope, the entry's
// amounts and their limits, saving and learning concepts under the lock
// idiom, the proposed print range and the two printouts.
#include "accounting/ledger.h"

#include <gtest/gtest.h>

#include "accounting/accounting_fixture.h"
#include "common/child_process.h"
#include "common/placed_canvas.h"
#include "output/cp1252.h"
#include "output/date_format.h"
#include "output/report.h"
#include "ui/record_lock_idiom.h"

namespace canalix::accounting {
namespace {

using canalix::testing::Child;
// A sleeper that returns at once, so any waiting done by the save and learn calls costs the tests
// no time.
const store::Sleeper kNoWait = [](std::chrono::milliseconds) {};

class Ledger : public testing::AccountingDir {
 protected:
  // Appends one entry to GASTOS under the ledger key of `year` with quantity 1, so price and
  // amount are both `importe` and the total is importe + iva; returns what add gives back.
  uint32_t addEntry(int year, store::Date date, const std::string& code, int tipo, double importe, double iva,
                    const std::string& concept_text = "APUNTE") {
    return add("GASTOS", [&](store::WorkArea& g) {
      g.put("AnNum", ledgerKey(year));
      g.put("Fecha", date);
      g.put("Codigo", code);
      g.put("Concepto", concept_text);
      g.put("Tipo", double(tipo));
      g.put("Precio", importe);
      g.put("Cantidad", 1.0);
      g.put("Importe", importe);
      g.put("IVA", iva);
      g.put("Total", importe + iva);
    });
  }
  // A child holding the whole of `table` locked until told to let go.
  std::unique_ptr<Child> tableHolder(const std::string& table) {
    // The child opens the table in a workspace of its own and locks the whole file; it returns 1
    // when the table cannot be opened and 2 when the lock fails, in both cases before signalling.
    auto child = std::make_unique<Child>([this, table](Child& self) {
      store::Workspace other(dir);
      if (!other.DBUSEAREA(true, table + ".DBF", table, true)) return 1;
      if (!other.area(table).FLOCK()) return 2;
      self.signalParent();
      self.waitParent();
      return 0;
    });
    // Blocks until the child has signalled, so the table is locked before the test goes on; the
    // test must call signalChild to let the child end.
    child->waitChild();
    return child;
  }
};

TEST_F(Ledger, TheKeyIsTheYearThreeBlanksAndOneAndTheScopeShowsOnlyItsYear) {
  EXPECT_EQ(ledgerKey(2014), "2014   1");
  addEntry(2014, store::makeDate(2014, 5, 1), "A01", 1, 10, 0);
  addEntry(2013, store::makeDate(2014, 2, 1), "A01", 1, 20, 0);  // dated 2014, kept in the 2013 ledger
  addEntry(2013, store::makeDate(2013, 7, 1), "A01", 1, 30, 0);
  store::WorkArea& g = ws->area("GASTOS");
  // Scopes by the AnNum key, not by date: the 2013 ledger holds the February 2014 entry and the
  // July 2013 one, hence two keys.
  FILTROANO(g, 2013);
  EXPECT_EQ(g.ORDKEYCOUNT(), 2u);
  // After scoping, the area stands on the earliest date: July 2013 comes before February 2014, so
  // the amount read is 30, not 20.
  EXPECT_EQ(g.getNumber("Importe"), 30) << "by date within the year";
  FILTROANO(g, 2014);
  EXPECT_EQ(g.ORDKEYCOUNT(), 1u);
  // A year with no entries gives an empty scope of zero keys.
  FILTROANO(g, 2025);
  EXPECT_EQ(g.ORDKEYCOUNT(), 0u);
}

TEST_F(Ledger, ANewEntryBelongsToTheLedgerYearWhateverItsDate) {
  LedgerEntry e = newEntry(ledgerKey(2013), store::makeDate(2014, 3, 3));
  e.codigo = "A01";
  e.concepto = "LUZ";
  // The reads below take the GASTOS area as standing on the saved record.
  ASSERT_TRUE(saveEntry(port, *ws, e, true, kNoWait));
  store::WorkArea& g = ws->area("GASTOS");
  EXPECT_EQ(g.getText("AnNum"), "2013   1");
  // Parcela and Proveedo come out as "001" although the test never sets them.
  EXPECT_EQ(g.getText("Parcela"), "001");
  EXPECT_EQ(g.getText("Proveedo"), "001");
  // The date is kept as given even though it lies outside the ledger's year.
  EXPECT_EQ(g.getDate("Fecha"), store::makeDate(2014, 3, 3));
}

TEST_F(Ledger, AmountsAreRoundedOnlyWhenStored) {
  struct Case {
    double precio, cantidad, iva, importe, total;
    const char* why;
  };
  // In the second case 3.335 x 3 = 10.005 stores 10.01; in the third the unrounded 0.0125 + 10 =
  // 10.0125 gives a total of 10.01 while the amount alone stores 0.01.
  const std::vector<Case> cases = {
      {0.0125, 1, 0, 0.01, 0.01, "0.0125 stores 0.01"},
      {3.335, 3, 0, 10.01, 10.01, "10.005 stores 10.01"},
      {0.0125, 1, 10, 0.01, 10.01, "the total is the rounded sum of the unrounded amount and the VAT"},
  };
  for (const Case& c : cases) {
    LedgerEntry e = newEntry(ledgerKey(2014), store::makeDate(2014, 1, 2));
    e.codigo = "A01";
    e.precio = c.precio;
    e.cantidad = c.cantidad;
    e.iva = c.iva;
    // ACTUALIZA derives the amount and total from price, quantity and VAT in memory before the
    // save rounds them.
    ACTUALIZA(e);
    ASSERT_TRUE(saveEntry(port, *ws, e, true, kNoWait));
    const store::WorkArea& g = ws->area("GASTOS");
    EXPECT_DOUBLE_EQ(g.getNumber("Importe"), c.importe) << c.why;
    EXPECT_DOUBLE_EQ(g.getNumber("Total"), c.total) << c.why;
  }
}

TEST_F(Ledger, AmountsWiderThanTheirFieldsAreRefused) {
  LedgerEntry e = newEntry(ledgerKey(2014), store::makeDate(2014, 1, 2));
  struct Case {
    EntryNumber which;
    double value;
    bool refused;
    const char* why;
  };
  // amountRefusal returns a value when the number, put in the named field, would not fit that
  // field or would make the derived amount too wide; all cases start from a price of 0.
  const std::vector<Case> cases = {
      {EntryNumber::kPrecio, 999999.9999, false, "the widest price N11.4 holds"},
      {EntryNumber::kPrecio, 1000000, true, "the picture lets a seventh digit through"},
      {EntryNumber::kCantidad, 9999999.99, true, "price 0: fits, but see below"},
      {EntryNumber::kIva, 9999999.99, false, "the widest VAT"},
      {EntryNumber::kIva, 10000000, true, "eight digits"},
  };
  e.precio = 0;
  // Each case works on a copy, so a case's price change does not reach the next one.
  for (const Case& c : cases) {
    LedgerEntry probe = e;
    if (c.which == EntryNumber::kCantidad) probe.precio = 2;  // 2 x 9,999,999.99 overflows the amount
    EXPECT_EQ(amountRefusal(probe, c.which, c.value).has_value(), c.refused) << c.why;
  }
  // With the price left at 0, the same quantity gives an amount of 0 and is accepted.
  EXPECT_FALSE(amountRefusal(e, EntryNumber::kCantidad, 9999999.99).has_value());
  LedgerEntry full = e;
  // 4,999,999.995 x 2 = 9,999,999.99, an amount that fits, so the refusal below comes from the
  // VAT's own width.
  full.precio = 9999999.99 / 2;
  full.cantidad = 2;
  EXPECT_TRUE(amountRefusal(full, EntryNumber::kIva, 90000000).has_value()) << "the VAT itself";
}

TEST_F(Ledger, ANewEntryThatCannotBeAppendedIsReportedAndNothingIsWritten) {
  // GASTOS stays locked by the other process for the whole save attempt.
  const auto holder = tableHolder("GASTOS");
  LedgerEntry e = newEntry(ledgerKey(2014), store::makeDate(2014, 1, 2));
  e.codigo = "A01";
  // The append cannot take the locked table, so saveEntry returns false.
  EXPECT_FALSE(saveEntry(port, *ws, e, true, kNoWait));
  // Lets the child release its lock and end before the table is read again.
  holder->signalChild();
  // A failed append sounds a 400 then a 200 tone and shows the append message once.
  EXPECT_EQ(port.toneFrequencies(), (std::vector<int>{400, 200}));
  ASSERT_EQ(port.callsOf(ui::CallKind::kInfo).size(), 1u) << port.dump();
  EXPECT_EQ(port.callsOf(ui::CallKind::kInfo)[0].text, ui::kAppendMessage);
  // LASTREC of 0 shows that no record was appended.
  EXPECT_EQ(ws->area("GASTOS").LASTREC(), 0u);
}

TEST_F(Ledger, ANewConceptIsOfferedOnceAndAKnownOneIsNotAsked) {
  std::vector<std::string> concepts = CARGACONCEPTOS(*ws);
  // The queued answer "yes" accepts the offer to add the concept.
  port.answer(true);
  // Trailing blanks are trimmed: the question shows "GASOIL", and the concept is found again as
  // "GASOIL" further down.
  EXPECT_TRUE(learnConcept(port, *ws, concepts, "GASOIL  ", kNoWait));
  ASSERT_EQ(port.callsOf(ui::CallKind::kQuestion).size(), 1u);
  EXPECT_EQ(port.callsOf(ui::CallKind::kQuestion)[0].text,
            "El Concepto: ´GASOIL´ no está en base de datos de conceptos. ¿Quiere añadirlo ahora?");
  EXPECT_EQ(port.callsOf(ui::CallKind::kQuestion)[0].title, "Seleccione una opción");
  // The list passed in is updated to match what CARGACONCEPTOS reads back from the table.
  EXPECT_EQ(concepts, CARGACONCEPTOS(*ws));
  // The concept is now known, so learnConcept returns false and asks nothing.
  EXPECT_FALSE(learnConcept(port, *ws, concepts, "GASOIL", kNoWait));
  EXPECT_EQ(port.callsOf(ui::CallKind::kQuestion).size(), 1u) << "no second question";
}

TEST_F(Ledger, ANewConceptThatCannotBeSavedIsReported) {
  // Locks CONCEPTO so that adding the accepted concept fails.
  const auto holder = tableHolder("CONCEPTO");
  std::vector<std::string> concepts = CARGACONCEPTOS(*ws);
  const std::vector<std::string> before = concepts;
  port.answer(true);
  EXPECT_FALSE(learnConcept(port, *ws, concepts, "GASOIL", kNoWait));
  holder->signalChild();
  EXPECT_EQ(port.toneFrequencies(), (std::vector<int>{400, 200}));
  ASSERT_EQ(port.callsOf(ui::CallKind::kInfo).size(), 1u) << port.dump();
  EXPECT_EQ(port.callsOf(ui::CallKind::kInfo)[0].text, ui::kAppendMessage);
  EXPECT_EQ(concepts, before) << "not offered as if it had been kept";
}

TEST_F(Ledger, GroupListItemsAndTheirCodes) {
  addGroup("B02", "LUZ");
  addGroup("A01", "AGUA  ");
  const std::vector<std::string> groups = CARGACODIGOS(*ws);
  // Items read " code - name", sorted by code, with the name's trailing blanks dropped.
  EXPECT_EQ(groups, (std::vector<std::string>{" A01 - AGUA", " B02 - LUZ"}));
  EXPECT_EQ(groupCodeOfItem(groups[1]), "B02");
  EXPECT_EQ(groupItemOfCode(groups, "A01"), " A01 - AGUA");
  // An unknown code gives an empty item.
  EXPECT_EQ(groupItemOfCode(groups, "Z99"), "");
  // An empty item means no group was chosen: COMPRUEBA alerts and returns false.
  EXPECT_FALSE(COMPRUEBA(port, ""));
  EXPECT_EQ(port.callsOf(ui::CallKind::kAlert).at(0).text, "Debe señalar un Grupo de Gastos/Ingresos");
  EXPECT_EQ(port.callsOf(ui::CallKind::kAlert).at(0).title, "¡¡¡ Atención !!!");
}

TEST(LedgerRange, TheQuarterBeforeToday) {
  struct Case {
    store::Date today, from, to;
  };
  // Each case gives the calendar quarter before the one holding today: 15 January and 31 March
  // 2015 both give October to December 2014, while 1 April gives January to March 2015.
  const std::vector<Case> cases = {
      {store::makeDate(2015, 1, 15), store::makeDate(2014, 10, 1), store::makeDate(2014, 12, 31)},
      {store::makeDate(2015, 3, 31), store::makeDate(2014, 10, 1), store::makeDate(2014, 12, 31)},
      {store::makeDate(2015, 4, 1), store::makeDate(2015, 1, 1), store::makeDate(2015, 3, 31)},
      {store::makeDate(2015, 8, 20), store::makeDate(2015, 4, 1), store::makeDate(2015, 6, 30)},
      {store::makeDate(2015, 12, 31), store::makeDate(2015, 7, 1), store::makeDate(2015, 9, 30)},
  };
  for (const Case& c : cases) {
    const DateRange r = proposedRange(c.today);
    // DTOC of today labels which case failed.
    EXPECT_EQ(r.from, c.from) << output::DTOC(c.today);
    EXPECT_EQ(r.to, c.to) << output::DTOC(c.today);
  }
}

using canalix::testing::PlacedCanvas;

// Kind 1 is the summary and kind 2 the detail; type 1 lists the expenses in the detail.
LedgerReport yearReport(int kind, int type = 1) {
  LedgerReport r;
  r.kind = kind;
  r.type = type;
  r.ledgerKey = ledgerKey(2014);
  r.communityName = "C.R. DE PRUEBA";
  return r;
}

TEST_F(Ledger, SummaryLinesPerGroupTotalsAndANegativeBalance) {
  addGroup("A01", "AGUA");
  addEntry(2014, store::makeDate(2014, 2, 1), "A01", 1, 100, 21);
  addEntry(2014, store::makeDate(2014, 3, 1), "A01", 1, 50, 0);
  // B02 is not in CODIGOS, so its line is labelled "Código inexistente".
  addEntry(2014, store::makeDate(2014, 3, 1), "B02", 2, 30, 0);  // income of a group CODIGOS lacks
  // Dated 2014 but filed under the 2013 key, so the 2014 summary leaves it out.
  addEntry(2013, store::makeDate(2014, 3, 1), "A01", 1, 999, 0);  // another year
  PlacedCanvas c;
  ASSERT_TRUE(summaryPrintout(port, *ws, c, yearReport(1)));
  EXPECT_EQ(c.pages, 1);
  EXPECT_EQ(c.at(1, 1), "RESUMEN Gastos/Ingresos de  C.R. DE PRUEBA -  Año 2014");
  // Group lines are placed 0.5 apart, the first at 3.3 in the canvas's position units.
  EXPECT_EQ(c.at(3.3, 1), "A01  AGUA");
  EXPECT_EQ(c.at(3.8, 1), "B02  Código inexistente");
  // Right-aligned amounts are drawn from where they end.
  std::vector<std::string> second;
  // Keeps the texts on B02's row that do not start at the label's column, that is, its amounts.
  for (const auto& t : c.said)
    if (t.row == c.Cmtr2Pix(3.8, 1).row && t.col != c.Cmtr2Pix(3.8, 1).col) second.push_back(t.text);
  EXPECT_EQ(second, (std::vector<std::string>{"         30,00", "         30,00"}))
      << "income only: the three expense columns and the VAT blank";
  EXPECT_TRUE(c.saw("SALDO (Ingresos - Gastos )"));
  // Expenses total 100 + 21 + 50 = 171 from the two A01 entries and income 30 from B02; the
  // balance is the second to last text drawn.
  EXPECT_EQ(c.said[c.said.size() - 2].text, "       -141,00") << "30 - 171 with its minus sign";
  EXPECT_FALSE(c.saw("999")) << "the 2013 ledger is not read";
}

TEST_F(Ledger, SummaryOfAnEmptyYearWarnsWithALowTone) {
  PlacedCanvas c;
  // With no entries for the year the summary returns false, opens no page, sounds one tone of 80
  // and alerts once.
  EXPECT_FALSE(summaryPrintout(port, *ws, c, yearReport(1)));
  EXPECT_EQ(c.pages, 0);
  EXPECT_EQ(port.toneFrequencies(), (std::vector<int>{80}));
  ASSERT_EQ(port.callsOf(ui::CallKind::kAlert).size(), 1u);
  EXPECT_EQ(port.callsOf(ui::CallKind::kAlert)[0].text, "Empresa sin Ingresos/Gastos en ese año");
  // This alert's title starts with a blank, unlike the one COMPRUEBA raises.
  EXPECT_EQ(port.callsOf(ui::CallKind::kAlert)[0].title, " ¡¡¡ Atención !!!");
}

TEST_F(Ledger, DetailListsTheChosenTypeGroupByGroup) {
  addGroup("A01", "AGUA");
  addEntry(2014, store::makeDate(2014, 2, 1), "A01", 1, 100, 21, "BOMBA");
  addEntry(2014, store::makeDate(2014, 3, 1), "A01", 2, 50, 0, "VENTA");
  addEntry(2014, store::makeDate(2014, 3, 5), "C03", 1, 7, 0, "SELLOS");
  PlacedCanvas c;
  // This canvas measures letters by an estimate wider than the printer's and
  // cannot turn the page: the report asks to print cut.
  port.answer(true);
  ASSERT_TRUE(detailPrintout(port, *ws, c, yearReport(2, 1), false));
  EXPECT_GE(c.pages, 1);
  EXPECT_TRUE(c.saw("DESGLOSE de los Gastos de  C.R. DE PRUEBA -  Año 2014 "));
  EXPECT_TRUE(c.saw("Grupo A01-AGUA"));
  // C03 is not in CODIGOS, so its heading reads "Grupo inexistente".
  EXPECT_TRUE(c.saw("Grupo inexistente"));
  EXPECT_TRUE(c.saw("BOMBA"));
  EXPECT_TRUE(c.saw("SELLOS"));
  // The A01 entry with Tipo 2 is income and is left out of a type 1 listing.
  EXPECT_FALSE(c.saw("VENTA")) << "income is not in the expenses' listing";
  EXPECT_TRUE(c.saw("Total Grupo A01...................."));
  EXPECT_TRUE(c.saw("Total Grupo C03....................")) << "each footer names the group it closes";
  EXPECT_TRUE(c.saw("Página:   1"));
}

}  // namespace
}  // namespace canalix::accounting
