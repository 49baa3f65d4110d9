// Bulk receipt generation.
#include "billing/receipt_generation.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "billing/receipt_calculation.h"
#include "billing/receipt_record.h"
#include "config/configuration.h"
#include "members/member_own_area.h"
#include "output/cp1252.h"
#include "output/date_format.h"
#include "output/number_format.h"
#include "output/text_format.h"
#include "store/area_snapshot.h"
#include "store/catalogue.h"
#include "ui/record_lock_idiom.h"

namespace canalix::billing {

namespace fs = std::filesystem;
using output::ALLTRIM;
using output::PADL;
using output::PADR;

namespace {

constexpr int kToneMs = 100;

std::string utf8(std::string_view t) { return output::utf8FromCp1252(t); }

void twoTones(ui::UiPort& ui) {
  ui.tone(400, kToneMs);
  ui.tone(200, kToneMs);
}

// ---- The journal of a generation in progress ----

fs::path journalPath(store::Workspace& ws) { return ws.dataDir() / std::string(kGenerationJournal); }

// The period the journal names ("yyyynn"), empty without a journal.
std::string journalPeriod(store::Workspace& ws) {
  std::ifstream in(journalPath(ws));
  std::string line;
  if (!in || !std::getline(in, line)) return {};
  return line.substr(0, 6);
}

// Appends `lines` (each ending in a line feed) to the journal and flushes it to the disk.
void journalAppend(store::Workspace& ws, const std::string& lines) {
  const int fd = ::open(journalPath(ws).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0)
    throw store::EngineError(store::err::kCreate, store::err::kCreateSub, "GENERAREC",
                             std::string(kGenerationJournal), "no se puede escribir el diario de la generación");
  const bool ok = ::write(fd, lines.data(), lines.size()) == ssize_t(lines.size()) && ::fsync(fd) == 0;
  ::close(fd);
  if (!ok)
    throw store::EngineError(store::err::kCreate, store::err::kCreateSub, "GENERAREC",
                             std::string(kGenerationJournal), "no se puede escribir el diario de la generación");
}

// The readings of a parcel as the journal and the receipts compare them.
std::string readingsKey(store::Date actF, double act, store::Date antF, double ant) {
  return std::to_string(actF.julian) + " " + ALLTRIM(output::STR(act, 12, 0)) + " " + std::to_string(antF.julian) +
         " " + ALLTRIM(output::STR(ant, 12, 0));
}
std::string parcelReadings(const store::WorkArea& p) {
  return readingsKey(p.getDate("ActFecha"), p.getNumber("ActMetros"), p.getDate("AntFecha"), p.getNumber("AntMetros"));
}

struct Journal {
  std::map<std::string, std::string> zeroClosed;  // parcel -> its readings before closing
};
Journal readJournal(store::Workspace& ws) {
  Journal j;
  std::ifstream in(journalPath(ws));
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line))
    if (line.size() > 6) j.zeroClosed[line.substr(0, 5)] = line.substr(6);
  return j;
}

bool periodTaken(store::Workspace& ws, std::string_view year, std::string_view number) {
  return !checkReceiptNumber(ws, PADR(ALLTRIM(number), 2), year).ok &&
         ALLTRIM(number).size() >= 2;
}

const char* const kComponentFields[7] = {"IManteni", "IConsumo", "ISobrepa1", "ISobrepa2",
                                         "IAdicio1", "IAdicio2", "IAdicio3"};
struct LedgerLine {
  const char* codigo;
  const char* suffix;
};
constexpr LedgerLine kLedger[7] = {{"701", " - Mantenimiento"}, {"702", " - Cons. normal"},
                                   {"703", " - Sobrepas. 1"},   {"704", " - Sobrepas. 2"},
                                   {"705", " - Adicional 1"},   {"706", " - Adicional 2"},
                                   {"707", " - Adicional 3"}};

// Receipts of the period already written, by parcel, with their readings.
// Walked in record order, so a receipt whose keys a crash kept out of the
// index is found too; a blank record left by an append that a crash cut
// short is deleted.
std::map<std::string, std::string> billedParcels(store::Workspace& ws, const std::string& key, const store::Sleeper& sleep,
                                                 ui::UiPort& ui) {
  std::map<std::string, std::string> billed;
  members::OwnArea own(ws, members::OwnArea::tableFile(ws, "RECIBOS"), "GEN$RECIBOS", false);
  store::WorkArea* r = own.get();
  if (!r) return billed;
  r->DBSETORDER(0);
  const uint32_t last = r->LASTREC();
  // Every receipt, read in bulk: on a large community one read each would be
  // a round trip per receipt of twenty years.
  std::vector<uint32_t> all(last);
  for (uint32_t n = 0; n < last; ++n) all[n] = n + 1;
  r->forRecords(std::move(all), [&](store::WorkArea& a) {
    if (a.DELETED() || a.getText("Ano") + a.getText("NumRecibo") != key) return;
    billed[a.getText("NumParcela")] =
        readingsKey(a.getDate("ActFecha"), a.getNumber("ActMetros"), a.getDate("AntFecha"), a.getNumber("AntMetros"));
  });
  if (last == 0) return billed;
  r->DBGOTO(last);
  if (!r->DELETED() && ALLTRIM(r->getText("NumParcela")).empty() &&
      ALLTRIM(r->getText("Ano") + r->getText("NumRecibo")).empty())
    ui::writeRecord(ui, *r, [](store::WorkArea& a) { a.DBDELETE(); }, {.sleep = sleep});
  return billed;
}

