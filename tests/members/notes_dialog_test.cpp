// The member notes dialog as the user meets it: the member's file loaded,
// the caret at the end, typing, Aceptar writing the file (CR LF, Windows-1252)
// and the flag, emptied notes clearing it, Cancelar writing nothing, a text
// the file cannot hold, and a member held by another copy of the program.
#include "members/notes_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <fstream>
#include <iterator>

#include "common/screenshot.h"
#include "member_fixture.h"
#include "members/notes_file.h"
#include "ui/record_lock_idiom.h"

namespace canalix::members {
namespace {

// Before each test the fixture adds one member with code "  12". The tests expect that member's
// notes in the file 12.DBI in the fixture's directory, and its flag in the Anotacion field of
// SOCIOS.
class NotesDialogTest : public testing::MembersDir {
 protected:
  void SetUp() override {
    MembersDir::SetUp();
    recno = addMember("  12", "MU\xD1OZ PEREZ ANA");
  }
  // The sleeper passed here does nothing, so a dialog that retries a held record never waits for
  // real. Waiting for the window to become active lets the key and mouse events below reach it.
  std::unique_ptr<NotesDialog> open() {
    auto d = std::make_unique<NotesDialog>(port, *ws);
    d->setLockSleeper([](std::chrono::milliseconds) {});
    d->show();
    d->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(d.get()));
    return d;
  }
  // Binary mode keeps CR LF and single-byte characters unchanged. The temporary stream closes at
  // the end of the statement, before any dialog opens.
  void writeFile(const std::string& bytes) { std::ofstream(dir / "12.DBI", std::ios::binary) << bytes; }
  // A missing file also reads as an empty string, so tests that must tell missing from empty check
  // existence separately.
  std::string fileBytes() const {
    std::ifstream in(dir / "12.DBI", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Reads the flag through a separate reader positioned on the member's record, so it sees what
  // the dialog wrote to the table.
  std::string flag() {
    auto r = reader("SOCIOS");
    r.area->DBGOTO(recno);
    return r.area->getText("Anotacion");
  }
  // Widgets are found by object name, so renaming "notas", "notasAccept" or "notasCancel" in the
  // dialog breaks these tests.
  static QPlainTextEdit* text(QWidget& d) { return d.findChild<QPlainTextEdit*>("notas"); }
  static void press(QWidget& d, const char* name) {
    QTest::mouseClick(d.findChild<QPushButton*>(name), Qt::LeftButton);
  }

  uint32_t recno = 0;
};

// The file ends without a line break, so the typed Return becomes a CR LF before the new text, and
// the earlier bytes come back unchanged.
TEST_F(NotesDialogTest, TheFileIsShownWithTheCaretAtTheEndAndTypingIsSaved) {
  writeFile("Paga en mano.\r\nRiego los martes \x80 5");  // Windows-1252: the euro sign
  auto d = open();
  EXPECT_EQ(d->windowTitle(), "Notas de  12 - MUÑOZ PEREZ ANA");
  QPlainTextEdit* t = text(*d);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->toPlainText(), QString::fromUtf8("Paga en mano.\nRiego los martes € 5"));
  EXPECT_TRUE(t->hasFocus());
  EXPECT_TRUE(t->textCursor().atEnd());
  EXPECT_TRUE(t->font().bold());
  QTest::keyClick(t, Qt::Key_Return);
  QTest::keyClicks(t, "Avisar antes");
  press(*d, "notasAccept");
  EXPECT_TRUE(d->saved());
  EXPECT_FALSE(d->isVisible());
  EXPECT_EQ(fileBytes(), "Paga en mano.\r\nRiego los martes \x80 5\r\nAvisar antes");
  EXPECT_EQ(flag(), "S");
  // A plain save makes no port call: no alert, tone or message.
  EXPECT_TRUE(port.calls().empty()) << port.dump();
}

TEST_F(NotesDialogTest, NotesEmptiedAndAcceptedLeaveAnEmptyFileAndClearTheFlag) {
  writeFile("Algo");
  // The workspace is moved to the member before saveNotes so that the flag starts as "S".
  ws->area("SOCIOS").DBGOTO(recno);
  ASSERT_TRUE(saveNotes(port, *ws, "Algo"));
  ASSERT_EQ(flag(), "S");
  auto d = open();
  text(*d)->selectAll();
  QTest::keyClick(text(*d), Qt::Key_Delete);
  press(*d, "notasAccept");
  EXPECT_TRUE(d->saved());
  EXPECT_TRUE(std::filesystem::exists(dir / "12.DBI"));
  // Emptied notes leave the file in place at zero bytes, while the flag goes back to a space.
  EXPECT_EQ(fileBytes(), "");
  EXPECT_EQ(flag(), " ");
}

TEST_F(NotesDialogTest, CancelarWritesNothing) {
  writeFile("Algo");
  auto d = open();
  QTest::keyClicks(text(*d), " mas");
  press(*d, "notasCancel");
  EXPECT_FALSE(d->saved());
  EXPECT_EQ(fileBytes(), "Algo");
  // The flag stays a space because only an accepted save sets it.
  EXPECT_EQ(flag(), " ");
}

TEST_F(NotesDialogTest, ATextTheFileCannotHoldIsRefusedAndNothingIsWritten) {
  auto d = open();
  // The telephone sign has no Windows-1252 byte, so the whole text is refused even though the
  // accented letter alone would fit.
  text(*d)->insertPlainText(QString::fromUtf8("Llamar al móvil ☎"));
  press(*d, "notasAccept");
  // The dialog stays open after the alert so the text can be edited; Cancelar closes it at the
  // end.
  EXPECT_TRUE(d->isVisible());
  EXPECT_FALSE(d->saved());
  ASSERT_EQ(port.callsOf(ui::CallKind::kAlert).size(), 1u) << port.dump();
  EXPECT_EQ(port.callsOf(ui::CallKind::kAlert)[0].title, "¡¡¡ Atención !!!");
  EXPECT_FALSE(std::filesystem::exists(dir / "12.DBI"));
  EXPECT_EQ(flag(), " ");
  press(*d, "notasCancel");
}

TEST_F(NotesDialogTest, AMemberHeldByAnotherCopyKeepsTheFileButNotTheFlag) {
  // Another process holds the member's record until it is signalled.
  auto holder = recordHolder("SOCIOS", recno);
  auto d = open();
  QTest::keyClicks(text(*d), "Nota nueva");
  press(*d, "notasAccept");
  // The holder is released only after Aceptar returns, so the whole save runs against a held
  // record.
  holder->signalChild();
  EXPECT_EQ(holder->wait(), 0);
  // A held record gives two tones, 400 then 200, and one info message with the shared lock text.
  EXPECT_EQ(port.toneFrequencies(), (std::vector<int>{400, 200}));
  ASSERT_EQ(port.callsOf(ui::CallKind::kInfo).size(), 1u) << port.dump();
  EXPECT_EQ(port.callsOf(ui::CallKind::kInfo)[0].text, ui::kLockMessage);
  // The notes file is written even though the flag could not be set.
  EXPECT_EQ(fileBytes(), "Nota nueva");
  EXPECT_EQ(flag(), " ");
  EXPECT_TRUE(d->isVisible()) << "Aceptar may be pressed again";
  press(*d, "notasCancel");
}

// Three lines of notes give the image several lines of text; Cancelar then closes without writing.
TEST_F(NotesDialogTest, Screenshot) {
  writeFile("Paga en mano.\r\nRiego los martes.\r\nTiene dos parcelas en el paraje de la Acequia Alta.");
  auto d = open();
  canalix::testing::saveScreenshot(*d, "notes_dialog");
  press(*d, "notasCancel");
}

}  // namespace
}  // namespace canalix::members
