// USUARIOS: the editor of one user of the program (name, code, password and
// the password again), opened by the table browser.
#pragma once

#include <QDialog>
#include <string>

#include "store/table_engine.h"
#include "ui/ui_port.h"

namespace canalix::ui {
class EditField;
}

namespace canalix::shell {

// The colours of the field with the focus in the log-in and user dialogs:
// black on light yellow.
inline constexpr const char* kFocusStyle =
    "QLineEdit:focus { color: black; background-color: rgb(255, 234, 175); }";

class UserDialog : public QDialog {
  Q_OBJECT

 public:
  // Edits the user on which `usuarios` stands, or a blank new one when `isNew`.
  UserDialog(ui::UiPort& ui, store::WorkArea& usuarios, const QString& title, bool isNew,
             QWidget* parent = nullptr);
  UserDialog(const UserDialog&) = delete;
  UserDialog& operator=(const UserDialog&) = delete;

  ui::EditField* nameField() const { return name_; }
  ui::EditField* codeField() const { return code_; }
  ui::EditField* passwordField() const { return password_; }
  ui::EditField* againField() const { return again_; }
  bool saved() const { return saved_; }

 public slots:
  // Aceptar: a new user, or a changed password, must be confirmed (the stop
  // box, the focus kept in the confirmation); then the save.
  void accept() override;

 private:
  bool confirmationAccepted();

  ui::UiPort& ui_;
  store::WorkArea& area_;
  bool isNew_;
  std::string stored_;  // the password the user had
  bool saved_ = false;
  ui::EditField* name_ = nullptr;
  ui::EditField* code_ = nullptr;
  ui::EditField* password_ = nullptr;
  ui::EditField* again_ = nullptr;
};

// USUARIOS: opens the editor modally; true when it saved.
bool USUARIOS(QWidget* parent, ui::UiPort& ui, store::WorkArea& usuarios, const QString& title, bool isNew);

}  // namespace canalix::shell