// A number stored in its field, or 0 when it does not fit.
double fitted(double v, int width, int decimals, bool& tooWide) {
  if (output::fitsWidth(v, width, decimals)) return v;
  tooWide = true;
  return 0;
}

// Closes the reading period of the parcel `p` stands on.
bool closePeriod(ui::UiPort& ui, store::WorkArea& p, bool aCero, double precioC, const std::string& message,
                 const store::Sleeper& sleep) {
  if (!aCero && precioC <= 0) return true;
  return ui::writeRecord(
      ui, p,
      [&](store::WorkArea& a) {
        if (aCero) {
          a.put("AntFecha", store::Date{});
          a.put("AntMetros", 0.0);
          a.put("AntObserva", std::string());
        } else {
          a.put("AntFecha", a.getDate("ActFecha"));
          a.put("AntMetros", a.getNumber("ActMetros"));
          a.put("AntObserva", a.getText("ActObserva"));
        }
        a.put("ActFecha", store::Date{});
        a.put("ActMetros", 0.0);
        a.put("ActObserva", std::string());
        a.put("Consumo", 0.0);
      },
      {.message = message, .sleep = sleep, .commit = false});
}

// The four period totals as the receipts store them; a figure wider than its
// field is stored as 0, and `wide` says so.
struct PeriodTotals {
  double consumoG = 0, consumoT = 0, importeT = 0, importeL = 0;
  bool wide = false;
  // The same four figures.
  bool operator==(const PeriodTotals& o) const {
    return consumoG == o.consumoG && consumoT == o.consumoT && importeT == o.importeT && importeL == o.importeL;
  }
};
// The totals the receipt `r` stands on holds.
PeriodTotals heldTotals(const store::WorkArea& r) {
  return {r.getNumber("ConsumoG"), r.getNumber("ConsumoT"), r.getNumber("ImporteT"), r.getNumber("ImporteL")};
}
PeriodTotals periodTotals(const GenerationChoice& choice, const PeriodSums& sums) {
  PeriodTotals t;
  t.consumoG = roundHalfAway(fitted(choice.generalMeter, 8, 0, t.wide), 0);
  t.consumoT = roundHalfAway(fitted(sums.consumo, 8, 0, t.wide), 0);
  t.importeT = roundHalfAway(fitted(sums.total, 8, 2, t.wide), 2);
  t.importeL = roundHalfAway(fitted(choice.electricityBill, 8, 2, t.wide), 2);
  return t;
}

// A parcel whose reading period closes when its batch is settled.
struct PendingClose {
  uint32_t recno;
  double precioC;
  std::string who, lockMessage;
};

// The writes of one batch of parcels. Each receipt is written under the
// record-lock idiom (locked only while it is written) without a flush of its
// own; settling the batch flushes RECIBOS once, writes the journal lines of
// its zero receipts once, and only then closes the parcels' periods and
// flushes PARCELAS once. So a parcel's close never reaches the disk before
// its receipt or its journal line, even when the power fails.
struct Batch {
  std::vector<PendingClose> closes;
  std::string journalLines;
  bool receipts = false;
};
// A batch ends after this many parcels, or this long, whichever comes first.
constexpr int kBatchParcels = 256;
constexpr auto kBatchTime = std::chrono::milliseconds(250);
// How long the name of the member being billed stays in the progress meter.
constexpr auto kNoticeTime = std::chrono::milliseconds(100);

void settle(ui::UiPort& ui, store::Workspace& ws, Batch& batch, bool aCero, const store::Sleeper& sleep,
            GenerationResult& result) {
  if (batch.receipts) ws.area("RECIBOS").DBCOMMIT();
  if (!batch.journalLines.empty()) journalAppend(ws, batch.journalLines);
  if (!batch.closes.empty()) {
    store::WorkArea& parcelas = ws.area("PARCELAS");
    const bool atEnd = parcelas.Eof();
    const uint32_t next = parcelas.RECNO();
    for (const PendingClose& c : batch.closes) {
      parcelas.DBGOTO(c.recno);
      if (!closePeriod(ui, parcelas, aCero, c.precioC, c.lockMessage, sleep)) result.notClosed.push_back(c.who);
    }
    parcelas.DBCOMMIT();
    parcelas.DBGOTO(atEnd ? parcelas.LASTREC() + 1 : next);
  }
  batch = {};
}

}  // namespace

