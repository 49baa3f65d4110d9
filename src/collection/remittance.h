// What the Norma 19 and SEPA remittances share: the receipts of a selection
// read once into plain values, the rule that says which are debited, the
// question about receipts already paid, the listing of what went in, the
// work tables in the process's private work folder, and the safe placing of
// the finished file at its destination.
//
// Texts are table text (Windows-1252) unless they say UTF-8.
#pragma once

#include <cstdint>
#include <filesystem>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "store/table_engine.h"
#include "ui/ui_port.h"

namespace canalix::collection {

inline constexpr std::string_view kAttention2 = "¡¡¡ Atención  !!!";  // two blanks, as the remittances title it
inline constexpr std::string_view kNoSelection = "Debe seleccionar al menos un recibo";
inline constexpr std::string_view kNoFolder = "Debe elegir una unidad/carpeta donde grabar el fichero";
inline constexpr std::string_view kPaidQuestionTitle = "Seleccione una opción";
inline constexpr std::string_view kNotIncluded = " - No incluido - Revisar forma de pago";
inline constexpr std::string_view kAlreadyPaid = " - No incluido - Recibo ya pagado el ";
inline constexpr int kListingWidth = 90;

// One field of a fixed-width record: its first position (from 1), its width
// and its value. Values are cut to the width and filled with blanks on the
// right; numbers come already filled with zeros.
template <class Context>
struct FieldLayout {
  int first;
  int width;
  std::string (*value)(const Context&);
};

// A record of `length` blanks with each field of `layout` laid in its place.
template <class Context, size_t N>
std::string layRecord(int length, const FieldLayout<Context> (&layout)[N], const Context& c) {
  std::string record(size_t(length), ' ');
  for (const FieldLayout<Context>& f : layout) {
    const std::string v = f.value(c);
    record.replace(size_t(f.first - 1), size_t(f.width), v.substr(0, size_t(f.width)) +
                                                              std::string(size_t(f.width) - std::min(v.size(), size_t(f.width)), ' '));
  }
  return record;
}

// Records as the files hold them: each followed by CR LF.
std::string recordLines(const std::vector<std::string>& records);

// One receipt as a remittance reads it.
struct RemittanceReceipt {
  uint32_t recno = 0;
  int pago = 0;
  std::string cuenta;  // 20 characters as stored
  std::string nombre;  // 45
  std::string numSocio, nif, numparcela, numRecibo, ano, concepto;
  int64_t cents = 0;  // ITotalyR in cents
  double actMetros = 0, antMetros = 0, consumo = 0;
  store::Date fPago;
  std::string tAdeudo, rMandato, bicBanco;
  store::Date fMandato;
};

// The receipt `recibos` stands on.
RemittanceReceipt readRemittanceReceipt(const store::WorkArea& recibos);
// The receipts of `records`, in that order; record numbers the table no
// longer holds are passed over. RECIBOS is put back on its record.
std::vector<RemittanceReceipt> readSelection(store::Workspace& ws, const std::vector<uint32_t>& records);

// Direct debit (Pago 2) with an account.
bool isDebited(const RemittanceReceipt& r);
// An amount in cents, rounded half away from zero.
int64_t toCents(double amount);
// Cents as digits filled with zeros on the left to `width`; a negative amount
// keeps its sign in the first position.
std::string centsField(int64_t cents, int width);

// Which receipts of a selection go into the file.
struct Inclusion {
  std::vector<bool> debited;  // one per receipt
  std::vector<bool> paid;     // debitable but left out because already paid
  int count() const;
};
// Decides the receipts to debit. When some debitable receipt already has a
// payment date, asks once (default No) whether to include those; on No they
// are left out.
Inclusion decideInclusion(ui::UiPort& ui, const std::vector<RemittanceReceipt>& receipts);
// The question asked (UTF-8).
std::string paidQuestion(int paidCount);

// The plain-text listing of a remittance (AFILIA.TXT), lines of at most 90.
class Listing {
 public:
  // The rule, two blanks and `heading`, the rule.
  void begin(std::string_view heading);
  // The receipt's line: its amount when debited, otherwise why not.
  void receipt(const RemittanceReceipt& r, bool debited, bool alreadyPaid);
  void end(int64_t totalCents);
  const std::vector<std::string>& lines() const { return lines_; }
  std::string text() const;  // every line followed by CR LF

