// The start-up on a scratch data directory: the data directory's lock, the
// tables created, the first-run reorganisation, the index files built again
// when missing or damaged, every table left open shared on its first order.
#include "shell/startup.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "output/format_settings.h"
#include "shell/data_files.h"
#include "shell/session.h"
#include "shell_fixture.h"
#include "store/catalogue.h"
#include "store/table_orders.h"
#include "common/child_process.h"
#include "ui/scripted_port.h"

namespace canalix::shell {
namespace {

using testing::DataDir;

// Each test starts the program in `dir` through start(), which keeps the workspace in `ws` for the
// checks that follow.
class Startup : public DataDir {
 protected:
  // A start as the program makes it, in a workspace of its own.
  PreparedData start(ui::ScriptedPort& port, const StartupSteps& steps = defaultStartupSteps()) {
    // The new workspace is built before the assignment destroys the previous one. That is why
    // tests reset `ws` first whenever the old one must be gone before the next start.
    ws = std::make_unique<store::Workspace>(dir);
    return prepare(*ws, port, steps);
  }
  void TearDown() override {
    // The workspace is dropped before the base fixture's teardown runs on the same directory.
    ws.reset();
    DataDir::TearDown();
  }
  std::unique_ptr<store::Workspace> ws;
};

// These are the twelve tables a start leaves open. SOCIOS comes last and must end as the current
// alias.
constexpr std::string_view kOpened[] = {"PARCELAS", "RECIBOS", "ACCESOS", "USUARIOS", "FRECU2", "CONCEPTO",
                                        "CODIGOS",  "GASTOS",  "CAJA",    "ARQUEO",   "BIC",    "SOCIOS"};

void expectEveryTableOpenShared(store::Workspace& ws) {
  for (std::string_view name : kOpened) {
    const std::string table(name);
    ASSERT_TRUE(ws.used(table)) << name;
    EXPECT_TRUE(ws.area(table).shared()) << name;
    // FRECU2 is the only table opened without an index attached, and it stays on order 0. Every
    // other table is on order 1.
    EXPECT_EQ(ws.area(table).indexAttached(), table != "FRECU2") << name;
    EXPECT_EQ(ws.area(table).INDEXORD(), table == "FRECU2" ? 0 : 1) << name;
  }
  EXPECT_FALSE(ws.used("CONTROL"));
  EXPECT_EQ(ws.currentAlias(), "SOCIOS");
}

// Reads ControlCl6 from CONTROL's first record in a separate workspace. It is false once a first
// run has been reorganised, and true while that reorganisation is still pending.
bool controlFlag(const std::filesystem::path& dir) {
  store::Workspace reader(dir);
  EXPECT_TRUE(reader.DBUSEAREA(true, "CONTROL.DBF", "CONTROL", true));
  reader.area("CONTROL").DBGOTOP();
  return reader.area("CONTROL").getLogical("ControlCl6");
}

// Another copy of the program holding the data directory's lock shared (a
// running copy) or exclusively (a reorganisation), until told to let go.
canalix::testing::Child lockHolder(const std::filesystem::path& dir, bool exclusive) {
  return canalix::testing::Child([dir, exclusive](canalix::testing::Child& self) {
    store::DataDirLock lock(dir);
    // The child exits 1 without signalling if the lock is refused. Otherwise it signals while
    // holding the lock, and the lock is released only when the parent lets it return.
    if ((exclusive ? lock.makeExclusive() : lock.share()) != store::LockResult::kGranted) return 1;
    self.signalParent();
    self.waitParent();
    return 0;
  });
}

// Start-up steps whose waits, counted in `sleeps`, do not sleep: each runs
// `eachWait`, and the third lets `other` go.
StartupSteps lettingGoAtTheThirdWait(canalix::testing::Child& other, int& sleeps,
                                     const std::function<void()>& eachWait = {}) {
  StartupSteps steps = defaultStartupSteps();
  // `other` and `sleeps` are captured by reference, so both must outlive the steps. On the third
  // wait the other copy is released and reaped, so the attempt after that finds the lock free.
  steps.sleep = [&other, &sleeps, eachWait](std::chrono::milliseconds) {
    if (eachWait) eachWait();
    if (++sleeps == 3) {
      other.signalChild();
      EXPECT_EQ(other.wait(), 0);
    }
  };
  return steps;
}

TEST_F(Startup, FirstStartReorganisesWithTheMeterThenShowsTheBoxOnce) {
  {
    ui::ScriptedPort port;
    const PreparedData prepared = start(port);
    EXPECT_TRUE(prepared.ready);
    // Every data-directory table is created on the first start.
    EXPECT_EQ(prepared.created.size(), store::dataDirectoryTables().size());
    EXPECT_TRUE(prepared.firstRun);
    EXPECT_TRUE(prepared.reorganised);
    const auto& calls = port.calls();
    ASSERT_GE(calls.size(), 3u);
    // The progress meter opens first and closes second to last. The first-run box is the final
    // call.
    EXPECT_EQ(calls.front().kind, ui::CallKind::kProgressBegin);
    EXPECT_EQ(calls[calls.size() - 2].kind, ui::CallKind::kProgressEnd);
    // The box comes once the reorganisation has finished.
    EXPECT_EQ(calls.back().kind, ui::CallKind::kInfo);
    EXPECT_EQ(calls.back().title, " Información importante de CANALIX");
    EXPECT_EQ(calls.back().text, firstRunText());
    const auto steps = port.callsOf(ui::CallKind::kProgressStep);
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.back().text, "PROCESO FINALIZADO");
    expectEveryTableOpenShared(*ws);
  }
  // After the reorganisation the pending flag is clear.
  EXPECT_FALSE(controlFlag(dir));

