// Backups of the community's data folder into ZIP archives and their restore:
// the operations behind COPIASZIP, COPIASUNZIP, COPIASA and COPIASAUTO.
//
// The data files are the regular files of the data folder whose name matches
// "*.db*" without regard to case (the tables and the members' note files);
// index files are not archived and are rebuilt after a restore.
//
// An archive is written under a private name beside its final one, read back
// through to the end, and only then renamed over the final name: an archive
// of that name is replaced only by a sound one.
//
// A restore first takes the data set for itself (the data folder's lock
// exclusively and every table opened exclusively), extracts the archive's
// trusted entries into the folder RESTAURA.TMP inside the data folder,
// checking each, and writes there the list of files to replace (RESTAURA.LST).
// From the moment that list exists the replacement is decided: the index
// files are removed and each file renamed into place, and a start of the
// program that finds the list finishes the same steps. Without the list the
// folder is only a leftover and is removed. The data are thus either as they
// were or wholly restored.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/zip_archive.h"
#include "store/data_dir_lock.h"
#include "store/julian.h"
#include "store/retry_locks.h"
#include "store/table_engine.h"
#include "ui/ui_port.h"

namespace canalix::config {

// Titles and texts of the backup screens.
inline constexpr std::string_view kBackupTitle = "Realizar copias de seguridad comprimidas";
inline constexpr std::string_view kRestoreTitle = "Restaurar copias de seguridad comprimidas";
inline constexpr std::string_view kAutoSettingsTitle = "Configurar copias de seguridad automáticas";
inline constexpr std::string_view kAutoAskTitle = "CANALIX - Realizar copias de seguridad automáticas";
inline constexpr std::string_view kAutoWaitTitle = "Espere por favor, comprimiendo archivos......";
inline constexpr std::string_view kSaveArchiveTitle = "Nombre de fichero de respaldo ";
inline constexpr std::string_view kOpenArchiveTitle = "Nombre de fichero de respaldo a restaurar";
inline constexpr std::string_view kFolderChooserTitle = "Selecionar carpeta de destino del fichero ";
inline constexpr std::string_view kNoBackupName = "Error, debe definir un nombre para fichero de respaldo.";
inline constexpr std::string_view kBackupDone = "¡¡¡ La creación del fichero de respaldo ha tenido éxito !!!";
inline constexpr std::string_view kBackupFailed = "¡¡¡ La creación del fichero de respaldo ha fallado !!!";
inline constexpr std::string_view kNoRestoreArchive = "Error, debe definir un fichero de respaldo válido. ";
inline constexpr std::string_view kRestoreQuestionTitle = "Restaurar copias de seguridad";
inline constexpr std::string_view kRestoreDone = "¡¡¡ La restauración del fichero de respaldo ha tenido éxito !!!";
inline constexpr std::string_view kRestoreFailed = "La restauración del fichero de respaldo ha fallado !!!";
inline constexpr std::string_view kNoAutoFolder = "Debe elegir una unidad/carpeta donde grabar el fichero";
inline constexpr std::string_view kNoAutoFolderTitle = "¡¡¡ Atención  !!!";
inline constexpr std::string_view kAutoDoneTitle = "Copia de seguridad de CANALIX realizada";
inline constexpr std::string_view kAutoFailed = "No pudo realizarse la compresión";
inline constexpr std::string_view kTempArchive = "ZIP.ZIP";
inline constexpr std::string_view kRestoreFolder = "RESTAURA.TMP";
inline constexpr std::string_view kRestoreList = "RESTAURA.LST";
// The file chooser's type list.
inline const std::vector<ui::FileFilter> kZipFilter = {{"ZipFile   ", "*.zip"}};

// The two questions of a restore, each asked with "No" as the default.
std::string restoreFirstQuestion();
std::string restoreLastQuestion();
// The text shown after an automatic backup written to `archive`.
std::string autoDoneText(const std::filesystem::path& archive);

// --- Names ---

// Whether `name` matches "*.db*" without regard to case.
bool isDataFileName(std::string_view name);

struct DataFile {
  std::filesystem::path path;
  uint64_t size = 0;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0;  // modification, local time
};
// The data files of `folder` (regular files only, links not followed), by name.
std::vector<DataFile> dataFiles(const std::filesystem::path& folder);

// The community's name as it enters an archive name: `CoNombre` of the
// configuration record (UTF-8), trimmed, with / \ : * ? " < > | and control
// characters replaced by "-".
std::string archiveCommunityName(std::string_view name);
// `CoNombre` of the configuration record, UTF-8, trimmed.
// Requires: FRECU2 open.
std::string communityName(store::Workspace& ws);

// "CANALIX-" + name + "-" + yyyymmdd + ".ZIP".
std::string manualArchiveName(std::string_view communityName, store::Date date);
// "CANALIX-" + name + yyyymmdd + suffix, without extension: the example the
// settings show and, with ".zip", the automatic archive's name.
std::string automaticArchiveStem(std::string_view communityName, store::Date date, std::string_view suffix);

// --- Writing ---

// Archives `files` at level 9 into `archive`, each under its bare name or,
// with `storeFolders`, its full path without the leading "/": written under a
// private name in the archive's folder, read back, then renamed over
// `archive`. On failure an archive already named so is left as it was and
// the reason (Spanish) is returned; empty on success.
std::string writeBackup(const std::filesystem::path& archive, const std::vector<std::filesystem::path>& files,
                        bool storeFolders, const zip::ProgressCallback& progress = {});

// --- Restoring ---

// The name under which an archive entry is restored: its bare name in upper
// case, when the entry is a regular file whose bare name is not empty, "." or
// "..", has no control characters and matches "*.db*". Nullopt otherwise.
std::optional<std::string> restoredName(const zip::ZipEntry& entry);

struct RestorePlan {
  std::vector<std::pair<zip::ZipEntry, std::string>> files;  // entry, name restored as
  std::vector<std::string> skipped;                          // entries left out, as stored
};
// The entries a restore takes, in archive order; a second entry restored
// under the same name is skipped.
RestorePlan planRestore(const std::vector<zip::ZipEntry>& entries);

struct RestoreResult {
  enum class Status { kDone, kRefused, kFailed };
  Status status = Status::kFailed;
  std::string reason;                  // why refused or failed (Spanish)
  std::vector<std::string> restored;   // names put in place
  std::vector<std::string> skipped;    // entries left out
};

// Restores the data files of `archive` into the data folder of `ws` as the
// head of this file says, then rebuilds every table and index (INDEXAYA).
// Refused, with the reorganisation's reasons and nothing changed, while
// another copy of the program runs or holds a table. Every table is open
// shared on return, whatever the outcome. `progress` is told each file.
RestoreResult restoreBackup(store::Workspace& ws, store::DataDirLock& lock, const std::filesystem::path& archive,
                            const zip::ProgressCallback& progress = {});

// Finishes a replacement that an interrupted restore decided (RESTAURA.LST
// present) or removes the leftovers of one that had not got so far. Index
// files removed here are built by INDEXAFI afterwards. Requires: `lock` held
// exclusively or shared by this copy alone; does nothing otherwise. True when
// there was something to finish.
bool finishInterruptedRestore(const std::filesystem::path& dataDir, store::DataDirLock& lock,
                              store::FileLayer* env = nullptr);

// COPIASUNZIP's "Restaurar" after the archive is chosen: the checks, the two
// questions, the restore and its messages. `listed` is how many entries the
// screen listed. True when restored.
bool confirmAndRestore(ui::UiPort& ui, store::Workspace& ws, store::DataDirLock& lock,
                       const std::filesystem::path& archive, size_t listed, const zip::ProgressCallback& progress = {});

// COPIASZIP's "Respaldar": the checks, the archive (folders stored) and the
// message. True when the archive was made.
bool makeManualBackup(ui::UiPort& ui, const std::filesystem::path& archive, const std::vector<DataFile>& files,
                      const zip::ProgressCallback& progress = {});

// Stores the last archive's name in `Rutazip` under the record-lock idiom.
bool rememberManualArchive(ui::UiPort& ui, store::Workspace& ws, const std::filesystem::path& archive,
                           const store::Sleeper& sleep = {});
// `Rutazip` as a path; empty when blank.
std::filesystem::path lastManualArchive(store::Workspace& ws);
// The archive COPIASZIP proposes: the manual name in the folder of
// `Rutazip` when that folder exists, else in the user's home folder.
std::filesystem::path proposedManualArchive(store::Workspace& ws, store::Date date);

// Closes every table, and opens them again as start-up does (INDEXAFI, ABREFI).
void closeTables(store::Workspace& ws);
void reopenTables(store::Workspace& ws);

// --- Automatic backups ---

struct AutoSettings {
  std::string folder;  // `RutaZipA`, UTF-8, trimmed; blank: no automatic backups
  bool atStart = false;
  bool atExit = false;
  bool ask = false;
};
AutoSettings readAutoSettings(store::Workspace& ws);
// COPIASA's "Aceptar": a blank folder is refused with its message; ask is
// cleared when neither moment is ticked; the four fields written under the
// record-lock idiom. True when written.
bool saveAutoSettings(ui::UiPort& ui, store::Workspace& ws, AutoSettings settings, const store::Sleeper& sleep = {});

// Whether COPIASAUTO makes a backup for these settings and moment suffix.
bool automaticBackupDue(const AutoSettings& settings, bool atStart, bool atExit, std::string_view suffix);

// The question before an automatic backup (COPIAPREG): given the folder and
// the proposed name, returns them as the user accepted them, or nullopt for
// "Cancelar".
struct AutoTarget {
  std::filesystem::path folder;
  std::string name;
};
using AutoQuestion = std::function<std::optional<AutoTarget>(const AutoTarget& proposed)>;

// COPIASAUTO: with `RutaZipA` set and the moment due, asks (when `ask`),
// closes the tables, archives the data files of the community's data folder
// without folders at level 9 under the automatic name, shows the outcome and
// reopens the tables. True when an archive was made.
// Requires: the tables open (ABREFI).
bool COPIASAUTO(ui::UiPort& ui, store::Workspace& ws, bool atStart, bool atExit, bool ask, std::string_view suffix,
                const AutoQuestion& question, const store::Sleeper& sleep = {});

// The automatic backup offered before the data are written in bulk: before
// receipts are generated (`kind` "AR", `id` the receipt number) and before
// imported readings are written (`kind` "AL", `id` the import's identifier).
// Always asks first. Every work area of `ws` is given back as it was
// (file, order, scopes, filter, record; references to areas must be taken
// again, the objects are new). True when an archive was made.
bool backupBeforeWriting(ui::UiPort& ui, store::Workspace& ws, std::string_view kind, std::string_view id,
                         const AutoQuestion& question);

}  // namespace canalix::config