 private:
  std::vector<std::string> lines_;
};

// The work tables of a remittance, in the private work folder: the records
// (one character field Datos of `recordWidth`) and the listing (Datos of 90).
// They are removed when the object goes.
class WorkTables {
 public:
  WorkTables(std::string_view recordsTable, int recordWidth);
  ~WorkTables();
  WorkTables(const WorkTables&) = delete;
  WorkTables& operator=(const WorkTables&) = delete;

  void addRecord(std::string_view record);
  void addListing(std::string_view line);
  // The records exported one a line, each followed by CR LF.
  std::string exportRecords();
  std::string exportListing();
  int records() const { return records_; }
  // The listing table, for a report run over it.
  store::WorkArea& listingArea() { return ws_->area(listingAlias_); }

 private:
  std::string exportTable(const std::string& alias);
  std::filesystem::path folder_;
  std::string recordsAlias_, listingAlias_;
  std::unique_ptr<store::Workspace> ws_;
  int records_ = 0;
};

// How the placing of a remittance file ended.
struct Placed {
  bool ok = false;
  std::string error;  // UTF-8, for the user, when not ok
};

// Writes `bytes` to the work folder, then to `destination` under a
// temporary name in the destination's folder, flushes it, checks that its
// size is `bytes.size()`, and renames it into place. A file already at the
// destination is replaced only by that rename, never deleted before; a
// failure leaves it as it was and the temporary file removed.
// `verify`, when given, reads the bytes written back from the temporary file
// and says what is wrong with them (UTF-8), or nothing.
using PlacedCheck = std::function<std::string(const std::string& written)>;
Placed placeRemittance(store::FileLayer& env, const std::filesystem::path& destination, const std::string& bytes,
                       const PlacedCheck& verify = {});

// The destination path of `fileName` in `folder`: the drive roots "A:\" to
// "G:\" cut to their first two characters; a Windows drive ("C:") or root
// means the user's home folder.
std::filesystem::path destinationFolder(std::string_view folder);

// The overwrite question (UTF-8) for `name` in `folder`.
std::string overwriteQuestion(std::string_view name, std::string_view folder);

// What VERFICHERO announces: the file, the folder shown, whether to show the
// listing and the listing (UTF-8).
struct Announcement {
  std::string fileName;
  std::string folder;
  bool showListing = false;
  std::string listing;
};
// The message of VERFICHERO without the listing (UTF-8).
std::string generatedMessage(const Announcement& a);
// VERFICHERO as screens provide it; the default shows generatedMessage as information.
using Announcer = std::function<void(const Announcement&)>;
void announce(ui::UiPort& ui, const Announcer& announcer, const Announcement& a);

}  // namespace canalix::collection

namespace canalix::collection {

// The direct-debit receipts (Pago 2) of period `number` ("01" to "12") of
// `year`, in parcel order: the selection of the command-line remittances.
// RECIBOS is left on its order ANO4, unscoped, on its first record.
std::vector<uint32_t> periodDebitReceipts(store::Workspace& ws, int year, std::string_view number);

// Adds to the BIC table the banks of the demonstration community that it
// does not hold yet. The number added.
int fillDemoBics(store::Workspace& ws);

}  // namespace canalix::collection

namespace canalix::output {
class PageCanvas;
}

namespace canalix::collection {

// The listing of a remittance as a printed report: its lines in a fixed-width
// font under the title "Listado de la remesa " + file name and the folder.
void LISTADOREMESA(output::PageCanvas& job, ui::UiPort& ui, const Announcement& a);

}  // namespace canalix::collection