  ui::ScriptedPort port;
  const PreparedData prepared = start(port);
  EXPECT_TRUE(prepared.created.empty());
  EXPECT_FALSE(prepared.firstRun);
  // A second start creates nothing and makes no port call at all.
  EXPECT_TRUE(port.calls().empty());
  expectEveryTableOpenShared(*ws);
}

TEST_F(Startup, WithAnotherCopyRunningTheFirstStartPostponesTheReorganisation) {
  // The other copy holds the lock shared, so this start may open the tables but not reorganise.
  // waitChild returns once the child has the lock.
  auto other = lockHolder(dir, false);
  other.waitChild();
  {
    ui::ScriptedPort port;
    const PreparedData prepared = start(port);
    EXPECT_TRUE(prepared.firstRun);
    EXPECT_FALSE(prepared.reorganised);
    ASSERT_EQ(port.callsOf(ui::CallKind::kNotice).size(), 1u);
    EXPECT_EQ(port.callsOf(ui::CallKind::kNotice)[0].text, kReorgPostponed);
    EXPECT_TRUE(port.callsOf(ui::CallKind::kInfo).empty());
    expectEveryTableOpenShared(*ws);  // the index files were built all the same
  }
  // The flag stays set, so the reorganisation is done at a later start that has the directory to
  // itself.
  EXPECT_TRUE(controlFlag(dir));  // kept for a start without other copies
  other.signalChild();
  EXPECT_EQ(other.wait(), 0);

  // Reset first, so the old workspace is closed before start() builds a new one.
  ws.reset();
  ui::ScriptedPort port;
  EXPECT_TRUE(start(port).reorganised);
  EXPECT_EQ(port.callsOf(ui::CallKind::kInfo).size(), 1u);
  EXPECT_FALSE(controlFlag(dir));
}

TEST_F(Startup, DuringAnotherCopysReorganisationTheStartWaitsAndCreatesNothing) {
  auto other = lockHolder(dir, true);
  other.waitChild();
  int sleeps = 0;
  // The check runs at every wait: no SOCIOS.DBF may appear while the other copy holds the lock
  // exclusively.
  const StartupSteps steps = lettingGoAtTheThirdWait(other, sleeps, [this] {
    EXPECT_FALSE(std::filesystem::exists(dir / "SOCIOS.DBF"));  // CREAFI waits too
  });
  ui::ScriptedPort port;
  const PreparedData prepared = start(port, steps);
  EXPECT_TRUE(prepared.ready);
  // There are exactly three waits: the lock is freed at the third and taken at the next attempt.
  EXPECT_EQ(sleeps, 3);
  ASSERT_GE(port.calls().size(), 1u);
  EXPECT_EQ(port.calls()[0].kind, ui::CallKind::kNotice);
  EXPECT_EQ(port.calls()[0].text, kWaitNotice);
  EXPECT_EQ(port.callsOf(ui::CallKind::kNotice).size(), 1u);  // said once, not at every attempt
  expectEveryTableOpenShared(*ws);
}

TEST_F(Startup, AfterAMinuteOfWaitingTheUserMayGiveUp) {
  auto other = lockHolder(dir, true);
  other.waitChild();
  int sleeps = 0;
  StartupSteps steps = defaultStartupSteps();
  // Waits are summed in milliseconds without sleeping. The total of 120000 is two minutes: the
  // first answer asks for another minute, and the second gives up.
  steps.sleep = [&](std::chrono::milliseconds wait) { sleeps += int(wait.count()); };
  ui::ScriptedPort port;
  port.answer(true);   // one more minute
  port.answer(false);  // then no more
  const PreparedData prepared = start(port, steps);
  EXPECT_FALSE(prepared.ready);
  EXPECT_EQ(sleeps, 120000);
  const auto questions = port.callsOf(ui::CallKind::kQuestion);
  ASSERT_EQ(questions.size(), 2u);
  EXPECT_EQ(questions[0].text, kWaitQuestion);
  // After giving up, nothing is open and no table has been created.
  EXPECT_TRUE(ws->aliases().empty());
  EXPECT_FALSE(std::filesystem::exists(dir / "SOCIOS.DBF"));  // no table was created meanwhile
  other.signalChild();
  EXPECT_EQ(other.wait(), 0);
}

TEST_F(Startup, MissingTablesAndIndexFilesAreMadeAgainAtTheNextStart) {
  {
    ui::ScriptedPort port;
    start(port);
  }
  ws.reset();
  // CAJA.CDX is read before CAJA.DBF is removed, so its moved-aside copy can be compared byte for
  // byte.
  const std::string oldCajaIndex = bytes("CAJA.CDX");
  std::filesystem::remove(dir / "CAJA.DBF");
  std::filesystem::remove(dir / "RECIBOS.CDX");
  ui::ScriptedPort port;
  const PreparedData prepared = start(port);
  // Only the lost table counts as created. The missing RECIBOS index is rebuilt, with 11 orders,
  // without being listed.
  EXPECT_EQ(prepared.created, std::vector<std::string>{"CAJA.DBF"});
  EXPECT_FALSE(prepared.firstRun);
  EXPECT_TRUE(port.calls().empty());  // silently
  // The lost table's index is kept aside, intact, and a fresh one built.
  EXPECT_EQ(bytes("CAJA.CDX.antiguo"), oldCajaIndex);
  EXPECT_EQ(ws->area("RECIBOS").orderCount(), 11);
  expectEveryTableOpenShared(*ws);
}

TEST_F(Startup, ADamagedIndexFileIsKeptAsideAndBuiltAgainWithANotice) {
  {
    ui::ScriptedPort port;
    start(port);
  }
  ws.reset();
  std::string damaged = bytes("SOCIOS.CDX");
  // The first 24 bytes are overwritten with 0xFF.
  std::fill(damaged.begin(), damaged.begin() + 24, '\xFF');
  writeBytes("SOCIOS.CDX", damaged);
  ui::ScriptedPort port;
  start(port);
  ASSERT_EQ(port.callsOf(ui::CallKind::kInfo).size(), 1u);
  EXPECT_EQ(port.callsOf(ui::CallKind::kInfo)[0].text,
            "El índice SOCIOS.CDX estaba dañado y se ha construido de nuevo.\r\n"
            "El archivo dañado se conserva como SOCIOS.CDX.dañado.");
  // The damaged file is kept as it was under the ".dañado" name, and SOCIOS gets a fresh index
  // with 5 orders.
  EXPECT_EQ(bytes("SOCIOS.CDX.dañado"), damaged);
  EXPECT_EQ(ws->area("SOCIOS").orderCount(), 5);
  expectEveryTableOpenShared(*ws);
}

TEST_F(Startup, ATableHeldExclusivelyByAnotherCopyIsWaitedForUntilTheUserGivesUp) {
  {
    ui::ScriptedPort port;
    start(port);
  }
  ws.reset();
  // The child holds GASTOS.DBF open until signalled, and signals only once the table is open.
  canalix::testing::Child other([this](canalix::testing::Child& self) {
    store::Workspace ws(dir);
    if (!ws.DBUSEAREA(true, "GASTOS.DBF", "GASTOS", false)) return 1;
    self.signalParent();
    self.waitParent();
    return 0;
  });
  other.waitChild();
  StartupSteps steps = defaultStartupSteps();
  std::chrono::milliseconds slept{0};
  steps.sleep = [&](std::chrono::milliseconds wait) { slept += wait; };
  ui::ScriptedPort port;
  // There is only one answer, so the start gives up at the first question, after one simulated
  // minute, and must then throw.
  port.answer(false);  // no more waiting, at the first question
  try {
    start(port, steps);
    ADD_FAILURE() << "opened a table another copy holds exclusively";
  } catch (const store::EngineError& e) {
    // The engine error names GASTOS.DBF with these codes.
    EXPECT_EQ(e.genCode(), 21);
    EXPECT_EQ(e.subCode(), 1001);
    EXPECT_EQ(e.file(), "GASTOS.DBF");
  }
  EXPECT_EQ(slept, std::chrono::minutes(1));
  const auto notices = port.callsOf(ui::CallKind::kNotice);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].text,
            "Otro puesto está usando la tabla GASTOS.DBF; CANALIX la abrirá en cuanto quede libre. Espere, por favor.");
  const auto questions = port.callsOf(ui::CallKind::kQuestion);
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0].text, "Otro puesto sigue usando la tabla GASTOS.DBF.\r\n¿Desea seguir esperando?");
  // After the failure, nothing opened earlier in the start is left open.
  EXPECT_TRUE(ws->aliases().empty());  // nothing left open
  other.signalChild();
  EXPECT_EQ(other.wait(), 0);
}

