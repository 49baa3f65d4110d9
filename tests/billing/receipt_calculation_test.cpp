// The receipt amounts: the worked examples and edge cases as one table, the
// roundings a naive round(x * 100) / 100 gets wrong, and computed values too
// wide for their fields.
#include "billing/receipt_calculation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace canalix::billing {
namespace {

// What a naive rounding gives, to show that the cases below would catch it.
double naiveCent(double x) { return std::round(x * 100) / 100; }

// The thirteen amounts of a receipt, in the order each case's brace list fills them. Aggregate
// initialization matches by position, so reordering these fields silently shifts every expected
// value in the table.
struct Expected {
  double iManteni, derechosT, iConsumo, lSobre1, iSobrepa1, lSobre2, iSobrepa2, iAdicio1, iAdicio2, iAdicio3,
      iTotal, iRecargo, iTotalyR;
};

struct Case {
  const char* why;
  CalculationInput in;
  Expected out;
  // The tier fields default to 0, so a case that leaves them out still checks that no surcharge
  // tier is announced.
  int tiers = 0;
  double toRe1 = 0, toRe2 = 0, porRe1 = 0, porRe2 = 0;
};

// Two-band tariff (coAB 2). At surface 2.50 the maintenance is 2.50 x 3.10 x 2 = 15.50. The
// allowance is 100 x 2.50 x 2 = 500, and the first band is 50 % of it, 250. For 780 units: 500 at
// 0.12 = 60.00, 250 at 0.20 = 50.00, and 30 at 0.35 = 10.50. Charge 1 is 2.50 x 1.00 x 2 = 5.00,
// for a total of 141.00.
Tariff modelBExample() {
  Tariff t;
  t.meses = 2;
  t.mantenim = 3.10;
  t.derechos = 100;
  t.precioC = 0.12;
  t.coAB = 2;
  t.hastaxmB = 50;
  t.porcentaje = true;
  t.precioSB1 = 0.20;
  t.precioSB2 = 0.35;
  t.adicio1Pr = 1.00;
  return t;
}

// Single-excess-price tariff (coAB 1). At surface 1.75 the allowance is 150 x 1.75 = 262.5. The
// normal consumption is priced on 262.5 (26.25) while 263 is stored. The excess of 137.5 is priced
// at 0.30 = 41.25 while 138 is stored.
Tariff modelAExample() {
  Tariff t;
  t.meses = 1;
  t.mantenim = 2.00;
  t.derechos = 150;
  t.precioC = 0.10;
  t.coAB = 1;
  t.precioSA = 0.30;
  return t;
}

// Surcharge and schedule default to none, so most cases give only surface, consumption and tariff.
CalculationInput input(double s, double c, Tariff t, double recargo = 0, SurchargeSchedule sch = {}) {
  return {.superficie = s, .consumo = c, .tariff = t, .recargo = recargo, .schedule = sch};
}

// The tariff is taken by value, so the change applies to a copy and the example builders stay
// reusable across cases.
Tariff with(Tariff t, const std::function<void(Tariff&)>& change) {
  change(t);
  return t;
}

TEST(ReceiptCalculation, TableOfCases) {
  const std::vector<Case> cases = {
      {"model B worked example, one announced tier",
       input(2.50, 780, modelBExample(), 0, {2, 10, 0, 0}),
       {15.50, 500, 60.00, 250, 50.00, 30, 10.50, 5.00, 0, 0, 141.00, 0, 141.00},
       1,
       155.10,
       0,
       10,
       0},
      {"model A worked example: allowance 262.5 stored 263, excess 137.5 stored 138",
       input(1.75, 400, modelAExample(), 5),
       {3.50, 263, 26.25, 138, 41.25, 0, 0, 0, 0, 0, 71.00, 3.55, 74.55}},
      {"two announced tiers take the configuration's second and third percentages",
       input(2.50, 780, modelBExample(), 0, {3, 7, 10, 20}),
       {15.50, 500, 60.00, 250, 50.00, 30, 10.50, 5.00, 0, 0, 141.00, 0, 141.00},
       2,
       155.10,
       169.20,
       10,
       20},
      {"consumption equal to the allowance is all at the normal price",
       input(1.00, 150, modelAExample()),
       {2.00, 150, 15.00, 0, 0, 0, 0, 0, 0, 0, 17.00, 0, 17.00}},
      {"model B inside the first band: the second band is 0",
       input(2.50, 600, modelBExample()),
       {15.50, 500, 60.00, 100, 20.00, 0, 0, 5.00, 0, 0, 100.50, 0, 100.50}},
      {"model B exactly at the end of the first band: still no second band",
       input(2.50, 750, modelBExample()),
       {15.50, 500, 60.00, 250, 50.00, 0, 0, 5.00, 0, 0, 130.50, 0, 130.50}},
      {"a percentage of 20 over an allowance of 300 is a band of 60",
       input(1.50, 400,
             with(modelBExample(),
                  [](Tariff& t) {
                    // Allowance 1.50 x 100 x 2 = 300, band 20 % = 60. The excess of 100 splits as
                    // 60 at 0.20 = 12.00 and 40 at 0.35 = 14.00. Charge 1 is zeroed so the total
                    // is 9.30 + 36.00 + 26.00 = 71.30.
                    t.hastaxmB = 20;
                    t.adicio1Pr = 0;
                  })),
       {9.30, 300, 36.00, 60, 12.00, 40, 14.00, 0, 0, 0, 71.30, 0, 71.30}},
      {"a band width in units when it is not a percentage",
       input(2.50, 780,
             with(modelBExample(),
                  [](Tariff& t) {
                    // With porcentaje off, hastaxmB 50 is read as 50 units. That gives 50 at 0.20
                    // = 10.00 and the remaining 230 at 0.35 = 80.50.
                    t.porcentaje = false;
                    t.adicio1Pr = 0;
                  })),
       {15.50, 500, 60.00, 50, 10.00, 230, 80.50, 0, 0, 0, 166.00, 0, 166.00}},
      {"10 % on 33.33 is 3.33, 36.66 to pay",
       input(1, 0,
             with(Tariff{},
                  [](Tariff& t) {
                    // Surface 1 and one month make the maintenance exactly 33.33. Ten percent of
                    // it is 3.333, which rounds down to 3.33.
                    t.meses = 1;
                    t.mantenim = 33.33;
                  }),
             10),
       {33.33, 0, 0, 0, 0, 0, 0, 0, 0, 0, 33.33, 3.33, 36.66}},
      {"months 0: no maintenance, no allowance (all consumption excess), no charges 1 and 2",
       input(2.50, 100,
             with(modelAExample(),
                  [](Tariff& t) {
                    // With zero months the maintenance, allowance and charges 1 and 2 are all 0.
                    // The 100 units fall entirely at the excess price: 100 x 0.30 = 30.00.
                    t.meses = 0;
                    t.adicio1Pr = 4;
                    t.adicio2Pr = 3;
                  })),
       {0, 0, 0, 100, 30.00, 0, 0, 0, 0, 0, 30.00, 0, 30.00}},
      {"surface 0: the same",
       input(0, 100, with(modelBExample(), [](Tariff& t) { t.adicio2Pr = 3; })),
       {0, 0, 0, 0, 0, 100, 35.00, 0, 0, 0, 35.00, 0, 35.00}},
      {"third charge: quantity times price, not scaled by surface or months",
       input(2, 0,
             with(modelAExample(),
                  [](Tariff& t) {
                    // 1200 x 0.02 = 24.00 is added as is. The maintenance is 2 x 2.00 x 1 = 4.00,
                    // and the rights stored are 150 x 2 = 300.
                    t.adicio3M = 1200;
                    t.adicio3Pr = 0.02;
                  })),
       {4.00, 300, 0, 0, 0, 0, 0, 0, 0, 24.00, 28.00, 0, 28.00}},
      {"no surcharge schedule (1 or 0) announces nothing",
       input(1.75, 400, modelAExample(), 0, {1, 10, 20, 30}),
       {3.50, 263, 26.25, 138, 41.25, 0, 0, 0, 0, 0, 71.00, 0, 71.00}},
  };
  // SCOPED_TRACE puts each case's description on every failure it produces, so a mismatch names
  // its row.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const ReceiptAmounts a = CALCULARECIBO(c.in);
    // tooWide is streamed so a failing fit names the field that overflowed.
    EXPECT_TRUE(a.fits()) << a.tooWide;
    EXPECT_DOUBLE_EQ(a.iManteni, c.out.iManteni);
    EXPECT_DOUBLE_EQ(a.derechosT, c.out.derechosT);
    EXPECT_DOUBLE_EQ(a.iConsumo, c.out.iConsumo);
    EXPECT_DOUBLE_EQ(a.lSobre1, c.out.lSobre1);
    EXPECT_DOUBLE_EQ(a.iSobrepa1, c.out.iSobrepa1);
    EXPECT_DOUBLE_EQ(a.lSobre2, c.out.lSobre2);
    EXPECT_DOUBLE_EQ(a.iSobrepa2, c.out.iSobrepa2);
    EXPECT_DOUBLE_EQ(a.iAdicio1, c.out.iAdicio1);
    EXPECT_DOUBLE_EQ(a.iAdicio2, c.out.iAdicio2);
    EXPECT_DOUBLE_EQ(a.iAdicio3, c.out.iAdicio3);
    EXPECT_DOUBLE_EQ(a.iTotal, c.out.iTotal);
    EXPECT_DOUBLE_EQ(a.iRecargo, c.out.iRecargo);
    EXPECT_DOUBLE_EQ(a.iTotalyR, c.out.iTotalyR);
    // Tier amounts follow the cases above. 141.00 plus 10 % gives 155.10, and plus 20 % gives
    // 169.20.
    EXPECT_EQ(a.tiers, c.tiers);
    EXPECT_DOUBLE_EQ(a.toRe1, c.toRe1);
    EXPECT_DOUBLE_EQ(a.toRe2, c.toRe2);
    EXPECT_DOUBLE_EQ(a.porRe1, c.porRe1);
    EXPECT_DOUBLE_EQ(a.porRe2, c.porRe2);
  }
}

