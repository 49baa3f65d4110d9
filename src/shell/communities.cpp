// Multi-community mode: the parameter, COMU and the community folders.
#include "shell/communities.h"

#include <unistd.h>

#include <cctype>
#include <charconv>
#include <cstdio>

#include "output/cp1252.h"
#include "store/catalogue.h"
#include "store/engine_error.h"
#include "store/names.h"
#include "ui/record_lock_idiom.h"

namespace canalix::shell {

namespace fs = std::filesystem;

namespace {

// Only blanks are removed, not tabs or line ends; a text of nothing but blanks gives an empty
// string.
std::string trim(std::string_view s) {
  const size_t first = s.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return std::string(s.substr(first, s.find_last_not_of(' ') - first + 1));
}

// For example, 7 gives "07" and 30 gives "30".
std::string twoDigits(int n) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", n);
  return text;
}

// Copies `from` to `to` through a private name, so that `to` is whole or absent.
void copyWhole(const fs::path& from, const fs::path& to) {
  // The temporary name in the destination folder carries the process id, so two running copies
  // never write the same temporary file, and the rename puts the finished copy in place in one
  // step.
  const fs::path aside = to.parent_path() / ("~" + to.filename().string() + "." + std::to_string(::getpid()) + ".tmp");
  fs::copy_file(from, aside, fs::copy_options::overwrite_existing);
  fs::rename(aside, to);
}

}  // namespace

bool selectsMultiCommunity(std::string_view parameter) {
  const std::string p = store::upperAscii(trim(parameter));
  // Compares after trimming and upper-casing, so " comunidades=5" is accepted; only the start has
  // to match.
  return p.rfind(kCommunitiesParameter, 0) == 0;
}

std::optional<int> communityCount(std::string_view parameter) {
  if (!selectsMultiCommunity(parameter)) return std::nullopt;
  // The prefix is cut from the trimmed but not upper-cased text, which has the same length. For "
  // comunidades= 07 ", the rest is " 07", trimmed to "07", read as 7.
  const std::string text = trim(trim(parameter).substr(kCommunitiesParameter.size()));
  int n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  // Any text after the digits, an empty number or a value outside 2..30 gives nullopt;
  // "COMUNIDADES=31" and "COMUNIDADES=5x" both fail.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || n < 2 || n > 30) return std::nullopt;
  return n;
}

void createCommunityList(store::Workspace& programWs, int count) {
  const store::CatalogueTable* comu = store::findTable(kComuTable);
  const fs::path final = programWs.dataDir() / comu->fileName();
  std::error_code ec;
  // An existing list is left unchanged; an error while checking counts as no list.
  if (fs::exists(final, ec)) return;
  // The table is built under a name that includes the process id, so the real COMU file never
  // exists half written.
  const std::string aside = "~COMU-" + std::to_string(::getpid()) + ".DBF";
  const fs::path asidePath = programWs.dataDir() / aside;
  try {
    programWs.DBCREATE(aside, comu->structure());
    // The new table is opened unshared under a private alias, separate from the alias COMU.
    if (!programWs.DBUSEAREA(true, aside, "COMU$NUEVA", false))
      throw store::EngineError(store::err::kCreate, store::err::kCreateSub, "MULTIPLES", aside, "tabla en uso");
    store::WorkArea& area = programWs.area("COMU$NUEVA");
    const std::string prefix = output::cp1252FromUtf8(kCommunityNamePrefix);
    // With count 3 the records are "01", "02", "03", each named with the prefix and its code; the
    // prefix is converted to the table's cp1252 text.
    for (int i = 1; i <= count; ++i) {
      area.DBAPPEND();
      area.put("Codigo", twoDigits(i));
      area.put("Nombre", prefix + twoDigits(i));
    }
    area.DBCOMMIT();
    area.DBCLOSEAREA();
  } catch (...) {
    // On any failure the private table is closed and removed, and the error is passed on to the
    // caller.
    if (store::WorkArea* area = programWs.find("COMU$NUEVA")) area->DBCLOSEAREA();
    fs::remove(asidePath, ec);
    throw;
  }
  // Another copy starting at the same moment may have put its list in place first.
  fs::create_hard_link(asidePath, final, ec);
  fs::remove(asidePath, ec);
}