// ---- Checks -------------------------------------------------------------------

bool FECHAIGUAL(ui::UiPort& ui, store::Workspace& ws) {
  store::WorkArea& f = config::configurationRecord(ws);
  const int contador = int(f.getNumber("Contador"));
  if (contador == 0 || contador == 1) return true;
  const bool fDiferen = f.getLogical("FDiferen"), ultima0 = f.getLogical("Ultima0");
  store::WorkArea& p = ws.area("PARCELAS");
  const uint32_t recno = p.RECNO();
  const bool eof = p.Eof();
  bool different = false, zero = false, large = false, first = true;
  store::Date firstDate;
  for (p.DBGOTOP(); !p.Eof(); p.DBSKIP()) {
    if (p.getLogical("NoRecibo")) continue;
    if (first) firstDate = p.getDate("ActFecha"), first = false;
    different = different || p.getDate("ActFecha") != firstDate;
    zero = zero || p.getNumber("ActMetros") == 0;
    large = large || p.getNumber("Consumo") > 9999;
  }
  if (eof) {
    p.DBGOBOTTOM();
    if (!p.Eof()) p.DBSKIP();
  } else {
    p.DBGOTO(recno);
  }
  if (different) {
    if (!fDiferen) {
      ui.alert("No todas las fechas de la última lectura son iguales\r\nNo se pueden generar los recibos.",
               kAttentionTitle);
      return false;
    }
    ui.alert("No todas las fechas de la última lectura son iguales\r\nAún así se podrán generar los recibos.",
             kAttentionTitle);
  }
  if (zero)
    ui.alert(ultima0 ? "Existe alguna lectura última a cero\r\nAún así se podrán generar los recibos."
                     : "Existe alguna lectura última a cero\r\nNo se pueden generar los recibos.",
             kAttentionTitle);
  if (large)
    ui.alert("Hay algún consumo superior a 9999 m3. Por favor, cancele y revise este dato.\r\n", kAttentionTitle);
  return !(zero && !ultima0);
}

std::string zeroReadingsNotice(store::Workspace& ws) {
  if (!config::configurationRecord(ws).getLogical("ACero")) return {};
  return "        ¡¡¡ Atención  !!!\r\n\r\n        En Configuración-Otros tiene marcada la última casilla. \r\n\r\n"
         "        Al marcar esta casilla, después de emitir los recibos del periodo que se trate,\r\n"
         "las lecturas últimas NO PASARÁN a las lecturas anteriores, y ambas quedarán a cero.";
}

int periodsPerYear(int meses) {
  switch (meses) {
    case 1: return 12;
    case 2: return 6;
    case 3: return 4;
    case 4: return 3;
    case 6: return 2;
    case 12: return 1;
    default: return 0;
  }
}

std::string nextPeriodNumber(std::string_view lastNumber, int meses) {
  int next = int(output::VAL(lastNumber).value) + 1;
  const int periods = periodsPerYear(meses);
  if (periods > 0 && next > periods) next = 1;
  return PADL(std::to_string(next), 2, '0');
}

std::string proposedPeriodNumber(store::Workspace& ws) {
  const int meses = int(config::configurationRecord(ws).getNumber("Meses"));
  members::OwnArea own(ws, members::OwnArea::tableFile(ws, "RECIBOS"), "PRO$RECIBOS", true);
  std::string last = "00";
  if (store::WorkArea* r = own.get()) {
    r->DBSETORDER(r->orderNumber("NUMPARCELA"));
    r->DBGOTOP();
    if (!r->Eof()) last = r->getText("NumRecibo");
  }
  return nextPeriodNumber(last, meses);
}

bool VALIDANUMRECIBO(ui::UiPort& ui, store::Workspace& ws, std::string_view number, std::string_view year,
                     int meses, std::string& concepto) {
  const std::string n = ALLTRIM(number);
  const std::string y = PADR(ALLTRIM(year), 4);
  if (n.size() < 2 || journalPeriod(ws) != y + n) {
    const members::Verdict v = checkReceiptNumber(ws, number, year);
    if (!v.ok) {
      ui.alert(v.message, kAttentionTitle);
      return false;
    }
  }
  const int yearValue = int(output::VAL(year).value);
  concepto = periodConcept(meses, int(output::VAL(n).value), yearValue) + std::string(15, ' ');
  return true;
}

