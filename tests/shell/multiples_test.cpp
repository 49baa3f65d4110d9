// Multi-community mode: the parameter, the community list COMU, the chooser
// as a user drives it, the community folders and their first start.
#include "shell/multiples_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <functional>

#include "common/child_process.h"
#include "common/screenshot.h"
#include "shell/session.h"
#include "shell/startup.h"
#include "store/catalogue.h"
#include "store/creafi.h"
#include "store/data_dir_lock.h"
#include "store/store_fixture.h"
#include "store/table_orders.h"
#include "ui/scripted_port.h"

namespace canalix::shell {
namespace {

namespace fs = std::filesystem;

// Runs `act` on the modal dialog of type T once it is shown.
template <typename T>
void whenShown(const std::function<void(T&)>& act) {
  // The zero-delay timer fires only after control returns to an event loop. When the code under
  // test opens its dialog with a modal loop, the action runs inside that loop. If the active modal
  // widget is not yet a T, the check is queued again.
  QTimer::singleShot(0, [act] {
    T* d = qobject_cast<T*>(QApplication::activeModalWidget());
    if (!d) {
      // Each retry is another zero-delay timer, so the check repeats on every pass of the event
      // loop until a T is modal. Nothing bounds the number of retries.
      whenShown<T>(act);  // not up yet
      return;
    }
    act(*d);
  });
}

// Gives each test a scratch folder laid out like the program's own folder. The checks on copied
// files compare bytes against what SetUp writes here.
class Communities : public store::testing::ScratchDir {
 protected:
  // The program's folder as an installation leaves it: its own tables (the
  // expense groups and the banks with their index) and the logo.
  void SetUp() override {
    // The base SetUp runs first so that `dir` exists before any table is written into it.
    ScratchDir::SetUp();
    store::Workspace ws(dir);
    // The DBUSEAREA below opens CODIGOS.DBF straight after these two calls, so that table must
    // exist once they have run.
    store::CREAFI(ws);
    store::INDEXAFI(ws);
    // One record, G01, is appended so that the first start in a community folder can be checked
    // against known content: LASTREC of 1 and Codigo G01.
    ASSERT_TRUE(ws.DBUSEAREA(true, "CODIGOS.DBF", "CODIGOS", false));
    store::WorkArea& codes = ws.area("CODIGOS");
    codes.DBAPPEND();
    codes.put("Codigo", std::string("G01"));
    codes.DBCOMMIT();
    // Everything is closed before the tests copy or compare the seed files, so no work area stays
    // open on them.
    ws.DBCLOSEALL();
    writeBytes("LOGOTIPO.BMP", "BM logotipo");
  }
  // MULTIPLES with `n`, choosing row `row` (or pressing Cancelar when -1).
  std::optional<std::string> choose(int n, int row, ui::ScriptedPort& port, const char* shot = nullptr) {
    // The handler is armed before MULTIPLES is called because MULTIPLES blocks in the chooser's
    // modal loop. An action queued after the call would run too late.
    whenShown<MenuDatoDialog>([row, shot](MenuDatoDialog& d) {
      // The screenshot is taken before any click, so it shows the list as it was first built.
      if (shot) canalix::testing::saveScreenshot(d, shot);
      if (row < 0) {
        // A negative row means cancel. The cancel test expects MULTIPLES to give nullopt after
        // this click.
        QTest::mouseClick(d.cancelButton(), Qt::LeftButton);
        return;
      }
      // Rows are zero-based. Row 1 is the second community, so the first test gets "02 - …".
      d.list()->setCurrentItem(d.list()->topLevelItem(row));
      QTest::keyClick(d.list(), Qt::Key_Return);
    });
    // The parameter is built from n; for example, n = 3 gives "COMUNIDADES=3".
    return MULTIPLES(port, dir, "COMUNIDADES=" + std::to_string(n));
  }
  // Each call opens its own workspace on `dir`, so it reads what is on disk at that moment, not
  // state held by the chooser.
  std::vector<Community> listed() {
    store::Workspace ws(dir);
    openCommunityList(ws);
    return readCommunities(ws);
  }
};

// The key word selects the mode whatever its case. A count is given only for an all-digit value
// from 2 to 30. So "=1", "=31", "=" and "=3x" still select the mode but give no count.
TEST(CommunityParameter, SelectsTheModeAndGivesTwoToThirty) {
  struct Case {
    const char* parameter;
    bool selects;
    std::optional<int> count;
  };
  for (const Case& c : std::vector<Case>{{"COMUNIDADES=3", true, 3},
                                         {"comunidades=30", true, 30},
                                         {"Comunidades=2", true, 2},
                                         {"COMUNIDADES=1", true, std::nullopt},
                                         {"COMUNIDADES=31", true, std::nullopt},
                                         {"COMUNIDADES=", true, std::nullopt},
                                         {"COMUNIDADES=3x", true, std::nullopt},
                                         {" ", false, std::nullopt},
                                         {"3", false, std::nullopt}}) {
    EXPECT_EQ(selectsMultiCommunity(c.parameter), c.selects) << c.parameter;
    EXPECT_EQ(communityCount(c.parameter), c.count) << c.parameter;
  }
  // The code is the number leading a title, for example "07 - …" gives 7; the default title has
  // none and gives 0. Code 7 maps to the two-digit folder COMU07, while code 0 keeps the data
  // directory itself.
  EXPECT_EQ(communityCode("07 - COMUNIDAD"), 7);
  EXPECT_EQ(communityCode(" Gestión de Comunidad de Regantes"), 0);
  EXPECT_EQ(communityDataDir("/datos", "07 - X"), fs::path("/datos/COMU07"));
  EXPECT_EQ(communityDataDir("/datos", " Gestión de Comunidad de Regantes"), fs::path("/datos"));
}

TEST_F(Communities, AFirstStartWithThreeCreatesThemAndChoosingOneGivesItsFolder) {
  ui::ScriptedPort port;
  // On a first start with 3, the three communities are created, and row 1 picks the second one.
  const std::optional<std::string> title = choose(3, 1, port, "multiples");
  ASSERT_EQ(title, "02 - COMUNIDAD DE REGANTES NÚM. 02");
  Session session;
  session.communityTitle = *title;
  // The window title is the fixed program prefix followed by the chosen community's title.
  EXPECT_EQ(windowTitle(session), "CANALIX - 4.4c (02-04-2014) Año 2014 - 02 - COMUNIDAD DE REGANTES NÚM. 02");
  const std::vector<Community> communities = listed();
  ASSERT_EQ(communities.size(), 3u);
  EXPECT_EQ(communities[2].code, "03");
  EXPECT_EQ(communities[2].name, "COMUNIDAD DE REGANTES NÚM. 03");

  const fs::path community = dir / "COMU02";
  // The seed files are copied byte for byte into the chosen community's folder only. COMU01 is not
  // created because it was not chosen.
  for (const char* seed : {"LOGOTIPO.BMP", "CODIGOS.DBF", "BIC.DBF", "BIC.CDX"})
    EXPECT_EQ(bytes(std::string("COMU02/") + seed), bytes(seed)) << seed;
  EXPECT_FALSE(fs::exists(dir / "COMU01"));

  // Its first start: every table, the first run's reorganisation, the copied groups.
  store::Workspace ws(community);
  store::DataDirLock lock(community);
  // The community folder then starts like a fresh data directory. The first run's reorganisation
  // happens there, under that folder's own lock.
  const PreparedData prepared = prepareDataDirectory(ws, lock, port);
  ASSERT_TRUE(prepared.ready);
  EXPECT_TRUE(prepared.firstRun);
  EXPECT_TRUE(prepared.reorganised);
  // The check covers each catalogue table that lives in the data directory, and its index file
  // when the table has one.
  for (const store::CatalogueTable& t : store::catalogue()) {
    if (t.home != store::TableHome::kDataDir) continue;
    EXPECT_TRUE(fs::exists(community / t.fileName())) << t.name;
    if (t.hasIndex) EXPECT_TRUE(fs::exists(community / t.indexFileName())) << t.name;
  }
  // CODIGOS still holds the single seeded record, so the copied file was kept rather than replaced
  // by an empty table.
  EXPECT_EQ(ws.area("CODIGOS").LASTREC(), 1u);
  EXPECT_EQ(ws.area("CODIGOS").getText("Codigo"), "G01");

  // A later start with five still lists three.
  EXPECT_EQ(choose(5, 2, port), "03 - COMUNIDAD DE REGANTES NÚM. 03");
  EXPECT_EQ(listed().size(), 3u);
}

TEST_F(Communities, AWrongParameterOrCancelEndsWithoutTouchingAnything) {
  // Both out-of-range counts end after exactly one port call, the wrong-parameter message, and
  // before COMU.DBF is written.
  for (const char* parameter : {"COMUNIDADES=1", "COMUNIDADES=31"}) {
    ui::ScriptedPort port;
    EXPECT_EQ(MULTIPLES(port, dir, parameter), std::nullopt);
    ASSERT_EQ(port.calls().size(), 1u);
    EXPECT_EQ(port.calls()[0].text, kWrongParameter);
    EXPECT_FALSE(fs::exists(dir / "COMU.DBF"));
  }
  ui::ScriptedPort port;
  EXPECT_EQ(choose(4, -1, port), std::nullopt);
  // After cancel, `dir` holds no subfolder at all, so no community folder was made for a choice
  // that was never made.
  for (const auto& e : fs::directory_iterator(dir)) EXPECT_FALSE(e.is_directory()) << e.path();
}

TEST_F(Communities, ARenamedCommunityKeepsItsFolderAndComuIsShared) {
  ui::ScriptedPort port;
  ASSERT_TRUE(choose(3, 0, port));
  // The second run's handler chains a second one. The editor's handler must be armed before Modify
  // is clicked, because that click opens the editor modally and does not return until it closes.
  whenShown<MenuDatoDialog>([](MenuDatoDialog& d) {
    d.list()->setCurrentItem(d.list()->topLevelItem(0));
    whenShown<ComunidadesDialog>([](ComunidadesDialog& editor) {
      // The editor's title joins the code and the name with a bare hyphen, unlike the " - " of the
      // returned title.
      EXPECT_EQ(editor.windowTitle(), QStringLiteral("Ver/Modificar 01-COMUNIDAD DE REGANTES NÚM. 01"));
      QLineEdit* name = editor.nameField();
      // Selecting all makes the typed name replace the old one instead of being appended to it.
      name->selectAll();
      QTest::keyClicks(name, QStringLiteral("C.R. Acequia Mayor"));
      canalix::testing::saveScreenshot(editor, "comunidades");
      QTest::mouseClick(editor.acceptButton(), Qt::LeftButton);
    });
    QTest::mouseClick(d.modifyButton(), Qt::LeftButton);
    // Once the editor closes, column 1 of row 0 already shows the new name.
    EXPECT_EQ(d.list()->topLevelItem(0)->text(1), QStringLiteral("C.R. Acequia Mayor"));
    QTest::mouseClick(d.acceptButton(), Qt::LeftButton);
  });
  // The returned title carries the new name, but the folder is still named from the code alone.
  EXPECT_EQ(MULTIPLES(port, dir, "COMUNIDADES=3"), "01 - C.R. Acequia Mayor");
  EXPECT_TRUE(fs::is_directory(dir / "COMU01"));
  EXPECT_FALSE(fs::exists(dir / "COMU01 - C.R. Acequia Mayor"));
}

TEST_F(Communities, ASecondCopyOpensTheListWhileTheFirstChooses) {
  ui::ScriptedPort port;
  // A child process reads the list while this process's chooser is still open. The child exits 0
  // only if it sees the three communities. It is waited for before Accept, so the open chooser has
  // not yet released anything when the child reads.
  whenShown<MenuDatoDialog>([this](MenuDatoDialog& d) {
    canalix::testing::Child other([&](canalix::testing::Child&) {
      store::Workspace ws(dir);
      openCommunityList(ws);
      return readCommunities(ws).size() == 3 ? 0 : 1;
    });
    EXPECT_EQ(other.wait(), 0);
    // No row is set here, so Accept takes the chooser's current row, which gives community 01.
    QTest::mouseClick(d.acceptButton(), Qt::LeftButton);
  });
  EXPECT_EQ(MULTIPLES(port, dir, "COMUNIDADES=3"), "01 - COMUNIDAD DE REGANTES NÚM. 01");
}

TEST_F(Communities, AFolderMissingItsBankIndexGetsBothBankFilesAgain) {
  ui::ScriptedPort port;
  ASSERT_TRUE(choose(2, 1, port));
  // The bank table is altered, its index removed and the logo replaced, then the folder is
  // prepared again.
  writeBytes("COMU02/BIC.DBF", "cambiado");
  fs::remove(dir / "COMU02/BIC.CDX");
  writeBytes("COMU02/LOGOTIPO.BMP", "logo propio");
  // Both bank files come back as copies of the program folder's files, even though BIC.DBF itself
  // was present. The folder's own logo is left as it was.
  prepareCommunityDirectory(dir, "02");
  EXPECT_EQ(bytes("COMU02/BIC.DBF"), bytes("BIC.DBF"));
  EXPECT_EQ(bytes("COMU02/BIC.CDX"), bytes("BIC.CDX"));
  EXPECT_EQ(bytes("COMU02/LOGOTIPO.BMP"), "logo propio");
}

}  // namespace
}  // namespace canalix::shell