TEST_F(Startup, WhileAnotherCopyBuildsAnIndexTheStartWaitsAndOpensItsWork) {
  {
    ui::ScriptedPort port;
    start(port);
  }
  ws.reset();
  std::filesystem::remove(dir / "RECIBOS.CDX");
  // Another copy starting at the same moment: it holds RECIBOS while it
  // builds the missing index, which it does when told.
  canalix::testing::Child other([this](canalix::testing::Child& self) {
    store::Workspace ws(dir);
    if (!ws.DBUSEAREA(true, "RECIBOS.DBF", "RECIBOS", false)) return 1;
    self.signalParent();
    self.waitParent();
    store::createOrders(ws.area("RECIBOS"), "RECIBOS");
    ws.DBCLOSEALL();
    return 0;
  });
  other.waitChild();
  int sleeps = 0;
  const StartupSteps steps = lettingGoAtTheThirdWait(other, sleeps);
  ui::ScriptedPort port;
  const PreparedData prepared = start(port, steps);
  EXPECT_TRUE(prepared.ready);
  EXPECT_EQ(sleeps, 3);
  // Exactly one call is made: the wait notice. No damaged-index box appears, since the index the
  // other copy built is used as it is.
  ASSERT_EQ(port.calls().size(), 1u);
  EXPECT_EQ(port.calls()[0].kind, ui::CallKind::kNotice);
  EXPECT_EQ(port.calls()[0].text,
            "Otro puesto está usando la tabla RECIBOS.DBF; CANALIX la abrirá en cuanto quede libre. Espere, por favor.");
  EXPECT_EQ(ws->area("RECIBOS").orderCount(), 11);
  expectEveryTableOpenShared(*ws);
}

