// canalix-cli backup DIR ARCHIVE and restore DIR ARCHIVE [--yes]: the manual
// backup and the restore of the backup screens, without a window.
#include <cstdio>
#include <filesystem>
#include <optional>

#include "cli_verbs.h"
#include "config/backups.h"
#include "config/zip_archive.h"
#include "terminal_port.h"
#include "verb_directory.h"

namespace canalix::cli {

namespace fs = std::filesystem;

// Exactly two arguments, DIR and ARCHIVE, are taken. Progress comes back through the callback as
// one stderr line per file, with its count right-aligned in four columns before the name. The exit
// code is 0 only when makeManualBackup returns true.
int backupVerb(const Args& args) {
  if (args.size() != 2) return fail("uso: canalix-cli backup DIRECTORIO ARCHIVO.zip");
  std::error_code ec;
  if (!fs::is_directory(args[0], ec)) return fail("no existe el directorio " + args[0]);
  VerbDirectory d(args[0]);
  // Any result other than kGranted stops the verb before the data files are listed, with the
  // message that another station is reorganising the files.
  if (d.lock.share() != store::LockResult::kGranted)
    return fail("otro puesto está reorganizando los archivos de CANALIX; inténtelo más tarde");
  const std::vector<config::DataFile> files = config::dataFiles(d.dir);
  TerminalPort port;
  const bool done = config::makeManualBackup(port, fs::absolute(args[1]), files, [](const std::string& name, int n) {
    std::fprintf(stderr, "%4d %s\n", n, name.c_str());
  });
  return done ? 0 : 1;
}

// --yes may come anywhere among the arguments. It is taken out before the positional ones are
// counted, so "restore --yes DIR A.zip" and "restore DIR A.zip --yes" both pass.
int restoreVerb(const Args& args) {
  Args rest;
  bool yes = false;
  for (const std::string& a : args) {
    if (a == "--yes") {
      yes = true;
    } else {
      rest.push_back(a);
    }
  }
  if (rest.size() != 2) return fail("uso: canalix-cli restore DIRECTORIO ARCHIVO.zip [--yes]");
  std::error_code ec;
  if (!fs::is_directory(rest[0], ec)) return fail("no existe el directorio " + rest[0]);
  const fs::path archive = fs::absolute(rest[1]);
  size_t listed = 0;
  // The archive is listed before the directory is locked or touched. A ZipError ends the verb with
  // kRestoreFailed followed by the error's text, and the number of entries goes on to
  // confirmAndRestore.
  try {
    listed = zip::listEntries(archive).size();
  } catch (const zip::ZipError& e) {
    return fail(std::string(config::kRestoreFailed) + " " + e.what());
  }
  // The tables are not opened first: damaged ones are restored too.
  VerbDirectory d(rest[0]);
  if (d.lock.share() != store::LockResult::kGranted)
    return fail("otro puesto está reorganizando los archivos de CANALIX; inténtelo más tarde");
  // finishInterruptedRestore runs under the shared lock and before any question of the new restore
  // is asked.
  config::finishInterruptedRestore(d.dir, d.lock, &d.ws.env());
  // With --yes the port answers both questions yes; otherwise kAsk asks them on the terminal.
  TerminalPort port(yes ? TerminalPort::Questions::kYes : TerminalPort::Questions::kAsk);
  const bool done = config::confirmAndRestore(port, d.ws, d.lock, archive, listed, [](const std::string& name, int n) {
    std::fprintf(stderr, "%4d %s\n", n, name.c_str());
  });
  return done ? 0 : 1;
}

}  // namespace canalix::cli
