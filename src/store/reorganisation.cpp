// INDEXAYA: the reorganisation of the data directory.
//
// Before anything is changed, every field whose stored type or size differs
// from the catalogue is checked over the records that will be copied: a
// value without a plain meaning in the catalogue's type refuses the whole
// run, naming the table and the field. Then, for each table, in the order
// below:
//   1. TEMP.DBF is created in the process's private work folder with the
//      catalogue structure and receives the table's live records in record
//      order, fields matched by name and converted where the types differ
//      (the access log only the rows of the current year);
//   2. TEMP.DBF is opened under the table's alias and its tags are built
//      into TEMP.CDX beside it;
//   3. TEMP.DBF is copied beside the table as "~NAME.reorg", flushed, and
//      renamed over the table file; then TEMP.CDX likewise ("~NAME.reorgidx")
//      over the index file. A rename within one folder is atomic, which a
//      rename from the work folder (another file system, maybe) is not.
// The old index files are removed before the first table, once every table
// is held exclusively. An interruption therefore leaves each table either
// old or new under its name, never absent, and at worst without its index
// file, which the next start builds; in the data directory it leaves at most
// a "~NAME.reorg..." copy, which no "*.db*" takes and the next run removes.
#include "store/reorganisation.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>

#include "store/catalogue.h"
#include "store/engine_error.h"
#include "store/names.h"
#include "store/table_file.h"
#include "store/table_orders.h"
#include "store/work_folder.h"

namespace canalix::store {
namespace {

namespace fs = std::filesystem;

struct ReorgTable {
  std::string_view name;
  std::string_view text;  // the progress text naming it
  bool textAfterCreate;   // the text is shown when its new file exists, else after its bar step
};

constexpr ReorgTable kReorgTables[] = {
    {"SOCIOS", "Reorganizando SOCIOS", true},
    {"PARCELAS", "Reorganizando PARCELAS", true},
    {"RECIBOS", "Reorganizando RECIBOS", true},
    {"GASTOS", "Reorganizando GASTOS", true},
    {"CODIGOS", "Reorganizando CODIGOS", true},
    {"CONCEPTO", "Reorganizando CONCEPTOS", true},
    {"FRECU2", "Reorganizando Datos más frecuentes", false},
    {"CONTROL", "Reorganizando Datos de Control", false},
    {"USUARIOS", "Reorganizando USUARIOS", false},
    {"ACCESOS", "Reorganizando ACCESOS", true},
    {"CAJA", "Reorganizando CAJA", false},
    {"ARQUEO", "Reorganizando ARQUEO", false},
    {"BIC", "Reorganizando BIC bancos", false},
    {"DEVOLUCI", "Reorganizando DEVOLUCIONES", false},
};
constexpr int kTableCount = int(std::size(kReorgTables));
// The bar moves over the thirteen tables of the first versions; the tables
// added since (DEVOLUCI) are rebuilt after them with the bar full, so the
// steps users and scripts know stay where they were.
constexpr int kBarTables = 13;

const std::string kTempDbf = std::string(kReorgWorkTable) + ".DBF";
const std::string kTempCdx = std::string(kReorgWorkTable) + ".CDX";
constexpr std::string_view kTempAlias = "TEMP";

// The new table and its index file, in the private work folder.
fs::path workTable() { return privateWorkFolder() / kTempDbf; }
fs::path workIndex() { return privateWorkFolder() / kTempCdx; }
// The copy of a new file beside the one it replaces, before the rename.
fs::path besideTable(const fs::path& table) {
  return table.parent_path() / ("~" + table.stem().string() + ".reorg");
}
fs::path besideIndex(const fs::path& table) {
  return table.parent_path() / ("~" + table.stem().string() + ".reorgidx");
}

class Progress {
 public:
  explicit Progress(const ReorgOptions& options) : options_(options) {}
  void text(std::string_view t) {
    state_.text = t;
    report();
  }
  void percent(int p) {
    state_.percent = p;
    report();
  }

