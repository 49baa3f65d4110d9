// The receipt amounts in exact decimal arithmetic.
//
// Every quantity is a whole number of hundred-millionths (10^-8) in a 128-bit
// integer. Inputs have at most two decimals and the formulas multiply at most
// three of them or divide once by 100, so no intermediate value needs more
// than eight decimals: products are exact. The largest values the fields
// allow (9999.99 units of surface, 99 months, prices of 999.99, indexes of
// eight digits) stay below 10^30, far inside the integer's range.
#include "billing/receipt_calculation.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "output/number_format.h"
#include "store/catalogue.h"

namespace canalix::billing {

namespace {

using Wide = __int128;

constexpr int kScaleDigits = 8;
constexpr Wide kScale = 100000000;

Wide pow10(int n) {
  Wide p = 1;
  for (int i = 0; i < n; ++i) p *= 10;
  return p;
}

// An exact decimal: units of 10^-8.
struct Exact {
  Wide units = 0;

  friend Exact operator+(Exact a, Exact b) { return {a.units + b.units}; }
  friend Exact operator-(Exact a, Exact b) { return {a.units - b.units}; }
  // Exact for factors whose decimals add up to eight at most (see the file head).
  friend Exact operator*(Exact a, Exact b) { return {a.units * b.units / kScale}; }
  friend bool operator<(Exact a, Exact b) { return a.units < b.units; }
  friend bool operator<=(Exact a, Exact b) { return a.units <= b.units; }
  friend bool operator>(Exact a, Exact b) { return a.units > b.units; }
};

// The most the tariff's fields hold: N7.2 surfaces and N6.2 prices.
constexpr double kSurface = 9999.99;
constexpr double kPrice = 999.99;

// `x` / 100, exact while `x` has six decimals at most (every use here).
Exact percent(Exact x) { return {x.units / 100}; }

// Rounded half away from zero to `decimals` decimals.
Exact rounded(Exact x, int decimals) {
  const Wide step = pow10(kScaleDigits - decimals);
  const Wide magnitude = x.units < 0 ? -x.units : x.units;
  Wide r = (magnitude + step / 2) / step * step;
  return {x.units < 0 ? -r : r};
}

Exact cent(Exact x) { return rounded(x, 2); }

double toDouble(Exact x) {
  // Both operands are exact in a double for every value the fields hold, and
  // the division is correctly rounded: the result is the double nearest the decimal.
  return static_cast<double>(x.units) / static_cast<double>(kScale);
}

// The decimal a double was written as: its shortest representation that
// reads back as the same double, rounded half away to `decimals`. A value
// beyond `limit` (the most its field holds) is taken as the limit, which
// keeps every product inside the integer's range.
Exact fromDouble(double value, int decimals, double limit = 1e8) {
  if (!std::isfinite(value)) return {};
  value = std::clamp(value, -limit, limit);
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  if (ec != std::errc()) return {};
  // d.ddddde±x: the digits as a whole number times 10^(x - decimals of the mantissa).
  const std::string text(buf, end);
  const size_t e = text.find('e');
  const bool negative = text[0] == '-';
  Wide digits = 0;
  int fraction = 0;
  bool afterPoint = false;
  for (size_t i = negative ? 1 : 0; i < e; ++i) {
    if (text[i] == '.') {
      afterPoint = true;
      continue;
    }
    digits = digits * 10 + (text[i] - '0');
    if (afterPoint) ++fraction;
  }
  const int exponent = std::atoi(text.c_str() + e + 1) - fraction;
  const int shift = exponent + kScaleDigits;
  Wide units;
  if (shift >= 0) {
    units = digits * pow10(shift);
  } else if (shift < -38) {
    units = 0;
  } else {
    const Wide step = pow10(-shift);
    units = (digits + step / 2) / step;  // below 10^-8: half away from zero
  }
  return rounded({negative ? -units : units}, std::clamp(decimals, 0, kScaleDigits));
}

// One computed field: its catalogue width and decimals, and the check that
// the value fits them once rounded.
struct Stored {
  ReceiptAmounts& out;
  void put(std::string_view field, double& slot, Exact value) {
    const store::CatalogueTable* recibos = store::findTable("RECIBOS");
    const store::CatalogueField& f = recibos->fields[size_t(recibos->fieldIndex(field))];
    slot = toDouble(rounded(value, f.decimals));
    if (out.tooWide.empty() && !output::fitsWidth(slot, f.width, f.decimals)) {
      out.tooWide = std::string(field);
      out.tooWideValue = toDouble(value);
      out.tooWideWidth = f.width;
      out.tooWideDecimals = f.decimals;
    }
  }
};

// The excess bands: quantity and amount of each, and the amount within rights.
struct Bands {
  Exact consumo;  // amount within rights
  Exact l1, i1, l2, i2;
  Exact within;  // quantity within rights
};

Bands modelA(Exact c, Exact a, Exact precioC, Exact precioSA) {
  if (c > a) return {cent(a * precioC), c - a, cent((c - a) * precioSA), {}, {}, a};
  return {cent(c * precioC), {}, {}, {}, {}, c};
}

Bands modelB(Exact c, Exact a, Exact b1, Exact precioC, Exact p1, Exact p2) {
  if (c > a + b1) {
    const Exact l2 = c - (a + b1);
    return {cent(a * precioC), b1, cent(b1 * p1), l2, cent(l2 * p2), a};
  }
  if (a < c) return {cent(a * precioC), c - a, cent((c - a) * p1), {}, {}, a};
  return {cent(c * precioC), {}, {}, {}, {}, c};
}

}  // namespace

ReceiptAmounts CALCULARECIBO(const CalculationInput& in) {
  const Tariff& t = in.tariff;
  // Each input at its field's decimals and within the most the field holds.
  const Exact s = fromDouble(in.superficie, 2, kSurface);
  const Exact m = fromDouble(t.meses, 0, 99);
  const Exact c = fromDouble(in.consumo, 0, 99999999);
  const auto price = [](double p) { return fromDouble(p, 2, kPrice); };

  const Exact manteni = s * price(t.mantenim) * m;
  const Exact allowance = fromDouble(t.derechos, 0, 9999) * s * m;
  const Exact adicio1 = s * price(t.adicio1Pr) * m;
  const Exact adicio2 = s * price(t.adicio2Pr) * m;
  const Exact adicio3 = fromDouble(t.adicio3M, 0, 999999) * price(t.adicio3Pr);

  const Exact precioC = price(t.precioC);
  Bands b;
  if (t.coAB == 1) {
    b = modelA(c, allowance, precioC, price(t.precioSA));
  } else {
    const Exact width = fromDouble(t.hastaxmB, 0, 999);
    const Exact b1 = t.porcentaje ? percent(allowance * width) : width;
    b = modelB(c, allowance, b1, precioC, price(t.precioSB1), price(t.precioSB2));
  }

  const Exact total = manteni + b.consumo + b.i1 + b.i2 + adicio1 + adicio2 + adicio3;
  const Exact recargo = cent(percent(total * fromDouble(in.recargo, 0, 99)));

  ReceiptAmounts out;
  Stored st{out};
  st.put("IManteni", out.iManteni, manteni);
  st.put("DerechosT", out.derechosT, allowance);
  st.put("IConsumo", out.iConsumo, b.consumo);
  st.put("LSobre1", out.lSobre1, b.l1);
  st.put("ISobrepa1", out.iSobrepa1, b.i1);
  st.put("LSobre2", out.lSobre2, b.l2);
  st.put("ISobrepa2", out.iSobrepa2, b.i2);
  st.put("IAdicio1", out.iAdicio1, adicio1);
  st.put("IAdicio2", out.iAdicio2, adicio2);
  st.put("IAdicio3", out.iAdicio3, adicio3);
  st.put("IRecargo", out.iRecargo, recargo);
  st.put("ITotal", out.iTotal, total);
  st.put("ITotalyR", out.iTotalyR, total + recargo);
  out.withinRights = toDouble(rounded(b.within, 0));

  // The tiers announced on the receipt: the total with each tier's surcharge.
  const SurchargeSchedule& sch = in.schedule;
  const auto withTier = [&](double per) { return cent(total + percent(total * fromDouble(per, 0, 99))); };
  if (sch.sinRConR == 2) {
    out.tiers = 1;
    st.put("PorRe1", out.porRe1, fromDouble(sch.porRe1, 0, 99));
    st.put("ToRe1", out.toRe1, withTier(sch.porRe1));
  } else if (sch.sinRConR == 3) {
    out.tiers = 2;
    st.put("PorRe1", out.porRe1, fromDouble(sch.porRe2, 0, 99));
    st.put("ToRe1", out.toRe1, withTier(sch.porRe2));
    st.put("PorRe2", out.porRe2, fromDouble(sch.porRe3, 0, 99));
    st.put("ToRe2", out.toRe2, withTier(sch.porRe3));
  }
  return out;
}

std::string tooWideMessage(const ReceiptAmounts& a) {
  const int digits = a.tooWideWidth - (a.tooWideDecimals > 0 ? a.tooWideDecimals + 1 : 0);
  std::string most = std::string(size_t(std::max(digits, 1)), '9');
  if (a.tooWideDecimals > 0) most += "." + std::string(size_t(a.tooWideDecimals), '9');
  std::string value = output::STR(a.tooWideValue, 30, a.tooWideDecimals);
  value.erase(0, value.find_first_not_of(' '));
  return "El valor calculado de " + a.tooWide + " (" + value + ") no cabe en el campo " + a.tooWide +
         " del recibo, que admite como máximo " + most + ".\r\nRevise los datos; el recibo no se ha grabado.";
}

double roundHalfAway(double value, int decimals) { return toDouble(fromDouble(value, decimals, 1e15)); }

double surchargeAmount(double iTotal, double recargo) {
  return toDouble(cent(percent(fromDouble(iTotal, 2) * fromDouble(recargo, 0, 99))));
}

double rightsFromConfiguration(double derechos) { return derechos == 0 ? 9999.0 : derechos; }

}  // namespace canalix::billing