bool VALIDAANO(ui::UiPort& ui, store::Workspace& ws, std::string_view year, std::string_view number, int mode) {
  const members::Verdict v = checkReceiptYear(year);
  if (!v.ok) {
    ui.alert(v.message, kAttentionTitle);
    return false;
  }
  const std::string key = ALLTRIM(year) + PADR(ALLTRIM(number), 2);
  if (mode == 2 && ALLTRIM(number).size() == 2 && journalPeriod(ws) != key && periodTaken(ws, year, number)) {
    ui.alert(kNumberTaken, kAttentionTitle);
    return false;
  }
  return true;
}

void VALIDAFRECARGO(store::Date deadline, int sinRConR, SurchargeDates& dates) {
  if (deadline.empty()) return;
  if (sinRConR == 2 || sinRConR == 3) dates.feRe1 = store::Date{deadline.julian + 1};
}

void tierOneEndLeft(SurchargeDates& dates) {
  if (!dates.feRe2.empty()) dates.feRe3 = store::Date{dates.feRe2.julian + 1};
}

// ---- Distribution ---------------------------------------------------------------

namespace {
// Consumption of the receipts of `year`, by parcel.
std::map<std::string, double> consumptionByParcel(store::Workspace& ws, std::string_view year) {
  std::map<std::string, double> out;
  members::OwnArea own(ws, members::OwnArea::tableFile(ws, "RECIBOS"), "DIS$RECIBOS", true);
  store::WorkArea* r = own.get();
  if (!r) return out;
  const std::string y = PADR(ALLTRIM(year), 4);
  if (const int order = r->orderNumber("ANO3"); order != 0) {
    r->DBSETORDER(order);
    r->ORDSCOPE(0, y);
    r->ORDSCOPE(1, y);
    for (r->DBGOTOP(); !r->Eof(); r->DBSKIP()) out[r->getText("NumParcela")] += r->getNumber("Consumo");
  }
  return out;
}
}  // namespace

double CALCULACONSUMOANOCOMUNIDAD(store::Workspace& ws, std::string_view year) {
  double t = 0;
  for (const auto& [parcel, q] : consumptionByParcel(ws, year)) t += q;
  return t;
}

double CALCULACONSUMOANOPARCELA(store::Workspace& ws, std::string_view year, std::string_view numparcela) {
  const auto all = consumptionByParcel(ws, year);
  const auto it = all.find(PADR(numparcela, 5));
  return it == all.end() ? 0 : it->second;
}

// ---- Period sums and ledger ---------------------------------------------------------

PeriodSums periodSums(store::Workspace& ws, std::string_view year, std::string_view number) {
  PeriodSums s;
  members::OwnArea own(ws, members::OwnArea::tableFile(ws, "RECIBOS"), "SUM$RECIBOS", true);
  store::WorkArea* r = own.get();
  if (!r) return s;
  const std::string key = PADR(ALLTRIM(year), 4) + PADR(ALLTRIM(number), 2);
  r->DBSETORDER(r->orderNumber("ANO2"));
  r->ORDSCOPE(0, key);
  r->ORDSCOPE(1, key);
  const store::ReadBurst reading(*r);
  for (r->DBGOTOP(); !r->Eof(); r->DBSKIP()) {
    for (int i = 0; i < 7; ++i) s.component[i] += r->getNumber(kComponentFields[i]);
    s.consumo += r->getNumber("Consumo");
    s.total += r->getNumber("ITotal");
    ++s.receipts;
  }
  for (double& c : s.component) c = roundHalfAway(c, 2);
  s.total = roundHalfAway(s.total, 2);
  return s;
}

std::vector<std::string> postPeriodToLedger(ui::UiPort& ui, store::Workspace& ws, const GenerationChoice& choice,
                                            const PeriodSums& sums, int* posted, const store::Sleeper& sleep) {
  std::vector<std::string> notPosted;
  store::WorkArea& gastos = ws.area("GASTOS");
  const std::string number = PADR(ALLTRIM(choice.number), 2);
  const std::string year = std::to_string(choice.year);
  for (int i = 0; i < 7; ++i) {
    const double amount = sums.component[i];
    if (amount <= 0) continue;
    const std::string concepto = "Recibo " + number + "/" + year + kLedger[i].suffix;
    // Precio N11.4, Importe N10.2, Total N11.2: a sum too wide for any is named, never stored.
    const bool fits =
        output::fitsWidth(amount, 11, 4) && output::fitsWidth(amount, 10, 2) && output::fitsWidth(amount, 11, 2);
    const std::string message =
        "No es posible anotar en Contabilidad el apunte " + utf8(concepto) + ";inténtelo más tarde, por favor.";
    const bool ok = fits && ui::writeRecord(
                                ui, gastos,
                                [&](store::WorkArea& g) {
                                  g.put("AnNum", year + "   1");
                                  g.put("Fecha", choice.fEmision);
                                  g.put("Codigo", std::string(kLedger[i].codigo));
                                  g.put("Parcela", std::string("001"));
                                  g.put("Proveedo", std::string("001"));
                                  g.put("Concepto", concepto);
                                  g.put("Tipo", 2.0);
                                  g.put("Precio", amount);
                                  g.put("Cantidad", 1.0);
                                  g.put("Importe", amount);
                                  g.put("IVA", 0.0);
                                  g.put("Total", amount);
                                },
                                {.append = true,
                                 .message = message,
                                 .sleep = sleep});
    if (ok) {
      if (posted) ++*posted;
    } else {
      notPosted.push_back(utf8(concepto) + ": " + ALLTRIM(output::STR(amount, 14, 2)));
    }
  }
  return notPosted;
}