// A copy killed while writing (its mark left behind) may have left a record
// its orders lack: the next start brings the index up to date, and says so.
TEST_F(Startup, AfterACopyDiedTheStartBringsTheIndexesUpToDateWithANotice) {
  {
    ui::ScriptedPort port;
    start(port);
  }
  ws.reset();
  // The fixture's own lock is released, so the only .RUN file the loop below can find is the
  // child's.
  lock.reset();
  // The child takes the lock shared and blocks in pause() until it is killed. _exit skips the test
  // process's exit handlers in the forked copy.
  const pid_t dead = fork();
  if (dead == 0) {
    store::DataDirLock other(dir);
    other.share();
    pause();
    _exit(0);
  }
  // Its mark appears once it holds the lock.
  const auto marked = [this] {
    for (const auto& e : std::filesystem::directory_iterator(dir))
      if (e.path().extension() == ".RUN") return true;
    return false;
  };
  // Polls up to 500 × 10 ms, that is 5 s, for the mark to appear.
  for (int i = 0; i < 500 && !marked(); ++i) usleep(10000);
  ASSERT_TRUE(marked());
  // SIGKILL leaves the child no chance to clean up, so its mark stays. waitpid reaps it.
  kill(dead, SIGKILL);
  waitpid(dead, nullptr, 0);
  {
    // The record it wrote, without its keys.
    store::Workspace writer(dir);
    // SOCIOS is opened without its index, so the appended record with NumSocio 0042 gets no keys.
    ASSERT_TRUE(writer.DBUSEAREA(true, "SOCIOS.DBF", "SOCIOS", false, false, store::OpenIndex::kNone));
    writer.area("SOCIOS").DBAPPEND();
    writer.area("SOCIOS").put("NumSocio", std::string("0042"));
  }
  ui::ScriptedPort port;
  start(port);
  ASSERT_EQ(port.callsOf(ui::CallKind::kInfo).size(), 1u);
  EXPECT_EQ(port.callsOf(ui::CallKind::kInfo)[0].text,
            "CANALIX no se cerró bien en algún puesto: se han puesto al día los índices de SOCIOS.");
  store::WorkArea& socios = ws->area("SOCIOS");
  // Order 2 must now find 0042, which shows the indexes were brought up to date. Order 1 is
  // restored because the shared check requires it.
  socios.DBSETORDER(2);
  EXPECT_TRUE(socios.DBSEEK(std::string("0042")));
  socios.DBSETORDER(1);
  expectEveryTableOpenShared(*ws);
  // The dead copy's mark is gone; the running copy's own stays.
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    if (e.path().extension() != ".RUN") continue;
    EXPECT_EQ(e.path().filename().string().find("-" + std::to_string(dead) + "."), std::string::npos);
  }

  // A start after a clean end says nothing.
  ws.reset();
  lock.reset();
  ui::ScriptedPort again;
  start(again);
  EXPECT_TRUE(again.calls().empty());
}