 private:
  void report() {
    if (options_.progress) options_.progress(state_);
  }
  const ReorgOptions& options_;
  ReorgProgress state_;
};

void check(int rc, const char* operation, const fs::path& path) {
  if (rc != 0) throw EngineError(err::kWrite, err::kWriteSub, operation, path.string(), std::strerror(rc));
}

void removeIfPresent(Workspace& ws, const fs::path& path) {
  std::error_code ec;
  if (fs::exists(path, ec)) check(ws.env().remove(path), "borrar", path);
}

fs::path indexPathOf(const fs::path& table) {
  return table.parent_path() / (table.stem().string() + ".CDX");
}

// Opens every table exclusively without its index file. Returns the first
// table refused (every area closed again), or empty when all are held.
std::string holdEveryTable(Workspace& ws) {
  for (const ReorgTable& t : kReorgTables) {
    const std::string name(t.name);
    if (!ws.DBUSEAREA(true, name + ".DBF", name, false, false, OpenIndex::kNone)) {
      ws.DBCLOSEALL();
      return name;
    }
  }
  return {};
}

// ---- fields stored otherwise than the catalogue says ---------------------------

bool fitsNumber(double value, const FieldSpec& to) {
  std::string out;
  return encodeNumber(value, to.width, to.decimals, out);
}

// The number a text stands for: blank is 0; otherwise digits with an
// optional sign and decimal point, blanks around them, nothing else.
std::optional<double> numberOfText(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return 0.0;
  const std::string t = text.substr(first, text.find_last_not_of(' ') - first + 1);
  const size_t digitsFrom = t[0] == '-' || t[0] == '+' ? 1 : 0;
  if (t.find_first_not_of("0123456789.", digitsFrom) != std::string::npos || t.size() == digitsFrom) return {};
  double v = 0;
  const char* begin = t.data() + digitsFrom;
  const auto [end, ec] = std::from_chars(begin, t.data() + t.size(), v);
  if (ec != std::errc() || end != t.data() + t.size()) return {};
  return t[0] == '-' ? -v : v;
}

// The value `v` of a field stored as `from` for the catalogue's field `to`:
// unchanged when the types agree (a number that still fits); a number 0 or 1
// as false or true; a text of digits (blank: 0) as a number; a number as its
// text, right-aligned. Nothing when the meaning is not plain or the result
// does not fit the catalogue's field.
std::optional<Value> convertedValue(const Value& v, const FieldSpec& from, const FieldSpec& to) {
  if (from.type == to.type) {
    if (to.type == 'N' && !fitsNumber(std::get<double>(v), to)) return {};
    return v;
  }
  if (from.type == 'N' && to.type == 'L') {
    const double n = std::get<double>(v);
    if (n == 0 || n == 1) return Value(n == 1);
    return {};
  }
  if (from.type == 'C' && to.type == 'N') {
    const std::optional<double> n = numberOfText(std::get<std::string>(v));
    if (!n || !fitsNumber(*n, to)) return {};
    return Value(*n);
  }
  if (from.type == 'N' && to.type == 'C') {
    std::string text;
    if (!encodeNumber(std::get<double>(v), 40, std::max(from.decimals, 0), text)) return {};
    text.erase(0, text.find_first_not_of(' '));
    if (text.size() > size_t(to.width)) return {};
    return Value(std::string(size_t(to.width) - text.size(), ' ') + text);
  }
  return {};
}

// Whether a field needs more than a plain copy.
bool storedOtherwise(const FieldSpec& from, const FieldSpec& to) {
  if (from.type != to.type) return true;
  return to.type == 'N' && (from.width > to.width || from.decimals != to.decimals);
}

std::string typeText(const FieldSpec& f) {
  std::string t = std::string(1, f.type) + std::to_string(f.width);
  if (f.decimals > 0) t += "." + std::to_string(f.decimals);
  return t;
}

std::string valueText(const Value& v) {
  if (const auto* s = std::get_if<std::string>(&v)) return "\"" + s->substr(0, s->find_last_not_of(' ') + 1) + "\"";
  if (const auto* n = std::get_if<double>(&v)) {
    std::string text;
    encodeNumber(*n, 40, 6, text);
    text.erase(0, text.find_first_not_of(' '));
    while (text.find('.') != std::string::npos && (text.back() == '0' || text.back() == '.')) text.pop_back();
    return text;
  }
  if (const auto* b = std::get_if<bool>(&v)) return *b ? ".T." : ".F.";
  return "una fecha";
}

// Whether the record `from` stands on is carried into the new table.
bool carried(WorkArea& from, const ReorgOptions& options) {
  return !sameName(from.alias(), "ACCESOS") || accessRowKept(from.getDate("Fecha"), options.today);
}

// The first value of the held tables that cannot be carried into the
// catalogue's structure, described with its table and field; empty when
// every one can. Reads only the fields stored otherwise.
std::string unconvertibleValue(Workspace& ws, const ReorgOptions& options) {
  for (const ReorgTable& t : kReorgTables) {
    WorkArea& from = ws.area(std::string(t.name));
    for (const FieldSpec& to : catalogueStructure(t.name)) {
      const int i = from.fieldIndex(to.name);
      if (i < 0) continue;
      const FieldSpec stored = from.structure()[size_t(i)];
      if (!storedOtherwise(stored, to)) continue;
      for (from.DBGOTOP(); !from.Eof(); from.DBSKIP()) {
        if (!carried(from, options)) continue;
        const Value v = from.get(to.name);
        if (convertedValue(v, stored, to)) continue;
        return "la tabla " + std::string(t.name) + ", campo " + upperAscii(to.name) + " (" + typeText(stored) +
               " en el archivo, " + typeText(to) + " en el programa), tiene en el registro " +
               std::to_string(from.RECNO()) + " el valor " + valueText(v) + ", que no puede convertirse";
      }
    }
  }
  return {};
}

// The field copy of an append matched by name, each value converted to the
// new field's type (unconvertibleValue has vouched for every one).
void copyRecord(const WorkArea& from, WorkArea& to) {
  for (const FieldSpec& field : to.structure()) {
    const int i = from.fieldIndex(field.name);
    if (i < 0) continue;
    const FieldSpec& stored = from.structure()[size_t(i)];
    const std::optional<Value> v = convertedValue(from.get(field.name), stored, field);
    if (!v)
      throw EngineError(err::kDataType, err::kDataTypeSub, "INDEXAYA", from.path().filename().string(),
                        "el campo " + field.name + " no puede convertirse");
    to.put(field.name, *v);
  }
}

void copyLiveRecords(WorkArea& from, WorkArea& to, const ReorgOptions& options) {
  for (from.DBGOTOP(); !from.Eof(); from.DBSKIP()) {
    if (!carried(from, options)) continue;
    if (!to.DBAPPEND()) throw EngineError(err::kAppendLock, err::kAppendLockSub, "INDEXAYA", kTempDbf, "");
    copyRecord(from, to);
  }
  to.DBCOMMIT();
}

// ---- the work files --------------------------------------------------------------

// Copies `from` to `to` through the file layer and flushes it.
void copyFile(FileLayer& env, const fs::path& from, const fs::path& to) {
  int in = -1, out = -1;
  check(env.open(from, false, false, in), "copiar", from);
  int rc = env.open(to, true, true, out);
  if (rc != 0) {
    env.close(in);
    check(rc, "copiar", to);
  }
  std::string buffer(1 << 16, '\0');
  uint64_t at = 0;
  for (;;) {
    size_t got = 0;
    rc = env.read(in, at, buffer.data(), buffer.size(), got);
    if (rc != 0 || got == 0) break;
    rc = env.write(out, at, buffer.data(), got);
    if (rc != 0) break;
    at += got;
  }
  if (rc == 0) rc = env.sync(out);
  env.close(in);
  env.close(out);
  check(rc, "copiar", to);
}

// Puts the work file `work` in place of `target`: copied beside it as
// `beside`, then renamed over it, so that `target` is at every moment the
// old file or the complete new one.
void replaceWith(Workspace& ws, const fs::path& work, const fs::path& beside, const fs::path& target) {
  copyFile(ws.env(), work, beside);
  check(ws.env().rename(beside, target), "renombrar", beside);
  check(ws.env().syncDir(target.parent_path()), "renombrar", target);
}

void removeWorkFiles(Workspace& ws) {
  removeIfPresent(ws, workTable());
  removeIfPresent(ws, workIndex());
}

// Builds the new table in TEMP.DBF and TEMP.CDX from the table held open
// under its name, which is closed on return.
void buildBeside(Workspace& ws, const ReorgTable& t, Progress& progress, const ReorgOptions& options) {
  const std::string name(t.name);
  const std::string work = workTable().string();
  removeWorkFiles(ws);
  ws.DBCREATE(work, catalogueStructure(name));
  if (t.textAfterCreate) progress.text(t.text);
  if (!ws.DBUSEAREA(true, work, std::string(kTempAlias), false, false, OpenIndex::kNone))
    throw EngineError(err::kOpen, err::kOpenSub, "INDEXAYA", kTempDbf, "tabla de trabajo en uso");
  copyLiveRecords(ws.area(name), ws.area(std::string(kTempAlias)), options);
  ws.area(std::string(kTempAlias)).DBCLOSEAREA();
  ws.area(name).DBCLOSEAREA();
  if (tableOrders(name).empty()) return;
  // The keys name the table's alias, so the tags are built under it.
  if (!ws.DBUSEAREA(true, work, name, false, false, OpenIndex::kNone))
    throw EngineError(err::kOpen, err::kOpenSub, "INDEXAYA", kTempDbf, "tabla de trabajo en uso");
  WorkArea& area = ws.area(name);
  createOrders(area, name, "USUARIOS");
  area.DBCOMMIT();
  ws.area(name).DBCLOSEAREA();
}

// Puts TEMP.DBF and TEMP.CDX in place of the table, the table first.
void putInPlace(Workspace& ws, const ReorgTable& t) {
  const fs::path table = ws.resolve(std::string(t.name) + ".DBF");
  replaceWith(ws, workTable(), besideTable(table), table);
  if (!tableOrders(t.name).empty()) replaceWith(ws, workIndex(), besideIndex(table), indexPathOf(table));
  removeWorkFiles(ws);
}

// What an interrupted run may have left: its copies beside the tables, and
// the work files older versions made in the data directory itself.
void removeLeftovers(Workspace& ws) {
  removeIfPresent(ws, ws.dataDir() / kTempDbf);
  removeIfPresent(ws, ws.dataDir() / kTempCdx);
  for (const ReorgTable& t : kReorgTables) {
    const fs::path table = ws.resolve(std::string(t.name) + ".DBF");
    removeIfPresent(ws, besideTable(table));
    removeIfPresent(ws, besideIndex(table));
  }
}

void removeOldIndexes(Workspace& ws) {
  for (const ReorgTable& t : kReorgTables) {
    if (tableOrders(t.name).empty()) continue;
    removeIfPresent(ws, indexPathOf(ws.resolve(std::string(t.name) + ".DBF")));
  }
}

void rebuildEveryTable(Workspace& ws, const ReorgOptions& options) {
  Progress progress(options);
  // The remains of an interrupted run are only ever a copy.
  removeLeftovers(ws);
  removeWorkFiles(ws);
  removeOldIndexes(ws);
  for (int i = 0; i < kTableCount; ++i) {
    const ReorgTable& t = kReorgTables[i];
    buildBeside(ws, t, progress, options);
    putInPlace(ws, t);
    progress.percent(std::min(i + 1, kBarTables) * 100 / kBarTables);
    if (!t.textAfterCreate) progress.text(t.text);
  }
  progress.text(kReorgFinished);
}

void reopenShared(Workspace& ws, DataDirLock& lock) {
  lock.share();
  INDEXAFI(ws, lock);
  ABREFI(ws);
}

}  // namespace

bool accessRowKept(Date fecha, Date today) {
  int year = 0, month = 0, day = 0, y = 0;
  ymdFromJulian(today.julian - 5, year, month, day);
  if (!fecha.empty()) ymdFromJulian(fecha.julian, y, month, day);
  return y >= year;
}

ReorgResult INDEXAYA(Workspace& ws, DataDirLock& lock, const ReorgOptions& options) {
  ReorgResult result;
  ws.DBCLOSEALL();
  if (lock.makeExclusive() != LockResult::kGranted) {
    result.otherCopies = true;
    reopenShared(ws, lock);
    return result;
  }
  result.refusedTable = holdEveryTable(ws);
  if (!result.refusedTable.empty()) {
    reopenShared(ws, lock);
    return result;
  }
  try {
    result.unconvertible = unconvertibleValue(ws, options);
    if (!result.unconvertible.empty()) {
      ws.DBCLOSEALL();
      reopenShared(ws, lock);
      return result;
    }
    rebuildEveryTable(ws, options);
  } catch (...) {
    ws.DBCLOSEALL();
    std::error_code ec;
    fs::remove(workTable(), ec);
    fs::remove(workIndex(), ec);
    for (const ReorgTable& t : kReorgTables) {
      const fs::path table = ws.resolve(std::string(t.name) + ".DBF");
      fs::remove(besideTable(table), ec);
      fs::remove(besideIndex(table), ec);
    }
    lock.share();
    throw;
  }
  result.done = true;
  reopenShared(ws, lock);
  return result;
}

std::string refusalMessage(const ReorgResult& result, std::string_view action) {
  if (!result.unconvertible.empty())
    return "No es posible " + std::string(action) + ": " + result.unconvertible +
           ".\r\nNo se ha modificado ningún archivo. Corrija ese dato e inténtelo de nuevo.";
  const std::string what = result.otherCopies
                               ? "CANALIX está abierto en otro puesto"
                               : "la tabla " + result.refusedTable + " está en uso en otro puesto";
  return "No es posible " + std::string(action) + ": " + what +
         ".\r\nNo se ha modificado ningún archivo. Cierre CANALIX en los demás puestos e inténtelo de nuevo.";
}

}  // namespace canalix::store