// Must be called before readCommunities and renameCommunity, which both use the alias COMU.
void openCommunityList(store::Workspace& programWs) {
  if (!programWs.DBUSEAREA(true, "COMU.DBF", std::string(kComuTable), true))
    throw store::EngineError(store::err::kOpen, store::err::kOpenSub, "MULTIPLES", "COMU.DBF", "tabla en uso");
}

std::vector<Community> readCommunities(store::Workspace& programWs) {
  std::vector<Community> list;
  store::WorkArea& comu = programWs.area(std::string(kComuTable));
  // Reads every record from the top in record order, keeping its record number and the trimmed
  // code and name, the name converted to UTF-8.
  for (comu.DBGOTOP(); !comu.Eof(); comu.DBSKIP())
    list.push_back({comu.RECNO(), trim(comu.getText("Codigo")), trim(output::utf8FromCp1252(comu.getText("Nombre")))});
  return list;
}

std::string communityTitle(const Community& community) { return community.code + " - " + community.name; }

int communityCode(std::string_view title) {
  // "07 - Norte" gives 7; a title shorter than two characters, or one whose first two characters
  // are not a number, gives 0.
  if (title.size() < 2) return 0;
  const std::string two = trim(title.substr(0, 2));
  int n = 0;
  std::from_chars(two.data(), two.data() + two.size(), n);
  return n > 0 ? n : 0;
}

fs::path communityDataDir(const fs::path& programDir, std::string_view title) {
  const int code = communityCode(title);
  // The folder name uses the title's first two characters as they are, so "07 - Norte" gives
  // "COMU07".
  return code > 0 ? programDir / ("COMU" + std::string(title.substr(0, 2))) : programDir;
}

bool renameCommunity(ui::UiPort& ui, store::Workspace& programWs, uint32_t record, const std::string& name,
                     const store::Sleeper& sleep) {
  store::WorkArea& comu = programWs.area(std::string(kComuTable));
  // The record is made current first, because writeRecord writes the current record of the area.
  comu.DBGOTO(record);
  const std::string text = output::cp1252FromUtf8(name);
  return ui::writeRecord(
      ui, comu, [&](store::WorkArea& a) { a.put("Nombre", text); },
      {.message = ui::kLockMessage, .sleep = sleep});
}

fs::path prepareCommunityDirectory(const fs::path& programDir, const std::string& code) {
  const fs::path dir = programDir / ("COMU" + code);
  std::error_code ec;
  const auto seed = [&](std::string_view name) {
    const fs::path from = programDir / name;
    if (fs::is_regular_file(from, ec)) copyWhole(from, dir / name);
  };
  // Only the two BIC files are restored in an existing folder, and only when one of them is
  // missing; each is copied whole through copyWhole.
  if (fs::is_directory(dir, ec)) {
    if (!fs::exists(dir / "BIC.DBF", ec) || !fs::exists(dir / "BIC.CDX", ec)) {
      seed("BIC.DBF");
      seed("BIC.CDX");
    }
    return dir;
  }
  // Built under a private name and renamed, so that a half-seeded folder is
  // never taken for a prepared one.
  const fs::path aside = programDir / ("~COMU" + code + "." + std::to_string(::getpid()));
  fs::create_directories(aside);
  for (std::string_view name : kCommunitySeedFiles) {
    const fs::path from = programDir / name;
    // Seed files missing from the program's folder are skipped here, not treated as errors.
    if (fs::is_regular_file(from, ec)) fs::copy_file(from, aside / name, fs::copy_options::overwrite_existing);
  }
  fs::rename(aside, dir, ec);
  // A failed rename leaves the private folder behind, so it is removed; it is an error only if no
  // folder of that name exists after all.
  if (ec) {
    fs::remove_all(aside, ec);  // another copy made it first
    if (!fs::is_directory(dir)) throw fs::filesystem_error("No se puede crear la carpeta", dir, ec);
  }
  return dir;
}

}  // namespace canalix::shell
