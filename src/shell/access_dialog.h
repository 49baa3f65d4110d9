// ACCESO: the log-in dialog shown when the main window is first shown. It
// closes only after a valid log-in, or when its Cancelar has let the main
// window close through the exit sequence.
#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>
#include <optional>

#include "store/table_engine.h"
#include "ui/ui_port.h"

class QCheckBox;

namespace canalix::ui {
class EditField;
}

namespace canalix::shell {

class AccessDialog : public QDialog {
  Q_OBJECT

 public:
  // `leave` asks the main window to close (the exit sequence asks the user)
  // and says whether it closed.
  AccessDialog(ui::UiPort& ui, store::Workspace& ws, std::function<bool()> leave, QWidget* parent = nullptr);
  AccessDialog(const AccessDialog&) = delete;
  AccessDialog& operator=(const AccessDialog&) = delete;

  ui::EditField* codeField() const { return code_; }
  ui::EditField* passwordField() const { return password_; }
  QCheckBox* rememberBox() const { return remember_; }
  // The record of USUARIOS of the user who logged in; nullopt until then.
  std::optional<uint32_t> user() const { return user_; }

 public slots:
  // Aceptar: CONTROLUSUARIOS with the two fields; the dialog closes when valid.
  void accept() override;
  // Cancelar, Escape or the window's close: the main window is asked to close.
  void reject() override;

 private:
  ui::UiPort& ui_;
  store::Workspace& ws_;
  std::function<bool()> leave_;
  std::optional<uint32_t> user_;
  ui::EditField* code_ = nullptr;
  ui::EditField* password_ = nullptr;
  QCheckBox* remember_ = nullptr;
};

// ACCESO: shows the dialog; after a log-in stores the remembered user in the
// configuration record and returns the user's record of USUARIOS, on which
// USUARIOS then stands. nullopt when the program is leaving instead.
std::optional<uint32_t> ACCESO(QWidget* parent, ui::UiPort& ui, store::Workspace& ws,
                               std::function<bool()> leave);

}  // namespace canalix::shell
