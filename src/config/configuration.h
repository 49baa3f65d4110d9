// The configuration record: the one record of FRECU2, with the community's
// data, the values proposed for new members and parcels, the tariff, the
// warnings and permissions of the reading and receipt screens and the vote
// rule. FRECU edits a working copy of its fields (Settings) and writes them
// back under the record-lock idiom; the rules of that dialog (which fields
// are enabled, which accept input, the unit words, the surcharge clean-up)
// are here so that they are reached without a window.
//
// Other screens read single fields of the record; the typed readers at the
// end give them the groups they use.
#pragma once

#include <map>
#include <span>
#include <string>
#include <string_view>

#include "store/julian.h"
#include "store/retry_locks.h"
#include "store/table_engine.h"
#include "ui/ui_port.h"

namespace canalix::config {

inline constexpr std::string_view kFrecuTable = "FRECU2";
inline constexpr std::string_view kFrecuTitle = "Datos más frecuentes y de configuración";
inline constexpr std::string_view kFrecuHelpTopic = "03. Datos";

// One field FRECU edits: its name, the page it is on (1 to 5) and its picture
// (empty for check boxes, radio choices and free text).
struct FrecuField {
  std::string_view name;
  int page;
  std::string_view picture;
};

// Every field of FRECU, page by page, in the order the pages show them.
std::span<const FrecuField> frecuFields();
// The entry of `name` (any case); null when FRECU does not edit it.
const FrecuField* findFrecuField(std::string_view name);

// The working copy of FRECU's fields, by name (any case). Texts are table
// text (Windows-1252), padded to the field's width.
class Settings {
 public:
  // Throws std::out_of_range for a field FRECU does not edit.
  const store::Value& get(std::string_view name) const;
  std::string text(std::string_view name) const;
  double number(std::string_view name) const;
  bool logical(std::string_view name) const;
  // The choice of a radio field (`Contador`, `CoAB`...), as a whole number.
  int choice(std::string_view name) const { return static_cast<int>(number(name)); }

  void set(std::string_view name, store::Value value);

  bool operator==(const Settings&) const = default;

 private:
  std::map<std::string, store::Value> values_;  // by upper-case name
};

// The area of the configuration record in `ws`, on its one record.
// Requires: FRECU2 open (start-up opens it for the whole run).
store::WorkArea& configurationRecord(store::Workspace& ws);

// FRECU's fields as the record holds them. Requires: `frecu2` on the record.
Settings readSettings(const store::WorkArea& frecu2);

// Months of one receipt: a whole number from 1 to 12.
bool monthsAccepted(double meses);

// The surcharge choice `SinRConR` and its percentages made consistent, as
// they are saved: with no surcharge (0, 1, or any other value) all three
// percentages are 0; with one percentage (2) `PorRe2` and `PorRe3` are 0 and
// a zero `PorRe1` drops the choice to 0; with two (3) `PorRe1` is 0 and a zero
// `PorRe2` or `PorRe3` clears both and drops the choice to 0.
void makeSurchargeConsistent(Settings& settings);

// Saving FRECU: the surcharge made consistent, then every field written into
// the record under the record-lock idiom (on a refused lock two tones and
// "No es posible la modificación;inténtelo más tarde, por favor.", nothing
// written). A table without its record (removed by hand) gets it appended.
// True when written. Throws EngineError from the engine.
bool saveSettings(ui::UiPort& ui, store::WorkArea& frecu2, Settings settings,
                  const store::Sleeper& sleep = {});

// Which controls of page 3 are enabled (ACTIVADATOS), for `Contador`,
// `CoAB` and `Porcentaje`. The rest of the page is always enabled.
struct Page3Enabling {
  bool consumption = false;     // `Derechos`, `PrecioC`, `ContadorSi`, `CoAB`, `Adicio3`... and captions
  bool singleExcess = false;    // `PrecioSA` and its caption
  bool blockExcess = false;     // `HastaxmB`, `PrecioSB1`, `PrecioSB2`, `Porcentaje` and captions
  bool percentCaption = false;  // the caption that says `HastaxmB` is a percentage
  bool operator==(const Page3Enabling&) const = default;
};
Page3Enabling ACTIVADATOS(int contador, int coAB, bool porcentaje);

// Whether the field `name` accepts input with the values of `settings`:
// `PrecioSA` only with `Contador` 2 and `CoAB` 1, the type B fields only with
// `Contador` 2 and `CoAB` 2, the surcharge percentages only under their
// `SinRConR` choice, the vote fields only with `AutoVoto`. Every other field
// always does.
bool acceptsInput(std::string_view name, const Settings& settings);

// The captions of page 3 that name the metered unit (CAMBIALITERAL), UTF-8.
struct UnitWords {
  std::string_view unit;         // beside the allowance
  std::string_view price;        // the price within the allowance
  std::string_view excessPrice;  // the single excess price
  std::string_view excess;       // the two excess blocks
  bool operator==(const UnitWords&) const = default;
};
// The words for `ContadorSi`: 2 kWh, 3 hours, anything else cubic metres.
UnitWords CAMBIALITERAL(int contadorSi);

// The warning given when the `ACero` box is ticked; nothing when unticked.
void AVISO(ui::UiPort& ui, bool ticked);
inline constexpr std::string_view kAvisoTitle = "Aviso";
extern const std::string_view kAceroWarning;

// --- Typed readers for the other screens (the record read where it stands) --

// The rule deriving a member's votes and surface from the member's parcels.
struct VoteRule {
  bool autoVoto = false;
  double equim2 = 0;    // square metres per surface unit
  double desde1m2 = 0;  // first band, from
  double hasta1m2 = 0;  // first band, to
  int votos1 = 0;       // votes of the first band
  double desde2m2 = 0;  // square metres per further vote
  int votos2 = 0;       // kept with the rule, not used by the derivation
};
VoteRule readVoteRule(store::Workspace& ws);

// The dates of the last readings used (`FechaLec1`, `FechaLec2`).
struct ReadingDates {
  store::Date last;
  store::Date previous;
};
ReadingDates readReadingDates(store::Workspace& ws);

// The consumption warnings of the reading screens.
struct ReadingWarnings {
  bool above = false;     // `Aviso1`
  double aboveLimit = 0;  // `ConAviso1`, per surface unit
  bool below = false;     // `Aviso2`
  double belowLimit = 0;  // `ConAviso2`, per surface unit
};
ReadingWarnings readReadingWarnings(store::Workspace& ws);

// The browsers' choices: inactive members shown (`Inactivo`), parcels without
// receipt shown (`NoRecibo`).
bool showInactiveMembers(store::Workspace& ws);
bool showParcelsWithoutReceipt(store::Workspace& ws);

}  // namespace canalix::config