// ---- The generation ---------------------------------------------------------------

GenerationResult GENERAREC(ui::UiPort& ui, store::Workspace& ws, const GenerationChoice& choice,
                           std::string_view parcelNumber, const config::AutoQuestion& question,
                           const store::Sleeper& sleep) {
  GenerationResult result;
  result.refused = true;
  const std::string yearText = std::to_string(choice.year);
  const std::string number = PADR(ALLTRIM(choice.number), 2);
  const std::string periodKey = PADR(yearText, 4) + number;

  // The checks, before anything is written.
  store::WorkArea& f0 = config::configurationRecord(ws);
  const int meses = int(f0.getNumber("Meses"));
  std::string concepto;
  if (!VALIDAANO(ui, ws, yearText, number, 2) || !VALIDANUMRECIBO(ui, ws, number, yearText, meses, concepto))
    return result;
  const std::string pending = journalPeriod(ws);
  if (!pending.empty() && pending != periodKey) {
    ui.alert("Hay una generación de recibos interrumpida, la del recibo " + pending.substr(4) + "/" +
                 pending.substr(0, 4) + ".\r\nGenere de nuevo ese periodo para completarla.",
             kAttentionTitle);
    return result;
  }
  const bool meters = int(f0.getNumber("Contador")) >= 2;
  Distribution dist;
  if (meters && f0.getNumber("Adicio3ToI") > 0) {
    if (ALLTRIM(f0.getText("Adicio3Ano")).empty()) {
      ui.alert(kNoDistributionYear, kAttentionTitle);
      return result;
    }
    dist.on = true;
    dist.year = f0.getText("Adicio3Ano");
  }
  result.refused = false;

  ui.tone(800, kToneMs);
  ui.tone(400, kToneMs);
  ui.tone(800, kToneMs);
  ui.alert("Por favor, antes de continuar con la generación de recibos,\r\n"
           "es muy recomendable hacer una copia de seguridad de los datos.\r\n\r\n"
           "Tenga en cuenta que este proceso es irreversible y no se podrá \r\n"
           "volver atrás si no es restaurando una copia de seguridad previa.",
           kAttentionTitle);
  config::backupBeforeWriting(ui, ws, "AR", ALLTRIM(number), question);
  const store::WorkspacePicture picture = store::takePicture(ws);

  store::WorkArea& frecu2 = config::configurationRecord(ws);
  store::WorkArea& parcelas = ws.area("PARCELAS");
  store::WorkArea& recibos = ws.area("RECIBOS");
  const SurchargeSchedule schedule = readSchedule(frecu2);
  const bool aCero = frecu2.getLogical("ACero");
  std::map<std::string, double> baseYear;
  if (dist.on) {
    baseYear = consumptionByParcel(ws, dist.year);
    for (const auto& [p, q] : baseYear) dist.total += q;
    dist.price = output::safeDiv(frecu2.getNumber("Adicio3ToI"), dist.total);
  }

  // Resuming an interrupted run of this period, or starting the journal.
  std::map<std::string, std::string> billed;
  Journal journal;
  if (pending == periodKey) {
    billed = billedParcels(ws, periodKey, sleep, ui);
    journal = readJournal(ws);
  } else {
    journalAppend(ws, periodKey + "\n");
  }

  members::OwnArea ownSocios(ws, members::OwnArea::tableFile(ws, "SOCIOS"), "GEN$SOCIOS", true);
  store::WorkArea* socios = ownSocios.get();
  if (socios) socios->DBSETORDER(socios->orderNumber("NUMSOCIO"));

  parcelas.DBSETORDER(parcelas.orderNumber("NUMPARCELA"));
  const int count = int(parcelas.ORDKEYCOUNT());
  ui.progressBeginCancellable(kGenerationTitle, "Generando recibos del periodo " + utf8(ALLTRIM(concepto)),
                              std::max(count, 1));
  const store::Structure& structure = recibos.structure();
  bool tooWide = false;
  int step = 0;
  const bool totalsApply = choice.generalMeter > 0 || choice.electricityBill > 0;

  // The receipt of the parcel PARCELAS stands on, as this run makes it.
  struct Prepared {
    enum Kind { kInactive, kBilled, kZeroClosed, kTooWide, kZero, kReceipt } kind = kInactive;
    ReceiptValues r;
    ReceiptAmounts a;
    double consumo = 0;
  };
  const auto prepare = [&](Prepared& p) {
    p.kind = Prepared::kInactive;
    if (parcelas.getLogical("NoRecibo")) return;
    const std::string numparcela = parcelas.getText("Numparcela");
    if (billed.count(numparcela)) {
      p.kind = Prepared::kBilled;
      return;
    }
    if (journal.zeroClosed.count(numparcela)) {
      p.kind = Prepared::kZeroClosed;
      return;
    }
    ReceiptValues& r = p.r;
    r = socios ? newReceipt(*socios, parcelas, frecu2, choice.year) : ReceiptValues();
    for (const char* field : {"ActFecha", "ActMetros", "ActObserva", "AntFecha", "AntMetros", "AntObserva"})
      r.set(field, parcelas.get(field));
    if (dist.on) {
      const auto q = baseYear.find(numparcela);
      const double quantity = q == baseYear.end() ? 0 : q->second;
      r.set("Adicio3M", fitted(quantity, 6, 0, tooWide));
      r.set("Adicio3Pr", dist.price);
      r.set("Adicio3ToM", fitted(dist.total, 9, 0, tooWide));
    }
    p.consumo = r.number("ActMetros") - r.number("AntMetros");
    p.a = CALCULARECIBO(calculationInput(r, schedule));
    if (!output::fitsWidth(p.consumo, 8, 0) || !p.a.fits()) {
      p.kind = Prepared::kTooWide;
      return;
    }
    p.kind = p.a.iTotal == 0 ? Prepared::kZero : Prepared::kReceipt;
  };
  // The member of the parcel PARCELAS stands on, found (or not) in `socios`;
  // sought again only when the member number changes from one parcel to the next.
  std::optional<std::string> memberSought;
  bool memberFound = false;
  const auto seekMember = [&] {
    std::string numSocio = parcelas.getText("NumSocio");
    if (numSocio == memberSought) return memberFound;
    memberFound = socios && socios->DBSEEK(numSocio);
    if (!memberFound && socios) socios->DBGOTO(socios->LASTREC() + 1);
    memberSought = std::move(numSocio);
    return memberFound;
  };

  // The period totals the receipts will have: those of the receipts already
  // written of the period and of those this run is to write. Each receipt is
  // written with them; at the end the totals pass rewrites receipts only when
  // the totals came out otherwise (a receipt not written, a stop, an
  // interrupted run). A receipt's amounts depend on its parcel only through
  // the surface, the readings and the share of the annual distribution; the
  // rest of the calculation's input is the configuration's, the same for all.
  PeriodTotals expected;
  if (totalsApply) {
    PeriodSums sums = periodSums(ws, yearText, number);
    const store::ReadBurst reading(parcelas);
    parcelas.DBGOTOP();
    CalculationInput in;
    if (!parcelas.Eof() && socios) {
      seekMember();
      in = calculationInput(newReceipt(*socios, parcelas, frecu2, choice.year), schedule);
    }
    in.tariff.adicio3Pr = dist.on ? dist.price : 0;
    bool ignored = false;
    for (int seen = 1; !parcelas.Eof(); parcelas.DBSKIP(), ++seen) {
      // Cancelar is heard here too, before any receipt is written.
      if (seen % kBatchParcels == 0 && ui.progressCancelled()) {
        result.cancelled = true;
        break;
      }
      if (parcelas.getLogical("NoRecibo")) continue;
      const std::string numparcela = parcelas.getText("Numparcela");
      if (billed.count(numparcela) || journal.zeroClosed.count(numparcela)) continue;
      in.superficie = parcelas.getNumber("Superficie");
      in.consumo = parcelas.getNumber("ActMetros") - parcelas.getNumber("AntMetros");
      if (dist.on) {
        const auto q = baseYear.find(numparcela);
        in.tariff.adicio3M = fitted(q == baseYear.end() ? 0 : q->second, 6, 0, ignored);
      }
      const ReceiptAmounts a = CALCULARECIBO(in);
      if (!output::fitsWidth(in.consumo, 8, 0) || !a.fits() || a.iTotal == 0) continue;
      sums.consumo += in.consumo;
      sums.total += a.iTotal;
    }
    sums.total = roundHalfAway(sums.total, 2);
    expected = periodTotals(choice, sums);
  }

  // The receipts of a batch are written in a write burst of the store, which
  // keeps RECIBOS' index locked across them: it ends before anything waits
  // for the user, and before the batch's parcels are closed.
  std::optional<store::WriteBurst> burst;
  const auto endBurst = [&] {
    if (burst) burst->finish();
    burst.reset();
  };

  // One parcel: its receipt written (not yet flushed), its close left to the batch.
  auto memberShown = std::chrono::steady_clock::now() - kNoticeTime;
  const auto billParcel = [&](Batch& batch) {
    if (parcelas.getLogical("NoRecibo")) return;
    const std::string numparcela = parcelas.getText("Numparcela");
    const std::string numSocio = parcelas.getText("NumSocio");
    const bool holderFound = seekMember();
    const std::string name = holderFound ? socios->getText("Nombre") : parcelas.getText("Nombre");
    const std::string who = utf8(numparcela) + " - " + utf8(ALLTRIM(numSocio)) + " " + utf8(ALLTRIM(name));
    const std::string lockMessage = std::string(ui::kLockMessage) + "\r\nParcela " + who;
    const double precioC = frecu2.getNumber("PrecioC");

    Prepared p;
    prepare(p);
    if (p.kind == Prepared::kBilled || p.kind == Prepared::kZeroClosed) {
      ++result.resumed;
      const std::string& readings =
          p.kind == Prepared::kBilled ? billed.at(numparcela) : journal.zeroClosed.at(numparcela);
      if (readings == parcelReadings(parcelas))
        batch.closes.push_back({parcelas.RECNO(), precioC, who, lockMessage});
      return;
    }
    const ReceiptAmounts& a = p.a;
    if (p.kind == Prepared::kTooWide) {
      endBurst();
      twoTones(ui);
      ui.alert("El recibo de la parcela " + who + " no se ha generado: " +
                   (a.fits() ? "el consumo (" + ALLTRIM(output::STR(p.consumo, 12, 0)) + ") no cabe en su campo."
                             : tooWideMessage(a)),
               kAttentionTitle);
      result.notBilled.push_back(who);
      return;
    }
    ReceiptValues& r = p.r;
    applyAmounts(r, a);
    r.set("ITotalyR", a.iTotal);
    r.set("IRecargo", 0.0);
    r.set("Ano", PADL(yearText, 4));
    r.set("NumRecibo", number);
    r.set("Concepto", PADL(ALLTRIM(choice.concepto.empty() ? concepto : choice.concepto), 25));
    r.set("FEmision", choice.fEmision);
    r.set("FCargo", choice.fCargo);
    r.set("FLimite", choice.fLimite);
    r.set("SinRConR", double(schedule.sinRConR));
    if (schedule.sinRConR == 2) r.set("FeRe1", choice.surcharge.feRe1);
    if (schedule.sinRConR == 3) {
      r.set("FeRe1", choice.surcharge.feRe1);
      r.set("FeRe2", choice.surcharge.feRe2);
      r.set("FeRe3", choice.surcharge.feRe3);
    }
    if (totalsApply) {
      r.set("ConsumoG", expected.consumoG);
      r.set("ConsumoT", expected.consumoT);
      r.set("ImporteT", expected.importeT);
      r.set("ImporteL", expected.importeL);
    }
    // The member being billed, shown for a tenth of a second: the first,
    // then one each time the last has been shown that long.
    if (const auto now = std::chrono::steady_clock::now(); now - memberShown >= kNoticeTime) {
      ui.progressStep(step, "    Procesando recibo de " + utf8(ALLTRIM(numSocio)) + " - " + utf8(ALLTRIM(name)));
      memberShown = now;
    }

    if (p.kind == Prepared::kZero) {
      // No receipt, but the period closes; the journal keeps the readings
      // so that a re-run does not close it twice.
      if (aCero || precioC > 0) batch.journalLines += numparcela + " " + parcelReadings(parcelas) + "\n";
      batch.closes.push_back({parcelas.RECNO(), r.number("PrecioC"), who, lockMessage});
      return;
    }
    const bool written = ui::writeRecord(
        ui, recibos,
        [&](store::WorkArea& w) {
          // The appended record is blank: its empty texts and dates need no writing.
          for (size_t i = 0; i < structure.size(); ++i) {
            const store::Value& v = r.get(structure[i].name);
            if (const auto* t = std::get_if<std::string>(&v); t && t->find_first_not_of(' ') == std::string::npos)
              continue;
            if (const auto* d = std::get_if<store::Date>(&v); d && d->empty()) continue;
            w.put(int(i), v);  // the table's own field order
          }
        },
        {.append = true, .message = lockMessage, .sleep = sleep, .commit = false, .beforeFailure = endBurst});
    if (!written) {
      result.notBilled.push_back(who);
      return;
    }
    ++result.generated;
    batch.receipts = true;
    batch.closes.push_back({parcelas.RECNO(), r.number("PrecioC"), who, lockMessage});
  };

  parcelas.DBGOTOP();
  while (!parcelas.Eof() && !result.cancelled) {
    Batch batch;
    {
      // The receipts of the batch, in a write burst (taken up again after a
      // message ended it); it ends, its pages and the table on the disk,
      // before settle closes any parcel.
      const auto batchStart = std::chrono::steady_clock::now();
      for (int inBatch = 0; !parcelas.Eof() && inBatch < kBatchParcels &&
                            std::chrono::steady_clock::now() - batchStart < kBatchTime;
           parcelas.DBSKIP(), ++inBatch) {
        ui.progressStep(++step, {});
        if (ui.progressCancelled()) {
          result.cancelled = true;
          break;
        }
        if (!burst) burst.emplace(recibos);
        billParcel(batch);
      }
      endBurst();
    }
    settle(ui, ws, batch, aCero, sleep, result);
  }
  ui.progressEnd();

  std::optional<PeriodSums> sums;  // of every receipt of the period, once it is complete
  if (!result.cancelled) {
    // Period totals over every receipt of the period.
    if (totalsApply) {
      sums = periodSums(ws, yearText, number);
      const PeriodTotals totals = periodTotals(choice, *sums);
      if (totals.wide)
        ui.alert("Algún total del periodo no cabe en su campo del recibo y se ha guardado como 0:\r\n"
                 "consumo general " + ALLTRIM(output::STR(choice.generalMeter, 14, 0)) + ", consumo total " +
                     ALLTRIM(output::STR(sums->consumo, 14, 0)) + ", importe total " +
                     ALLTRIM(output::STR(sums->total, 16, 2)) + ", importe de electricidad " +
                     ALLTRIM(output::STR(choice.electricityBill, 14, 2)) + ".",
                 kAttentionTitle);
      result.totalsTooWide = totals.wide;
      // This run's receipts carry the expected totals already. The rest are
      // rewritten when they differ: the receipts of an interrupted run, or
      // all when a receipt expected was not written. One flush at the end.
      if (pending == periodKey || totals != expected) {
        recibos.DBSETORDER(recibos.orderNumber("ANO2"));
        recibos.ORDSCOPE(0, periodKey);
        recibos.ORDSCOPE(1, periodKey);
        for (recibos.DBGOTOP(); !recibos.Eof(); recibos.DBSKIP()) {
          if (heldTotals(recibos) == totals) continue;
          ui.notice("   2 - Procesando recibo de " + utf8(recibos.getText("NumSocio")) + " - " +
                    utf8(ALLTRIM(recibos.getText("Nombre"))));
          ui::writeRecord(
              ui, recibos,
              [&](store::WorkArea& w) {
                w.put("ConsumoG", totals.consumoG);
                w.put("ConsumoT", totals.consumoT);
                w.put("ImporteT", totals.importeT);
                w.put("ImporteL", totals.importeL);
              },
              {.sleep = sleep, .commit = false});
        }
        recibos.DBCOMMIT();
      }
    }
    std::error_code ec;
    fs::remove(journalPath(ws), ec);
  }
  if (tooWide) ui.alert("Alguna cantidad del reparto anual no cabe en su campo y se ha guardado como 0.", kAttentionTitle);

  ui.info("Se han generado " + PADL(std::to_string(result.generated), 4) + " recibos del periodo " +
              utf8(ALLTRIM(choice.concepto.empty() ? concepto : choice.concepto)),
          kGenerationTitle);
  if (result.cancelled)
    ui.alert("La generación se ha detenido a petición del usuario.\r\nGenere de nuevo el mismo periodo para "
             "completarla: solo se emitirán los recibos que faltan.",
             kGenerationTitle);
  std::string problems;
  for (const std::string& p : result.notBilled) problems += "\r\n  " + p;
  if (!problems.empty()) ui.alert("Parcelas sin recibo de este periodo:" + problems, kGenerationTitle);
  problems.clear();
  for (const std::string& p : result.notClosed) problems += "\r\n  " + p;
  if (!problems.empty())
    ui.alert("Parcelas con recibo cuya lectura no se ha podido cerrar (revise sus lecturas):" + problems,
             kGenerationTitle);

  if (!result.cancelled &&
      ui.yesNo("¿Quiere anotar los importes desglosados de este recibo en Contabilidad ?", "Seleccione una opción")) {
    if (!sums) sums = periodSums(ws, yearText, number);
    result.notPosted = postPeriodToLedger(ui, ws, choice, *sums, &result.ledgerEntries, sleep);
    problems.clear();
    for (const std::string& p : result.notPosted) problems += "\r\n  " + p;
    if (!problems.empty()) ui.alert("No se han anotado en Contabilidad:" + problems, kGenerationTitle);
  }

  store::restorePicture(ws, picture);
  if (!ALLTRIM(parcelNumber).empty()) {
    store::WorkArea& r = ws.area("RECIBOS");
    r.DBSETORDER(r.orderNumber("NUMPARCELA"));
    r.ORDSCOPE(0, PADR(parcelNumber, 5));
    r.ORDSCOPE(1, PADR(parcelNumber, 5));
    r.DBGOTOP();
  }
  return result;
}

}  // namespace canalix::billing
