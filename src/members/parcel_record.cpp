// Parcel records: reading and writing the PARCELAS fields the dialog edits,
// the three validators and the bulk reading update.
#include "members/parcel_record.h"

#include "members/bank_codes.h"
#include "members/member_own_area.h"
#include "output/cp1252.h"
#include "output/number_format.h"
#include "output/text_format.h"
#include "store/catalogue.h"
#include "ui/record_lock_idiom.h"
#include "ui/selected_records.h"

namespace canalix::members {
namespace {

// The field names of the four remark lines, in the order of Parcel::observa.
constexpr const char* kObserva[] = {"Observa1", "Observa2", "Observa3", "Observa4"};
constexpr int kToneMs = 110;

// The two falling tones sounded before each consumption warning.
void twoTones(ui::UiPort& ui) {
  ui.tone(400, kToneMs);
  ui.tone(200, kToneMs);
}

// The configuration record: FRECU2 keeps exactly one.
store::WorkArea& configuration(store::Workspace& ws) {
  store::WorkArea& frecu2 = ws.area("FRECU2");
  // Moves to record 1 only when the area is at end of file or on another record.
  if (frecu2.Eof() || frecu2.RECNO() != 1) frecu2.DBGOTO(1);
  return frecu2;
}

// Writes each Parcel value into the current record of `a`, field for field as readParcel reads
// them; Marca is never touched.
void putParcel(store::WorkArea& a, const Parcel& p) {
  a.put("NumSocio", p.numSocio);
  a.put("Nombre", p.nombre);
  a.put("Parcela", p.parcela);
  a.put("Superficie", p.superficie);
  a.put("Superfici2", p.superfici2);
  a.put("Numparcela", p.numparcela);
  a.put("ContadorId", p.contadorId);
  a.put("Hidrante", p.hidrante);
  for (int i = 0; i < 4; ++i) a.put(kObserva[i], p.observa[size_t(i)]);
  a.put("ActFecha", p.actFecha);
  a.put("ActMetros", p.actMetros);
  a.put("ActObserva", p.actObserva);
  a.put("AntFecha", p.antFecha);
  a.put("AntMetros", p.antMetros);
  a.put("AntObserva", p.antObserva);
  a.put("Consumo", p.consumo);
  a.put("ProvinciaC", p.provinciaC);
  a.put("LocalidadC", p.localidadC);
  a.put("Poligono", p.poligono);
  a.put("ParcelaCa", p.parcelaCa);
  a.put("NoRecibo", p.noRecibo);
  a.put("Cuenta", p.cuenta);
}

}  // namespace

Parcel readParcel(const store::WorkArea& a) {
  Parcel p;
  p.numSocio = a.getText("NumSocio");
  p.nombre = a.getText("Nombre");
  p.parcela = a.getText("Parcela");
  p.superficie = a.getNumber("Superficie");
  p.superfici2 = a.getNumber("Superfici2");
  p.numparcela = a.getText("Numparcela");
  p.contadorId = a.getText("ContadorId");
  p.hidrante = a.getText("Hidrante");
  for (int i = 0; i < 4; ++i) p.observa[size_t(i)] = a.getText(kObserva[i]);
  p.actFecha = a.getDate("ActFecha");
  p.actMetros = a.getNumber("ActMetros");
  p.actObserva = a.getText("ActObserva");
  p.antFecha = a.getDate("AntFecha");
  p.antMetros = a.getNumber("AntMetros");
  p.antObserva = a.getText("AntObserva");
  p.consumo = a.getNumber("Consumo");
  p.provinciaC = a.getText("ProvinciaC");
  p.localidadC = a.getText("LocalidadC");
  p.poligono = a.getText("Poligono");
  p.parcelaCa = a.getText("ParcelaCa");
  p.noRecibo = a.getLogical("NoRecibo");
  p.cuenta = a.getText("Cuenta");
  return p;
}

Parcel newParcel(const store::WorkArea& socios, const store::WorkArea& frecu2) {
  Parcel p;
  p.numSocio = socios.getText("NumSocio");
  p.nombre = socios.getText("Nombre");
  p.provinciaC = frecu2.getText("ProvinciaC");
  p.localidadC = frecu2.getText("LocalidadC");
  return p;
}

void applyReadingDefaults(Parcel& parcel, const store::WorkArea& frecu2) {
  if (parcel.actFecha.empty()) parcel.actFecha = frecu2.getDate("FechaLec1");
  if (parcel.antFecha.empty()) parcel.antFecha = frecu2.getDate("FechaLec2");
}

std::string memberNumber(std::string_view typed) {
  // VAL takes the typed value, INT drops its fraction and STR right-aligns it in four characters:
  // "12" gives "  12", "7.9" gives "   7".
  return output::STR(output::INT(output::VAL(typed).value), 4);
}

// ---- VALIDANUMPARCELA ------------------------------------------------------

namespace {

// Whether any parcel holds `number`: a private read-only area on the same
// file, so the caller's area keeps its order, scope, filter and record.
bool parcelNumberHeld(store::WorkArea& parcelas, const std::string& number) {
  store::Workspace& ws = parcelas.workspace();
  // The current alias is saved because opening the second area may change the selected one; it is
  // restored on both the failure and the success path. An area that cannot be opened counts as the
  // number not being held.
  const std::string alias = "NUM$" + parcelas.alias();
  const std::string current = ws.currentAlias();
  if (!ws.DBUSEAREA(true, parcelas.path().string(), alias, true, true)) {
    if (!current.empty()) ws.select(current);
    return false;
  }
  store::WorkArea& search = ws.area(alias);
  bool held = false;
  const int order = search.orderNumber("NUMPARCELA");
  // With the NUMPARCELA order a seek is enough, and the comparison requires the found record's
  // field to equal the key exactly. Without that order every record is visited.
  if (order != 0) {
    search.DBSETORDER(order);
    held = search.DBSEEK(number) && search.getText("Numparcela") == number;
  } else {
    search.DBEVAL([&](store::WorkArea& a) { held = held || a.getText("Numparcela") == number; });
  }
  search.DBCLOSEAREA();
  if (!current.empty()) ws.select(current);
  return held;
}

}  // namespace

std::vector<std::string> parcelNumberRefusals(store::WorkArea& parcelas, std::string_view number, bool isNew,
                                              std::string_view stored) {
  std::vector<std::string> refusals;
  // The key is padded to five so "123" compares as "123  ", both against the stored number and in
  // the table. Editing a parcel without changing its number skips the search, so the parcel never
  // clashes with itself.
  std::string key = output::PADR(number, 5);
  if ((isNew || key != output::PADR(stored, 5)) && parcelNumberHeld(parcelas, key))
    refusals.emplace_back(kParcelNumberTaken);
  // The length is taken after trimming: " 1234" has four characters and is refused. A new "12"
  // already held gets both refusals, in that order.
  if (output::ALLTRIM(number).size() < 5) refusals.emplace_back(kParcelNumberShort);
  return refusals;
}

bool VALIDANUMPARCELA(store::WorkArea& parcelas, std::string_view number, bool isNew, std::string_view stored,
                      ui::UiPort& ui) {
  const std::vector<std::string> refusals = parcelNumberRefusals(parcelas, number, isNew, stored);
  // One alert per refusal, in order; true only when there was none.
  for (const std::string& text : refusals) ui.alert(text, kParcelNumberTitle);
  return refusals.empty();
}

// ---- VALIDACONSUMO ---------------------------------------------------------

ConsumptionLimits readConsumptionLimits(const store::WorkArea& frecu2) {
  // The values are given in the order of the ConsumptionLimits fields.
  return {frecu2.getLogical("Aviso1"), frecu2.getNumber("ConAviso1"), frecu2.getLogical("Aviso2"),
          frecu2.getNumber("ConAviso2")};
}

std::string consumptionWarning(double consumption) {
  // The whole figure: cut to five characters, a consumption of 100000 m3 or
  // more would read as asterisks or as another number.
  return std::string(kConsumptionWarning) + output::ALLTRIM(output::STR(consumption, 10)) + " m3";
}

double VALIDACONSUMO(double lastIndex, double previousIndex, double surface, const ConsumptionLimits& limits,
                     ui::UiPort& ui) {
  // For example, last 1500, previous 1200, surface 2 and conAviso1 100 give 300 > 200, so the high
  // warning appears. Each crossed limit sounds and shows its own box, so two can appear; the
  // figure is returned even when negative.
  const double consumption = lastIndex - previousIndex;
  const bool high = limits.aviso1 && consumption > limits.conAviso1 * surface;
  const bool low = limits.aviso2 && consumption < limits.conAviso2 * surface;
  for (bool warn : {high, low}) {
    if (!warn) continue;
    twoTones(ui);
    ui.alert(consumptionWarning(consumption), kConsumptionTitle);
  }
  return consumption;
}

// ---- VALIDASOCIO -----------------------------------------------------------

std::string holderChangeQuestion(const Holder& holder) {
  return "Atención:\r\n¿ Seguro que quiere asignar esta parcela al socio \r\n\r\n" +
         output::ALLTRIM(holder.numSocio) + " - " + output::utf8FromCp1252(output::ALLTRIM(holder.nombre)) +
         "  ? ";
}

std::optional<Holder> VALIDASOCIO(store::WorkArea& socios, std::string_view typed, ui::UiPort& ui) {
  const std::string number = memberNumber(typed);
  // The order and record are saved, and restored right after the seek, before any box is shown.
  // The found number and name are copied out first.
  const int order = socios.INDEXORD();
  const uint32_t recno = socios.RECNO();
  socios.DBSETORDER(socios.orderNumber("NUMSOCIO"));
  std::optional<Holder> found;
  if (socios.DBSEEK(number)) found = Holder{socios.getText("NumSocio"), socios.getText("Nombre")};
  socios.DBSETORDER(order);
  socios.DBGOTO(recno);
  if (!found) {
    ui.alert(kMemberNotFound, kAttentionTitle);
    return std::nullopt;
  }
  if (!ui.yesNo(holderChangeQuestion(*found), kHolderChangeTitle)) return std::nullopt;
  return found;
}

// ---- the alternative account -------------------------------------------------

int holderPayment(store::Workspace& ws, std::string_view numSocio) {
  // A separate area on the SOCIOS file, so the caller's SOCIOS keeps its order and record. A
  // missing area, a missing NUMSOCIO order and a number without an exact match each give 0.
  OwnArea own(ws, OwnArea::tableFile(ws, "SOCIOS"), "PAGO$SOCIOS", true);
  store::WorkArea* socios = own.get();
  if (!socios) return 0;
  const int order = socios->orderNumber("NUMSOCIO");
  if (order == 0) return 0;
  socios->DBSETORDER(order);
  const std::string number = memberNumber(numSocio);
  if (!socios->DBSEEK(number) || socios->getText("NumSocio") != number) return 0;
  return static_cast<int>(socios->getNumber("Pago"));
}

bool VALIDACUENTAPARCELA(std::string_view account, int payment, ui::UiPort& ui) {
  // The account is an alternative: a parcel of a member paying by direct
  // debit without one is charged to the member's account.
  if (output::ALLTRIM(account).empty()) return true;
  return VALIDACUENTA(account, payment, ui);
}

// ---- saving ----------------------------------------------------------------

Verdict checkParcelWidths(const Parcel& p) {
  // Each value is paired with its field name; the width and decimals come from the PARCELAS
  // catalogue. The first value that does not fit ends the check: ActMetros 123456789 in width 8 is
  // refused with "Revise las lecturas".
  const std::pair<std::string_view, double> numbers[] = {{"Superficie", p.superficie},
                                                         {"Superfici2", p.superfici2},
                                                         {"ActMetros", p.actMetros},
                                                         {"AntMetros", p.antMetros},
                                                         {"Consumo", p.consumo}};
  for (auto [name, value] : numbers) {
    const store::CatalogueField& f = store::catalogueField("PARCELAS", name);
    if (output::fitsWidth(value, f.width, f.decimals)) continue;
    // The value is formatted 20 wide with the field's decimals and then trimmed, so the whole
    // figure shows even though it overflows the field.
    const std::string shown = output::ALLTRIM(output::STR(value, 20, f.decimals));
    // Only the two surface fields ask to check the data; the indexes and the consumption ask to
    // check the readings.
    const bool reading = name != "Superficie" && name != "Superfici2";
    return {false, "El valor de " + std::string(name) + " (" + shown + ") no cabe en el campo " +
                       std::string(name) + " de la parcela, de " + std::to_string(f.width) +
                       " caracteres.\r\n" + (reading ? "Revise las lecturas" : "Revise los datos") +
                       "; la parcela no se ha grabado."};
  }
  return {};
}

bool saveParcel(ui::UiPort& ui, store::Workspace& ws, const Parcel& parcel, bool isNew, char mode,
                const store::Sleeper& sleep) {
  // Before anything is appended or locked: a number too wide for its field
  // would otherwise stop the engine half-way through the record.
  if (!showVerdict(checkParcelWidths(parcel), ui)) return false;
  // A copy, so the caller's parcel keeps the number as typed. A blank holder stays blank, and "12"
  // is stored as "  12".
  Parcel stored = parcel;
  if (!output::ALLTRIM(parcel.numSocio).empty()) stored.numSocio = memberNumber(parcel.numSocio);
  ui::LockRequest request;
  // A new parcel is appended; otherwise the current record is locked. The message matches the
  // request.
  request.append = isNew;
  request.message = isNew ? ui::kAppendMessage : ui::kLockMessage;
  request.sleep = sleep;
  store::WorkArea& parcelas = ws.area("PARCELAS");
  if (!ui::writeRecord(
          ui, parcelas, [&](store::WorkArea& a) { putParcel(a, stored); }, request))
    return false;
  // The reading dates go into the configuration only after the parcel is written. The result of
  // that write is not checked, so the parcel counts as saved even when it fails.
  if (mode == '2') {
    ui::LockRequest configRequest;
    configRequest.sleep = sleep;
    ui::writeRecord(
        ui, configuration(ws),
        [&](store::WorkArea& a) {
          a.put("FechaLec1", parcel.actFecha);
          a.put("FechaLec2", parcel.antFecha);
        },
        configRequest);
  }
  return true;
}

// ---- PARCELASVARIAS --------------------------------------------------------

std::string bulkQuestion() {
  return "¡¡¡ Atención !!! :\r\n\r\n¿ Seguro que quiere modificar todas las parcelas "
         "seleccionadas con los datos señalados ?\r\n ";
}

std::optional<int> updateSelectedParcels(ui::UiPort& ui, store::WorkArea& parcelas,
                                         const std::vector<uint32_t>& records, const BulkReadings& changes,
                                         const store::Sleeper& sleep) {
  const auto assign = [&](store::WorkArea& a) {
    // Runs on each locked record. A set date is written even when it is empty.
    if (changes.date) a.put("ActFecha", *changes.date);
    // Only a parcel still without its reading takes the previous index.
    if (changes.sameAsPrevious && a.getNumber("ActMetros") == 0) {
      a.put("ActMetros", a.getNumber("AntMetros"));
      a.put("Consumo", 0.0);
    }
    // The remark is padded to the 30 characters of ActObserva.
    if (changes.remark) a.put("ActObserva", output::PADR(*changes.remark, 30));
  };
  return ui::updateSelectedRecords(ui, parcelas, records, bulkQuestion(), {}, assign, sleep);
}

}  // namespace canalix::members
