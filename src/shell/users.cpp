/*
 * Log-in and user-record helpers over the USUARIOS and FRECU2 areas of a workspace. Codes and
 * passwords go through userCode before they are compared or written, so case and trailing blanks
 * do not matter. checkLogin seeks the code in order 1 and compares the normalised passwords, and
 * CONTROLUSUARIOS only reduces its answer to a bool. loginStart and rememberUser use the first
 * FRECU2 record. rememberUser and saveUser write through ui::writeRecord.
 */
#include "shell/users.h"

#include "store/names.h"
#include "ui/record_lock_idiom.h"

namespace canalix::shell {

// Example: "abc" becomes "ABC" followed by seven blanks; a twelve-character text is cut to its
// first ten characters before upper-casing.
std::string userCode(std::string_view text) {
  std::string code =
      store::upperAscii(std::string(text.substr(0, std::min<size_t>(text.size(), kCodeWidth))));
  code.resize(kCodeWidth, ' ');
  return code;
}

bool CONTROLUSUARIOS(ui::UiPort& ui, store::Workspace& ws, std::string_view code, std::string_view password) {
  return checkLogin(ui, ws, code, password) == LoginRefusal::kNone;
}

LoginRefusal checkLogin(ui::UiPort& ui, store::Workspace& ws, std::string_view code, std::string_view password) {
  store::WorkArea& users = ws.area("USUARIOS");
  const std::string wanted = userCode(code);
  users.DBSETORDER(1);
  // The seek key is the padded, upper-cased code, so "ana" finds a record stored as "ANA" plus
  // seven blanks.
  if (!users.DBSEEK(wanted)) {
    ui.stop(kUserNotFound, kUsersAttention);
    return LoginRefusal::kCode;
  }
  const std::string typed = userCode(password);
  // The stored password is normalised as well, so a stored value that is shorter or in lower case
  // still matches what was typed.
  if (userCode(users.getText("Passw")) != typed) {
    ui.stop(kWrongPassword, kUsersAttention);
    return LoginRefusal::kPassword;
  }
  // The warning is shown only when both the code and the password are the default user's; the
  // log-in is still accepted.
  if (wanted == userCode(kDefaultUser) && typed == userCode(kDefaultUser)) {
    ui.tone(800, 200);  // the system beep
    ui.alert(kDefineUsers, kUsersAttention);
  }
  return LoginRefusal::kNone;
}

LoginStart loginStart(store::Workspace& ws) {
  // Defaults: ten blanks for each field and the box unticked; this is also what is returned when
  // FRECU2 is empty.
  LoginStart start{std::string(kCodeWidth, ' '), std::string(kCodeWidth, ' '), false};
  store::WorkArea& config = ws.area("FRECU2");
  config.DBGOTOP();
  if (!config.Eof()) {
    start.remember = config.getLogical("LUsuario");
    if (start.remember) start.code = userCode(config.getText("Usuario"));
  }
  store::WorkArea& users = ws.area("USUARIOS");
  users.DBSETORDER(1);
  users.DBGOTOP();
  const std::string torvela = userCode(kDefaultUser);
  // Example: a new data directory holds only the default user, so ORDKEYCOUNT is 1 and both fields
  // are set to the default user, replacing any remembered code.
  if (users.ORDKEYCOUNT() < 3 && !users.Eof() && users.getText("Clave") == torvela &&
      userCode(users.getText("Passw")) == torvela) {
    start.code = torvela;
    start.password = torvela;
  }
  return start;
}

bool rememberUser(ui::UiPort& ui, store::Workspace& ws, std::string_view code, bool remember) {
  store::WorkArea& config = ws.area("FRECU2");
  config.DBGOTOP();
  // An empty FRECU2 has no record to hold the setting, so nothing is written and false is
  // returned.
  if (config.Eof()) return false;
  const std::string stored = remember ? userCode(code) : std::string(kCodeWidth, ' ');
  return ui::writeRecord(ui, config, [&](store::WorkArea& a) {
    a.put("Usuario", stored);
    a.put("LUsuario", remember);
  });
}

bool VALIDAPASSW(ui::UiPort& ui, std::string_view password, std::string_view again) {
  if (userCode(password) == userCode(again)) return true;
  ui.stop(kPasswordsDiffer, kUsersAttention);
  return false;
}

// A new user always needs confirmation. For an existing one, "secret" stored and "SECRET" typed
// normalise alike and need none.
bool needsConfirmation(bool isNew, std::string_view stored, std::string_view password) {
  return isNew || userCode(stored) != userCode(password);
}

bool saveUser(ui::UiPort& ui, store::WorkArea& usuarios, bool isNew, std::string_view name,
              std::string_view code, std::string_view password) {
  return ui::writeRecord(
      ui, usuarios,
      [&](store::WorkArea& a) {
        // The name is upper-cased but not padded or cut, unlike the code and password.
        a.put("Nombre", store::upperAscii(std::string(name)));
        a.put("Clave", userCode(code));
        a.put("Passw", userCode(password));
      },
      {.append = isNew, .message = isNew ? ui::kAppendMessage : ui::kLockMessage, .box = ui::LockBox::kInfo});
}

}  // namespace canalix::shell
