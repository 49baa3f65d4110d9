// Backups and restores: names, archives written aside, the restore's trusted
// entries, its refusals and failures that change nothing, a restore killed at
// any point, the automatic backups and the command-line round trip of the
// demonstration community.
#include "config/backups.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>

#include "common/child_process.h"
#include "common/killing_file_layer.h"
#include "common/data_dir.h"
#include "config/configuration.h"
#include "store/data_dir_lock.h"
#include "store/file_layer.h"
#include "store/reorganisation.h"
#include "store/table_orders.h"
#include "ui/scripted_port.h"

namespace canalix::config {
namespace {

namespace fs = std::filesystem;
using canalix::testing::Child;
using store::Workspace;
using Status = RestoreResult::Status;

// Runs the command in a subshell with all its output discarded and returns the raw status of
// std::system, which is 0 only when the command exited with 0. For an exit code, the status must
// be shifted right by 8, as the last test does.
int run(const std::string& command) { return std::system(("(" + command + ") >/dev/null 2>&1").c_str()); }

// Reads the whole file as bytes. A missing file gives an empty string, so two absent files compare
// equal.
std::string fileBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// What the data folder holds for its users: every live record of each table
// (header bytes left out: the rebuild stamps the date) and every note file.
using Contents = std::map<std::string, std::string>;
// Every DBF here is reduced to its live records. Bytes 4 to 7 of the header are the record count,
// little-endian. Bytes 8 and 9 are the header length, and bytes 10 and 11 are the record length.
// With a header of 322 and records of 100, record i starts at 322 + 100 * i. A record whose first
// byte is '*' is deleted and left out. All other data files are kept whole.
Contents contents(const fs::path& dir) {
  Contents all;
  for (const DataFile& f : dataFiles(dir)) {
    const std::string name = f.path.filename().string();
    if (name[0] == '~') continue;  // a work file the engine was writing aside when killed
    const std::string b = fileBytes(f.path);
    if (name.size() > 4 && name.substr(name.size() - 4) == ".DBF") {
      if (name == "TEMP.DBF") continue;  // the reorganisation's own work table
      // The top byte is widened to size_t before the shift, so a count of 2^31 or more does not
      // overflow an int.
      const size_t count = uint8_t(b[4]) | uint8_t(b[5]) << 8 | uint8_t(b[6]) << 16 | size_t(uint8_t(b[7])) << 24;
      const size_t hl = uint8_t(b[8]) | uint8_t(b[9]) << 8, rl = uint8_t(b[10]) | uint8_t(b[11]) << 8;
      std::string live;
      for (size_t i = 0; i < count; ++i)
        if (b[hl + i * rl] != '*') live += b.substr(hl + i * rl, rl);
      all[name] = live;
    } else {
      all[name] = b;
    }
  }
  return all;
}

// The archive is named after the data folder but sits beside it, so dataFiles(dir) never lists it.
// TearDown removes it even when a test failed before doing so.
class Backups : public canalix::testing::DataDirTest {
 protected:
  void SetUp() override {
    DataDirTest::SetUp();
    archive = dir.string() + "-copia.zip";
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove(archive, ec);
    DataDirTest::TearDown();
  }
  // Members and ledger rows named after `tag`, and a member's note file.
  void fill(const std::string& tag, int members) {
    // NumSocio is right-aligned in four characters: member 3 becomes "   3" and member 12 becomes
    // "  12". Each member is unlocked and committed before the next append.
    for (int i = 1; i <= members; ++i) {
      store::WorkArea& s = ws->area("SOCIOS");
      ASSERT_TRUE(s.DBAPPEND());
      s.put("NumSocio", std::string(i < 10 ? "   " : "  ") + std::to_string(i));
      s.put("Nombre", tag + " " + std::to_string(i));
      s.DBRUNLOCK();
      s.DBCOMMIT();
    }
    store::WorkArea& g = ws->area("GASTOS");
    ASSERT_TRUE(g.DBAPPEND());
    g.put("Concepto", tag);
    g.DBRUNLOCK();
    g.DBCOMMIT();
    // The note file is named like member 1's number, so each fill replaces the note's text with
    // its own tag.
    writeBytes("   1.DBI", "Nota de " + tag + "\r\n");
  }
  void reorganise() {
    // The reorganisation runs under a shared data-folder lock with today's date. Because that date
    // is stamped into the rebuilt headers, contents() compares only the records.
    store::DataDirLock lock(dir);
    ASSERT_EQ(lock.share(), store::LockResult::kGranted);
    store::ReorgOptions options;
    options.today = store::today();
    ASSERT_TRUE(store::INDEXAYA(*ws, lock, options).done);
  }
  std::vector<fs::path> paths() const {
    std::vector<fs::path> p;
    for (const DataFile& f : dataFiles(dir)) p.push_back(f.path);
    return p;
  }
  // EXPECT rather than ASSERT is used here, because a gtest ASSERT cannot return from a function
  // that returns a value.
  RestoreResult restore(const fs::path& from) {
    store::DataDirLock lock(dir);
    EXPECT_EQ(lock.share(), store::LockResult::kGranted);
    return restoreBackup(*ws, lock, from);
  }
  // A backup of the data as they are (A), then other data put in their place (B).
  void twoStates(Contents& a, Contents& b) {
    // State A is taken after a reorganisation, as a restore ends with one. A then holds 3 members,
    // and B holds 3 + 5 = 8.
    fill("COPIA", 3);
    reorganise();
    a = contents(dir);
    // An empty string from writeBackup means success; any other string is the reason it failed.
    ASSERT_EQ(writeBackup(archive, paths(), true), "");
    fill("ACTUAL", 5);
    reorganise();
    b = contents(dir);
    ASSERT_NE(a, b);
  }