TEST(FirstRunText, IsItsPiecesInOrderWithTheVersionTag) {
  EXPECT_EQ(
      firstRunText(),
      "   Por favor, una vez entre en el programa :\r\n\r\n\r\n"
      "   Pulse F1 para obtener AYUDA si ha instalado CANALIX por primera vez.\r\n\r\n"
      "   Si ha actualizado CANALIX desde una versión anterior, consulte la sección de la AYUDA\r\n"
      "   'Novedades de las nuevas versiones y actualizaciones', para conocer lo nuevo de la versión 4.4c");
}

TEST(SessionValues, TitlesVersionAndTheStartParameter) {
  // Exactly one argument becomes the parameter. No argument, or two, gives " ".
  const char* none[] = {"canalix"};
  const char* one[] = {"canalix", "MULTI"};
  const char* two[] = {"canalix", "A", "B"};
  const Session s = startSession(1, none);
  EXPECT_EQ(windowTitle(s), "CANALIX - 4.4c (02-04-2014) Año 2014 -  Gestión de Comunidad de Regantes");
  EXPECT_EQ(versionTag(), "4.4c");
  EXPECT_EQ(s.userRecord, 1u);
  EXPECT_EQ(s.workingYear, 2014);
  EXPECT_EQ(s.parameter, " ");
  EXPECT_EQ(startSession(2, one).parameter, "MULTI");
  EXPECT_EQ(startSession(3, two).parameter, " ");
  EXPECT_EQ(s.startDate, store::today());
  // startTime has the form hh:mm:ss: eight characters with colons at positions 2 and 5.
  ASSERT_EQ(s.startTime.size(), 8u);
  EXPECT_EQ(s.startTime[2], ':');
  EXPECT_EQ(s.startTime[5], ':');
}

}  // namespace
}  // namespace canalix::shell

namespace canalix::shell {
namespace {

TEST(GlobalSettings, DatesShowFourDigitYearsWithEpoch1935) {
  makeGlobalSettings();
  const output::FormatSettings& s = output::formatSettings();
  EXPECT_EQ(s.dateFormat, "dd-mm-yyyy");
  EXPECT_TRUE(s.century);
  EXPECT_EQ(s.epoch, 1935);
}

class BackgroundPicture : public testing::DataDir {};

TEST_F(BackgroundPicture, IsFoundWithoutRegardToCase) {
  // A missing file gives an empty path. The name is matched without regard to case, but when both
  // spellings exist the exact name wins. A missing folder also gives an empty path.
  EXPECT_TRUE(findDataFile(dir, kBackgroundPicture).empty());
  std::ofstream(dir / "canalix.jpg") << "x";
  EXPECT_EQ(findDataFile(dir, kBackgroundPicture), dir / "canalix.jpg");
  std::ofstream(dir / "CANALIX.JPG") << "x";
  EXPECT_EQ(findDataFile(dir, kBackgroundPicture), dir / "CANALIX.JPG");  // the exact name first
  EXPECT_TRUE(findDataFile(dir / "no-existe", kBackgroundPicture).empty());
}

}  // namespace
}  // namespace canalix::shell
