// The configuration record's fields as FRECU edits them, its rules and its saving.
#include "config/configuration.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "store/names.h"
#include "ui/record_lock_idiom.h"

namespace canalix::config {

namespace {

// Page by page, in the order each page shows them. Radio choices and check
// boxes have no picture; neither have the free texts.
constexpr FrecuField kFields[] = {
    // 1: values proposed for new members and parcels.
    {"Cpostal", 1, "99999"},
    {"Localidad", 1, "@!"},
    {"Provincia", 1, "@!"},
    {"LocalidadC", 1, ""},
    {"ProvinciaC", 1, ""},
    // 2: the community.
    {"CoNombre", 2, ""},
    {"CoCif", 2, "@!"},
    {"CoDomi", 2, ""},
    {"CoCpostal", 2, "99999"},
    {"CoLoca", 2, "@!"},
    {"CoProvin", 2, "@!"},
    {"CoTele", 2, "@!"},
    {"CoMail", 2, ""},
    {"CoEnti1", 2, ""},
    {"CoCuen1", 2, "99999999999999999999"},
    {"CoEnti2", 2, ""},
    {"CoCuen2", 2, "99999999999999999999"},
    {"CoEnti3", 2, ""},
    {"CoCuen3", 2, "99999999999999999999"},
    // 3: the tariff.
    {"Contador", 3, ""},
    {"ContadorSi", 3, ""},
    {"UnidadSu", 3, ""},
    {"Meses", 3, "99"},
    {"Derechos", 3, "9999"},
    {"Mantenim", 3, "999.99"},
    {"PrecioC", 3, "999.99"},
    {"CoAB", 3, ""},
    {"PrecioSA", 3, "999.99"},
    {"HastaxmB", 3, "999"},
    {"Porcentaje", 3, ""},
    {"PrecioSB1", 3, "999.99"},
    {"PrecioSB2", 3, "999.99"},
    {"Adicio1", 3, ""},
    {"Adicio1Pr", 3, "999.99"},
    {"Adicio2", 3, ""},
    {"Adicio2Pr", 3, "999.99"},
    {"Adicio3", 3, ""},
    {"Adicio3ToI", 3, "999999.99"},
    {"Adicio3Ano", 3, "9999"},
    {"SinRConR", 3, ""},
    {"PorRe1", 3, "99"},
    {"PorRe2", 3, "99"},
    {"PorRe3", 3, "99"},
    // 4: warnings and permissions.
    {"Aviso1", 4, ""},
    {"ConAviso1", 4, "9999"},
    {"Aviso2", 4, ""},
    {"ConAviso2", 4, "9999"},
    {"AltaReci", 4, ""},
    {"ModiReci", 4, ""},
    {"FDiferen", 4, ""},
    {"Ultima0", 4, ""},
    {"ACero", 4, ""},
    // 5: the vote rule.
    {"AutoVoto", 5, ""},
    {"Equim2", 5, "99999.99"},
    {"Desde1m2", 5, "99999.99"},
    {"Hasta1m2", 5, "99999.99"},
    {"Votos1", 5, "999"},
    {"Desde2m2", 5, "99999.99"},
    {"Votos2", 5, "999"},
};

// The groups of fields whose input acceptsInput makes depend on other settings; they are matched
// with store::sameName, so a caller's spelling of the case does not matter.
constexpr std::string_view kSingleExcessFields[] = {"PrecioSA"};
constexpr std::string_view kBlockExcessFields[] = {"HastaxmB", "PrecioSB1", "PrecioSB2"};
constexpr std::string_view kVoteFields[] = {"Equim2", "Desde1m2", "Hasta1m2", "Votos1", "Desde2m2", "Votos2"};

// True when `name` matches any entry of `names` under store::sameName; an empty list gives false.
bool among(std::string_view name, std::span<const std::string_view> names) {
  return std::any_of(names.begin(), names.end(),
                     [&](std::string_view n) { return store::sameName(n, name); });
}

// Settings keeps each value under the upper-case form of its name, so "coab" and "CoAB" reach the
// same entry; get and set both go through this.
std::string key(std::string_view name) { return store::upperAscii(std::string(name)); }

}  // namespace

// The text AVISO shows when ACero is ticked; its lines end in CR LF.
const std::string_view kAceroWarning =
    "        ¡¡¡ Atención  !!!\r\n"
    "\r\n"
    "Al marcar esta opción, después de emitir los recibos del periodo que se trate,\r\n"
    "las lecturas últimas NO PASARÁN a las lecturas anteriores, y ambas quedarán a cero.";

// The whole table converts to the span, in page order.
std::span<const FrecuField> frecuFields() { return kFields; }

// A linear search in page order; the first entry matching under sameName is returned.
const FrecuField* findFrecuField(std::string_view name) {
  for (const FrecuField& f : kFields)
    if (store::sameName(f.name, name)) return &f;
  return nullptr;
}

// --- Settings ---------------------------------------------------------------

const store::Value& Settings::get(std::string_view name) const {
  // A name that was never set throws. After readSettings every field of kFields is present, so
  // this happens only for a name FRECU does not edit.
  const auto it = values_.find(key(name));
  if (it == values_.end()) throw std::out_of_range("FRECU no edita el campo " + std::string(name));
  return it->second;
}

// std::get throws std::bad_variant_access when the stored value holds another type, for instance
// number() on a text field.
std::string Settings::text(std::string_view name) const { return std::get<std::string>(get(name)); }
double Settings::number(std::string_view name) const { return std::get<double>(get(name)); }
bool Settings::logical(std::string_view name) const { return std::get<bool>(get(name)); }

// Inserts or overwrites. A name outside kFields is stored too, and get returns it afterwards.
void Settings::set(std::string_view name, store::Value value) { values_[key(name)] = std::move(value); }

// --- Reading and saving -------------------------------------------------------

store::WorkArea& configurationRecord(store::Workspace& ws) {
  // Goes to the first record on every call, so readers see the one record whatever position the
  // area had before.
  store::WorkArea& area = ws.area(std::string(kFrecuTable));
  area.DBGOTOP();
  return area;
}

Settings readSettings(const store::WorkArea& frecu2) {
  Settings settings;
  // One value per entry of kFields, read from the area's current record; fields outside the table,
  // such as FechaLec1 or Inactivo, are not copied.
  for (const FrecuField& f : kFields) settings.set(f.name, frecu2.get(std::string(f.name)));
  return settings;
}

// Example: 12 is accepted; 0, 13 and 6.5 are refused. NaN fails every comparison, so it is refused
// too.
bool monthsAccepted(double meses) { return meses >= 1 && meses <= 12 && meses == std::floor(meses); }

void makeSurchargeConsistent(Settings& s) {
  // choice truncates the stored number, so 2.7 counts as 2.
  const int choice = s.choice("SinRConR");
  const auto zero = [&](std::string_view field) { s.set(field, 0.0); };
  if (choice == 2) {
    zero("PorRe2");
    zero("PorRe3");
    // With one percentage chosen and PorRe1 at 0, all three percentages end at 0 and the choice
    // drops to no surcharge.
    if (s.number("PorRe1") == 0) s.set("SinRConR", 0.0);
  } else if (choice == 3) {
    zero("PorRe1");
    // Example: PorRe2 5 and PorRe3 0 leave all three at 0 and the choice at 0; PorRe2 5 and PorRe3
    // 10 are kept, and only PorRe1 is zeroed.
    if (s.number("PorRe2") == 0 || s.number("PorRe3") == 0) {
      zero("PorRe2");
      zero("PorRe3");
      s.set("SinRConR", 0.0);
    }
  } else {
    zero("PorRe1");
    zero("PorRe2");
    zero("PorRe3");
  }
}

bool saveSettings(ui::UiPort& ui, store::WorkArea& frecu2, Settings settings, const store::Sleeper& sleep) {
  // `settings` is a copy, so the clean-up reaches only what is saved, not the caller's Settings.
  makeSurchargeConsistent(settings);
  // Writes every field of kFields; settings.get throws for a field missing from `settings`, so it
  // must hold all of them, as readSettings produces.
  const auto assign = [&](store::WorkArea& area) {
    for (const FrecuField& f : kFields) area.put(std::string(f.name), settings.get(f.name));
  };
  // Eof is tested after going to the top: a table with no record is at Eof, and writeRecord then
  // appends instead of replacing.
  frecu2.DBGOTOP();
  return ui::writeRecord(ui, frecu2, assign, {.append = frecu2.Eof(), .sleep = sleep});
}

// --- Rules of the dialog ------------------------------------------------------

Page3Enabling ACTIVADATOS(int contador, int coAB, bool porcentaje) {
  Page3Enabling e;
  // Example: Contador 2, CoAB 2 and Porcentaje true enable consumption, blockExcess and
  // percentCaption; Contador 1 leaves all four false, whatever the others.
  e.consumption = contador == 2;
  e.singleExcess = e.consumption && coAB == 1;
  e.blockExcess = e.consumption && coAB == 2;
  e.percentCaption = e.blockExcess && porcentaje;
  return e;
}

bool acceptsInput(std::string_view name, const Settings& s) {
  const int contador = s.choice("Contador");
  const int coAB = s.choice("CoAB");
  // The groups share no name, so at most one test applies; a name in none of them falls through to
  // true.
  if (among(name, kSingleExcessFields)) return contador == 2 && coAB == 1;
  if (among(name, kBlockExcessFields)) return contador == 2 && coAB == 2;
  if (store::sameName(name, "PorRe1")) return s.choice("SinRConR") == 2;
  if (store::sameName(name, "PorRe2") || store::sameName(name, "PorRe3")) return s.choice("SinRConR") == 3;
  if (among(name, kVoteFields)) return s.logical("AutoVoto");
  return true;
}

UnitWords CAMBIALITERAL(int contadorSi) {
  // Every value besides 2 and 3, including 0 and 1, gives cubic metres.
  switch (contadorSi) {
    case 2:
      return {"kWh", "Precio kWh consumido", "Precio kWh sobrepasado", "kWh sobrepas."};
    case 3:
      return {"horas", "Precio hora consumida", "Precio hora sobrepasada", "h. sobrepas."};
    default:
      return {"m3", "Precio m3 consumido", "Precio m3 sobrepasado", "m3 sobrepas."};
  }
}

void AVISO(ui::UiPort& ui, bool ticked) {
  // Only ticking warns; unticking is silent.
  if (ticked) ui.alert(kAceroWarning, kAvisoTitle);
}

// --- Typed readers ----------------------------------------------------------

VoteRule readVoteRule(store::Workspace& ws) {
  const store::WorkArea& r = configurationRecord(ws);
  // Read from the first record, since configurationRecord repositions the area; the casts
  // truncate, so a stored 3.9 gives 3 votes.
  return {.autoVoto = r.getLogical("AutoVoto"),
          .equim2 = r.getNumber("Equim2"),
          .desde1m2 = r.getNumber("Desde1m2"),
          .hasta1m2 = r.getNumber("Hasta1m2"),
          .votos1 = static_cast<int>(r.getNumber("Votos1")),
          .desde2m2 = r.getNumber("Desde2m2"),
          .votos2 = static_cast<int>(r.getNumber("Votos2"))};
}

ReadingDates readReadingDates(store::Workspace& ws) {
  const store::WorkArea& r = configurationRecord(ws);
  // These dates are not among FRECU's fields; they are read straight from the record.
  return {r.getDate("FechaLec1"), r.getDate("FechaLec2")};
}

ReadingWarnings readReadingWarnings(store::Workspace& ws) {
  const store::WorkArea& r = configurationRecord(ws);
  return {r.getLogical("Aviso1"), r.getNumber("ConAviso1"), r.getLogical("Aviso2"), r.getNumber("ConAviso2")};
}

bool showInactiveMembers(store::Workspace& ws) { return configurationRecord(ws).getLogical("Inactivo"); }
bool showParcelsWithoutReceipt(store::Workspace& ws) {
  return configurationRecord(ws).getLogical("NoRecibo");
}

}  // namespace canalix::config
