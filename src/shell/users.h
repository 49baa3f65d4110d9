// The users of the program (USUARIOS) and the log-in: the check of a code and
// password (CONTROLUSUARIOS), the values the log-in dialog starts with, the
// remembered user stored in the configuration record, the password
// confirmation of the user editor (VALIDAPASSW) and its save.
//
// Codes and passwords are ten characters, upper case, blank-padded, stored in
// plain text as every copy of the program reads them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "store/table_engine.h"
#include "ui/ui_port.h"

namespace canalix::shell {

inline constexpr std::string_view kUsersAttention = "¡¡¡ Atención !!!";
inline constexpr std::string_view kUserNotFound = "Usuario no encontrado. Por favor, inténtelo de nuevo";
inline constexpr std::string_view kWrongPassword =
    "Contraseña no válida para ese Usuario. Por favor, inténtelo de nuevo";
inline constexpr std::string_view kDefineUsers =
    "Debe entrar en la opción Usuarios del Menú Datos de.....\r\n"
    "y dar de alta a los usuarios que vayan a utilizar el programa.\r\n";
inline constexpr std::string_view kPasswordsDiffer = "Debe introducir el mismo dato que en contraseña";
inline constexpr std::string_view kDefaultUser = "TORVELA";
inline constexpr int kCodeWidth = 10;

// `text` upper-cased (a to z only) and blank-padded or cut to ten characters.
std::string userCode(std::string_view text);

// CONTROLUSUARIOS: true when `code` and `password` (any case) belong to the
// first user of that code in code order; then USUARIOS stands on that user.
// Otherwise the failure's stop box is shown and false returned. Logging in as
// the default user warns that users must be defined.
// Requires: USUARIOS open. Its order 1 is made controlling, without scopes.
bool CONTROLUSUARIOS(ui::UiPort& ui, store::Workspace& ws, std::string_view code, std::string_view password);

// Which field of the log-in a refusal concerns.
enum class LoginRefusal { kNone, kCode, kPassword };
// CONTROLUSUARIOS, saying which field was refused (kNone when accepted), so
// that the log-in dialog can send the user back to it.
LoginRefusal checkLogin(ui::UiPort& ui, store::Workspace& ws, std::string_view code, std::string_view password);

// What the log-in dialog starts with.
struct LoginStart {
  std::string code;      // ten characters
  std::string password;  // ten characters
  bool remember = false;
};
// The remembered user of FRECU2 when its box is ticked; both fields
// "TORVELA" while fewer than three users exist and the first in code order is
// the default user with its default password.
LoginStart loginStart(store::Workspace& ws);

// Stores the remember box and the code in FRECU2 under the record-lock idiom
// (the code, or blanks when the box is not ticked). True when stored.
bool rememberUser(ui::UiPort& ui, store::Workspace& ws, std::string_view code, bool remember);

// VALIDAPASSW: true when the two passwords are equal; otherwise the stop box.
bool VALIDAPASSW(ui::UiPort& ui, std::string_view password, std::string_view again);

// Whether the user editor must see the password confirmed: a new user, or a
// password changed from `stored`.
bool needsConfirmation(bool isNew, std::string_view stored, std::string_view password);

// Saves a user: appended when `isNew`, else over the current record of
// `usuarios`, under the record-lock idiom (information box). True when written.
bool saveUser(ui::UiPort& ui, store::WorkArea& usuarios, bool isNew, std::string_view name,
              std::string_view code, std::string_view password);

}  // namespace canalix::shell