// Halves that a product in binary floating point lands just below: the
// exact arithmetic rounds them up, as written.
TEST(ReceiptCalculation, HalvesRoundAwayFromZeroExactly) {
  struct Rounding {
    const char* why;
    CalculationInput in;
    // A pointer to member, so one table can check a different amount per row.
    double ReceiptAmounts::*field;
    double expected;
    // Computed in double with no exact step. The last loop feeds it to naiveCent to show that each
    // row defeats a naive rounding.
    double naiveProduct;  // the product as a double computes it
  };
  const std::vector<Rounding> cases = {
      {"0.50 x 0.57 = 0.285 within the rights",
       input(0.50, 10,
             with(Tariff{},
                  [](Tariff& t) {
                    // Rights 1 on surface 0.50 make an allowance of 0.5, priced at 0.57 = 0.285.
                    // The expected 0.29 shows the half rounds up.
                    t.meses = 1;
                    t.derechos = 1;
                    t.precioC = 0.57;
                  })),
       &ReceiptAmounts::iConsumo, 0.29, 0.50 * 0.57},
      {"2.85 x 10 % = 0.285 of surcharge",
       input(1, 0,
             with(Tariff{},
                  [](Tariff& t) {
                    // A maintenance of 2.85 at 10 % gives a surcharge of exactly 0.285, which must
                    // round to 0.29.
                    t.meses = 1;
                    t.mantenim = 2.85;
                  }),
             10),
       &ReceiptAmounts::iRecargo, 0.29, 2.85 * 10 / 100},
      {"2.50 x 0.57 x 3 = 4.275 of maintenance, stored",
       input(2.50, 0,
             with(Tariff{},
                  [](Tariff& t) {
                    // 2.50 x 0.57 x 3 = 4.275, which must round to 4.28.
                    t.meses = 3;
                    t.mantenim = 0.57;
                  })),
       &ReceiptAmounts::iManteni, 4.28, 2.50 * 0.57 * 3},
      {"2.01 x 0.50 = 1.005 of an additional charge, stored",
       input(2.01, 0,
             with(Tariff{},
                  [](Tariff& t) {
                    // Surface 2.01 at 0.50 for one month gives 1.005, which must round to 1.01.
                    t.meses = 1;
                    t.adicio1Pr = 0.50;
                  })),
       &ReceiptAmounts::iAdicio1, 1.01, 2.01 * 0.50},
      {"a band of 5 % of 57 units (2.85) at 0.10 = 0.285 in the first excess band",
       input(0.57, 100,
             with(Tariff{},
                  [](Tariff& t) {
                    // The allowance is 100 x 0.57 = 57 and 5 % of it is a band of 2.85. The 100
                    // units fill that band, so 2.85 x 0.10 = 0.285 must round to 0.29.
                    t.meses = 1;
                    t.derechos = 100;
                    t.coAB = 2;
                    t.porcentaje = true;
                    t.hastaxmB = 5;
                    t.precioSB1 = 0.10;
                  })),
       &ReceiptAmounts::iSobrepa1, 0.29, 100 * 0.57 * 1 * 5 / 100 * 0.10},
  };
  for (const Rounding& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_DOUBLE_EQ(CALCULARECIBO(c.in).*c.field, c.expected);
  }
  // Each is a fault of a naive rounding.
  for (size_t i = 0; i < cases.size(); ++i)
    EXPECT_NE(naiveCent(cases[i].naiveProduct), cases[i].expected) << cases[i].why;
}

