// Log-in and users on a prepared data directory: CONTROLUSUARIOS with its
// messages, the values the log-in dialog starts with, the remembered user,
// the log-in dialog and the user editor used as a user would, and the access
// row written for the user who logged in.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "common/key_typing.h"
#include "common/screenshot.h"
#include "shell/access_dialog.h"
#include "shell/salida.h"
#include "shell/user_dialog.h"
#include "shell/users.h"
#include "shell_fixture.h"
#include "ui/qt/edit_field.h"
#include "ui/qt/qt_port.h"
#include "ui/scripted_port.h"

namespace canalix::shell {
namespace {

using ui::CallKind;

// Test fixture that opens a workspace over the scratch directory and runs prepare through a
// separate scripted port. Each test therefore starts from prepared tables, and the member port
// records only the test's own calls.
class Login : public testing::DataDir {
 protected:
  void SetUp() override {
    DataDir::SetUp();
    // The workspace is made only after the base SetUp, because it is opened on dir, which the base
    // fixture provides.
    ws = std::make_unique<store::Workspace>(dir);
    ui::ScriptedPort setup;
    prepare(*ws, setup);
  }
  void TearDown() override {
    // The workspace is released before the base fixture's own teardown runs, so no table is still
    // held through it at that point.
    ws.reset();
    DataDir::TearDown();
  }
  // Appends a user, unlocks and commits the record, and returns its number. Prepare leaves only
  // the default user as record 1, so the first user added in a test gets record 2, as the ACCESO
  // test below expects for PEPE.
  uint32_t addUser(const std::string& code, const std::string& name, const std::string& password) {
    store::WorkArea& u = ws->area("USUARIOS");
    EXPECT_TRUE(u.DBAPPEND());
    u.put("Clave", code);
    u.put("Nombre", name);
    u.put("Passw", password);
    u.DBRUNLOCK();
    u.DBCOMMIT();
    return u.RECNO();
  }
  // Polls up to 200 times at 5 ms, about one second, for the window to become active. The key
  // clicks and focus checks that follow need an active window, even offscreen.
  static void waitActive(QWidget& w) {
    w.show();
    w.activateWindow();
    for (int i = 0; i < 200 && !w.isActiveWindow(); ++i) QTest::qWait(5);
    ASSERT_TRUE(w.isActiveWindow());
  }
  // Compares trimmed captions, so padded button texts still match. When nothing matches, it
  // records a non-fatal failure and returns nullptr.
  static QPushButton* buttonNamed(QWidget& w, const QString& text) {
    for (QPushButton* b : w.findChildren<QPushButton*>())
      if (b->text().trimmed() == text) return b;
    ADD_FAILURE() << "no button " << text.toStdString();
    return nullptr;
  }
  // Gives focus as a Tab would, then types. The log-in with "pepe" in the ACCESO test only
  // succeeds if this replaces the prefilled TORVELA rather than adding to it.
  static void retype(ui::EditField* f, const char* text) {
    f->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(f, text);
  }

