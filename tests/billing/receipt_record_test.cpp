// The receipt record operations: a new receipt's values, the editing rules,
// the labels and breakdown, the checks, the two saves, the cash-book entry
// and the bulk change of payment data.
#include "billing/receipt_record.h"

#include <gtest/gtest.h>

#include "billing/billing_fixture.h"
#include "members/bank_codes.h"
#include "output/date_format.h"
#include "output/text_format.h"
#include "ui/record_lock_idiom.h"

namespace canalix::billing {

// Lets gtest print a BreakdownLine in failure messages as its four columns, so a failed comparison
// of breakdown vectors shows which text, quantity, price or amount differs.
void PrintTo(const BreakdownLine& l, std::ostream* os) {
  *os << "{" << l.text << " | " << l.quantity << " | " << l.price << " | " << l.amount << "}";
}

namespace {

using testing::BillingDir;
using testing::noWait;

// Takes day, month, year in the order dates are written in this file's cases and hands them to
// makeDate in year, month, day order.
store::Date day(int d, int m, int y) { return store::makeDate(y, m, d); }

class ReceiptRecord : public BillingDir {};

// A fresh receipt copies the holder, parcel and tariff from the fixture's data; text fields keep
// their stored widths, so the surname carries nine trailing spaces and the member number is
// right-aligned in four places.
TEST_F(ReceiptRecord, NewReceiptTakesHolderParcelAndTariff) {
  const ReceiptValues r = freshReceipt(2014);
  EXPECT_EQ(r.text("Ano"), "2014");
  // The number is left as two blanks for the user to fill; the number check below refuses exactly
  // this value.
  EXPECT_EQ(r.text("NumRecibo"), "  ");
  EXPECT_EQ(r.text("Numparcela"), "00001");
  EXPECT_EQ(r.text("NumSocio"), "   1");
  EXPECT_EQ(r.text("Ape1"), std::string("GARCIA").append(9, ' '));
  EXPECT_EQ(r.number("Pago"), 2);
  EXPECT_EQ(r.text("Cuenta"), "21000418450200051332");
  EXPECT_EQ(r.number("Superficie"), 2.50);
  EXPECT_EQ(r.number("Derechos"), 100);
  EXPECT_EQ(r.number("CoAB"), 2);
  EXPECT_TRUE(r.logical("Porcentaje"));
  EXPECT_EQ(r.text("CoEnti1").substr(0, 10), "CAJA RURAL");
  EXPECT_EQ(r.number("ActMetros"), 0);
  EXPECT_TRUE(r.date("FPago").empty());
  EXPECT_EQ(r.number("ITotal"), 0);
}

// Unlimited rights in the configuration are taken as bulk generation takes
// them, so a receipt made by hand bills like the period's others.
TEST_F(ReceiptRecord, ConfiguredRightsOfZeroAreUnlimited) {
  // Rights of 0 in the configuration become 9999 on the fresh receipt, a figure no consumption
  // reaches.
  setConfig([](store::WorkArea& f) { f.put("Derechos", 0.0); });
  ReceiptValues r = freshReceipt();
  EXPECT_EQ(r.number("Derechos"), 9999);
  // A value the user types is used as typed, 0 included.
  r.set("Derechos", 0.0);
  r.set("ActMetros", 100.0);
  // With rights typed as 0 there is no normal band: the billed rights and the normal consumption
  // are both 0, and all 100 m3 land in the second excess band.
  const ReceiptAmounts a = CALCULARECIBO(calculationInput(r, schedule()));
  EXPECT_EQ(a.derechosT, 0);
  EXPECT_EQ(a.iConsumo, 0);
  EXPECT_EQ(a.lSobre2, 100);
}

TEST_F(ReceiptRecord, ParcelAccountGoesBeforeTheMembers) {
  // The new parcel carries its own account, and that account wins over the holder's on a fresh
  // receipt.
  parcel = addParcel("00002", "   1", 1.0, "20770024003102575766");
  EXPECT_EQ(freshReceipt().text("Cuenta"), "20770024003102575766");
}

TEST_F(ReceiptRecord, WhichFieldMayChange) {
  struct Rule {
    const char* field;
    EditorState state;
    bool editable;
  };
  // The four states cover a receipt being created, an open editable one, one that may not be
  // modified, and one already paid when it was opened with a 10 % surcharge.
  const EditorState fresh{.isNew = true, .modifiable = true};
  const EditorState open{.modifiable = true};
  const EditorState locked{.modifiable = false};
  const EditorState paid{.modifiable = true, .unpaid = false, .paidOnOpen = true, .recargo = 10};
  // The rules show that identity and tariff fields close when the receipt is locked or paid, the
  // number and year are open only while creating, computed totals are never open, and payment
  // fields stay open on a locked receipt but close once it was paid on opening.
  const std::vector<Rule> rules = {
      {"Nomb", fresh, true},
      {"Nomb", open, true},
      {"Nomb", locked, false},
      {"Nomb", paid, false},
      {"Superficie", open, true},
      {"Mantenim", locked, false},
      {"NumRecibo", fresh, true},
      {"NumRecibo", open, false},
      {"Ano", fresh, true},
      {"Ano", open, false},
      {"Numparcela", fresh, false},
      {"DerechosT", fresh, false},
      {"Consumo", fresh, false},
      {"ITotal", fresh, false},
      {"ITotalyR", fresh, false},
      {"IRecargo", fresh, false},
      {"FPago", paid, true},
      {"FPago", locked, true},
      {"Recargo", locked, true},
      {"Recargo", paid, false},
      {"FLimite", locked, true},
      {"FLimite", paid, false},
      {"Pago", locked, true},
      {"Pago", paid, false},
      {"Cuenta", locked, false},
      {"Cuenta", {.pago = 2}, true},
      {"Cuenta", {.unpaid = false, .pago = 2}, false},
      {"LRecargo", paid, true},
      {"LRecargo", {.unpaid = false, .recargo = 0}, false},
      {"LRecargo", {.recargo = 5}, false},
      {"FPagoRe", {.unpaid = false, .paidOnOpen = true, .surchargeUnpaid = true}, true},
      {"FPagoRe", {.unpaid = false, .paidOnOpen = false, .surchargeUnpaid = true}, false},
      {"FPagoRe", paid, false},
  };
  // The field name is streamed so a failing row of the table can be told apart.
  for (const Rule& r : rules) EXPECT_EQ(fieldEditable(r.field, r.state), r.editable) << r.field;
  // On these three cases isModifiable is true when either flag is true and false only when both
  // are false.
  EXPECT_TRUE(isModifiable(true, false));
  EXPECT_FALSE(isModifiable(false, false));
  EXPECT_TRUE(isModifiable(false, true));
}

TEST_F(ReceiptRecord, PaymentStateAndModel) {
  // A receipt without a payment date is unpaid whatever the surcharge flag says; with a date, the
  // flag alone decides between surcharge owed and paid.
  EXPECT_EQ(paymentState({}, false), PaymentState::kUnpaid);
  EXPECT_EQ(paymentState({}, true), PaymentState::kUnpaid);  // a stray flag on an unpaid receipt
  EXPECT_EQ(paymentState(day(1, 2, 2014), true), PaymentState::kSurchargeOwed);
  EXPECT_EQ(paymentState(day(1, 2, 2014), false), PaymentState::kPaid);
  // Pending means unpaid or with the surcharge still owed; only a dated payment with the flag
  // clear is not pending.
  EXPECT_TRUE(isPending({}, false));
  EXPECT_TRUE(isPending(day(1, 2, 2014), true));
  EXPECT_FALSE(isPending(day(1, 2, 2014), false));
  ReceiptValues r;
  // Only CoAB 1 shows model A; 2 and the unset 0 both show model B.
  for (const auto& [coAB, modelA] : std::vector<std::pair<double, bool>>{{1, true}, {2, false}, {0, false}}) {
    r.set("CoAB", coAB);
    EXPECT_EQ(showsModelA(r), modelA) << coAB;
  }
}

TEST_F(ReceiptRecord, UnitAndDeadlineLabels) {
  // The index selects the unit family, and each family has its own texts for price, excess price,
  // excess and unit.
  EXPECT_EQ(unitLabels(0).price, "Precio m3 consumido");
  EXPECT_EQ(unitLabels(1).excessPrice, "Precio m3 sobrepasado");
  EXPECT_EQ(unitLabels(2).excess, "kWh sobrepasado");
  EXPECT_EQ(unitLabels(3).unit, "h.");
  // A nonzero argument, 5 here, gives the voluntary-payment wording; 0 gives the without-surcharge
  // wording.
  EXPECT_EQ(deadlineLabel(5), "Fecha límite de pago voluntario");
  EXPECT_EQ(deadlineLabel(0), "Fecha límite de pago sin recargo");
}

TEST_F(ReceiptRecord, BreakdownLinesOfModelB) {
  ReceiptValues r = freshReceipt();
  r.set("ActMetros", 780.0);
  // Worked total: maintenance 2,50 units times 3,10 € times 2 months is 15,50; 780 m3 split into
  // 500 normal at 0,12, 250 up to half of the rights at 0,20 and 30 beyond at 0,35; the canon 2,50
  // times 1,00 € times 2 months is 5,00; together 141,00, the ITotal the save test expects.
  const ReceiptAmounts a = CALCULARECIBO(calculationInput(r, schedule()));
  const std::vector<BreakdownLine> opened = breakdown(r, a, false);
  const std::vector<BreakdownLine> expected = {
      {"Mantenimiento 2,50 unidades de medida (marjales)", "    2 mes.", "  3,10 €", "   15,50"},
      {"Consumo normal", " 500 m3", "  0,12 €", "   60,00"},
      {"Consumo sobrepasado hasta el 50% de derechos", " 250 m3", "  0,20 €", "   50,00"},
      {"Consumo sobrepasado más del 50% de derechos", "  30 m3", "  0,35 €", "   10,50"},
      {"Canon de la Confederación", "    2 mes.", "  1,00 €", "    5,00"},
  };
  EXPECT_EQ(opened, expected);
  // The third argument only switches the unit wording of the maintenance line; the amounts come
  // from the same ReceiptAmounts.
  EXPECT_EQ(breakdown(r, a, true)[0].text, "Mantenimiento 2,50 unidades de superficie");
  // Width in units, and the second band gone back inside the first.
  r.set("Porcentaje", false);
  r.set("ActMetros", 520.0);
  // 520 m3 against 500 of rights leaves 20 m3 of excess, which fits inside the 50 m3 band, so the
  // second excess line is dropped and four lines remain.
  const std::vector<BreakdownLine> inside =
      breakdown(r, CALCULARECIBO(calculationInput(r, schedule())), true);
  ASSERT_EQ(inside.size(), 4u);
  EXPECT_EQ(inside[2].text, "Consumo sobrepasado hasta 50 m3");
  EXPECT_EQ(inside[2].quantity, "  20 m3");
}

TEST_F(ReceiptRecord, NumberAndYearChecks) {
  // Stores receipt 03 of 2013 so that the number check has a taken number to find.
  saveNew(freshReceipt(2013), "03", 0, 10);
  struct Check {
    std::string number, year;
    std::string message;  // empty: accepted
  };
  // A number needs two non-blank characters, is refused when that year already has it, and is free
  // again in another year.
  const std::vector<Check> numbers = {
      {"3 ", "2013", std::string(kNumberShort)},
      {"  ", "2013", std::string(kNumberShort)},
      {"03", "2013", std::string(kNumberTaken)},  // any parcel's receipt of that year and number
      {"04", "2013", ""},
      {"03", "2014", ""},
  };
  for (const Check& c : numbers) {
    // ok must agree with the message: an empty message is the only accepted outcome.
    const members::Verdict v = checkReceiptNumber(*ws, c.number, c.year);
    EXPECT_EQ(v.message, c.message) << c.number << "/" << c.year;
    EXPECT_EQ(v.ok, c.message.empty());
  }
  // A year needs four digits and must be 2005 or later.
  const std::vector<Check> years = {
      {"", "201 ", std::string(kYearShort)}, {"", "2004", std::string(kYearEarly)}, {"", "2005", ""}};
  for (const Check& c : years) EXPECT_EQ(checkReceiptYear(c.year).message, c.message) << c.year;
}

TEST_F(ReceiptRecord, FullSaveOfANewReceipt) {
  // The last two arguments differ by 780, which is the Consumo stored; the other fields come from
  // the same calculation as the model B breakdown above.
  const uint32_t recno = saveNew(freshReceipt(), "01", 100, 880);
  auto r = read("RECIBOS", recno);
  EXPECT_EQ(r->getText("NumRecibo"), "01");
  EXPECT_EQ(r->getText("Nombre").substr(0, 17), "GARCIA LOPEZ JUAN");
  EXPECT_EQ(r->getNumber("Consumo"), 780);
  EXPECT_EQ(r->getNumber("DerechosT"), 500);
  EXPECT_EQ(r->getNumber("LSobre2"), 30);
  EXPECT_EQ(r->getNumber("ITotal"), 141.00);
  EXPECT_EQ(r->getNumber("ITotalyR"), 141.00);
  EXPECT_EQ(r->getText("CoCuen1"), "30580000000000000000");
  EXPECT_EQ(r->getNumber("Contador"), 2);
  // An empty concept is stored blank-padded to the field's 25 characters.
  EXPECT_EQ(r->getText("Concepto"), std::string(25, ' '));
}

TEST_F(ReceiptRecord, ComputedFieldTooWideRefusesBeforeAnything) {
  ReceiptValues r = freshReceipt();
  r.set("NumRecibo", "01");
  // The width checks run before any lock or write, so the refusal leaves the table empty, raises
  // one alert naming the too-wide field, and sounds no tone.
  r.set("ActMetros", 99999999.0);  // a second band far beyond its five digits
  EditorState st{.isNew = true, .modifiable = true, .pago = 2};
  EXPECT_FALSE(saveReceipt(port, *ws, r, st, schedule(), noWait));
  EXPECT_EQ(count("RECIBOS"), 0u);
  ASSERT_EQ(port.callsOf(ui::CallKind::kAlert).size(), 1u) << port.dump();
  EXPECT_NE(port.calls().back().text.find("LSobre2"), std::string::npos);
  EXPECT_TRUE(port.toneFrequencies().empty());
}

// A receipt's tariff never follows later changes of the configuration: a
// receipt keeps the surcharge schedule it was issued with, its tiers and
// their per cents, when it is saved again after the configuration moved on.
TEST_F(ReceiptRecord, ResavedReceiptKeepsTheScheduleItWasIssuedWith) {
  struct Schedule {
    double sinRConR, porRe1, porRe2, porRe3;
  };
  struct Case {
    const char* number;
    Schedule issued, later;
    double mantenim;  // on re-saving: 3.10 keeps ITotal 141.00, 4.10 makes it 146.00
    double porRe1, toRe1, porRe2, toRe2;  // stored after re-saving
  } cases[] = {
      {"01", {2, 10, 0, 0}, {3, 15, 5, 20}, 4.10, 10, 160.60, 0, 0},  // one tier stays one, at its own 10 %
      {"02", {3, 0, 5, 20}, {1, 0, 0, 0}, 3.10, 5, 148.05, 20, 169.20},  // two tiers, though none now
  };
  // Writes the four schedule values into the configuration record before each save, so the issued
  // and later schedules can differ within one case.
  const auto configure = [&](const Schedule& s) {
    setConfig([&](store::WorkArea& f) {
      f.put("SinRConR", s.sinRConR);
      f.put("PorRe1", s.porRe1);
      f.put("PorRe2", s.porRe2);
      f.put("PorRe3", s.porRe3);
    });
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    configure(c.issued);
    // Saved with the issued schedule in force; the configuration is switched to the later one
    // right after.
    const uint32_t recno = saveNew(freshReceipt(), c.number, 100, 880);
    configure(c.later);
    store::WorkArea& recibos = ws->area("RECIBOS");
    recibos.DBGOTO(recno);
    ReceiptValues r = readReceipt(recibos);
    // issuedSchedule reads the schedule back from the receipt record itself, not from the
    // configuration.
    EXPECT_EQ(issuedSchedule(r).sinRConR, int(c.issued.sinRConR));
    r.set("Mantenim", c.mantenim);
    // Traces: case 01 with Mantenim 4,10 has ITotal 146,00 and its single 10 % tier gives 160,60;
    // case 02 keeps 141,00, and its 5 % and 20 % tiers give 148,05 and 169,20.
    ASSERT_TRUE(saveReceipt(port, *ws, r, {.modifiable = true, .pago = 2}, schedule(), noWait)) << port.dump();
    auto on = read("RECIBOS", recno);
    EXPECT_EQ(on->getNumber("SinRConR"), c.issued.sinRConR);
    EXPECT_EQ(on->getNumber("PorRe1"), c.porRe1);
    EXPECT_EQ(on->getNumber("ToRe1"), c.toRe1);
    EXPECT_EQ(on->getNumber("PorRe2"), c.porRe2);
    EXPECT_EQ(on->getNumber("ToRe2"), c.toRe2);
  }
}

// A charge without a price is no charge: its text must not reach the printed
// receipt. The third needs both quantity and price at 0 to be cleared.
TEST_F(ReceiptRecord, ChargesWithoutAPriceAreClearedBySaving) {
  // One stored receipt is re-saved for every case, so each case starts from the previous case's
  // stored charges.
  const uint32_t recno = saveNew(freshReceipt(), "01", 100, 880);
  store::WorkArea& recibos = ws->area("RECIBOS");
  struct Case {
    double adicio1Pr, adicio3M, adicio3Pr;
    std::string adicio1, adicio3;  // stored, trimmed
    double iAdicio3;
  } cases[] = {
      {0, 0, 0, "", "", 0},
      {1, 0, 2, "Canon", "Limpieza", 0},  // a price alone keeps the third charge
      {1, 3, 2, "Canon", "Limpieza", 6},
      {0, 3, 0, "", "Limpieza", 0},  // a quantity alone too
  };
  for (const Case& c : cases) {
    // Packs the three numbers into one traced value, for example 132 for prices 1 and 2 with
    // quantity 3.
    SCOPED_TRACE(c.adicio1Pr * 100 + c.adicio3M * 10 + c.adicio3Pr);
    recibos.DBGOTO(recno);
    ReceiptValues r = readReceipt(recibos);
    r.set("Adicio1", "Canon");
    r.set("Adicio1Pr", c.adicio1Pr);
    r.set("Adicio2", "Derrama");  // price 0 throughout
    r.set("Adicio3", "Limpieza");
    r.set("Adicio3M", c.adicio3M);
    r.set("Adicio3Pr", c.adicio3Pr);
    ASSERT_TRUE(saveReceipt(port, *ws, r, {.modifiable = true, .pago = 2}, schedule(), noWait)) << port.dump();
    auto on = read("RECIBOS", recno);
    EXPECT_EQ(output::ALLTRIM(on->getText("Adicio1")), c.adicio1);
    EXPECT_EQ(on->getNumber("Adicio1Pr"), c.adicio1Pr);
    EXPECT_EQ(output::ALLTRIM(on->getText("Adicio2")), "");
    EXPECT_EQ(output::ALLTRIM(on->getText("Adicio3")), c.adicio3);
    EXPECT_EQ(on->getNumber("Adicio3M"), c.adicio3M);
    EXPECT_EQ(on->getNumber("Adicio3Pr"), c.adicio3Pr);
    // The third charge's amount is quantity times price, 3 times 2 giving 6, and 0 when either is
    // 0.
    EXPECT_EQ(on->getNumber("IAdicio3"), c.iAdicio3);
  }
}

TEST_F(ReceiptRecord, CompanyKeepsItsName) {
  // The member added here has a company name and no personal name parts.
  member = addMember("   2", "", "", "", "E", 1, "", "RIEGOS DEL SUR S.L.");
  parcel = addParcel("00002", "   2", 1.0);
  ReceiptValues r = freshReceipt();
  r.set("Nomb", "X");  // typed over by mistake: no effect on a company's name
  // The stored name is the company's whatever Nomb holds.
  const uint32_t recno = saveNew(r, "01", 0, 10);
  EXPECT_EQ(read("RECIBOS", recno)->getText("Nombre").substr(0, 19), "RIEGOS DEL SUR S.L.");
}

TEST_F(ReceiptRecord, PaymentOnlySaveWithoutModiReci) {
  // Readings 0 and 780 give the same 780 m3 as 100 and 880, so ITotal is again 141,00.
  const uint32_t recno = saveNew(freshReceipt(), "01", 0, 780);
  store::WorkArea& recibos = ws->area("RECIBOS");
  recibos.DBGOTO(recno);
  ReceiptValues r = readReceipt(recibos);
  r.set("Recargo", 10.0);
  r.set("Mantenim", 50.0);  // would change the amounts in a full save
  r.set("Nomb", "PEDRO");
  r.set("FLimite", day(31, 3, 2014));
  // With modifiable false the save writes only the payment data: the new Mantenim and name are
  // ignored, while the surcharge and deadline are stored.
  EditorState st{.modifiable = false, .pago = 2, .recargo = 10};
  ASSERT_TRUE(saveReceipt(port, *ws, r, st, schedule(), noWait)) << port.dump();
  auto on = read("RECIBOS", recno);
  EXPECT_EQ(on->getNumber("Recargo"), 10);
  // The surcharge is 10 % of 141,00, giving 14,10 and a total with surcharge of 155,10, while
  // ITotal stays 141,00.
  EXPECT_EQ(on->getNumber("IRecargo"), 14.10);
  EXPECT_EQ(on->getNumber("ITotalyR"), 155.10);
  EXPECT_EQ(on->getNumber("ITotal"), 141.00);
  EXPECT_EQ(on->getNumber("Mantenim"), 3.10);
  EXPECT_EQ(on->getText("Nomb").substr(0, 5), "JUAN ");
  EXPECT_EQ(on->getDate("FLimite"), day(31, 3, 2014));
}

TEST_F(ReceiptRecord, SurchargeUnpaidFlag) {
  const uint32_t recno = saveNew(freshReceipt(), "01", 0, 780);
  store::WorkArea& recibos = ws->area("RECIBOS");
  struct Step {
    store::Date fPago, fPagoRe;
    bool ticked, stored;
  };
  // The ticked flag is stored only when there is a payment date and no surcharge payment date;
  // otherwise the save clears it.
  const std::vector<Step> steps = {
      {day(1, 4, 2014), {}, true, true},                // paid, surcharge still owed
      {day(1, 4, 2014), day(9, 4, 2014), true, false},  // the surcharge paid
      {{}, {}, true, false},                            // no payment date: nothing owed apart
  };
  for (const Step& s : steps) {
    recibos.DBGOTO(recno);
    ReceiptValues r = readReceipt(recibos);
    r.set("Recargo", 10.0);
    r.set("FPago", s.fPago);
    r.set("FPagoRe", s.fPagoRe);
    r.set("LRecargo", s.ticked);
    ASSERT_TRUE(saveReceipt(port, *ws, r, {.modifiable = true, .pago = 2}, schedule(), noWait));
    EXPECT_EQ(read("RECIBOS", recno)->getLogical("LRecargo"), s.stored);
  }
}

// The SEPA data have their own dialog, which may save while the editor is open.
TEST_F(ReceiptRecord, SaveLeavesTheSepaDataAlone) {
  const uint32_t recno = saveNew(freshReceipt(), "01", 0, 10);
  store::WorkArea& recibos = ws->area("RECIBOS");
  recibos.DBGOTO(recno);
  ReceiptValues r = readReceipt(recibos);
  // Writes the mandate directly under a record lock after the editor read its values, as the SEPA
  // dialog would.
  ASSERT_TRUE(recibos.RLOCK());
  recibos.put("RMandato", std::string("MANDATO-1"));
  recibos.DBRUNLOCK();
  recibos.DBCOMMIT();
  // The save starts from values read before the mandate was written, and the mandate must survive
  // it.
  ASSERT_TRUE(saveReceipt(port, *ws, r, {.modifiable = true, .pago = 2}, schedule(), noWait));
  EXPECT_EQ(read("RECIBOS", recno)->getText("RMandato").substr(0, 9), "MANDATO-1");
}

TEST_F(ReceiptRecord, LockedReceiptWritesNothing) {
  const uint32_t recno = saveNew(freshReceipt(), "01", 0, 10);
  store::WorkArea& recibos = ws->area("RECIBOS");
  recibos.DBGOTO(recno);
  ReceiptValues r = readReceipt(recibos);
  r.set("FPago", day(2, 2, 2014));
  port.clear();
  // Another process holds the record lock until it is signalled, so the save cannot lock the
  // receipt.
  auto holder = recordHolder("RECIBOS", recno);
  // A failed lock gives the two-tone signal and the lock message, and the payment date is not
  // written.
  EXPECT_FALSE(saveReceipt(port, *ws, r, {.modifiable = true, .pago = 2}, schedule(), noWait));
  holder->signalChild();
  // Releasing the holder and reaping it with exit status 0 shows it held the lock as intended.
  EXPECT_EQ(holder->wait(), 0);
  EXPECT_EQ(port.toneFrequencies(), (std::vector<int>{400, 200}));
  EXPECT_EQ(port.calls().back().text, ui::kLockMessage);
  EXPECT_TRUE(read("RECIBOS", recno)->getDate("FPago").empty());
}

TEST_F(ReceiptRecord, CashBookEntryOfACashPayment) {
  ReceiptValues fresh = freshReceipt(2013);
  // Pago 3 is the cash payment this test is about; the cash-book offer needs it together with a
  // payment date.
  fresh.set("Pago", 3.0);
  fresh.set("Concepto", "Enero-Febrero/2013");
  const uint32_t recno = saveNew(fresh, "01", 0, 780);
  store::WorkArea& recibos = ws->area("RECIBOS");
  recibos.DBGOTO(recno);
  ReceiptValues r = readReceipt(recibos);
  r.set("FPago", day(15, 3, 2013));
  const EditorState st{.modifiable = true, .pago = 3};
  ASSERT_TRUE(saveReceipt(port, *ws, r, st, schedule(), noWait));
  EXPECT_TRUE(cashBookOffered(r, st));
  EXPECT_EQ(cashBookQuestion(r),
            "\r\nQuiere anotar este pago en el libro de Caja ?\r\n\r\n15-03-2013 - Recibo 00001/01/2013  - "
            "Enero-Febrero/2013 - 141,00 - GARCIA LOPEZ JUAN");
  // Answers the cash-book question with yes, so offerCashBook writes one CAJA entry.
  port.answer(true);
  EXPECT_TRUE(offerCashBook(port, *ws, r, st, noWait));
  ASSERT_EQ(count("CAJA"), 1u);
  auto caja = read("CAJA", 1);
  EXPECT_EQ(caja->getDate("Fecha"), day(15, 3, 2013));
  EXPECT_EQ(caja->getNumber("Importe"), 141.00);
  // The entry's concept is the receipt part of the question cut to 40 characters, which is why the
  // period ends in 20.
  EXPECT_EQ(caja->getText("Concepto"), "Recibo 00001/01/2013  - Enero-Febrero/20");
  EXPECT_EQ(caja->getNumber("Tipo"), 1);
  EXPECT_EQ(caja->getText("Cliente").substr(0, 18), "GARCIA LOPEZ JUAN ");
  // Re-opened paid: no offer, whatever is saved.
  const EditorState reopened{.modifiable = true, .unpaid = false, .paidOnOpen = true, .pago = 3};
  // An editor state paid on opening blocks the offer even though the values would qualify.
  EXPECT_FALSE(cashBookOffered(r, reopened));
  EXPECT_FALSE(offerCashBook(port, *ws, r, reopened, noWait));
  // Not in cash, or still unpaid: no offer either.
  r.set("Pago", 1.0);
  EXPECT_FALSE(cashBookOffered(r, st));
  r.set("Pago", 3.0);
  r.set("FPago", store::Date{});
  EXPECT_FALSE(cashBookOffered(r, st));
  EXPECT_EQ(count("CAJA"), 1u);
}

TEST_F(ReceiptRecord, BulkChangeOfPaymentData) {
  std::vector<uint32_t> records;
  for (const char* n : {"01", "02", "03"}) records.push_back(saveNew(freshReceipt(), n, 0, 780));
  store::WorkArea& recibos = ws->area("RECIBOS");
  recibos.DBGOTO(records[0]);
  port.clear();
  // "No" writes nothing.
  port.answer(false);
  // Declining the confirmation returns nullopt rather than a count of 0, and no record gets the
  // date.
  EXPECT_EQ(updateSelectedReceipts(port, recibos, records, {.fPago = day(1, 5, 2014)}, noWait), std::nullopt);
  // The confirmation defaults to No, so a hasty Enter writes nothing.
  EXPECT_EQ(port.calls()[0].defaultAnswer, ui::DefaultAnswer::kNo);
  EXPECT_EQ(port.calls()[0].title, "Modificar registros seleccionados");
  EXPECT_EQ(port.calls()[0].text, bulkQuestion());
  EXPECT_TRUE(read("RECIBOS", records[1])->getDate("FPago").empty());
  // One of them held by another copy: skipped, the others written.
  auto holder = recordHolder("RECIBOS", records[1]);
  port.answer(true);
  EXPECT_EQ(
      updateSelectedReceipts(port, recibos, records, {.fPago = day(1, 5, 2014), .recargo = 5.0}, noWait), 2);
  holder->signalChild();
  EXPECT_EQ(holder->wait(), 0);
  EXPECT_EQ(port.toneFrequencies(), (std::vector<int>{400, 200}));
  // The cursor is back on the record it stood on before the bulk change.
  EXPECT_EQ(recibos.RECNO(), records[0]);
  auto first = read("RECIBOS", records[0]);
  EXPECT_EQ(first->getDate("FPago"), day(1, 5, 2014));
  EXPECT_EQ(first->getNumber("Recargo"), 5);
  // A 5 % surcharge on 141,00 gives 7,05 and a total of 148,05; FLimite stays empty because the
  // change did not set it.
  EXPECT_EQ(first->getNumber("IRecargo"), 7.05);
  EXPECT_EQ(first->getNumber("ITotalyR"), 148.05);
  EXPECT_TRUE(first->getDate("FLimite").empty());
  EXPECT_TRUE(read("RECIBOS", records[1])->getDate("FPago").empty());
  // An empty number names the whole year; a number names the single receipt.
  EXPECT_EQ(bulkHeading("2014", ""), "Recibos del año 2014");
  EXPECT_EQ(bulkHeading("2014", "03"), "Recibo 03/2014");
  EXPECT_EQ(bulkCount(3), "3 recibos seleccionados");
}

TEST_F(ReceiptRecord, AccountCheckedUnlessPaidOnOpening) {
  const uint32_t recno = saveNew(freshReceipt(), "01", 0, 10);
  store::WorkArea& recibos = ws->area("RECIBOS");
  recibos.DBGOTO(recno);
  ReceiptValues r = readReceipt(recibos);
  // The save stops on the account check before writing, with the same message checkAccount returns
  // for direct debit.
  r.set("Cuenta", "21000418450200051333");  // a wrong check digit
  r.set("FPago", day(2, 2, 2014));
  port.clear();
  EXPECT_FALSE(saveReceipt(port, *ws, r, {.modifiable = true, .pago = 2}, schedule(), noWait));
  ASSERT_EQ(port.callsOf(ui::CallKind::kAlert).size(), 1u);
  EXPECT_EQ(port.calls()[0].text, members::checkAccount("21000418450200051333", 2).message);
  EXPECT_TRUE(read("RECIBOS", recno)->getDate("FPago").empty());
  // Direct debit without an account is refused too; a transfer needs none.
  r.set("Cuenta", "");
  EXPECT_FALSE(saveReceipt(port, *ws, r, {.modifiable = true, .pago = 2}, schedule(), noWait));
  r.set("Pago", 1.0);
  EXPECT_TRUE(saveReceipt(port, *ws, r, {.modifiable = true, .pago = 1}, schedule(), noWait));
  // A receipt paid when opened cannot have its account changed, so it is not held to it.
  recibos.DBGOTO(recno);
  r = readReceipt(recibos);
  // Paid on opening, the receipt is saved with direct debit despite its account not being checked.
  r.set("Pago", 2.0);
  EXPECT_TRUE(saveReceipt(port, *ws, r, {.modifiable = true, .unpaid = false, .paidOnOpen = true, .pago = 2},
                          schedule(), noWait));
}

TEST_F(ReceiptRecord, BulkSurchargeTooWideSkipsThatReceipt) {
  ReceiptValues big = freshReceipt();
  big.set("Superficie", 9999.99);
  big.set("Mantenim", 1.0);
  big.set("Meses", 9.0);
  big.set("Adicio1Pr", 0.0);
  // 9999,99 units at 1,00 over 9 months is 89999,91, which ITotal holds, but 20 % more is
  // 107999,89, too wide for ITotalyR.
  const uint32_t wide = saveNew(big, "01", 0, 0);  // 89999.91: fits, but not with 20 % more
  const uint32_t small = saveNew(freshReceipt(), "02", 0, 780);
  ASSERT_EQ(read("RECIBOS", wide)->getNumber("ITotal"), 89999.91);
  port.clear();
  port.answer(true);
  // Only the small receipt is changed; the wide one is reported in one alert naming it and keeps
  // surcharge 0, while the small one gets 141,00 plus 20 %, 169,20.
  EXPECT_EQ(updateSelectedReceipts(port, ws->area("RECIBOS"), {wide, small}, {.recargo = 20.0}, noWait), 1);
  ASSERT_EQ(port.callsOf(ui::CallKind::kAlert).size(), 1u);
  EXPECT_EQ(port.callsOf(ui::CallKind::kAlert)[0].text,
            "El total con recargo del recibo 00001/01/2014 no cabe en el campo ITotalyR; ese recibo no se ha "
            "modificado.");
  EXPECT_EQ(read("RECIBOS", wide)->getNumber("Recargo"), 0);
  EXPECT_EQ(read("RECIBOS", small)->getNumber("ITotalyR"), 169.20);
}

TEST_F(ReceiptRecord, PeriodConcepts) {
  // The first argument is the period length in months and the second the period's index within the
  // year, so two-month period 6 covers the last two months.
  EXPECT_EQ(periodConcept(1, 2, 2013), "Febrero/2013");
  EXPECT_EQ(periodConcept(2, 6, 2013), "Noviembre/Diciembre/2013");
  EXPECT_EQ(periodConcept(6, 1, 2013), "Primer semestre/2013");
  EXPECT_EQ(periodConcept(12, 1, 2013), "A\xF1o 2013");
  // A five-month length gets only the year as its concept.
  EXPECT_EQ(periodConcept(5, 1, 2013), "2013");
}

}  // namespace
}  // namespace canalix::billing
