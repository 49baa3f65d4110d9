// Backups and restores of the data folder; the order of the restore's steps
// and what a start finds after an interruption are in backups.h.
#include "config/backups.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "config/configuration.h"
#include "output/cp1252.h"
#include "store/area_snapshot.h"
#include "store/catalogue.h"
#include "store/file_layer.h"
#include "store/names.h"
#include "store/reorganisation.h"
#include "store/table_file.h"
#include "store/table_orders.h"
#include "ui/record_lock_idiom.h"

namespace canalix::config {

namespace fs = std::filesystem;

namespace {

// Line breaks used inside the message texts.
constexpr std::string_view kCrLf = "\r\n";

// Trims only spaces, not tabs; a text of spaces alone gives an empty string, so "  Aguas  "
// becomes "Aguas".
std::string trim(std::string_view s) {
  const size_t first = s.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return std::string(s.substr(first, s.find_last_not_of(' ') - first + 1));
}

// 5 March 2024 gives "20240305".
std::string yyyymmdd(store::Date date) {
  int y = 0, m = 0, d = 0;
  store::ymdFromJulian(date.julian, y, m, d);
  char text[16];
  std::snprintf(text, sizeof text, "%04d%02d%02d", y, m, d);
  return text;
}

// The configuration field is converted from CP1252 to UTF-8 first and trimmed afterwards.
std::string frecuText(store::Workspace& ws, const std::string& field) {
  return trim(output::utf8FromCp1252(configurationRecord(ws).getText(field)));
}

bool hasControl(std::string_view s) {
  return std::any_of(s.begin(), s.end(), [](char c) { return (unsigned char)c < 0x20 || c == 0x7F; });
}

// Every table of the data folder held as an exclusive open holds it (the
// share-mode byte locked exclusively), without reading a byte of it, so that
// damaged tables are restored too. Released on destruction.
class HeldTables {
 public:
  explicit HeldTables(store::FileLayer& env) : env_(env) {}
  HeldTables(const HeldTables&) = delete;
  HeldTables& operator=(const HeldTables&) = delete;
  ~HeldTables() { release(); }

  // Returns the first table refused (none stays held), or empty when all are.
  std::string take(const fs::path& dir) {
    // Only tables that live in the data folder and exist there are taken, so a folder missing some
    // tables can still be restored. A failure to open or lock releases everything taken so far,
    // which makes this all or nothing.
    for (const store::CatalogueTable& t : store::catalogue()) {
      if (t.home != store::TableHome::kDataDir) continue;
      const fs::path path = dir / t.fileName();
      std::error_code ec;
      if (!fs::exists(path, ec)) continue;
      int fd = -1;
      if (env_.open(path, true, false, fd) != 0) {
        release();
        return std::string(t.name);
      }
      // The descriptor is recorded before the lock is tried, so that the release after a refused
      // lock closes it too.
      fds_.push_back(fd);
      if (env_.lock(fd, store::kShareModeByte, 1, store::LockKind::kExclusive) != store::LockResult::kGranted) {
        release();
        return std::string(t.name);
      }
    }
    return {};
  }
  void release() {
    for (int fd : fds_) env_.close(fd);
    fds_.clear();
  }

 private:
  store::FileLayer& env_;
  std::vector<int> fds_;
};

// One name per line, with empty lines skipped; a list that cannot be opened gives no names.
std::vector<std::string> readList(const fs::path& list) {
  std::ifstream in(list, std::ios::binary);
  std::vector<std::string> names;
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) names.push_back(line);
  return names;
}

// The decided replacement: index files removed, each staged file renamed into
// place, the list removed last. Every step may be repeated after a crash.
void replaceFromList(const fs::path& dataDir, store::FileLayer& env) {
  // Removes the index files first, since they describe the tables being replaced. It then renames
  // each staged file over its table; a name no longer in staging was moved before an interruption.
  // The folder is synced before the list is removed, so the list disappears only after the renames
  // are on disk. A failure throws and leaves the list in place, so the whole step can run again.
  const fs::path staging = dataDir / kRestoreFolder;
  const std::vector<std::string> names = readList(staging / kRestoreList);
  for (const store::CatalogueTable& t : store::catalogue()) {
    if (t.home != store::TableHome::kDataDir || !t.hasIndex) continue;
    const fs::path index = dataDir / t.indexFileName();
    std::error_code ec;
    if (fs::exists(index, ec) && env.remove(index) != 0)
      throw std::runtime_error("No se puede borrar " + index.string() + ".");
  }
  for (const std::string& name : names) {
    std::error_code ec;
    if (!fs::exists(staging / name, ec)) continue;  // moved before an interruption
    if (const int rc = env.rename(staging / name, dataDir / name); rc != 0)
      throw std::runtime_error("No se puede reemplazar " + (dataDir / name).string() + ": " + std::strerror(rc) + ".");
  }
  env.syncDir(dataDir);
  env.remove(staging / kRestoreList);
  std::error_code ec;
  fs::remove_all(staging, ec);
}

}  // namespace

