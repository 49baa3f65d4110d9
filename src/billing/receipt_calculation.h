// CALCULARECIBO: the one calculation of a receipt's amounts from the
// parcel's surface, the months billed, the consumption and the tariff, with
// the surcharge applied and the surcharge tiers announced on the receipt.
// Bulk generation, the receipt editor's save and its live display all call it.
//
// The arithmetic is exact: every input is taken as the decimal its field
// holds (a price of 0.57 is 57 hundredths, never the binary double nearest
// to it) and products and sums are carried in whole numbers of hundred-
// millionths. A value is rounded only where the rules say so (cent(x), half
// away from zero) and when it is stored, to its field's decimals. A computed
// value too wide for its field is reported by name, so that the caller can
// refuse the save before anything is appended or locked.
#pragma once

#include <string>

namespace canalix::billing {

// The tariff fields of a receipt that enter the calculation.
struct Tariff {
  double meses = 0;     // `Meses`: months of the period
  double derechos = 0;  // `Derechos`: units within the rights per surface unit and month
  double mantenim = 0;  // `Mantenim`: maintenance per surface unit and month
  double precioC = 0;   // `PrecioC`: price of a unit within the rights
  int coAB = 1;         // `CoAB`: 1 model A (one excess band); any other value model B (two bands)
  double precioSA = 0;  // `PrecioSA`: model A, price of a unit above the rights
  double hastaxmB = 0;  // `HastaxmB`: model B, width of the first band (units, or per cent of the rights)
  double precioSB1 = 0;
  double precioSB2 = 0;
  bool porcentaje = false;  // `HastaxmB` is a percentage of the rights allowance
  double adicio1Pr = 0;     // additional charges 1 and 2: per surface unit and month
  double adicio2Pr = 0;
  double adicio3M = 0;   // additional charge 3: quantity billed
  double adicio3Pr = 0;  // and its price per unit
};

// The surcharge schedule of the configuration (`SinRConR`, `PorRe1` to `PorRe3`).
struct SurchargeSchedule {
  int sinRConR = 0;  // 2 one tier, 3 two tiers, anything else none
  double porRe1 = 0;
  double porRe2 = 0;
  double porRe3 = 0;
};

struct CalculationInput {
  double superficie = 0;
  double consumo = 0;  // last index minus previous index
  Tariff tariff;
  double recargo = 0;  // `Recargo`: the surcharge per cent applied
  SurchargeSchedule schedule;
};

// Every computed field, as it is stored (rounded to the field's decimals).
struct ReceiptAmounts {
  double iManteni = 0;
  double derechosT = 0;  // the rights allowance, in whole units
  double iConsumo = 0;
  double lSobre1 = 0;
  double iSobrepa1 = 0;
  double lSobre2 = 0;
  double iSobrepa2 = 0;
  double iAdicio1 = 0;
  double iAdicio2 = 0;
  double iAdicio3 = 0;
  double iTotal = 0;
  double iRecargo = 0;
  double iTotalyR = 0;
  // The announced tiers: how many were computed (0 leaves the receipt's
  // `PorRe1`, `PorRe2`, `ToRe1`, `ToRe2` as they are; 1 sets the first pair).
  int tiers = 0;
  double porRe1 = 0;
  double porRe2 = 0;
  double toRe1 = 0;
  double toRe2 = 0;
  // The quantity billed at the normal price (the smaller of consumption and
  // allowance), whole units, for the breakdown.
  double withinRights = 0;

  // The first computed field (in record order) whose value does not fit its
  // width; empty when every one fits.
  std::string tooWide;
  double tooWideValue = 0;  // its value, unrounded to the field
  int tooWideWidth = 0;
  int tooWideDecimals = 0;

  bool fits() const { return tooWide.empty(); }
};

// The receipt amounts (steps 1 to 9 of the calculation). Never throws; a
// division by zero gives 0.
ReceiptAmounts CALCULARECIBO(const CalculationInput& input);

// The refusal of a save whose computed field does not fit (UTF-8), naming
// the field. Requires: !amounts.fits().
std::string tooWideMessage(const ReceiptAmounts& amounts);

// `value` rounded half away from zero to `decimals` decimals, exactly: the
// value is taken as the shortest decimal that reads back as the same double
// (so 1.005, 2.675 and 0.285 round up as written). For a value already held
// with more decimals than it shows use the calculation above.
double roundHalfAway(double value, int decimals);

// The surcharge of a stored total: cent(`iTotal` x `recargo` / 100).
double surchargeAmount(double iTotal, double recargo);

// The rights a receipt takes from a configured `Derechos`: 0 means unlimited
// and is stored as 9999, the most the field holds; any other value as it is.
double rightsFromConfiguration(double derechos);

}  // namespace canalix::billing