  fs::path archive;
};

// Manual names trim the community name and put dashes around it. Automatic stems join the name to
// the date with no dash and add the suffix. Every path or wildcard character, and the tab, becomes
// '-', while letters outside ASCII are kept.
TEST(BackupNames, CommunityNamesAreMadeSafeForFileNames) {
  const store::Date day = store::makeDate(2026, 3, 7);
  EXPECT_EQ(manualArchiveName("  C.R. La Vega  ", day), "CANALIX-C.R. La Vega-20260307.ZIP");
  EXPECT_EQ(automaticArchiveStem("C.R. La Vega", day, "E"), "CANALIX-C.R. La Vega20260307E");
  EXPECT_EQ(automaticArchiveStem("Vega", day, "AR03"), "CANALIX-Vega20260307AR03");
  EXPECT_EQ(archiveCommunityName("a/b\\c:d*e?f\"g<h>i|j\tk"), "a-b-c-d-e-f-g-h-i-j-k");
  EXPECT_EQ(archiveCommunityName("../.."), "..-..");  // no separator survives
  EXPECT_EQ(archiveCommunityName("Ñandú año"), "Ñandú año");
}

// A name counts as data when its extension starts with ".DB" in any case. A bare "DB" has no dot,
// so it does not count.
TEST(BackupNames, DataFilesMatchDotDbInAnyCase) {
  struct Case {
    const char* name;
    bool data;
  };
  for (const Case& c : std::vector<Case>{{"SOCIOS.DBF", true},
                                         {"   1.DBI", true},
                                         {"socios.dbf", true},
                                         {"notas.dbt", true},
                                         {"SOCIOS.CDX", false},
                                         {"CANALIX.LCK", false},
                                         {"copia.zip", false},
                                         {"DB", false}})
    EXPECT_EQ(isDataFileName(c.name), c.data) << c.name;
}

// Only regular-file entries with a sound bare name matching "*.db*" are
// restored, under that name in upper case.
TEST(BackupNames, OnlyTrustedEntriesAreRestored) {
  struct Case {
    std::string name;
    bool directory, symlink;
    std::optional<std::string> restoredAs;
  };
  const std::vector<Case> cases = {
      {"tmp/canalix/SOCIOS.DBF", false, false, "SOCIOS.DBF"},  // as the manual backup stores it
      {"socios.dbf", false, false, "SOCIOS.DBF"},
      {"C:\\CANALIX\\   1.DBI", false, false, "   1.DBI"},
      {"../../../etc/EVIL.DBF", false, false, "EVIL.DBF"},  // only the bare name counts
      {"datos.dbf/", true, false, std::nullopt},
      {"LINK.DBF", false, true, std::nullopt},
      {"carpeta/", true, false, std::nullopt},
      {"..", false, false, std::nullopt},
      {"a/.", false, false, std::nullopt},
      {"BAD\x01.DBF", false, false, std::nullopt},
      {"LEEME.TXT", false, false, std::nullopt},
      {"SOCIOS.CDX", false, false, std::nullopt},
  };
  for (const Case& c : cases) {
    zip::ZipEntry e;
    e.name = c.name;
    e.isDirectory = c.directory;
    e.isSymlink = c.symlink;
    EXPECT_EQ(restoredName(e), c.restoredAs) << c.name;
  }
  // Two entries that reduce to the same upper-case name restore only once. The first is kept, and
  // the second is reported by its full name in skipped.
  std::vector<zip::ZipEntry> twice(2);
  twice[0].name = "a/SOCIOS.DBF";
  twice[1].name = "b/socios.dbf";
  const RestorePlan plan = planRestore(twice);
  ASSERT_EQ(plan.files.size(), 1u);
  EXPECT_EQ(plan.skipped, std::vector<std::string>{"b/socios.dbf"});
}

TEST_F(Backups, AFailedBackupLeavesTheArchiveOfThatNameAsItWas) {
  fill("COPIA", 2);
  std::ofstream(archive, std::ios::binary) << "archivo bueno de ayer";
  std::vector<fs::path> files = paths();
  // The missing file makes the whole backup fail: the reason names it, and the archive of
  // yesterday keeps its bytes.
  files.push_back(dir / "NOEXISTE.DBF");  // vanished while the list was shown
  const std::string reason = writeBackup(archive, files, true);
  EXPECT_NE(reason.find("NOEXISTE.DBF"), std::string::npos) << reason;
  EXPECT_EQ(fileBytes(archive), "archivo bueno de ayer");
  // No leftover file with the archive's name after a ".canalix-" prefix remains beside it after
  // the failure.
  for (const auto& e : fs::directory_iterator(fs::path(archive).parent_path()))
    EXPECT_EQ(e.path().filename().string().find(".canalix-copia.zip"), std::string::npos);
  EXPECT_NE(writeBackup("/no/existe/copia.zip", paths(), true), "");

  ui::ScriptedPort port;
  EXPECT_FALSE(makeManualBackup(port, archive, {{dir / "NOEXISTE.DBF"}}));
  ASSERT_EQ(port.callsOf(ui::CallKind::kStop).size(), 1u);
  // Using rfind with position 0 tests that the stop message begins with kBackupFailed.
  EXPECT_EQ(port.calls().back().text.rfind(std::string(kBackupFailed), 0), 0u);
  EXPECT_TRUE(port.callsOf(ui::CallKind::kInfo).empty());  // no success announced
  EXPECT_EQ(fileBytes(archive), "archivo bueno de ayer");

  port.clear();
  // An empty archive name and an empty file list each give exactly one message, kNoBackupName, and
  // nothing else.
  EXPECT_FALSE(makeManualBackup(port, "", dataFiles(dir)));
  EXPECT_FALSE(makeManualBackup(port, archive, {}));
  ASSERT_EQ(port.calls().size(), 2u);
  EXPECT_EQ(port.calls()[0].text, kNoBackupName);
  EXPECT_EQ(port.calls()[1].text, kNoBackupName);
}

TEST_F(Backups, ARestoreBringsBackTheArchivedDataAndSkipsTheRest) {
  Contents a, b;
  twoStates(a, b);
  writeBytes("   9.DBI", "nota posterior a la copia");  // not in the archive: stays
  ui::ScriptedPort port;
  // There is one Yes for each of the two confirmation questions.
  port.answer(true);
  port.answer(true);
  store::DataDirLock lock(dir);
  ASSERT_EQ(lock.share(), store::LockResult::kGranted);
  // The last argument is 1 here; with 0, as in the next test, the restore stops with
  // kNoRestoreArchive.
  ASSERT_TRUE(confirmAndRestore(port, *ws, lock, archive, 1));
  Contents expected = a;
  expected["   9.DBI"] = "nota posterior a la copia";
  EXPECT_EQ(contents(dir), expected);
  // The restore's working folder is gone once the restore succeeds.
  EXPECT_FALSE(fs::exists(dir / kRestoreFolder));
  // Two questions with "No" as the default, then the success box.
  const auto questions = port.callsOf(ui::CallKind::kQuestion);
  ASSERT_EQ(questions.size(), 2u);
  EXPECT_EQ(questions[0].text, restoreFirstQuestion());
  EXPECT_EQ(questions[1].text, restoreLastQuestion());
  EXPECT_EQ(questions[0].title, kRestoreQuestionTitle);
  EXPECT_EQ(questions[1].defaultAnswer, ui::DefaultAnswer::kNo);
  EXPECT_EQ(port.calls().back().text, kRestoreDone);
  // Every table open again, with sound indexes.
  EXPECT_EQ(ws->area("SOCIOS").LASTREC(), 3u);
  for (const std::string t : {"SOCIOS", "GASTOS", "PARCELAS"}) EXPECT_TRUE(fs::exists(dir / (t + ".CDX")));
}

TEST_F(Backups, ANoToEitherQuestionChangesNothing) {
  Contents a, b;
  twoStates(a, b);
  // With noAt 0 the first question is answered No. With noAt 1 the first is answered Yes and the
  // second No. Either way the data stay as state B, and noAt + 1 questions were asked.
  for (int noAt : {0, 1}) {
    ui::ScriptedPort port;
    if (noAt == 1) port.answer(true);
    port.answer(false);
    store::DataDirLock lock(dir);
    ASSERT_EQ(lock.share(), store::LockResult::kGranted);
    EXPECT_FALSE(confirmAndRestore(port, *ws, lock, archive, 1));
    EXPECT_EQ(contents(dir), b);
    EXPECT_EQ(port.callsOf(ui::CallKind::kQuestion).size(), size_t(noAt + 1));
  }
  ui::ScriptedPort port;
  store::DataDirLock lock(dir);
  EXPECT_FALSE(confirmAndRestore(port, *ws, lock, archive, 0));
  EXPECT_EQ(port.calls().back().text, kNoRestoreArchive);
}

TEST_F(Backups, ARefusedOrFailedRestoreLeavesTheDataExactlyAsTheyWere) {
  Contents a, b;
  twoStates(a, b);
  // files() snapshots every file of the folder, indexes included, so this check is stricter than
  // contents().
  const std::map<std::string, std::string> before = files();

  // A damaged archive: the last stored byte of its last entry changed.
  const fs::path damaged = dir.string() + "-danada.zip";
  std::string bytes = fileBytes(archive);
  const zip::ZipEntry last = zip::listEntries(archive).back();
  // Thirty bytes is the fixed size of a zip local header. This offset skips that header and the
  // entry name, then flips one byte a few positions into what follows.
  bytes[size_t(last.localHeaderOffset) + 30 + last.name.size() + 3] ^= 0x55;
  std::ofstream(damaged, std::ios::binary) << bytes;
  RestoreResult r = restore(damaged);
  EXPECT_EQ(r.status, Status::kFailed);
  EXPECT_NE(r.reason.find("danada.zip"), std::string::npos) << r.reason;
  EXPECT_EQ(files(), before);
  fs::remove(damaged);

  // Another copy of the program running, then another holding one table.
  {
    // The child holds a shared lock on the data folder until signalled. While it holds that lock,
    // the restore is refused because another copy of the program is open.
    Child other([&](Child& self) {
      store::DataDirLock lock(dir);
      lock.share();
      self.signalParent();
      self.waitParent();
      return 0;
    });
    other.waitChild();
    r = restore(archive);
    EXPECT_EQ(r.status, Status::kRefused);
    EXPECT_EQ(r.reason, store::refusalMessage({.otherCopies = true}, "restaurar la copia de seguridad"));
    EXPECT_NE(r.reason.find("No es posible restaurar la copia de seguridad: CANALIX está abierto en otro puesto"),
              std::string::npos);
    other.signalChild();
  }
  {
    // This child opens only the CAJA table. The refusal names that table as in use elsewhere.
    Child other([&](Child& self) {
      Workspace mine(dir);
      mine.DBUSEAREA(true, "CAJA.DBF", "CAJA", true);
      self.signalParent();
      self.waitParent();
      return 0;
    });
    other.waitChild();
    r = restore(archive);
    EXPECT_EQ(r.status, Status::kRefused);
    EXPECT_NE(r.reason.find("la tabla CAJA está en uso en otro puesto"), std::string::npos) << r.reason;
    other.signalChild();
  }
  EXPECT_EQ(files(), before);
  // Eight is the member count of state B. The refusals left this copy's own tables open and
  // unchanged.
  EXPECT_EQ(ws->area("SOCIOS").LASTREC(), 8u);  // this copy's tables open again
}

using canalix::testing::KillingLayer;

TEST_F(Backups, ARestoreKilledAnywhereLeavesTheOldDataOrTheRestoredOnes) {
  Contents restored, before;
  twoStates(restored, before);
  // This process's tables are closed, so the copies, the children and the final check work on the
  // folder alone.
  ws.reset();
  const fs::path pristine = dir.string() + "-antes";
  fs::copy(dir, pristine);

  // How many changes a whole restore makes, on a copy.
  long total = 0;
  {
    const fs::path copy = dir.string() + "-cuenta";
    fs::copy(dir, copy);
    // With -1 the layer only counts changes and never kills, so the whole restore runs and
    // changes() gives its length.
    KillingLayer counter(-1);
    Workspace w(copy, &counter);
    store::DataDirLock lock(copy);
    lock.share();
    store::ABREFI(w);
    ASSERT_EQ(restoreBackup(w, lock, archive).status, Status::kDone);
    total = counter.changes();
    fs::remove_all(copy);
  }
  ASSERT_GT(total, 30);
  // The kill points are the first ten changes, the second-to-last change, and about 25 evenly
  // spread ones. For 200 changes the step is 8, giving 1, 9, 17 and so on up to 193.
  std::set<long> points = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, total - 1};
  for (long k = 1; k <= total; k += std::max(1L, total / 25)) points.insert(k);
  int old = 0, renewed = 0;
  for (long killAt : points) {
    SCOPED_TRACE("killed at change " + std::to_string(killAt) + " of " + std::to_string(total));
    // Each kill point starts from the same pristine folder. The restore then makes the same total
    // changes, so every chosen point is reached.
    fs::remove_all(dir);
    fs::copy(pristine, dir);
    Child run([&](Child&) {
      KillingLayer layer(killAt);
      Workspace w(dir, &layer);
      store::DataDirLock lock(dir);
      lock.share();
      store::ABREFI(w);
      restoreBackup(w, lock, archive);
      return 0;
    });
    ASSERT_EQ(run.wait(), -1);  // died where it was meant to
    // The next start.
    {
      store::DataDirLock lock(dir);
      ASSERT_EQ(lock.share(), store::LockResult::kGranted);
      // This is the order a new start uses: the interrupted restore is finished under the lock,
      // then the indexes are rebuilt and the tables opened.
      finishInterruptedRestore(dir, lock);
      Workspace w(dir);
      store::INDEXAFI(w);
      store::ABREFI(w);
    }
    EXPECT_FALSE(fs::exists(dir / kRestoreFolder));
    const Contents now = contents(dir);
    // Each outcome must be exactly one of the two states. Both counters being above zero shows
    // that the kill points covered both sides of the switch-over.
    if (now == before) {
      ++old;
    } else {
      EXPECT_EQ(now, restored);
      ++renewed;
    }
  }
  EXPECT_GT(old, 0);
  EXPECT_GT(renewed, 0);
  fs::remove_all(pristine);
  // The workspace is reopened so TearDown finds one, as the fixture expects.
  ws = std::make_unique<Workspace>(dir);
}

TEST_F(Backups, ArchivesOfStandardToolsRestore) {
  Contents a, b;
  twoStates(a, b);
  // The archived state, packed by zip -9 (with folders) and by Python.
  const fs::path stateA = dir.string() + "-a";
  fs::create_directory(stateA);
  // unzip -j drops any folders, leaving state A as bare files.
  ASSERT_EQ(run("cd " + stateA.string() + " && unzip -j -q " + archive.string()), 0);
  const fs::path byZip = dir.string() + "-zip9.zip", byPython = dir.string() + "-py.zip";
  // zip -r stores each file under the folder's name, and Python stores lower-case names. The
  // restore reduces both to bare upper-case names.
  ASSERT_EQ(run("cd " + fs::path(stateA).parent_path().string() + " && zip -9 -r " + byZip.string() + " " +
                stateA.filename().string()),
            0);
  ASSERT_EQ(run("cd " + stateA.string() + " && python3 -c \"import zipfile,os\n"
                "with zipfile.ZipFile('" + byPython.string() + "','w',zipfile.ZIP_DEFLATED) as z:\n"
                "  [z.write(f, f.lower()) for f in sorted(os.listdir('.'))]\""),
            0);
  for (const fs::path& from : {byZip, byPython}) {
    SCOPED_TRACE(from.filename().string());
    // Each round reopens a workspace and its tables, then adds an OTRO member so the restore has
    // data to replace. After a successful restore, the number of restored files equals the number
    // of files in A.
    ws = std::make_unique<Workspace>(dir);
    store::ABREFI(*ws);
    fill("OTRO", 1);  // something to replace
    const RestoreResult r = restore(from);
    ASSERT_EQ(r.status, Status::kDone) << r.reason;
    EXPECT_EQ(contents(dir), a);
    EXPECT_EQ(r.restored.size(), a.size());
  }
  for (const fs::path& p : {stateA, byZip, byPython}) fs::remove_all(p);
}

TEST_F(Backups, AutomaticBackupsFollowTheSettingsAndArchiveTheCommunityFolder) {
  fill("COPIA", 2);
  const fs::path target = dir.string() + "-auto";
  fs::create_directory(target);
  const std::string name = communityName(*ws);
  ASSERT_EQ(name, "COMUNIDAD DE REGANTES DE PRUEBA");
  const std::string today = automaticArchiveStem(name, store::today(), "");
  // Any call to this question fails the test, so the cases below prove that no question is asked.
  const AutoQuestion never = [](const AutoTarget&) -> std::optional<AutoTarget> {
    ADD_FAILURE() << "asked";
    return std::nullopt;
  };

  struct Case {
    std::string folder;
    bool atStart, atExit, ask;
    std::string suffix;
    bool made;
  };
  // As these cases show, suffix "E" makes a backup only when atStart is set, "S" only when atExit
  // is set, and a suffix such as AR03 or AL7 only when both are set. An empty folder makes nothing
  // and asks nothing.
  const std::vector<Case> cases = {
      {"", true, true, false, "E", false},  // no folder: nothing, no question
      {"", true, true, true, "AR03", false},
      {target.string(), false, true, false, "E", false},
      {target.string(), true, false, false, "S", false},
      {target.string(), false, false, false, "AR03", false},
      {target.string(), false, true, false, "S", true},
      {target.string(), true, false, false, "E", true},
      {target.string(), true, true, false, "AL7", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder + " " + c.suffix);
    setConfig([&](store::WorkArea& f) {
      f.put("RutaZipA", c.folder);
      f.put("Preguntar", c.ask);
    });
    ui::ScriptedPort port;
    EXPECT_EQ(COPIASAUTO(port, *ws, c.atStart, c.atExit, c.ask, c.suffix, never), c.made);
    // The file name is the stem, then the suffix, then ".zip": the community name and today's
    // date, followed by "S.zip" for the exit case.
    const fs::path made = target / (today + c.suffix + ".zip");
    EXPECT_EQ(fs::exists(made), c.made);
    if (!c.made) {
      EXPECT_TRUE(port.calls().empty()) << port.dump();
      continue;
    }
    EXPECT_EQ(port.calls().back().text, autoDoneText(made));
    EXPECT_EQ(port.calls().back().title, kAutoDoneTitle);
    EXPECT_EQ(port.callsOf(ui::CallKind::kProgressBegin)[0].title, kAutoWaitTitle);
    // Bare names, the bytes of the community's own folder.
    EXPECT_EQ(run("unzip -t '" + made.string() + "'"), 0);
    for (const zip::ZipEntry& e : zip::listEntries(made)) {
      EXPECT_EQ(e.name.find('/'), std::string::npos);
      EXPECT_EQ(zip::readEntry(made, e), bytes(e.name));
    }
    EXPECT_EQ(zip::listEntries(made).size(), dataFiles(dir).size());
    EXPECT_EQ(ws->area("SOCIOS").LASTREC(), 2u);  // tables open again
  }

  // Asked: the folder and name as the user left them; the folder remembered.
  const fs::path other = target / "otra";
  fs::create_directory(other);
  setConfig([&](store::WorkArea& f) { f.put("RutaZipA", target.string()); });
  ui::ScriptedPort port;
  std::string proposed;
  // The question is offered the configured folder and the proposed name. Its answer, another
  // folder and "mia.zip", is used and saved as the new folder. A question that returns nothing
  // cancels, and COPIASAUTO returns false.
  EXPECT_TRUE(COPIASAUTO(port, *ws, true, true, true, "AR05", [&](const AutoTarget& t) {
    proposed = t.name;
    EXPECT_EQ(t.folder, target);
    return std::optional<AutoTarget>({other, "mia.zip"});
  }));
  EXPECT_EQ(proposed, today + "AR05.zip");
  EXPECT_TRUE(fs::exists(other / "mia.zip"));
  EXPECT_EQ(readAutoSettings(*ws).folder, other.string());
  EXPECT_FALSE(COPIASAUTO(port, *ws, true, true, true, "AR05",
                          [](const AutoTarget&) { return std::optional<AutoTarget>(); }));
  fs::remove_all(target);
}

TEST_F(Backups, AutomaticSettingsNeedAFolderAndDropAskingWithoutAMoment) {
  ui::ScriptedPort port;
  // A folder of only spaces is refused with one alert and nothing is saved.
  EXPECT_FALSE(saveAutoSettings(port, *ws, {"  ", true, true, true}));
  ASSERT_EQ(port.calls().size(), 1u);
  EXPECT_EQ(port.calls()[0].kind, ui::CallKind::kAlert);
  EXPECT_EQ(port.calls()[0].text, kNoAutoFolder);
  EXPECT_EQ(port.calls()[0].title, "¡¡¡ Atención  !!!");
  // With neither start nor exit chosen, ask is saved as false even though true was passed. With
  // one moment chosen, ask is kept.
  EXPECT_TRUE(saveAutoSettings(port, *ws, {"/copias", false, false, true}));
  const AutoSettings saved = readAutoSettings(*ws);
  EXPECT_EQ(saved.folder, "/copias");
  EXPECT_FALSE(saved.ask);
  EXPECT_TRUE(saveAutoSettings(port, *ws, {"/copias", false, true, true}));
  EXPECT_TRUE(readAutoSettings(*ws).ask);
}

// The demonstration community backed up, every table damaged, restored by
// canalix-cli: the same bytes. It is reorganised first, as every restore
// ends with the reorganisation, which rewrites blank numbers in full.
TEST(BackupCli, ADemoCommunityComesBackByteForByte) {
  // mkdtemp replaces the X's in place with a unique folder name, so the array must be writable.
  char tmpl[] = "/tmp/canalix-demo-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const fs::path root = tmpl, data = root / "datos", saved = root / "guardado";
  fs::create_directories(data);
  const std::string cli = CANALIX_CLI;
  ASSERT_EQ(run(cli + " demo " + data.string()), 0);
  ASSERT_EQ(run(cli + " reorganize " + data.string()), 0);
  std::ofstream(data / "   1.DBI", std::ios::binary) << "Nota del socio 1\r\n";
  fs::create_directory(saved);
  // The files are kept as they were before the backup, to be compared byte for byte after the
  // restore.
  for (const DataFile& f : dataFiles(data)) fs::copy_file(f.path, saved / f.path.filename());
  const fs::path archive = root / "copia.zip";
  ASSERT_EQ(run(cli + " backup " + data.string() + " " + archive.string()), 0);
  EXPECT_EQ(run("unzip -t " + archive.string()), 0);

  for (const DataFile& f : dataFiles(data)) {
    std::fstream io(f.path, std::ios::in | std::ios::out | std::ios::binary);
    io.seekp(0);
    io << "DAÑADO";  // the header's version and date, and the record count
    // Sixteen more bytes are overwritten at half the file size, never further in than byte 700.
    io.seekp(std::streamoff(std::min<uint64_t>(f.size / 2, 700)));
    io << "XXXXXXXXXXXXXXXX";
  }
  // With stdin empty, the question is answered No, the exit status is non-zero, and the damage
  // stays.
  EXPECT_NE(run(cli + " restore " + data.string() + " " + archive.string() + " </dev/null"), 0);  // asked: No
  EXPECT_NE(fileBytes(data / "SOCIOS.DBF"), fileBytes(saved / "SOCIOS.DBF"));
  ASSERT_EQ(run(cli + " restore " + data.string() + " " + archive.string() + " --yes"), 0);
  size_t compared = 0;
  for (const DataFile& f : dataFiles(saved)) {
    EXPECT_EQ(fileBytes(data / f.path.filename()), fileBytes(f.path)) << f.path.filename();
    ++compared;
  }
  // Fifteen files are compared, so dataFiles found all of them in the kept copy.
  EXPECT_EQ(compared, 15u);  // the fourteen tables and the member's note
  EXPECT_EQ(run(cli + " check " + data.string() + " RECIBOS"), 0);
  // A restore from a file that is not an archive exits 1 with the reason.
  std::ofstream(root / "roto.zip") << "no soy un zip";
  // Shifting std::system's status right by 8 gives the program's exit code, which must be 1. Its
  // standard error is kept to check the reason.
  EXPECT_EQ(std::system((cli + " restore " + data.string() + " " + (root / "roto.zip").string() +
                         " --yes 2>" + (root / "err.txt").string())
                            .c_str()) >> 8,
            1);
  EXPECT_NE(fileBytes(root / "err.txt").find("ha fallado"), std::string::npos) << fileBytes(root / "err.txt");
  fs::remove_all(root);
}

}  // namespace
}  // namespace canalix::config