std::string restoreFirstQuestion() {
  const std::string crlf(kCrLf);
  return "¡¡¡ Atención !!!" + crlf + crlf + "¿ Seguro que quiere restaurar las copias de seguridad ?" + crlf + crlf +
         " La ejecución de este proceso conlleva la pérdida " + crlf +
         " de los datos actuales que serán reemplazados por " + crlf +
         " los datos contenidos en las copias de seguridad";
}

std::string restoreLastQuestion() {
  const std::string crlf(kCrLf);
  return "¡¡¡ Atención !!!" + crlf + crlf + " Por última vez: " + crlf + crlf +
         " ¿ Tiene la completa seguridad de querer restaurar las copias ? ";
}

std::string autoDoneText(const fs::path& archive) {
  const std::string crlf(kCrLf);
  return "Compresión completada con éxito" + crlf + crlf + "Fichero guardado en " + archive.string() + "    ";
}

// Matches ".DB" anywhere in the upper-cased name, so "X.DB", "X.DBF" and "A.DB.BAK" all match.
bool isDataFileName(std::string_view name) {
  return store::upperAscii(std::string(name)).find(".DB") != std::string::npos;
}

// Lists the regular, non-symlink data files of a folder, with their size and local modification
// time taken through lstat. They are sorted by path; a folder that cannot be read gives an empty
// list.
std::vector<DataFile> dataFiles(const fs::path& folder) {
  std::vector<DataFile> files;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
    const std::string name = e.path().filename().string();
    // is_regular_file follows symlinks, so links are refused separately.
    if (!isDataFileName(name) || !e.is_regular_file(ec) || e.is_symlink(ec)) continue;
    struct stat st{};
    if (::lstat(e.path().c_str(), &st) != 0) continue;
    std::tm tm{};
    localtime_r(&st.st_mtime, &tm);
    files.push_back({e.path(), uint64_t(st.st_size), tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                     tm.tm_min});
  }
  std::sort(files.begin(), files.end(), [](const DataFile& a, const DataFile& b) { return a.path < b.path; });
  return files;
}

std::string archiveCommunityName(std::string_view name) {
  std::string safe = trim(name);
  for (char& c : safe)
    if ((unsigned char)c < 0x20 || c == 0x7F || std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos)
      c = '-';
  return safe;
}

std::string communityName(store::Workspace& ws) { return frecuText(ws, "CoNombre"); }

std::string manualArchiveName(std::string_view community, store::Date date) {
  return "CANALIX-" + archiveCommunityName(community) + "-" + yyyymmdd(date) + ".ZIP";
}

// Unlike the manual name there is no dash before the date, and the suffix follows it: "Aguas", 5
// March 2024 and "E" give "CANALIX-Aguas20240305E"; COPIASAUTO appends ".zip".
std::string automaticArchiveStem(std::string_view community, store::Date date, std::string_view suffix) {
  return "CANALIX-" + archiveCommunityName(community) + yyyymmdd(date) + std::string(suffix);
}

// Writes the zip to a hidden temporary file in the archive's own folder, verifies it, checks that
// it has one entry per file, and only then renames it over the archive and syncs the folder.
// Because both live in the same folder, an existing archive is replaced only by a complete one.
// Any exception removes the temporary file and comes back as the message; an empty string means
// success.
std::string writeBackup(const fs::path& archive, const std::vector<fs::path>& files, bool storeFolders,
                        const zip::ProgressCallback& progress) {
  if (archive.filename().empty()) return "Falta el nombre del fichero de respaldo.";
  const fs::path folder = archive.parent_path().empty() ? fs::path(".") : archive.parent_path();
  std::string pattern = (folder / ("." + archive.filename().string() + ".XXXXXX")).string();
  const int fd = ::mkstemp(pattern.data());
  if (fd < 0) return "No se puede escribir en la carpeta " + folder.string() + ": " + std::strerror(errno) + ".";
  ::close(fd);
  const fs::path temp = pattern;
  try {
    zip::createArchive(temp, files, storeFolders, progress);
    zip::verifyArchive(temp);
    if (zip::listEntries(temp).size() != files.size()) throw zip::ZipError("El archivo leído no tiene todos los ficheros.");
    std::error_code ec;
    fs::rename(temp, archive, ec);
    if (ec) throw zip::ZipError("No se puede dar el nombre " + archive.string() + ": " + ec.message() + ".");
    store::FileLayer().syncDir(folder);
    return {};
  } catch (const std::exception& e) {
    std::error_code ec;
    fs::remove(temp, ec);
    return e.what();
  }
}

