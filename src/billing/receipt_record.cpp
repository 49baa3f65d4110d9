// The receipt record operations of the receipt editor and its bulk change.
#include "billing/receipt_record.h"

#include <algorithm>
#include <array>
#include <span>
#include <stdexcept>
#include <unordered_map>

#include "members/bank_codes.h"
#include "members/member_own_area.h"
#include "output/cp1252.h"
#include "output/date_format.h"
#include "output/number_format.h"
#include "output/picture.h"
#include "output/text_format.h"
#include "store/catalogue.h"
#include "store/names.h"
#include "ui/record_lock_idiom.h"
#include "ui/selected_records.h"

namespace canalix::billing {

namespace {

using output::ALLTRIM;
using output::PADL;
using output::PADR;

// Dereferences the catalogue lookup with no check, so every helper in this file needs RECIBOS to
// be in the catalogue.
const store::CatalogueTable& recibosTable() { return *store::findTable("RECIBOS"); }

// Gives the empty value of a field from its catalogue type: a C field becomes that many blanks, N
// becomes 0.0, D an empty Date, and any other type false. Every new ReceiptValues starts from
// these values.
store::Value blankOf(const store::CatalogueField& f) {
  switch (f.type) {
    case 'C':
      return std::string(size_t(f.width), ' ');
    case 'N':
      return 0.0;
    case 'D':
      return store::Date{};
    default:
      return false;
  }
}

// The RECIBOS fields by upper-case name, and the blank value of each, in
// the catalogue's order: a receipt's values are looked up by position.
struct RecibosLayout {
  // Maps the upper-cased field name to its position in the catalogue, which is also its index in
  // `blank` and in each receipt's values.
  std::unordered_map<std::string, size_t> byName;
  // Holds one blank value for each field, in catalogue order; ReceiptValues copies the whole
  // vector as its starting state.
  std::vector<store::Value> blank;
};
// Built once, on the first call, as a function-local static. The catalogue must therefore be
// loaded before the first receipt value is made, and later changes to the catalogue are not seen.
const RecibosLayout& recibosLayout() {
  static const RecibosLayout layout = [] {
    RecibosLayout l;
    const auto& fields = recibosTable().fields;
    for (size_t i = 0; i < fields.size(); ++i) {
      // Names are upper-cased in ASCII so that lookups ignore case. If two catalogue names differ
      // only in case, emplace keeps the first.
      l.byName.emplace(store::upperAscii(std::string(fields[i].name)), i);
      l.blank.push_back(blankOf(fields[i]));
    }
    return l;
  }();
  return layout;
}
// Throws out_of_range for a name that RECIBOS lacks. A misspelt name in any field list below fails
// at its first use instead of touching another field.
size_t recibosIndex(std::string_view name) {
  const auto& byName = recibosLayout().byName;
  const auto it = byName.find(store::upperAscii(std::string(name)));
  if (it == byName.end()) throw std::out_of_range("RECIBOS has no field " + std::string(name));
  return it->second;
}

// Fields copied from the member, from the parcel, and the tariff from the
// configuration, for a new receipt.
constexpr std::string_view kHolderFields[] = {"Nif",     "Sexo",      "Tratami",  "Ape1",
                                              "Ape2",    "Nomb",      "Nombre",   "Domicilio",
                                              "Cpostal", "Localidad", "Provincia"};
// Copied from the current PARCELAS record into a new receipt, after the holder fields and the
// account.
constexpr std::string_view kParcelFields[] = {"NumSocio",   "Numparcela", "Parcela",
                                              "Superficie", "ContadorId", "ProvinciaC",
                                              "LocalidadC", "Poligono",   "ParcelaCa"};
// Copied from the configuration record on every new receipt. Each name must also be a RECIBOS
// field, or newReceipt throws.
constexpr std::string_view kConfigFields[] = {
    "CoEnti1",    "CoEnti2",    "CoEnti3",    "CoCuen1",    "CoCuen2", "CoCuen3", "Contador",
    "ContadorSi", "UnidadSu",   "Meses",      "Mantenim",   "PrecioC", "CoAB",    "PrecioSA",
    "PrecioSB1",  "PrecioSB2",  "HastaxmB",   "Adicio1",    "Adicio2", "Adicio3", "Adicio1Pr",
    "Adicio2Pr",  "Adicio3Ano", "Adicio3ToI", "Porcentaje", "SinRConR"};

// What a full save writes besides the amounts: the edited fields and, for a
// new receipt, everything it was born with. The SEPA data (written by their
// own dialog, maybe while the editor is open), the period totals of bulk
// generation and the listing mark are never written here.
constexpr std::string_view kFullSaveFields[] = {
    "Nif",        "Sexo",      "Tratami",    "Ape1",       "Ape2",       "Nomb",       "Nombre",
    "Domicilio",  "Cpostal",   "Localidad",  "Provincia",  "Cuenta",     "Pago",       "NumSocio",
    "Numparcela", "Parcela",   "Superficie", "ContadorId", "ProvinciaC", "LocalidadC", "Poligono",
    "ParcelaCa",  "ActFecha",  "ActMetros",  "AntFecha",   "AntMetros",  "Consumo",    "UnidadSu",
    "Meses",      "Derechos",  "Mantenim",   "PrecioC",    "PrecioSA",   "HastaxmB",   "PrecioSB1",
    "PrecioSB2",  "Adicio1",   "Adicio2",    "Adicio3",    "Adicio1Pr",  "Adicio2Pr",  "Adicio3M",
    "Adicio3Pr",  "Ano",       "NumRecibo",  "Concepto",   "FEmision",   "FLimite",    "FPago",
    "FPagoRe",    "LRecargo",  "IManteni",   "DerechosT",  "IConsumo",   "LSobre1",    "ISobrepa1",
    "LSobre2",    "ISobrepa2", "IAdicio1",   "IAdicio2",   "IAdicio3",   "ITotal",     "Recargo",
    "IRecargo",   "ITotalyR",  "SinRConR",   "PorRe1",     "PorRe2",     "ToRe1",      "ToRe2"};
// Written only when the receipt is new. An edit of an issued receipt therefore keeps the bank
// codes, meter data, tariff model and distribution data it was born with.
constexpr std::string_view kNewOnlyFields[] = {
    "CoEnti1",    "CoEnti2", "CoEnti3",    "CoCuen1",    "CoCuen2",    "CoCuen3",    "Porcentaje", "Contador",
    "ContadorSi", "CoAB",    "Adicio3Ano", "Adicio3ToI", "Adicio3ToM", "ActObserva", "AntObserva"};
// The only fields a payment-only save writes, when the editor state is not modifiable. Tariff,
// readings and base amounts stay as issued.
constexpr std::string_view kPaymentFields[] = {"Cuenta",   "Pago",     "FPago",   "FLimite", "Recargo",
                                               "IRecargo", "ITotalyR", "FPagoRe", "LRecargo"};

// Record text is CP1252; anything shown through the UI is converted to UTF-8 first.
std::string utf8(std::string_view text) { return output::utf8FromCp1252(text); }
std::string trimmed(const ReceiptValues& r, std::string_view field) { return ALLTRIM(r.text(field)); }

// Formats a 12-wide number with 2 decimals through an xBase picture; the picture decides the width
// and separators that are shown.
std::string money(double value, std::string_view picture) {
  return output::TRANSFORM(output::Number(value, 12, 2), picture);
}

// A quantity of whole units, at least `width` characters, never cut to asterisks.
std::string units(double value, size_t width) {
  // Worked example: 37 with width 4 gives "  37", while 123456 gives "123456", longer than the
  // width but kept whole.
  std::string s = ALLTRIM(output::STR(value, 12, 0));
  return s.size() < width ? std::string(width - s.size(), ' ') + s : s;
}

// Called inside writeRecord's callback, so the area sits on the record being written. Each listed
// field is put with the value held in r.
void writeFields(store::WorkArea& a, const ReceiptValues& r, std::span<const std::string_view> fields) {
  for (std::string_view f : fields) a.put(std::string(f), r.get(f));
}

// The surcharge unpaid flag as it is saved.
void settleSurchargeFlag(ReceiptValues& r) {
  // Clears the flag when the surcharge has its own payment date or when the receipt has no payment
  // date. A receipt paid with FPagoRe still empty keeps the flag as it was.
  if (!r.date("FPagoRe").empty() || r.date("FPago").empty()) r.set("LRecargo", false);
}

// Whether any receipt has year `year` and number `number`, searched in an
// area of its own so that RECIBOS keeps its order, scope and record.
bool numberTaken(store::Workspace& ws, const std::string& year, const std::string& number) {
  // Opens RECIBOS a second time under an alias of its own, so the caller's area keeps its order,
  // scope and record.
  members::OwnArea own(ws, members::OwnArea::tableFile(ws, "RECIBOS"), "NUM$RECIBOS", true);
  store::WorkArea* search = own.get();
  // If the second area cannot be opened, the number counts as free and the check passes.
  if (!search) return false;
  // The caller pads both parts, so year "2013" and number "01" give the key "201301".
  const std::string key = year + number;
  // With the ANO2 order the key is sought directly, and the found record's year and number are
  // compared again to confirm an exact match.
  if (const int order = search->orderNumber("ANO2"); order != 0) {
    search->DBSETORDER(order);
    return search->DBSEEK(key) && search->getText("Ano") + search->getText("NumRecibo") == key;
  }
  // Without that order, every record is visited and compared in turn.
  bool taken = false;
  search->DBEVAL(
      [&](store::WorkArea& a) { taken = taken || a.getText("Ano") + a.getText("NumRecibo") == key; });
  return taken;
}

}  // namespace

// ---- ReceiptValues -----------------------------------------------------------

ReceiptValues::ReceiptValues() : values_(recibosLayout().blank) {}

// Unknown names throw in recibosIndex. The typed readers below throw bad_variant_access when the
// stored kind differs, for example text() on a numeric field.
const store::Value& ReceiptValues::get(std::string_view name) const { return values_[recibosIndex(name)]; }
std::string ReceiptValues::text(std::string_view name) const { return std::get<std::string>(get(name)); }
double ReceiptValues::number(std::string_view name) const { return std::get<double>(get(name)); }
store::Date ReceiptValues::date(std::string_view name) const { return std::get<store::Date>(get(name)); }
bool ReceiptValues::logical(std::string_view name) const { return std::get<bool>(get(name)); }

void ReceiptValues::set(std::string_view name, store::Value value) {
  const size_t i = recibosIndex(name);
  // Text is brought to the field width with PADR, so stored values compare width-exactly with
  // record text. For example, "ab" in a 4-wide field becomes "ab  ".
  if (auto* s = std::get_if<std::string>(&value)) *s = PADR(*s, recibosTable().fields[i].width);
  values_[i] = std::move(value);
}

// Every value goes through set, so text read from the record is normalised to the catalogue width
// as well.
ReceiptValues readReceipt(const store::WorkArea& recibos) {
  ReceiptValues r;
  for (const store::CatalogueField& f : recibosTable().fields)
    r.set(f.name, recibos.get(std::string(f.name)));
  return r;
}

// Builds a new receipt in a fixed order: holder fields from the member, then payment method and
// account, then the parcel fields, then the tariff from the configuration, then rights and year.
ReceiptValues newReceipt(const store::WorkArea& socios, const store::WorkArea& parcelas,
                         const store::WorkArea& frecu2, int year) {
  ReceiptValues r;
  for (std::string_view f : kHolderFields) r.set(f, socios.get(std::string(f)));
  r.set("Pago", socios.getNumber("Pago"));
  const std::string own = parcelas.getText("Cuenta");
  // The parcel's own account is used when it has one; an all-blank parcel account falls back to
  // the member's.
  r.set("Cuenta", ALLTRIM(own).empty() ? socios.getText("Cuenta") : own);
  for (std::string_view f : kParcelFields) r.set(f, parcelas.get(std::string(f)));
  for (std::string_view f : kConfigFields) r.set(f, frecu2.get(std::string(f)));
  // Unlike the other tariff fields, Derechos is not copied as it stands but passed through
  // rightsFromConfiguration.
  r.set("Derechos", rightsFromConfiguration(frecu2.getNumber("Derechos")));
  // The year is stored as 4-character, right-aligned text; 2013 becomes "2013".
  r.set("Ano", PADL(output::STR(double(year), 4), 4));
  return r;
}

// Reads the surcharge schedule from the current configuration. writeReceipt uses it only for new
// receipts.
SurchargeSchedule readSchedule(const store::WorkArea& frecu2) {
  return {static_cast<int>(frecu2.getNumber("SinRConR")), frecu2.getNumber("PorRe1"),
          frecu2.getNumber("PorRe2"), frecu2.getNumber("PorRe3")};
}

// Rebuilds the schedule from the per cents stored on the receipt, so a later change to the
// configuration does not reprice an issued receipt. Any SinRConR other than 2 or 3 leaves every
// per cent at its default.
SurchargeSchedule issuedSchedule(const ReceiptValues& r) {
  SurchargeSchedule s;
  s.sinRConR = static_cast<int>(r.number("SinRConR"));
  if (s.sinRConR == 2) {
    s.porRe1 = r.number("PorRe1");
  } else if (s.sinRConR == 3) {
    // Two tiers are announced from the configuration's second and third per cents.
    s.porRe2 = r.number("PorRe1");
    s.porRe3 = r.number("PorRe2");
  }
  return s;
}

// Additional charges 1 and 2 lose their text when their price is 0. Charge 3 is cleared, amount
// included, only when both its quantity and its price are 0; a quantity with no price keeps it.
void clearUnpricedCharges(ReceiptValues& r) {
  for (std::string_view charge : {"Adicio1", "Adicio2"}) {
    const std::string price = std::string(charge) + "Pr";
    if (r.number(price) != 0) continue;
    r.set(charge, std::string());
    r.set(price, 0.0);
  }
  if (r.number("Adicio3M") != 0 || r.number("Adicio3Pr") != 0) return;
  r.set("Adicio3", std::string());
  r.set("Adicio3M", 0.0);
  r.set("Adicio3Pr", 0.0);
  r.set("IAdicio3", 0.0);
}

// Consumption comes from the two readings, not from the stored Consumo, so changing either reading
// reprices the receipt.
CalculationInput calculationInput(const ReceiptValues& r, const SurchargeSchedule& schedule) {
  CalculationInput in;
  in.superficie = r.number("Superficie");
  in.consumo = r.number("ActMetros") - r.number("AntMetros");
  Tariff& t = in.tariff;
  t.meses = r.number("Meses");
  t.derechos = r.number("Derechos");
  t.mantenim = r.number("Mantenim");
  t.precioC = r.number("PrecioC");
  t.coAB = static_cast<int>(r.number("CoAB"));
  t.precioSA = r.number("PrecioSA");
  t.hastaxmB = r.number("HastaxmB");
  t.precioSB1 = r.number("PrecioSB1");
  t.precioSB2 = r.number("PrecioSB2");
  t.porcentaje = r.logical("Porcentaje");
  t.adicio1Pr = r.number("Adicio1Pr");
  t.adicio2Pr = r.number("Adicio2Pr");
  t.adicio3M = r.number("Adicio3M");
  t.adicio3Pr = r.number("Adicio3Pr");
  in.recargo = r.number("Recargo");
  in.schedule = schedule;
  return in;
}

// withinRights is the consumption covered by the rights: Consumo 120 with DerechosT 100 gives 100,
// and Consumo 80 gives 80.
ReceiptAmounts storedAmounts(const ReceiptValues& r) {
  ReceiptAmounts a;
  a.iManteni = r.number("IManteni");
  a.derechosT = r.number("DerechosT");
  a.iConsumo = r.number("IConsumo");
  a.lSobre1 = r.number("LSobre1");
  a.iSobrepa1 = r.number("ISobrepa1");
  a.lSobre2 = r.number("LSobre2");
  a.iSobrepa2 = r.number("ISobrepa2");
  a.iAdicio1 = r.number("IAdicio1");
  a.iAdicio2 = r.number("IAdicio2");
  a.iAdicio3 = r.number("IAdicio3");
  a.iTotal = r.number("ITotal");
  a.iRecargo = r.number("IRecargo");
  a.iTotalyR = r.number("ITotalyR");
  a.withinRights = std::min(r.number("Consumo"), a.derechosT);
  return a;
}

// Consumo is refreshed from the readings. A tier's per cent and total are written only for tiers
// the calculation produced, so the fields of an unused tier keep their previous values.
void applyAmounts(ReceiptValues& r, const ReceiptAmounts& a) {
  r.set("Consumo", r.number("ActMetros") - r.number("AntMetros"));
  r.set("DerechosT", a.derechosT);
  r.set("IManteni", a.iManteni);
  r.set("IConsumo", a.iConsumo);
  r.set("LSobre1", a.lSobre1);
  r.set("ISobrepa1", a.iSobrepa1);
  r.set("LSobre2", a.lSobre2);
  r.set("ISobrepa2", a.iSobrepa2);
  r.set("IAdicio1", a.iAdicio1);
  r.set("IAdicio2", a.iAdicio2);
  r.set("IAdicio3", a.iAdicio3);
  r.set("ITotal", a.iTotal);
  r.set("IRecargo", a.iRecargo);
  r.set("ITotalyR", a.iTotalyR);
  if (a.tiers >= 1) {
    r.set("PorRe1", a.porRe1);
    r.set("ToRe1", a.toRe1);
  }
  if (a.tiers >= 2) {
    r.set("PorRe2", a.porRe2);
    r.set("ToRe2", a.toRe2);
  }
}

// ---- Which field may change ----------------------------------------------------

PaymentState paymentState(store::Date fPago, bool lRecargo) {
  // No payment date means unpaid. A paid receipt with LRecargo set still owes its surcharge;
  // otherwise it is fully paid.
  if (fPago.empty()) return PaymentState::kUnpaid;
  return lRecargo ? PaymentState::kSurchargeOwed : PaymentState::kPaid;
}

// A receipt counts as pending when it is either unpaid or still owes its surcharge.
bool isPending(store::Date fPago, bool lRecargo) {
  return paymentState(fPago, lRecargo) != PaymentState::kPaid;
}

bool showsModelA(const ReceiptValues& r) { return r.number("CoAB") == 1; }

bool isModifiable(bool isNew, bool modiReci) { return isNew || modiReci; }

// The rules are tested in order and the first match decides. FPago, for instance, is editable even
// on an issued, paid receipt.
bool fieldEditable(std::string_view name, const EditorState& s) {
  const auto is = [&](std::initializer_list<std::string_view> names) {
    return std::any_of(names.begin(), names.end(),
                       [&](std::string_view n) { return store::sameName(n, name); });
  };
  // These fields are keys or computed amounts, so the editor never lets them be typed.
  if (is({"Numparcela", "DerechosT", "Consumo", "ITotal", "IRecargo", "ITotalyR"})) return false;
  // Number and year identify the period, so they are open only on a new receipt that may be
  // modified.
  if (is({"NumRecibo", "Ano"})) return s.modifiable && s.isNew;
  if (is({"FPago"})) return true;
  if (is({"Recargo", "FLimite", "Pago"})) return s.unpaid;
  // The account is editable only for payment method 2, and only while the receipt is unpaid.
  if (is({"Cuenta"})) return s.pago == 2 && s.unpaid;
  // The surcharge-owed flag matters only on a paid receipt that has a surcharge per cent above 0.
  if (is({"LRecargo"})) return s.recargo > 0 && !s.unpaid;
  // The surcharge payment date can be typed only while the surcharge is owed, and only if the
  // receipt was already paid when the editor opened it.
  if (is({"FPagoRe"})) return s.surchargeUnpaid && s.paidOnOpen;
  // Every other field needs a modifiable receipt that is also unpaid.
  return s.modifiable && s.unpaid;
}

// Each listed name feeds calculationInput, so editing one of them calls for a new calculation.
// Names are compared without regard to case.
bool recalculates(std::string_view name) {
  for (std::string_view n :
       {"Superficie", "ActMetros", "AntMetros", "Meses", "Derechos", "Mantenim", "PrecioC", "PrecioSA",
        "HastaxmB", "PrecioSB1", "PrecioSB2", "Adicio1Pr", "Adicio2Pr", "Adicio3M", "Adicio3Pr", "Recargo"})
    if (store::sameName(n, name)) return true;
  return false;
}

UnitLabels unitLabels(int contadorSi) {
  // ContadorSi 2 gives kWh, 3 gives "h.", and any other value gives m3. The four labels are the
  // unit, the consumed-price caption, the exceeded-price caption and the exceeded-quantity
  // caption.
  const std::string unit = contadorSi == 2 ? "kWh" : contadorSi == 3 ? "h." : "m3";
  return {unit, "Precio " + unit + " consumido", "Precio " + unit + " sobrepasado", unit + " sobrepasado"};
}

// The caption depends only on whether the receipt has a surcharge per cent above 0.
std::string deadlineLabel(double recargo) {
  return recargo > 0 ? "Fecha límite de pago voluntario" : "Fecha límite de pago sin recargo";
}

// ---- Breakdown -----------------------------------------------------------------

std::vector<BreakdownLine> breakdown(const ReceiptValues& r, const ReceiptAmounts& a, bool recalculated) {
  // Maintenance and normal consumption always produce a line. The exceeded lines appear only when
  // their amount is above 0, and the additional charges only when priced.
  const std::string unit = unitLabels(static_cast<int>(r.number("ContadorSi"))).unit;
  const std::string price = "@E 999.99";
  const std::string amount = "@E 99999.99";
  const auto priceText = [&](double p) { return money(p, price) + " €"; };
  const std::string months = output::STR(r.number("Meses"), 5) + " mes.";
  const std::string surface = ALLTRIM(money(r.number("Superficie"), "@E 9999.99"));
  std::vector<BreakdownLine> lines;
  // After a recalculation the maintenance line speaks of surface units; otherwise it shows the
  // unit text stored on the receipt.
  lines.push_back({"Mantenimiento " + surface +
                       (recalculated ? " unidades de superficie"
                                     : " unidades de medida (" + utf8(trimmed(r, "UnidadSu")) + ")"),
                   months, priceText(r.number("Mantenim")), money(a.iManteni, amount)});
  lines.push_back({"Consumo normal", units(a.withinRights, 4) + " " + unit, priceText(r.number("PrecioC")),
                   money(a.iConsumo, amount)});
  const bool modelA = showsModelA(r);
  // HastaxmB is shown as a whole number, for example "50". Porcentaje decides whether it reads as
  // a per cent of the rights or as a quantity.
  const std::string width = ALLTRIM(output::STR(r.number("HastaxmB"), 3));
  const bool percent = r.logical("Porcentaje");
  // Model A has a single exceeded tier priced with PrecioSA. Otherwise tier 1 uses PrecioSB1 and
  // tier 2, shown only outside model A, uses PrecioSB2.
  if (a.iSobrepa1 > 0) {
    const std::string text = modelA    ? "Consumo sobrepasado"
                             : percent ? "Consumo sobrepasado hasta el " + width + "% de derechos"
                                       : "Consumo sobrepasado hasta " + width + " " + unit;
    lines.push_back({text, units(a.lSobre1, 4) + " " + unit,
                     priceText(r.number(modelA ? "PrecioSA" : "PrecioSB1")), money(a.iSobrepa1, amount)});
  }
  if (!modelA && a.iSobrepa2 > 0) {
    const std::string text = percent ? "Consumo sobrepasado más del " + width + "% de derechos"
                                     : "Consumo sobrepasado más de " + width + " " + unit;
    lines.push_back({text, units(a.lSobre2, 4) + " " + unit, priceText(r.number("PrecioSB2")),
                     money(a.iSobrepa2, amount)});
  }
  if (r.number("Adicio1Pr") != 0)
    lines.push_back(
        {utf8(trimmed(r, "Adicio1")), months, priceText(r.number("Adicio1Pr")), money(a.iAdicio1, amount)});
  if (r.number("Adicio2Pr") != 0)
    lines.push_back(
        {utf8(trimmed(r, "Adicio2")), months, priceText(r.number("Adicio2Pr")), money(a.iAdicio2, amount)});
  // Charge 3 shows its quantity, Adicio3M, in the meter's unit, while charges 1 and 2 show the
  // months.
  if (r.number("Adicio3M") != 0 || r.number("Adicio3Pr") != 0)
    lines.push_back({utf8(trimmed(r, "Adicio3")), units(r.number("Adicio3M"), 4) + " " + unit,
                     priceText(r.number("Adicio3Pr")), money(a.iAdicio3, amount)});
  return lines;
}

// ---- Checks ----------------------------------------------------------------------

members::Verdict checkReceiptNumber(store::Workspace& ws, std::string_view number, std::string_view year) {
  // " 1" trims to "1" and is refused as too short. "01" with year "2013" is sought with the key
  // "201301".
  const std::string n = ALLTRIM(number);
  if (n.size() < 2) return {false, std::string(kNumberShort)};
  if (numberTaken(ws, PADR(ALLTRIM(year), 4), PADR(n, 2))) return {false, std::string(kNumberTaken)};
  return {};
}

members::Verdict checkReceiptYear(std::string_view year) {
  const std::string y = ALLTRIM(year);
  // Needs at least four characters, all digits: "13" and "20a5" both get the short-year message,
  // and "2004" gets the early-year message.
  if (y.size() < 4 || !std::all_of(y.begin(), y.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return {false, std::string(kYearShort)};
  if (std::stoi(y) < 2005) return {false, std::string(kYearEarly)};
  return {};
}

// ---- Save --------------------------------------------------------------------------

namespace {

// The values a full save writes: names derived, concept aligned, amounts computed.
members::Verdict prepareFullSave(ReceiptValues& r, const SurchargeSchedule& schedule) {
  // For any Sexo other than "E", Nombre is rebuilt as surname, surname, name. For "E" the typed
  // Nombre is kept.
  if (r.text("Sexo") != "E")
    r.set("Nombre", trimmed(r, "Ape1") + " " + trimmed(r, "Ape2") + " " + trimmed(r, "Nomb"));
  // The concept is trimmed and right-aligned in 25 characters.
  r.set("Concepto", PADL(trimmed(r, "Concepto"), 25));
  clearUnpricedCharges(r);
  // Checked before any amount is calculated: the consumption must fit 8 characters with no
  // decimals, so a difference of 123456789 refuses the save and writes nothing.
  const double consumo = r.number("ActMetros") - r.number("AntMetros");
  if (!output::fitsWidth(consumo, 8, 0))
    return {
        false,
        "El consumo (" + ALLTRIM(output::STR(consumo, 12, 0)) +
            ") no cabe en el campo Consumo del recibo.\r\nRevise las lecturas; el recibo no se ha grabado."};
  // Amounts are computed with the schedule the caller chose. If any amount is too wide, the save
  // is refused with a message naming it.
  const ReceiptAmounts a = CALCULARECIBO(calculationInput(r, schedule));
  if (!a.fits()) return {false, tooWideMessage(a)};
  applyAmounts(r, a);
  return {};
}

// The payment-only values: the surcharge from the stored total.
members::Verdict preparePaymentSave(ReceiptValues& r) {
  // Only the surcharge amount and the total with surcharge are recomputed, from the stored ITotal.
  // The total is rounded to 2 decimals, with halves rounded away from zero.
  const double iRecargo = surchargeAmount(r.number("ITotal"), r.number("Recargo"));
  const double iTotalyR = roundHalfAway(r.number("ITotal") + iRecargo, 2);
  if (!output::fitsWidth(iTotalyR, 8, 2))
    return {false, "El valor calculado de ITotalyR (" + ALLTRIM(output::STR(iTotalyR, 14, 2)) +
                       ") no cabe en el campo ITotalyR del recibo, que admite como máximo 99999.99.\r\n"
                       "Revise los datos; el recibo no se ha grabado."};
  r.set("IRecargo", iRecargo);
  r.set("ITotalyR", iTotalyR);
  return {};
}

}  // namespace

bool checkReceipt(ui::UiPort& ui, store::Workspace& ws, const ReceiptValues& r, const EditorState& state) {
  // Number and year are checked only on a new receipt that may be modified; the number comes
  // first, so its message is shown first.
  if (state.isNew && state.modifiable) {
    if (!members::showVerdict(checkReceiptNumber(ws, r.text("NumRecibo"), r.text("Ano")), ui)) return false;
    if (!members::showVerdict(checkReceiptYear(r.text("Ano")), ui)) return false;
  }
  // The account is validated unless the receipt was already paid when the editor opened it.
  return state.paidOnOpen || members::VALIDACUENTA(r.text("Cuenta"), static_cast<int>(r.number("Pago")), ui);
}

bool writeReceipt(ui::UiPort& ui, store::Workspace& ws, ReceiptValues& r, const EditorState& state,
                  const SurchargeSchedule& schedule, const store::Sleeper& sleep) {
  // Works on a copy, so a refused preparation or a failed write leaves r as it was. r takes the
  // prepared values only after a successful write.
  ReceiptValues next = r;
  settleSurchargeFlag(next);
  // A modifiable receipt is fully recalculated: a new one with the configuration's schedule, an
  // issued one with its own stored schedule.
  const members::Verdict ready = state.modifiable
                                    ? prepareFullSave(next, state.isNew ? schedule : issuedSchedule(next))
                                    : preparePaymentSave(next);
  if (!members::showVerdict(ready, ui)) return false;

  store::WorkArea& recibos = ws.area("RECIBOS");
  ui::LockRequest request;
  request.append = state.isNew;
  request.sleep = sleep;
  const bool written = ui::writeRecord(
      ui, recibos,
      [&](store::WorkArea& a) {
        // A payment-only save writes just the payment fields. A full save writes the full set,
        // plus the new-only set when the record is being appended.
        if (!state.modifiable) return writeFields(a, next, kPaymentFields);
        writeFields(a, next, kFullSaveFields);
        if (state.isNew) writeFields(a, next, kNewOnlyFields);
      },
      request);
  if (written) r = next;
  return written;
}

bool saveReceipt(ui::UiPort& ui, store::Workspace& ws, ReceiptValues& r, const EditorState& state,
                 const SurchargeSchedule& schedule, const store::Sleeper& sleep) {
  // The checks run first; if any fails, no preparation or write takes place.
  return checkReceipt(ui, ws, r, state) && writeReceipt(ui, ws, r, state, schedule, sleep);
}

// ---- Cash book ------------------------------------------------------------------------

bool cashBookOffered(const ReceiptValues& r, const EditorState& state) {
  // Offered only when a payment date is now set, the receipt was unpaid on opening, and the
  // payment method is 3.
  return !state.paidOnOpen && !r.date("FPago").empty() && r.number("Pago") == 3;
}

namespace {

// "Recibo 00012/01/2013  - Enero/2013": parcel, number and year, then the concept.
std::string receiptReference(const ReceiptValues& r) {
  return "Recibo " + trimmed(r, "Numparcela") + "/" + trimmed(r, "NumRecibo") + "/" + trimmed(r, "Ano") +
         "  - " + trimmed(r, "Concepto");
}

}  // namespace

std::string cashBookQuestion(const ReceiptValues& r) {
  const std::string description = output::DTOC(r.date("FPago")) + " - " + receiptReference(r) + " - " +
                                  ALLTRIM(money(r.number("ITotalyR"), "@E 99999.99")) + " - " +
                                  trimmed(r, "Nombre");
  // The line breaks open the question text; the description is converted to UTF-8 for the box.
  return "\r\nQuiere anotar este pago en el libro de Caja ?\r\n\r\n" + utf8(description);
}

bool appendCashBookEntry(ui::UiPort& ui, store::Workspace& ws, const ReceiptValues& r,
                         const store::Sleeper& sleep) {
  // Appends one CAJA record with date, total with surcharge, receipt reference, type 1 and holder
  // name. The result is writeRecord's.
  ui::LockRequest request;
  request.append = true;
  request.message = kCashBookLockMessage;
  request.sleep = sleep;
  return ui::writeRecord(
      ui, ws.area("CAJA"),
      [&](store::WorkArea& a) {
        a.put("Fecha", r.date("FPago"));
        a.put("Importe", r.number("ITotalyR"));
        a.put("Concepto", receiptReference(r));  // cut to the field by the engine
        a.put("Tipo", 1.0);
        a.put("Cliente", r.text("Nombre"));
      },
      request);
}

bool offerCashBook(ui::UiPort& ui, store::Workspace& ws, const ReceiptValues& r, const EditorState& state,
                   const store::Sleeper& sleep) {
  // Returns false when no entry is offered, when the user declines, or when the write fails.
  if (!cashBookOffered(r, state)) return false;
  if (!ui.yesNo(cashBookQuestion(r), kCashBookTitle)) return false;
  return appendCashBookEntry(ui, ws, r, sleep);
}

// ---- RECIBOVARIOS -------------------------------------------------------------------

std::string bulkHeading(std::string_view year, std::string_view number) {
  // A blank number gives a heading for the whole year; otherwise the heading reads, for example,
  // "Recibo 3/2013".
  if (ALLTRIM(number).empty()) return "Recibos del año " + ALLTRIM(year);
  return "Recibo " + ALLTRIM(number) + "/" + ALLTRIM(year);
}

std::string bulkCount(size_t count) { return std::to_string(count) + " recibos seleccionados"; }

std::string bulkQuestion() {
  return "¡¡¡ Atención !!! :\r\n\r\n¿ Seguro que quiere modificar todos los recibos "
         "seleccionados con los datos señalados ?\r\n ";
}

std::optional<int> updateSelectedReceipts(ui::UiPort& ui, store::WorkArea& recibos,
                                          const std::vector<uint32_t>& records, const BulkPayment& changes,
                                          const store::Sleeper& sleep) {
  // Shared by the two lambdas: accept computes these values for a record and assign writes them.
  // Each record's assign must therefore follow its own accept.
  std::optional<double> iRecargo, iTotalyR;
  // A new surcharge gives each receipt its own amounts; one whose total would
  // not fit is passed over.
  const auto accept = [&](store::WorkArea& a) {
    // Without a new surcharge, every selected record is accepted unchanged.
    if (!changes.recargo) return true;
    iRecargo = surchargeAmount(a.getNumber("ITotal"), *changes.recargo);
    iTotalyR = roundHalfAway(a.getNumber("ITotal") + *iRecargo, 2);
    if (output::fitsWidth(*iTotalyR, 8, 2)) return true;
    ui.alert("El total con recargo del recibo " + ALLTRIM(a.getText("Numparcela")) + "/" +
                 ALLTRIM(a.getText("NumRecibo")) + "/" + ALLTRIM(a.getText("Ano")) +
                 " no cabe en el campo ITotalyR; ese recibo no se ha modificado.",
             members::kAttentionTitle);
    return false;
  };
  const auto assign = [&](store::WorkArea& a) {
    if (changes.fPago) {
      a.put("FPago", *changes.fPago);
      // An unpaid receipt owes no separate surcharge.
      if (changes.fPago->empty()) a.put("LRecargo", false);
    }
    if (changes.recargo) {
      a.put("Recargo", *changes.recargo);
      a.put("IRecargo", *iRecargo);
      a.put("ITotalyR", *iTotalyR);
    }
    // Each change is applied only when it was given. An empty optional leaves that field alone on
    // every record.
    if (changes.fLimite) a.put("FLimite", *changes.fLimite);
  };
  return ui::updateSelectedRecords(ui, recibos, records, bulkQuestion(), accept, assign, sleep);
}

// ---- Period texts ----------------------------------------------------------------------

std::string periodConcept(int meses, int number, int year) {
  // Period captions indexed by months per period. For example, meses 3, number 2 and year 2013
  // give "Abr.-May.-Jun./2013".
  static const std::map<int, std::vector<std::string>> kTexts = {
      {1,
       {"Enero/", "Febrero/", "Marzo/", "Abril/", "Mayo/", "Junio/", "Julio/", "Agosto/", "Septiembre/",
        "Octubre/", "Noviembre/", "Diciembre/"}},
      {2,
       {"Enero-Febrero/", "Marzo-Abril/", "Mayo-Junio/", "Julio-Agosto/", "Septiembre-Octubre/",
        "Noviembre/Diciembre/"}},
      {3, {"Ene.-Feb.-Mar./", "Abr.-May.-Jun./", "Jul.-Ago.-Sep./", "Oct.-Nov.-Dic./"}},
      {4, {"Ene.-Feb.-Mar.-Abr./", "May.-Jun.-Jul.Ago./", "Sep.-Oct.-Nov.-Dic./"}},
      {6, {"Primer semestre/", "Segundo semestre/"}},
  };
  std::string text;
  // Twelve months use a fixed prefix before the year. A number out of range, or months not in the
  // table, give only the year, for example "2013".
  if (meses == 12) {
    text = "A\xF1o ";
  } else if (auto it = kTexts.find(meses);
             it != kTexts.end() && number >= 1 && size_t(number) <= it->second.size()) {
    text = it->second[size_t(number - 1)];
  }
  return text + std::to_string(year);
}

}  // namespace canalix::billing