  // Held by pointer so that it can be built after the directory exists and dropped before the base
  // teardown.
  std::unique_ptr<store::Workspace> ws;
  ui::ScriptedPort port;
};

TEST_F(Login, ControlusuariosChecksTheFirstUserOfTheCode) {
  // The record number of JOSE/UNO; the repeated-code case expects USUARIOS to stand on it after a
  // successful check.
  const uint32_t first = addUser("PEPE", "JOSE", "UNO");
  addUser("PEPE", "JOSEFA", "DOS");  // the same code: only the first in code order counts
  struct Case {
    const char* why;
    const char* code;
    const char* password;
    bool accepted;
    CallKind box;
    std::string text;
    // The record USUARIOS must stand on after the call; 0 skips the check for refused log-ins.
    uint32_t standsOn;
  };
  // TORVELA/TORVELA is the default user prepare leaves as record 1. Logging in with it is accepted
  // but warns with kDefineUsers.
  const std::vector<Case> cases = {
      {"default user warns about defining users", "TORVELA", "TORVELA", true, CallKind::kAlert,
       std::string(kDefineUsers), 1},
      {"lower case is taken in upper case", "torvela", "torvela", true, CallKind::kAlert,
       std::string(kDefineUsers), 1},
      {"unknown code", "NADIE", "TORVELA", false, CallKind::kStop, std::string(kUserNotFound), 0},
      {"wrong password", "TORVELA", "OTRA", false, CallKind::kStop, std::string(kWrongPassword), 0},
      {"first user of a repeated code", "pepe", "uno", true, CallKind::kInfo, "", first},
      {"second user of a repeated code", "PEPE", "DOS", false, CallKind::kStop, std::string(kWrongPassword),
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Cleared for each case, so the boxes and tones counted belong to this case alone.
    port.clear();
    EXPECT_EQ(CONTROLUSUARIOS(port, *ws, c.code, c.password), c.accepted);
    if (c.standsOn) {
      EXPECT_EQ(ws->area("USUARIOS").RECNO(), c.standsOn);
    }
    // Tones are left out of the box list and checked separately below: one tone goes with an
    // alert, none with a stop.
    std::vector<ui::PortCall> boxes;
    for (const ui::PortCall& call : port.calls())
      if (call.kind != CallKind::kTone) boxes.push_back(call);
    // An empty expected text means a silent acceptance, as for pepe/uno: no box at all, whatever
    // box kind the case names.
    if (c.text.empty()) {
      EXPECT_TRUE(boxes.empty()) << port.dump();
      continue;
    }
    ASSERT_EQ(boxes.size(), 1u) << port.dump();
    EXPECT_EQ(boxes[0].kind, c.box);
    EXPECT_EQ(boxes[0].text, c.text);
    EXPECT_EQ(boxes[0].title, "¡¡¡ Atención !!!");
    EXPECT_EQ(port.toneFrequencies().size(), c.box == CallKind::kAlert ? 1u : 0u)
        << "the beep of the warning";
  }
}

TEST_F(Login, StartValuesAndTheRememberedUser) {
  // With only TORVELA on a fresh directory, both fields are filled with its code, padded with
  // blanks to ten characters.
  LoginStart start = loginStart(*ws);
  EXPECT_EQ(start.code, "TORVELA   ");
  EXPECT_EQ(start.password, "TORVELA   ");
  EXPECT_FALSE(start.remember);

  // The lower-case code passed here comes back as "PEPE      " once three users exist, so it is
  // stored in upper case.
  ASSERT_TRUE(rememberUser(port, *ws, "pepe", true));
  addUser("ZOE", "ZOE", "UNO");  // after TORVELA in code order
  start = loginStart(*ws);
  // With two users, the default user is still prefilled even though PEPE is remembered.
  EXPECT_EQ(start.code, "TORVELA   ") << "the default user still fills both fields";
  EXPECT_TRUE(start.remember);

  addUser("XAVI", "XAVIER", "DOS");  // three users: no pre-filling
  start = loginStart(*ws);
  // With three users, the remembered code is shown and the password starts as ten blanks.
  EXPECT_EQ(start.code, "PEPE      ");
  EXPECT_EQ(start.password, std::string(10, ' '));
  EXPECT_TRUE(CONTROLUSUARIOS(port, *ws, "TORVELA", "TORVELA")) << "while its record exists";

  // Unticking the box clears the remembered code. A separate Workspace on the same directory then
  // reads FRECU2, so the check sees what rememberUser left in the file.
  ASSERT_TRUE(rememberUser(port, *ws, "PEPE", false));
  store::Workspace reader(dir);
  ASSERT_TRUE(reader.DBUSEAREA(true, "FRECU2.DBF", "FRECU2", true));
  reader.area("FRECU2").DBGOTO(1);
  EXPECT_EQ(reader.area("FRECU2").getText("Usuario"), std::string(10, ' '));
  EXPECT_FALSE(reader.area("FRECU2").getLogical("LUsuario"));
}

TEST_F(Login, FreshDirectoryLogsInWithTheDefaultUser) {
  // The callback answers the "leave?" question; returning false means a Cancel would keep the
  // dialog open.
  AccessDialog dialog(port, *ws, [] { return false; });
  waitActive(dialog);
  EXPECT_EQ(dialog.codeField()->textValue(), "TORVELA   ");
  EXPECT_EQ(dialog.passwordField()->textValue(), "TORVELA   ");
  EXPECT_EQ(dialog.passwordField()->echoMode(), QLineEdit::Password) << "the password is not shown";
  // textValue is padded to ten characters, but only the seven typed characters of TORVELA show as
  // dots.
  EXPECT_EQ(dialog.passwordField()->displayText().size(), 7) << "one dot a character of TORVELA";
  canalix::testing::saveScreenshot(dialog, "acceso");
  QTest::mouseClick(buttonNamed(dialog, "Aceptar"), Qt::LeftButton);
  // Record 1 is the default user; accepting it also gives the kDefineUsers alert checked below.
  EXPECT_EQ(dialog.user(), std::optional<uint32_t>(1));
  EXPECT_FALSE(dialog.isVisible());
  ASSERT_EQ(port.callsOf(CallKind::kAlert).size(), 1u);
  EXPECT_EQ(port.callsOf(CallKind::kAlert)[0].text, kDefineUsers);
}

TEST_F(Login, WrongPasswordKeepsTheDialogAndCancelAsksToLeave) {
  int asked = 0;
  bool leaves = false;
  // The comma expression counts each question and then returns the current answer, which the test
  // flips later.
  AccessDialog dialog(port, *ws, [&] { return ++asked, leaves; });
  waitActive(dialog);
  // "mala" replaces the prefilled password, so Aceptar gets kWrongPassword and the dialog stays
  // open with no user.
  retype(dialog.passwordField(), "mala");
  QTest::mouseClick(buttonNamed(dialog, "Aceptar"), Qt::LeftButton);
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_FALSE(dialog.user());
  ASSERT_EQ(port.callsOf(CallKind::kStop).size(), 1u);
  EXPECT_EQ(port.callsOf(CallKind::kStop)[0].text, kWrongPassword);

  // Enter in the password field logs in, as the default button.
  AccessDialog again(port, *ws, [] { return false; });
  // A second dialog on the same port checks that Enter in the prefilled password field accepts the
  // default user.
  waitActive(again);
  QTest::keyClick(again.passwordField(), Qt::Key_Return);
  EXPECT_EQ(again.user(), std::optional<uint32_t>(1));

  waitActive(dialog);
  // Cancel asks once and gets false, so the dialog stays. Escape then asks again, gets true, and
  // closes the dialog with no user.
  QTest::mouseClick(buttonNamed(dialog, "Cancelar"), Qt::LeftButton);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(dialog.isVisible()) << "the exit was not confirmed: the dialog stays";
  leaves = true;
  QTest::keyClick(&dialog, Qt::Key_Escape);
  EXPECT_EQ(asked, 2);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_FALSE(dialog.user());
}

// Closes every message box the real port shows with Enter, as a user does,
// keeping their texts.
class BoxCloser {
 public:
  BoxCloser() {
    // Every 20 ms, looks for the active modal message box. A real port's box blocks inside the key
    // click, and this timer fires in that box's own event loop, so the blocked click returns once
    // Enter closes the box.
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      // Skips a box that is already hidden, so each box shown is recorded once.
      if (!box || !box->isVisible()) return;
      texts_.push_back(box->text().toStdString());
      QTest::keyClick(box, Qt::Key_Return);
    });
    timer_.start(20);
  }
  const std::vector<std::string>& texts() const { return texts_; }