TEST(ReceiptCalculation, RoundHalfAwayFromZeroAsWritten) {
  // 1.005 and 2.675 sit just below the half in binary yet must round up. -2.675 rounds away from
  // zero to -2.68. 1.0049999 is truly below the half and stays at 1.0.
  EXPECT_DOUBLE_EQ(roundHalfAway(1.005, 2), 1.01);
  EXPECT_DOUBLE_EQ(roundHalfAway(2.675, 2), 2.68);
  EXPECT_DOUBLE_EQ(roundHalfAway(-2.675, 2), -2.68);
  EXPECT_DOUBLE_EQ(roundHalfAway(0.285, 2), 0.29);
  EXPECT_DOUBLE_EQ(roundHalfAway(262.5, 0), 263);
  EXPECT_DOUBLE_EQ(roundHalfAway(1.0049999, 2), 1.0);
  // 26.75 at 10 % is 2.675, rounded up to 2.68. A 0 percentage yields 0.
  EXPECT_DOUBLE_EQ(surchargeAmount(33.33, 10), 3.33);
  EXPECT_DOUBLE_EQ(surchargeAmount(26.75, 10), 2.68);
  EXPECT_DOUBLE_EQ(surchargeAmount(10, 0), 0);
}

TEST(ReceiptCalculation, UnlimitedRightsOfTheConfiguration) {
  // A configured 0 means unlimited and becomes 9999. An explicit 9999 stays 9999, and any other
  // value passes through.
  EXPECT_DOUBLE_EQ(rightsFromConfiguration(0), 9999);
  EXPECT_DOUBLE_EQ(rightsFromConfiguration(9999), 9999);
  EXPECT_DOUBLE_EQ(rightsFromConfiguration(150), 150);
}

