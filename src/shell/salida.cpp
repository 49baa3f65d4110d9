// SALIDA: confirmation, the access row in ACCESOS, closing the tables.
#include "shell/salida.h"

namespace canalix::shell {

bool writeAccessRow(ui::UiPort& ui, store::Workspace& ws, const Session& session, const std::string& endTime,
                    const store::Sleeper& sleep) {
  store::WorkArea& users = ws.area("USUARIOS");
  // Positions USUARIOS on the session's user so that assign copies that user's fields.
  users.DBGOTO(session.userRecord);
  const auto assign = [&](store::WorkArea& accesses) {
    accesses.put("Clave", users.getText("Clave"));
    accesses.put("Nombre", users.getText("Nombre"));
    accesses.put("Passw", users.getText("Passw"));
    accesses.put("Fecha", session.startDate);
    accesses.put("Inicio", session.startTime);
    accesses.put("Fin", endTime);
  };
  // append adds a new row instead of overwriting the current one; sleep is passed to the idiom's
  // retries.
  return ui::writeRecord(ui, ws.area("ACCESOS"), assign, {.append = true, .sleep = sleep});
}

bool SALIDA(ui::UiPort& ui, store::Workspace& ws, const Session& session, const std::function<void()>& exitBackup) {
  if (!ui.yesNo(kExitQuestion, kExitTitle)) return false;
  // The result is not checked: the exit goes on even when the row could not be written.
  writeAccessRow(ui, ws, session, timeText());
  if (exitBackup) exitBackup();
  // Closing comes last, after the access row and the exit backup.
  ws.DBCLOSEALL();
  return true;
}

}  // namespace canalix::shell