 private:
  QTimer timer_;
  std::vector<std::string> texts_;
};

struct RetryCase {
  const char* why;
  const char* code;
  const char* password;
  std::string refusal;
  // Says which field the refusal must leave focused: the code field after an unknown code,
  // otherwise the password field.
  bool codeRefused;
};

// A refused log-in leaves the dialog open on the refused field, its content
// selected: the right value typed over it and Enter let the user in.
TEST_F(Login, AnotherTryAfterARefusalLetsTheUserIn) {
  const std::vector<RetryCase> cases = {
      {"a wrong password", "torvela", "mala", std::string(kWrongPassword), false},
      {"a wrong user code", "nadie", "torvela", std::string(kUserNotFound), true},
  };
  for (const RetryCase& c : cases) {
    SCOPED_TRACE(c.why);
    // A real port per case, so the refusal is a real message box that BoxCloser has to close.
    ui::QtPort real;
    AccessDialog dialog(real, *ws, [] { return false; });
    waitActive(dialog);
    retype(dialog.codeField(), c.code);
    retype(dialog.passwordField(), c.password);
    {
      // Scoped so that this closer's timer is gone before the retry gets its own closer.
      BoxCloser closer;
      QTest::keyClick(dialog.passwordField(), Qt::Key_Return);
      ASSERT_EQ(closer.texts().size(), 1u);
      EXPECT_EQ(closer.texts()[0], c.refusal);
    }
    ASSERT_TRUE(dialog.isVisible()) << "the dialog stays open for another try";
    EXPECT_FALSE(dialog.user());
    ui::EditField* refused = c.codeRefused ? dialog.codeField() : dialog.passwordField();
    waitActive(dialog);
    EXPECT_EQ(QApplication::focusWidget(), refused);
    // The whole content is selected, so the retyped value replaces it instead of being added to
    // it.
    EXPECT_EQ(refused->selectedText(), refused->text()) << "what is typed next replaces it";
    canalix::testing::typeKeys(refused, "torvela");
    // The typed "torvela" is kept in upper case and padded to ten characters.
    EXPECT_EQ(refused->textValue(), "TORVELA   ");
    BoxCloser closer;
    QTest::keyClick(refused, Qt::Key_Return);
    EXPECT_EQ(dialog.user(), std::optional<uint32_t>(1));
    EXPECT_FALSE(dialog.isVisible());
    // The one box on the retry is the default user's kDefineUsers warning.
    ASSERT_EQ(closer.texts().size(), 1u) << "the default user's warning";
  }
}

// Clicks into the blank ends of the fields, as a new user does: what is
// typed is stored exactly, without leading blanks, the password too.
TEST_F(Login, ClickedFieldsStoreExactlyWhatWasTyped) {
  addUser("PEPE", "JOSE", "UNO");
  // With TORVELA from prepare there are now three users, so the log-in fields start blank.
  addUser("XAVI", "XAVIER", "DOS");  // three users: the log-in starts blank
  store::WorkArea& users = ws->area("USUARIOS");
  {
    UserDialog editor(port, users, "Alta de nuevo Usuario", true);
    waitActive(editor);
    const std::vector<std::pair<ui::EditField*, const char*>> typing = {
        {editor.nameField(), "ana garcia"},
        {editor.codeField(), "ana"},
        {editor.passwordField(), "clave2"},
        {editor.againField(), "clave2"}};
    // Each field is clicked in its blank right end before typing. The stored values below show the
    // text still lands at the start: name padded to 35, code and password to 10.
    for (const auto& [field, text] : typing) {
      canalix::testing::clickRightEnd(field);
      canalix::testing::typeKeys(field, text);
    }
    EXPECT_EQ(editor.passwordField()->displayText().size(), 6) << "one dot a character";
    QTest::mouseClick(buttonNamed(editor, "Aceptar"), Qt::LeftButton);
    ASSERT_TRUE(editor.saved()) << port.dump();
  }
  users.DBGOTO(users.LASTREC());
  EXPECT_EQ(users.getText("Nombre"), "ANA GARCIA" + std::string(25, ' '));
  EXPECT_EQ(users.getText("Clave"), "ANA       ");
  EXPECT_EQ(users.getText("Passw"), "CLAVE2    ");

  port.clear();
  AccessDialog dialog(port, *ws, [] { return false; });
  waitActive(dialog);
  // The code field is clicked at its centre instead, and the typed code must still be stored
  // exactly.
  QTest::mouseClick(dialog.codeField(), Qt::LeftButton, Qt::NoModifier, dialog.codeField()->rect().center());
  canalix::testing::typeKeys(dialog.codeField(), "ana");
  canalix::testing::clickRightEnd(dialog.passwordField());
  canalix::testing::typeKeys(dialog.passwordField(), "clave2");
  QTest::keyClick(dialog.passwordField(), Qt::Key_Return);
  // ANA is the fourth record, after TORVELA, PEPE and XAVI.
  EXPECT_EQ(dialog.user(), std::optional<uint32_t>(users.LASTREC())) << port.dump();
}

// ACCESO with the box ticked: the code is remembered, and the access row
// of the run names the user who logged in.
TEST_F(Login, AccesoRemembersTheUserAndTheAccessRowNamesHim) {
  addUser("PEPE", "JOSE", "UNO");
  // ACCESO shows the dialog modally. A zero-delay timer fires inside that modal loop, fills in
  // PEPE/UNO, ticks the box and accepts. A failed ASSERT there only leaves the lambda.
  QTimer::singleShot(0, [&] {
    auto* d = qobject_cast<AccessDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(d, nullptr);
    waitActive(*d);
    retype(d->codeField(), "pepe");
    retype(d->passwordField(), "uno");
    d->rememberBox()->setChecked(true);
    QTest::mouseClick(buttonNamed(*d, "Aceptar"), Qt::LeftButton);
  });
  const std::optional<uint32_t> user = ACCESO(nullptr, port, *ws, [] { return false; });
  ASSERT_TRUE(user);
  EXPECT_EQ(*user, 2u);
  EXPECT_EQ(loginStart(*ws).code, "PEPE      ") << "remembered; TORVELA is no longer first in code order";
  ws->area("FRECU2").DBGOTO(1);
  EXPECT_EQ(ws->area("FRECU2").getText("Usuario"), "PEPE      ");

  // A session on PEPE's record; writing the access row with an end time must put PEPE's code in
  // the row's Clave.
  Session session;
  session.userRecord = *user;
  session.startTime = "08:00:00";
  ASSERT_TRUE(writeAccessRow(port, *ws, session, "09:00:00"));
  store::WorkArea& log = ws->area("ACCESOS");
  log.DBGOTO(log.LASTREC());
  EXPECT_EQ(log.getText("Clave"), "PEPE      ");
}

TEST_F(Login, UserEditorConfirmsNewAndChangedPasswords) {
  store::WorkArea& users = ws->area("USUARIOS");
  {
    // The true flag goes with the new-user title here; the editors below use false with the
    // view/modify title.
    UserDialog editor(port, users, "Alta de nuevo Usuario", true);
    waitActive(editor);
    retype(editor.nameField(), "ana garcia");
    retype(editor.codeField(), "ana");
    retype(editor.passwordField(), "clave");
    QTest::mouseClick(buttonNamed(editor, "Aceptar"), Qt::LeftButton);
    // A new password with no confirmation is refused with kPasswordsDiffer, focus moves to the
    // confirmation field, and no record is appended (LASTREC stays 1).
    EXPECT_TRUE(editor.isVisible()) << "a new password must be confirmed";
    ASSERT_EQ(port.callsOf(CallKind::kStop).size(), 1u);
    EXPECT_EQ(port.callsOf(CallKind::kStop)[0].text, kPasswordsDiffer);
    EXPECT_EQ(editor.focusWidget(), editor.againField());
    EXPECT_EQ(users.LASTREC(), 1u);
    // Typed straight into the confirmation field, which already has the focus after the refusal.
    QTest::keyClicks(editor.againField(), "clave");
    canalix::testing::saveScreenshot(editor, "usuarios-editor");
    QTest::mouseClick(buttonNamed(editor, "Aceptar"), Qt::LeftButton);
    EXPECT_TRUE(editor.saved()) << port.dump() << "again=[" << editor.againField()->textValue() << "] pw=["
                                << editor.passwordField()->textValue() << "]";
  }
  ASSERT_EQ(users.LASTREC(), 2u);
  users.DBGOTO(2);
  EXPECT_EQ(users.getText("Nombre"), "ANA GARCIA" + std::string(25, ' '));
  EXPECT_EQ(users.getText("Clave"), "ANA       ");
  EXPECT_EQ(users.getText("Passw"), "CLAVE     ");

  port.clear();
  {
    // Only the name changes; the password field is untouched, so no confirmation is asked.
    UserDialog editor(port, users, "Ver/Modificar Usuario ANA GARCIA", false);
    waitActive(editor);
    retype(editor.nameField(), "ana garcia lopez");
    QTest::mouseClick(buttonNamed(editor, "Aceptar"), Qt::LeftButton);
    EXPECT_TRUE(editor.saved()) << "an unchanged password needs no confirmation: " << port.dump();
  }
  users.DBGOTO(2);
  // 16 is the length of "ANA GARCIA LOPEZ"; the rest of the field is padding.
  EXPECT_EQ(users.getText("Nombre").substr(0, 16), "ANA GARCIA LOPEZ");
  {
    UserDialog editor(port, users, "Ver/Modificar Usuario ANA GARCIA LOPEZ", false);
    waitActive(editor);
    retype(editor.passwordField(), "nueva");
    QTest::mouseClick(buttonNamed(editor, "Aceptar"), Qt::LeftButton);
    EXPECT_FALSE(editor.saved()) << "a changed password must be confirmed";
    // The port was last cleared before the second editor, which gave no box, so this one stop is
    // the refused password change.
    EXPECT_EQ(port.callsOf(CallKind::kStop).size(), 1u);
  }
  users.DBGOTO(2);
  EXPECT_EQ(users.getText("Passw"), "CLAVE     ");
}

}  // namespace
}  // namespace canalix::shell
