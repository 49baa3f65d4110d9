/*
 * Implements the one modal editor shared by the group and concept tables. The Kind chosen at
 * construction decides the form: a group gets a three-character code, checked by VALIDACODIGO, and
 * a 30-character name, while a concept gets one 30-character text. accept() runs every field's
 * check and then saves through saveCodigo or saveConcepto. CODIGOS and CONCEPTO construct the
 * dialog, run it modally and report saved().
 */
#include "accounting/code_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "accounting/code_tables.h"
#include "ui/qt/bitmap_icons.h"
#include "ui/qt/edit_field.h"

namespace canalix::accounting {
namespace {

QPushButton* button(const QString& text, const QString& tip, std::string_view bitmap, QWidget* parent) {
  auto* b = new QPushButton(ui::bitmapIcon(bitmap), text, parent);
  b->setToolTip(tip);
  b->setCursor(Qt::PointingHandCursor);
  return b;
}

// A new record, or an area at end of file, starts with blanks of the column's width; otherwise the
// field starts with the current record's text. For example, a new group's code starts as three
// spaces.
std::string blankOr(store::WorkArea& area, bool isNew, const char* field, size_t width) {
  return isNew || area.Eof() ? std::string(width, ' ') : area.getText(field);
}

}  // namespace

CodeDialog::CodeDialog(Kind kind, ui::UiPort& ui, store::WorkArea& area, const QString& title, bool isNew,
                       QWidget* parent)
    : QDialog(parent), kind_(kind), ui_(ui), area_(area), isNew_(isNew) {
  setWindowTitle(title);
  auto* form = new QFormLayout;
  form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
  form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
  if (kind == Kind::kGroup) {
    code_ = new ui::EditField(this);
    code_->bindText(blankOr(area, isNew, "Codigo", 3), "!!!");
    // The check runs at validation time with the dialog's area and isNew_, so an existing group
    // can keep its own code while a code held by another group is refused.
    code_->setCheck([this](ui::EditField& f) { return VALIDACODIGO(ui_, area_, f.textValue(), isNew_); });
    form->addRow("&Código:", code_);
    name_ = new ui::EditField(this);
    name_->bindText(blankOr(area, isNew, "NomCodigo", 30));
    form->addRow("&Denominación:", name_);
  } else {
    name_ = new ui::EditField(this);
    name_->bindText(blankOr(area, isNew, "Concepto", 30));
    form->addRow("&Concepto:", name_);
  }
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = button("Aceptar", " Grabar los cambios ", "ACEPTAR", this);
  QPushButton* cancel = button("Cancelar", " Cancelar la edición ", "CANCELAR", this);
  buttons->addButton(ok, QDialogButtonBox::AcceptRole);
  buttons->addButton(cancel, QDialogButtonBox::RejectRole);
  // Turning auto-default off stops Enter in a field from pressing Aceptar or Cancelar.
  ok->setAutoDefault(false);
  cancel->setAutoDefault(false);
  // Aceptar goes straight to the overridden accept, so the checks and the save run before the
  // dialog closes.
  connect(ok, &QPushButton::clicked, this, &CodeDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &CodeDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
  setMinimumWidth(420);
  (code_ ? code_ : name_)->setFocus();
}

void CodeDialog::accept() {
  // A failed check returns with the dialog still open, so the field can be corrected.
  if (!ui::EditField::checkAll(this)) return;
  // saved_ keeps the result of the write. The dialog closes even when the write fails, and in that
  // case the caller sees false.
  saved_ = kind_ == Kind::kGroup ? saveCodigo(ui_, area_, isNew_, code_->textValue(), name_->textValue())
                                 : saveConcepto(ui_, area_, isNew_, name_->textValue());
  QDialog::accept();
}

bool CODIGOS(QWidget* parent, ui::UiPort& ui, store::WorkArea& area, const QString& title, bool isNew) {
  CodeDialog dialog(CodeDialog::Kind::kGroup, ui, area, title, isNew, parent);
  dialog.exec();
  return dialog.saved();
}

bool CONCEPTO(QWidget* parent, ui::UiPort& ui, store::WorkArea& area, const QString& title, bool isNew) {
  CodeDialog dialog(CodeDialog::Kind::kConcept, ui, area, title, isNew, parent);
  dialog.exec();
  return dialog.saved();
}

}  // namespace canalix::accounting