// Directories, links, empty or dot names, names with control characters and non-data names give
// nothing. Any other entry gives its bare name upper-cased, so "recibos.dbf" becomes
// "RECIBOS.DBF".
std::optional<std::string> restoredName(const zip::ZipEntry& entry) {
  if (entry.isDirectory || entry.isSymlink) return std::nullopt;
  const std::string bare = zip::bareName(entry.name);
  if (bare.empty() || bare == "." || bare == ".." || hasControl(bare) || !isDataFileName(bare)) return std::nullopt;
  return store::upperAscii(bare);
}

RestorePlan planRestore(const std::vector<zip::ZipEntry>& entries) {
  RestorePlan plan;
  std::set<std::string> taken;
  for (const zip::ZipEntry& e : entries) {
    const std::optional<std::string> name = restoredName(e);
    // Duplicates are detected after upper-casing: of "a.dbf" and "A.DBF" the first is restored and
    // the second is listed as skipped.
    if (name && taken.insert(*name).second) {
      plan.files.emplace_back(e, *name);
    } else {
      plan.skipped.push_back(e.name);
    }
  }
  return plan;
}

void closeTables(store::Workspace& ws) { ws.DBCLOSEALL(); }

void reopenTables(store::Workspace& ws) {
  ws.DBCLOSEALL();
  store::INDEXAFI(ws);
  store::ABREFI(ws);
}

// Plans the restore from the archive's entries. It then takes the data-folder lock exclusively and
// holds every table, stages the extracted files and writes the list that decides the replacement.
// Only then does it replace the tables and rebuild the indexes. Before the list exists, any
// failure removes the staging folder and gives back the shared lock and the open tables. A failure
// of replaceFromList is not caught here and leaves the list on disk for finishInterruptedRestore.
RestoreResult restoreBackup(store::Workspace& ws, store::DataDirLock& lock, const fs::path& archive,
                            const zip::ProgressCallback& progress) {
  using Status = RestoreResult::Status;
  RestoreResult result;
  RestorePlan plan;
  try {
    plan = planRestore(zip::listEntries(archive));
  } catch (const zip::ZipError& e) {
    result.reason = e.what();
    return result;
  }
  result.skipped = plan.skipped;
  if (plan.files.empty()) {
    result.reason = "El fichero " + archive.string() + " no contiene ficheros de datos (*.db*).";
    return result;
  }

  // The data set for this copy alone, as the reorganisation takes it.
  const bool tablesWereOpen = !ws.currentAlias().empty();
  const auto giveBack = [&] {
    lock.share();
    if (tablesWereOpen) reopenTables(ws);
  };
  ws.DBCLOSEALL();
  store::ReorgResult refusal;
  // Constructed before the lock is tried, so its destructor releases whatever it holds on every
  // return.
  HeldTables held(ws.env());
  if (lock.makeExclusive() != store::LockResult::kGranted) {
    refusal.otherCopies = true;
  } else {
    refusal.refusedTable = held.take(ws.dataDir());
  }
  if (refusal.otherCopies || !refusal.refusedTable.empty()) {
    giveBack();
    result.status = Status::kRefused;
    result.reason = store::refusalMessage(refusal, "restaurar la copia de seguridad");
    return result;
  }

  const fs::path staging = ws.dataDir() / kRestoreFolder;
  try {
    std::error_code ec;
    // Clears anything a previous run left in staging.
    fs::remove_all(staging, ec);
    fs::create_directory(staging);
    std::string list;
    int number = 0;
    for (const auto& [entry, name] : plan.files) {
      if (progress) progress(name, ++number);
      zip::extractEntry(archive, entry, staging / name);
      list += name + "\n";
    }
    // From here on the replacement is decided.
    if (const int rc = store::writeFileAside(ws.env(), staging / kRestoreList, list); rc != 0)
      throw std::runtime_error("No se puede escribir " + (staging / kRestoreList).string() + ": " + std::strerror(rc) + ".");
  } catch (const std::exception& e) {
    std::error_code ec;
    fs::remove_all(staging, ec);
    held.release();
    giveBack();
    result.reason = e.what();
    return result;
  }
  // The held descriptors are closed before the staged files are renamed over the tables they
  // opened.
  held.release();
  replaceFromList(ws.dataDir(), ws.env());
  for (const auto& file : plan.files) result.restored.push_back(file.second);

  store::ReorgOptions options;
  options.today = store::today();
  const store::ReorgResult rebuilt = store::INDEXAYA(ws, lock, options);
  if (!rebuilt.done) {
    // Only the index files are missing; the next start builds them.
    result.reason = store::refusalMessage(rebuilt);
  }
  result.status = Status::kDone;
  return result;
}

