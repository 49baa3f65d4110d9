// The backup screens used as a user uses them: the manual backup, the
// restore, the automatic settings and the question before an automatic backup.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <functional>

#include "common/data_dir.h"
#include "common/dialog_controls.h"
#include "common/screenshot.h"
#include "config/copias_a_dialog.h"
#include "config/copias_zip_dialog.h"
#include "config/zip_archive.h"
#include "ui/qt/qt_text.h"
#include "ui/scripted_port.h"

namespace canalix::config {
namespace {

namespace fs = std::filesystem;
using canalix::testing::control;

// Runs `act` on the dialog of type T once it is the active modal widget. It is queued before the
// call that opens the dialog, because that call only returns after the dialog closes, so the
// checks must run from inside the dialog's own event loop.
template <typename T>
void whenShown(const std::function<void(T&)>& act) {
  QTimer::singleShot(0, [act] {
    // qobject_cast gives null both when no modal widget is up yet and when the active modal widget
    // is of another type; either way the attempt is retried.
    T* d = qobject_cast<T*>(QApplication::activeModalWidget());
    if (!d) {
      // Not stack recursion: this queues a fresh zero-delay timer and returns, so the check
      // repeats on each turn of the event loop until the dialog appears.
      whenShown<T>(act);
      return;
    }
    act(*d);
  });
}

// Replaces the whole text of the field. Select-all followed by Delete empties it, then the text
// arrives as single key presses, the same events a user's typing produces.
void typeInto(QLineEdit* field, const std::string& text) {
  field->setFocus();
  field->selectAll();
  QTest::keyClick(field, Qt::Key_Delete);
  QTest::keyClicks(field, ui::toQt(text));
}

// Adds to the data directory of DataDirTest a sibling folder for the archives these tests write.
class CopiasDialogs : public canalix::testing::DataDirTest {
 protected:
  void SetUp() override {
    DataDirTest::SetUp();
    // The folder sits beside the data directory, not inside it: for a directory /tmp/d it is
    // /tmp/d-salida.
    out = dir.string() + "-salida";
    fs::create_directory(out);
    // A data file whose name starts with blanks. The tests expect it as the first row of every
    // list and as the first archive entry; its content "nota" is what the restore must bring back.
    writeBytes("   1.DBI", "nota");
  }
  // `out` is removed before the base class tears down the data directory.
  void TearDown() override {
    fs::remove_all(out);
    DataDirTest::TearDown();
  }
  fs::path out;
};

TEST_F(CopiasDialogs, TheManualBackupListsTheFilesAndWritesTheArchive) {
  ui::ScriptedPort port;
  const fs::path archive = out / "copia.zip";
  whenShown<CopiasZipDialog>([&](CopiasZipDialog& d) {
    // SOCIOS is not found while the dialog is up; once it closes the workspace has the tables
    // again.
    EXPECT_EQ(ws->find("SOCIOS"), nullptr);  // tables closed while it is open
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Realizar copias de seguridad comprimidas"));
    EXPECT_EQ(control<QLineEdit>(d, "sourceField")->text(), ui::pathToQt(dir / "*.DB*"));
    EXPECT_TRUE(control<QLineEdit>(d, "sourceField")->isReadOnly());
    // One row per data file matched by the pattern shown in the source field.
    ASSERT_EQ(d.fileList()->topLevelItemCount(), int(dataFiles(dir).size()));
    EXPECT_EQ(d.fileList()->topLevelItem(0)->text(0), QStringLiteral("   1.DBI"));
    EXPECT_EQ(d.fileList()->headerItem()->text(1), QStringLiteral("Tamaño"));
    // The proposed archive lies in the home folder, named from the community and today's date.
    EXPECT_EQ(d.archiveField()->text().toStdString(),
              (fs::path(getenv("HOME")) / manualArchiveName("COMUNIDAD DE REGANTES DE PRUEBA", store::today())).string());
    canalix::testing::saveScreenshot(d, "copiaszip");
    // "..." cancelled blanks the name, and Respaldar then refuses.
    port.answerFile(std::nullopt);
    QTest::mouseClick(d.chooseButton(), Qt::LeftButton);
    EXPECT_TRUE(d.archiveField()->text().isEmpty());
    QTest::mouseClick(d.backupButton(), Qt::LeftButton);
    // With an empty name the backup stops at the kNoBackupName message and writes nothing.
    EXPECT_EQ(port.calls().back().text, kNoBackupName);
    // A name chosen without extension gets ".zip".
    port.answerFile(out / "elegido");
    QTest::mouseClick(d.chooseButton(), Qt::LeftButton);
    EXPECT_EQ(d.archiveField()->text(), ui::pathToQt(out / "elegido.zip"));
    // The typed path replaces the chosen one, so the archive is written to copia.zip.
    typeInto(d.archiveField(), archive.string());
    QTest::mouseClick(d.backupButton(), Qt::LeftButton);
    EXPECT_EQ(port.calls().back().text, kBackupDone);
    canalix::testing::saveScreenshot(d, "copiaszip-hecha");
    // Closing with the exit button lets COPIASZIP return to the test body.
    QTest::mouseClick(control<QPushButton>(d, "exitButton"), Qt::LeftButton);
  });
  COPIASZIP(nullptr, port, *ws, " Gestión de Comunidad de Regantes");
  ASSERT_TRUE(fs::exists(archive));
  // unzip -t checks every entry of the archive with an outside tool, and exit status 0 means all
  // of them passed.
  EXPECT_EQ(std::system(("unzip -tq " + archive.string() + " >/dev/null").c_str()), 0);
  const std::vector<zip::ZipEntry> entries = zip::listEntries(archive);
  EXPECT_EQ(entries.size(), dataFiles(dir).size());
  // Entry names keep the folder: relative_path drops only the root, so /tmp/d/   1.DBI becomes
  // tmp/d/   1.DBI.
  EXPECT_EQ(entries[0].name, (dir / "   1.DBI").relative_path().generic_string());  // with its folder
  EXPECT_EQ(lastManualArchive(*ws), archive);  // remembered, tables open again
}

TEST_F(CopiasDialogs, TheRestoreListsTheRememberedArchiveAndRestoresIt) {
  ui::ScriptedPort port;
  const fs::path archive = out / "copia.zip";
  // An empty string from writeBackup means the archive was written.
  ASSERT_EQ(writeBackup(archive, {dir / "   1.DBI", dir / "SOCIOS.DBF"}, true), "");
  // Remembering the archive is what makes the restore dialog propose it.
  ASSERT_TRUE(rememberManualArchive(port, *ws, archive));
  // The file is changed after the backup, so the restore can only succeed by writing back "nota".
  writeBytes("   1.DBI", "nota cambiada");
  // Two yes answers are queued, taken in order by the next two questions the restore asks.
  port.answer(true);
  port.answer(true);
  whenShown<CopiasUnzipDialog>([&](CopiasUnzipDialog& d) {
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Restaurar copias de seguridad comprimidas"));
    EXPECT_EQ(d.palette().color(QPalette::Window), QColor(245, 158, 146));
    EXPECT_EQ(d.archiveField()->text(), ui::pathToQt(archive));
    // Both files passed to writeBackup appear as entries.
    ASSERT_EQ(d.entryList()->topLevelItemCount(), 2);
    EXPECT_EQ(d.entryList()->topLevelItem(0)->text(0), QStringLiteral("   1.DBI"));
    EXPECT_EQ(d.entryList()->headerItem()->text(2), QStringLiteral("Tamaño comp."));
    EXPECT_EQ(control<QLineEdit>(d, "targetField")->text(), ui::pathToQt(dir));
    canalix::testing::saveScreenshot(d, "copiasunzip");
    QTest::mouseClick(d.restoreButton(), Qt::LeftButton);
  });
  // The restore receives the directory lock held in shared mode, and the grant is asserted before
  // the dialog opens.
  store::DataDirLock lock(dir);
  ASSERT_EQ(lock.share(), store::LockResult::kGranted);
  COPIASUNZIP(nullptr, port, *ws, lock, " Gestión de Comunidad de Regantes");
  EXPECT_EQ(bytes("   1.DBI"), "nota");
  EXPECT_EQ(port.calls().back().text, kRestoreDone);
  // SOCIOS can be found again once the restore is done.
  EXPECT_NE(ws->find("SOCIOS"), nullptr);
}

TEST_F(CopiasDialogs, TheSettingsNeedAFolderAndAskOnlyWithAMoment) {
  ui::ScriptedPort port;
  // Shown directly rather than through a modal call, so the test drives it without whenShown.
  CopiasADialog d(port, *ws);
  canalix::testing::showActive(d);
  EXPECT_EQ(d.windowTitle(), QStringLiteral("Configurar copias de seguridad automáticas"));
  // The question box stays disabled until a moment for the backup is ticked.
  EXPECT_FALSE(d.askBox()->isEnabled());
  // The empty third argument gives the bare stem; the two labels show it with E and with S added.
  const std::string stem = automaticArchiveStem("COMUNIDAD DE REGANTES DE PRUEBA", store::today(), "");
  EXPECT_EQ(control<QLabel>(d, "startExample")->text(), ui::toQt(stem + "E"));
  EXPECT_EQ(control<QLabel>(d, "exitExample")->text(), ui::toQt(stem + "S"));
  // Accepting without a folder gives kNoAutoFolder and leaves the dialog open.
  QTest::mouseClick(d.acceptButton(), Qt::LeftButton);
  EXPECT_EQ(port.calls().back().text, kNoAutoFolder);
  EXPECT_TRUE(d.isVisible());
  d.atExitBox()->click();
  EXPECT_TRUE(d.askBox()->isEnabled());
  d.askBox()->click();
  // The next folder chooser is scripted to return `out`.
  port.answerFile(out);
  QTest::mouseClick(control<QPushButton>(d, "folderButton"), Qt::LeftButton);
  EXPECT_EQ(d.folderField()->text(), ui::pathToQt(out));
  canalix::testing::saveScreenshot(d, "copiasa");
  QTest::mouseClick(d.acceptButton(), Qt::LeftButton);
  EXPECT_FALSE(d.isVisible());
  // The settings are read back from the workspace, not taken from the dialog.
  const AutoSettings saved = readAutoSettings(*ws);
  EXPECT_EQ(saved.folder, out.string());
  EXPECT_TRUE(saved.atExit);
  EXPECT_FALSE(saved.atStart);
  EXPECT_TRUE(saved.ask);
}

TEST_F(CopiasDialogs, TheQuestionBeforeAnAutomaticBackupTakesTheEditedName) {
  ui::ScriptedPort port;
  // RutaZipA is the folder the question dialog proposes.
  setConfig([&](store::WorkArea& f) { f.put("RutaZipA", out.string()); });
  whenShown<CopiaPregDialog>([&](CopiaPregDialog& d) {
    EXPECT_EQ(d.windowTitle(), QStringLiteral("CANALIX - Realizar copias de seguridad automáticas"));
    EXPECT_EQ(d.folderField()->text(), ui::pathToQt(out));
    EXPECT_EQ(d.nameField()->text().toStdString(),
              automaticArchiveStem("COMUNIDAD DE REGANTES DE PRUEBA", store::today(), "AR03") + ".zip");
    canalix::testing::saveScreenshot(d, "copiapreg");
    // The edited name becomes the archive's file name inside the proposed folder.
    typeInto(d.nameField(), "antes-de-recibos.zip");
    QTest::mouseClick(control<QPushButton>(d, "acceptButton"), Qt::LeftButton);
  });
  // true means the backup was accepted and the archive was written.
  EXPECT_TRUE(backupBeforeWriting(nullptr, port, *ws, "AR", "03"));
  EXPECT_TRUE(fs::exists(out / "antes-de-recibos.zip"));
  // Each call opens its own dialog, so a new whenShown is queued before it; here the second one is
  // cancelled and the call returns false.
  whenShown<CopiaPregDialog>(
      [&](CopiaPregDialog& d) { QTest::mouseClick(control<QPushButton>(d, "cancelButton"), Qt::LeftButton); });
  EXPECT_FALSE(backupBeforeWriting(nullptr, port, *ws, "AL", "7"));
}

}  // namespace
}  // namespace canalix::config