// A value too wide for its field is named, with the field's limit, so the
// save can be refused before anything is written.
TEST(ReceiptCalculation, ComputedFieldTooWideIsNamed) {
  struct Wide {
    const char* why;
    CalculationInput in;
    std::string field;
  };
  // Each row's field is the column name the calculation must report as too wide.
  const std::vector<Wide> cases = {
      {"unlimited rights over a yearly period and a surface in square metres",
       input(9999.99, 0,
             with(Tariff{},
                  [](Tariff& t) {
                    // 9999.99 x 9999 x 12 = 1199878800.12, rounded to 1199878800. That needs ten
                    // digits where DerechosT takes eight.
                    t.meses = 12;
                    t.derechos = 9999;
                  })),
       "DerechosT"},
      {"a second band beyond five digits",
       input(1, 150000,
             with(Tariff{},
                  [](Tariff& t) {
                    // Zero rights and a zero band push all 150000 units into the second band, past
                    // its five digits.
                    t.meses = 1;
                    t.coAB = 2;
                  })),
       "LSobre2"},
      {"maintenance beyond 99999.99",
       input(9999.99, 0,
             with(Tariff{},
                  [](Tariff& t) {
                    // 9999.99 x 999.99 x 12 is about 119998680, far above 99999.99.
                    t.meses = 12;
                    t.mantenim = 999.99;
                  })),
       "IManteni"},
  };
  for (const Wide& c : cases) {
    SCOPED_TRACE(c.why);
    const ReceiptAmounts a = CALCULARECIBO(c.in);
    EXPECT_FALSE(a.fits());
    EXPECT_EQ(a.tooWide, c.field);
  }
  // The first row is recomputed to check the reported width and the exact message. Its 1199878800
  // is quoted against the eight-digit maximum 99999999.
  const ReceiptAmounts a = CALCULARECIBO(cases[0].in);
  EXPECT_EQ(a.tooWideWidth, 8);
  EXPECT_EQ(tooWideMessage(a),
            "El valor calculado de DerechosT (1199878800) no cabe en el campo DerechosT del recibo, que "
            "admite como "
            "máximo 99999999.\r\nRevise los datos; el recibo no se ha grabado.");
}

}  // namespace
}  // namespace canalix::billing