// Does nothing and returns false when there is no staging folder or the lock cannot be made
// exclusive. With the list present the decided replacement is finished. Without it the extraction
// was never decided, so staging is discarded and the data is left untouched. A lock that was
// shared before is shared again.
bool finishInterruptedRestore(const fs::path& dataDir, store::DataDirLock& lock, store::FileLayer* env) {
  const fs::path staging = dataDir / kRestoreFolder;
  std::error_code ec;
  if (!fs::exists(staging, ec)) return false;
  const bool wasShared = lock.held() && !lock.exclusive();
  if (lock.makeExclusive() != store::LockResult::kGranted) return false;
  store::FileLayer real;
  store::FileLayer& layer = env ? *env : real;
  if (fs::exists(staging / kRestoreList, ec)) {
    replaceFromList(dataDir, layer);
  } else {
    fs::remove_all(staging, ec);
  }
  if (wasShared) lock.share();
  return true;
}

bool confirmAndRestore(ui::UiPort& ui, store::Workspace& ws, store::DataDirLock& lock, const fs::path& archive,
                       size_t listed, const zip::ProgressCallback& progress) {
  if (archive.empty() || ws.dataDir().empty() || listed == 0) {
    ui.info(kNoRestoreArchive);
    return false;
  }
  // Two confirmations, both answering No by default, are needed before anything is touched.
  if (!ui.yesNo(restoreFirstQuestion(), kRestoreQuestionTitle, ui::DefaultAnswer::kNo)) return false;
  if (!ui.yesNo(restoreLastQuestion(), kRestoreQuestionTitle, ui::DefaultAnswer::kNo)) return false;
  const RestoreResult result = restoreBackup(ws, lock, archive, progress);
  using Status = RestoreResult::Status;
  if (result.status == Status::kRefused) {
    ui.alert(result.reason, "¡¡¡ Atención !!!");
    return false;
  }
  if (result.status == Status::kFailed) {
    ui.stop(std::string(kRestoreFailed) + "\r\n\r\n" + result.reason + "\r\nNo se ha modificado ningún archivo.");
    return false;
  }
  std::string text(kRestoreDone);
  if (!result.skipped.empty()) {
    text += "\r\n\r\nNo se han restaurado estas entradas del archivo, que no son ficheros de datos:";
    for (const std::string& s : result.skipped) text += "\r\n   " + s;
  }
  // A reason on a finished restore is the note that the indexes could not be rebuilt.
  if (!result.reason.empty()) text += "\r\n\r\n" + result.reason;
  ui.info(text);
  return true;
}

bool makeManualBackup(ui::UiPort& ui, const fs::path& archive, const std::vector<DataFile>& files,
                      const zip::ProgressCallback& progress) {
  if (archive.filename().empty() || files.empty()) {
    ui.info(kNoBackupName);
    return false;
  }
  std::vector<fs::path> paths;
  for (const DataFile& f : files) paths.push_back(f.path);
  // Manual backups keep the folders in the archive (true); automatic ones pass false.
  const std::string reason = writeBackup(archive, paths, true, progress);
  if (!reason.empty()) {
    ui.stop(std::string(kBackupFailed) + "\r\n\r\n" + reason);
    return false;
  }
  ui.info(kBackupDone);
  return true;
}

bool rememberManualArchive(ui::UiPort& ui, store::Workspace& ws, const fs::path& archive,
                           const store::Sleeper& sleep) {
  // The path is stored in CP1252, the encoding that frecuText converts back from.
  const std::string text = output::cp1252FromUtf8(archive.string());
  return ui::writeRecord(
      ui, configurationRecord(ws), [&](store::WorkArea& f) { f.put("Rutazip", text); }, {.sleep = sleep});
}

fs::path lastManualArchive(store::Workspace& ws) { return frecuText(ws, "Rutazip"); }

// Uses the folder of the last manual archive while it is still a directory; otherwise HOME, or the
// data folder when HOME is unset.
fs::path proposedManualArchive(store::Workspace& ws, store::Date date) {
  fs::path folder = lastManualArchive(ws).parent_path();
  std::error_code ec;
  if (folder.empty() || !fs::is_directory(folder, ec)) {
    const char* home = std::getenv("HOME");
    folder = home ? fs::path(home) : ws.dataDir();
  }
  return folder / manualArchiveName(communityName(ws), date);
}

