/*
 * A modal editor for one USUARIOS record. The constructor fills four edit fields from the record
 * the area stands on, or with blanks for a new user, and keeps the old password in stored_. The
 * repeat field's check calls confirmationAccepted, which asks needsConfirmation whether the
 * password changed and VALIDAPASSW whether both entries match. Aceptar runs every field's check,
 * passes the field texts to saveUser and closes; saved_ keeps that result for USUARIOS to return.
 */
#include "shell/user_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/users.h"
#include "ui/qt/bitmap_icons.h"
#include "ui/qt/edit_field.h"

namespace canalix::shell {
namespace {

// setAutoDefault(false) keeps the button from turning into the dialog's default one when it takes
// the focus.
QPushButton* button(const char* text, const char* tip, std::string_view bitmap, QWidget* parent) {
  auto* b = new QPushButton(ui::bitmapIcon(bitmap), QString::fromUtf8(text), parent);
  b->setToolTip(QString::fromUtf8(tip));
  b->setCursor(Qt::PointingHandCursor);
  b->setAutoDefault(false);
  return b;
}

ui::EditField* field(std::string value, QWidget* parent, bool hidden) {
  auto* f = new ui::EditField(parent);
  if (hidden) f->setEchoMode(QLineEdit::Password);  // before the value: no dots for its padding
  f->bindText(std::move(value), "@!");
  return f;
}

}  // namespace

UserDialog::UserDialog(ui::UiPort& ui, store::WorkArea& usuarios, const QString& title, bool isNew,
                       QWidget* parent)
    : QDialog(parent), ui_(ui), area_(usuarios), isNew_(isNew) {
  setWindowTitle(title);
  setStyleSheet(kFocusStyle);
  // A blank form is used for a new user, and also when the area is at end of file, where there is
  // no record to read; the widths match the catalogue's Nombre (35) and the code width (10).
  const bool blank = isNew || usuarios.Eof();
  stored_ = blank ? std::string(kCodeWidth, ' ') : usuarios.getText("Passw");
  name_ = field(blank ? std::string(35, ' ') : usuarios.getText("Nombre"), this, false);
  code_ = field(blank ? std::string(kCodeWidth, ' ') : usuarios.getText("Clave"), this, false);
  password_ = field(stored_, this, true);
  // The repeat field always starts blank, even for an existing user, so an untouched form needs no
  // retyping.
  again_ = field(std::string(kCodeWidth, ' '), this, true);
  again_->setToolTip("Introduzca la contraseña nuevamente.");
  // This is registered as the repeat field's check, so the comparison runs whenever
  // EditField::checkAll visits that field.
  again_->setCheck([this](ui::EditField&) { return confirmationAccepted(); });

  auto* form = new QFormLayout;
  form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
  form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
  form->addRow("&Nombre:", name_);
  form->addRow("&Clave:", code_);
  form->addRow("C&ontraseña:", password_);
  form->addRow("&Repita la contraseña:", again_);

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = button("    Aceptar", " Grabar los cambios ", "ACEPTAR", this);
  QPushButton* cancel = button("    Cancelar", " Cancelar la edición ", "CANCELAR", this);
  buttons->addButton(ok, QDialogButtonBox::AcceptRole);
  buttons->addButton(cancel, QDialogButtonBox::RejectRole);
  connect(ok, &QPushButton::clicked, this, &UserDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &UserDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
  setMinimumWidth(460);
  name_->setFocus();
}

// Example: an existing user whose password is left as stored and whose repeat field is blank
// passes at once. A changed password with a blank repeat field goes to VALIDAPASSW, which shows
// the stop box and returns false.
bool UserDialog::confirmationAccepted() {
  const std::string again = again_->textValue();
  // An unchanged password needs no confirmation; one typed must still match.
  if (!needsConfirmation(isNew_, stored_, password_->textValue()) && again == std::string(again.size(), ' '))
    return true;
  return VALIDAPASSW(ui_, password_->textValue(), again);
}

// When a check fails, the dialog stays open. Otherwise it closes even if saveUser wrote nothing,
// and saved() then reports false.
void UserDialog::accept() {
  if (!ui::EditField::checkAll(this)) return;
  saved_ = saveUser(ui_, area_, isNew_, name_->textValue(), code_->textValue(), password_->textValue());
  QDialog::accept();
}

// The dialog lives on the stack only for the modal run; its result is read before it is destroyed.
bool USUARIOS(QWidget* parent, ui::UiPort& ui, store::WorkArea& usuarios, const QString& title, bool isNew) {
  UserDialog dialog(ui, usuarios, title, isNew, parent);
  dialog.exec();
  return dialog.saved();
}

}  // namespace canalix::shell
