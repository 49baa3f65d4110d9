/*
 * Asks for a user code and password and turns the outcome into the record number of the user who
 * got in. The fields start from the values `loginStart` gives. `accept` checks the fields, then
 * the login, and on success keeps the current `USUARIOS` record number. `reject` closes only when
 * the `leave` function agrees. `ACCESO` runs the dialog modally, then stores the remembered user
 * and puts `USUARIOS` on that user's record.
 */
#include "shell/access_dialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/user_dialog.h"
#include "shell/users.h"
#include "ui/qt/bitmap_icons.h"
#include "ui/qt/edit_field.h"

namespace canalix::shell {
namespace {

// The parent given here owns the button, so Qt deletes it with the dialog.
QPushButton* button(const char* text, const char* tip, std::string_view bitmap, QWidget* parent) {
  auto* b = new QPushButton(ui::bitmapIcon(bitmap), QString::fromUtf8(text), parent);
  b->setToolTip(QString::fromUtf8(tip));
  b->setCursor(Qt::PointingHandCursor);
  return b;
}

}  // namespace

AccessDialog::AccessDialog(ui::UiPort& ui, store::Workspace& ws, std::function<bool()> leave, QWidget* parent)
    : QDialog(parent), ui_(ui), ws_(ws), leave_(std::move(leave)) {
  setWindowTitle("Acceso al programa");
  setStyleSheet(kFocusStyle);
  // Its code, password and remember flag fill the three controls below.
  const LoginStart start = loginStart(ws);

  code_ = new ui::EditField(this);
  code_->bindText(start.code, "@!");
  password_ = new ui::EditField(this);
  password_->setEchoMode(QLineEdit::Password);  // nobody looking on reads it; set first, so
  password_->bindText(start.password, "@!");    // the padding never shows as dots
  remember_ = new QCheckBox("&Recordar el usuario", this);
  remember_->setChecked(start.remember);

  auto* keys = new QLabel(this);
  keys->setPixmap(ui::bitmapIcon("LLAVES2").pixmap(48, 48));
  keys->setAlignment(Qt::AlignTop);
  auto* form = new QFormLayout;
  form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
  form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
  form->addRow("&Usuario:", code_);
  form->addRow("&Contraseña:", password_);
  form->addRow("", remember_);
  auto* fields = new QHBoxLayout;
  fields->addWidget(keys);
  fields->addSpacing(8);
  fields->addLayout(form, 1);

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = button("    Aceptar", " Entrar ", "ACEPTAR", this);
  QPushButton* cancel = button("    Cancelar", " Cancelar acceso ", "CANCELAR", this);
  buttons->addButton(ok, QDialogButtonBox::AcceptRole);
  buttons->addButton(cancel, QDialogButtonBox::RejectRole);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &AccessDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &AccessDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(fields);
  layout->addWidget(buttons);
  setMinimumWidth(380);
  code_->setFocus();
}

// `checkAll` runs first, so field content it rejects never reaches `checkLogin`. Once the login is
// accepted, the current record of `USUARIOS` is taken as the user who entered.
void AccessDialog::accept() {
  if (!ui::EditField::checkAll(this)) return;
  const LoginRefusal refused = checkLogin(ui_, ws_, code_->textValue(), password_->textValue());
  if (refused != LoginRefusal::kNone) {
    // Back to the refused field, its content selected: what is typed next replaces it.
    (refused == LoginRefusal::kCode ? code_ : password_)->selectForRetyping();
    return;
  }
  user_ = ws_.area("USUARIOS").RECNO();
  QDialog::accept();
}

// Both the Cancel button and Escape end up here. With no `leave` function, or one that returns
// false, the dialog stays open and the user must log in.
void AccessDialog::reject() {
  if (leave_ && leave_()) QDialog::reject();
}

// Returns no value when the dialog closed without an accepted login; nothing is remembered then.
// `USUARIOS` is put back on the user's record after `rememberUser`, so callers find it as the
// current record.
std::optional<uint32_t> ACCESO(QWidget* parent, ui::UiPort& ui, store::Workspace& ws,
                               std::function<bool()> leave) {
  AccessDialog dialog(ui, ws, std::move(leave), parent);
  dialog.exec();
  if (!dialog.user()) return std::nullopt;
  rememberUser(ui, ws, dialog.codeField()->textValue(), dialog.rememberBox()->isChecked());
  ws.area("USUARIOS").DBGOTO(*dialog.user());
  return dialog.user();
}

}  // namespace canalix::shell