AutoSettings readAutoSettings(store::Workspace& ws) {
  const store::WorkArea& f = configurationRecord(ws);
  return {frecuText(ws, "RutaZipA"), f.getLogical("AlEntrar"), f.getLogical("AlSalir"), f.getLogical("Preguntar")};
}

bool saveAutoSettings(ui::UiPort& ui, store::Workspace& ws, AutoSettings settings, const store::Sleeper& sleep) {
  if (trim(settings.folder).empty()) {
    ui.alert(kNoAutoFolder, kNoAutoFolderTitle);
    return false;
  }
  // With neither start nor exit selected, asking is switched off too.
  if (!settings.atStart && !settings.atExit) settings.ask = false;
  const std::string folder = output::cp1252FromUtf8(settings.folder);
  return ui::writeRecord(
      ui, configurationRecord(ws),
      [&](store::WorkArea& f) {
        f.put("RutaZipA", folder);
        f.put("AlEntrar", settings.atStart);
        f.put("AlSalir", settings.atExit);
        f.put("Preguntar", settings.ask);
      },
      {.sleep = sleep});
}

// A blank folder, or neither moment set, means no backup. Suffix "E" needs atStart and "S" needs
// atExit; any other suffix, such as the kind and id from backupBeforeWriting, needs only one of
// them.
bool automaticBackupDue(const AutoSettings& settings, bool atStart, bool atExit, std::string_view suffix) {
  if (trim(settings.folder).empty() || (!atStart && !atExit)) return false;
  if (suffix == "E" && !atStart) return false;
  if (suffix == "S" && !atExit) return false;
  return true;
}

bool COPIASAUTO(ui::UiPort& ui, store::Workspace& ws, bool atStart, bool atExit, bool ask, std::string_view suffix,
                const AutoQuestion& question, const store::Sleeper& sleep) {
  std::error_code ec;
  // Removes a temporary archive left in the data folder before anything else.
  fs::remove(ws.dataDir() / kTempArchive, ec);
  const AutoSettings settings = readAutoSettings(ws);
  if (!automaticBackupDue(settings, atStart, atExit, suffix)) return false;
  AutoTarget target{settings.folder, automaticArchiveStem(communityName(ws), store::today(), suffix) + ".zip"};
  if (ask) {
    // A missing question callback counts as a cancelled answer.
    const std::optional<AutoTarget> answer = question ? question(target) : std::nullopt;
    if (!answer) return false;
    target = *answer;
    const std::string folder = output::cp1252FromUtf8(target.folder.string());
    ui::writeRecord(
        ui, configurationRecord(ws), [&](store::WorkArea& f) { f.put("RutaZipA", folder); }, {.sleep = sleep});
  }

  std::vector<fs::path> files;
  for (const DataFile& f : dataFiles(ws.dataDir())) files.push_back(f.path);
  const fs::path archive = target.folder / target.name;
  // Tables are closed while compressing and reopened afterwards whether the backup worked or not.
  closeTables(ws);
  ui.progressBegin(kAutoWaitTitle, "Comprimiendo ", 100);
  const std::string reason =
      files.empty() || target.name.empty()
          ? std::string("No hay ficheros de datos que copiar.")
          : writeBackup(archive, files, false, [&](const std::string& name, int n) {
              // Integer percentage: the 3rd file of 12 gives 25.
              ui.progressStep(int(n * 100 / int(files.size())), "Comprimiendo " + name);
            });
  ui.progressEnd();
  reopenTables(ws);
  if (!reason.empty()) {
    ui.stop(std::string(kAutoFailed) + "\r\n\r\n" + reason);
    return false;
  }
  ui.info(autoDoneText(archive), kAutoDoneTitle);
  return true;
}

bool backupBeforeWriting(ui::UiPort& ui, store::Workspace& ws, std::string_view kind, std::string_view id,
                         const AutoQuestion& question) {
  // The caller's areas come back as they were: a readings work table, a
  // browser's filter on inactive parcels, orders, scopes and records.
  const store::WorkspacePicture picture = store::takePicture(ws);
  // Passing true for both moments leaves the decision to the folder setting, whatever the suffix.
  const bool made = COPIASAUTO(ui, ws, true, true, true, std::string(kind) + std::string(id), question);
  store::restorePicture(ws, picture);
  return made;
}

}  // namespace canalix::config
