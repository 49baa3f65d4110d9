// The ledger entry dialog; see gastos_dialog.h.
#include "accounting/gastos_dialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "output/cp1252.h"
#include "output/text_format.h"
#include "ui/qt/browse_list.h"
#include "ui/qt/edit_field.h"
#include "ui/qt/form_layout.h"
#include "ui/qt/qt_text.h"

namespace canalix::accounting {
namespace {

// Table text is CP1252 and Qt text is UTF-16, so both directions go through UTF-8.
QString fromTable(std::string_view text) { return ui::toQt(output::utf8FromCp1252(text)); }
std::string toTable(const QString& text) { return output::cp1252FromUtf8(ui::fromQt(text)); }

// The field edits a number through the given picture and shows it right-aligned.
ui::EditField* numberField(double value, const char* picture, const char* name, QWidget* parent) {
  auto* f = new ui::EditField(parent);
  f->setObjectName(QString::fromLatin1(name));
  f->bindNumber(output::Number(value), picture);
  f->setAlignment(Qt::AlignRight);
  return f;
}

}  // namespace

// A new entry starts from `key` and today's date. Otherwise the fields of the GASTOS record the
// area stands on are copied into entry_. concepts_ refers to the caller's list so that
// learnConcept can add to it.
GastosDialog::GastosDialog(ui::UiPort& ui, store::Workspace& ws, const QString& title, bool isNew,
                           const std::string& key, const std::vector<std::string>& groups,
                           std::vector<std::string>& concepts, QWidget* parent)
    : QDialog(parent), ui_(ui), ws_(ws), isNew_(isNew), concepts_(concepts) {
  setWindowTitle(title);
  setModal(true);
  setAutoFillBackground(true);
  entry_ = isNew ? newEntry(key, store::today()) : readEntry(ws.area("GASTOS"));

  expense_ = new QRadioButton(QStringLiteral("&Gasto"), this);
  expense_->setObjectName(QStringLiteral("expenseRadio"));
  income_ = new QRadioButton(QStringLiteral("&Ingreso"), this);
  income_->setObjectName(QStringLiteral("incomeRadio"));
  (entry_.tipo == 2 ? income_ : expense_)->setChecked(true);
  date_ = new ui::EditField(this);
  date_->setObjectName(QStringLiteral("dateField"));
  date_->bindDate(entry_.fecha);
  concept_ = new QComboBox(this);
  concept_->setObjectName(QStringLiteral("conceptCombo"));
  concept_->setEditable(true);
  concept_->setInsertPolicy(QComboBox::NoInsert);
  for (const std::string& c : concepts_) concept_->addItem(fromTable(c));
  // With no item selected, the stored concept is shown as typed text even when it is not in the
  // list. NoInsert keeps typed text out of the items, and the length of 30 matches the PADR(…, 30)
  // in readFields.
  concept_->setCurrentIndex(-1);
  concept_->setEditText(fromTable(output::RTRIM(entry_.concepto)));
  concept_->lineEdit()->setMaxLength(30);
  concept_->setMinimumWidth(260);
  price_ = numberField(entry_.precio, "@E 9,999,999.9999", "priceField", this);
  quantity_ = numberField(entry_.cantidad, "@E 99,999,999.99", "quantityField", this);
  amount_ = numberField(entry_.importe, "@E 99,999,999.99", "amountField", this);
  // Amount and total can never be typed. Only recompute rebinds them.
  amount_->setEditableWhen([] { return false; });
  vat_ = numberField(entry_.iva, "@E 99,999,999.99", "vatField", this);
  total_ = numberField(entry_.total, "@E 99,999,999.99", "totalField", this);
  total_->setEditableWhen([] { return false; });
  group_ = new QComboBox(this);
  group_->setObjectName(QStringLiteral("groupCombo"));
  // The empty first item lets an entry with no matching group show a blank group, which COMPRUEBA
  // then refuses on accept.
  group_->addItem(QString());
  for (const std::string& g : groups) group_->addItem(fromTable(g));
  // groupItemOfCode returns "" for an unknown or blank code, which selects the empty first item.
  group_->setCurrentText(fromTable(groupItemOfCode(groups, entry_.codigo)));
  for (int i = 0; i < 3; ++i) {
    remarks_[i] = new ui::EditField(this);
    remarks_[i]->setObjectName(QStringLiteral("remark%1Field").arg(i + 1));
    // Remarks are padded to 60 characters before binding.
    remarks_[i]->bindText(output::PADR(entry_.observa[i], 60));
    remarks_[i]->setMinimumWidth(420);
  }

  // Each editable number is checked when it is left. A refused value keeps the focus in its field,
  // and an accepted one updates amount and total.
  price_->setCheck([this](ui::EditField& f) { return checkNumber(f, EntryNumber::kPrecio); });
  quantity_->setCheck([this](ui::EditField& f) { return checkNumber(f, EntryNumber::kCantidad); });
  vat_->setCheck([this](ui::EditField& f) { return checkNumber(f, EntryNumber::kIva); });

  auto* form = ui::rightAlignedForm();
  form->addRow(QStringLiteral("Tipo:"), ui::widgetRow({expense_, income_}));
  form->addRow(ui::captionFor("&Fecha:", date_), date_);
  form->addRow(ui::captionFor("C&oncepto:", concept_), concept_);
  form->addRow(ui::captionFor("&Precio:", price_), price_);
  form->addRow(ui::captionFor("Ca&ntidad:", quantity_), quantity_);
  form->addRow(QStringLiteral("Importe:"), amount_);
  form->addRow(ui::captionFor("I.&V.A.:", vat_), vat_);
  form->addRow(QStringLiteral("Total:"), total_);
  form->addRow(ui::captionFor("G&rupo:", group_), group_);
  form->addRow(ui::captionFor("O&bservaciones:", remarks_[0]), remarks_[0]);
  form->addRow(QString(), remarks_[1]);
  form->addRow(QString(), remarks_[2]);

  auto* accept = ui::dialogButton("ACEPTAR", "Aceptar", "Grabar los cambios", "acceptButton", this);
  auto* cancel = ui::dialogButton("CANCELAR", "Cancelar", "Cancelar la edición", "cancelButton", this);
  accept->setDefault(true);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(ui::buttonRow({accept, cancel}));
  connect(accept, &QPushButton::clicked, this, &GastosDialog::acceptEntry);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(expense_, &QRadioButton::toggled, this, &GastosDialog::showType);
  // This gives the initial background. Later toggles of the Gasto radio call showType again.
  showType();
  date_->setFocus();
}

GastosDialog::~GastosDialog() = default;

// The Window role is what autoFillBackground paints, so the whole dialog takes the colour of the
// type.
void GastosDialog::showType() {
  QPalette p = palette();
  p.setColor(QPalette::Window, ui::windowsColour(expense_->isChecked() ? kExpenseColour : kIncomeColour));
  setPalette(p);
}

// readFields runs first so entry_ holds the other fields' current values, and the new value is
// judged together with them. For example, price 1000 with quantity 20000 gives an amount of
// 20,000,000, which is above 9,999,999.99, so the alert is shown and false is returned.
bool GastosDialog::checkNumber(ui::EditField& field, EntryNumber which) {
  readFields();
  const double value = field.numberValue().value;
  if (const auto refusal = amountRefusal(entry_, which, value)) {
    ui_.alert(*refusal, kAttentionTitle);
    return false;
  }
  recompute();
  return true;
}

void GastosDialog::readFields() {
  // An unchecked Ingreso is stored as Tipo 1.
  entry_.tipo = income_->isChecked() ? 2 : 1;
  entry_.fecha = date_->dateValue();
  entry_.concepto = output::PADR(toTable(concept_->currentText()), 30);
  entry_.precio = price_->numberValue().value;
  entry_.cantidad = quantity_->numberValue().value;
  entry_.iva = vat_->numberValue().value;
  // The code is characters 1 to 3 of the item, for example " 001 - Luz" gives "001". A blank combo
  // gives "".
  entry_.codigo = groupCodeOfItem(toTable(group_->currentText()));
  for (int i = 0; i < 3; ++i) entry_.observa[i] = remarks_[i]->textValue();
}

// The computed amount and total are bound again with the same picture they were created with.
void GastosDialog::recompute() {
  ACTUALIZA(entry_);
  amount_->bindNumber(output::Number(entry_.importe), "@E 99,999,999.99");
  total_->bindNumber(output::Number(entry_.total), "@E 99,999,999.99");
}

// checkAll runs every field's check, and a refusal stops here. The fields are then read again,
// because the last field edited may not have been left yet.
void GastosDialog::acceptEntry() {
  if (!ui::EditField::checkAll(this)) return;
  readFields();
  ACTUALIZA(entry_);
  // A blank group refuses the entry and puts the focus on the group combo.
  if (!COMPRUEBA(ui_, toTable(group_->currentText()))) {
    group_->setFocus();
    return;
  }
  // accept() is called before saving. saved_ records whether the write went through, and
  // learnConcept runs whether or not it did.
  accept();
  saved_ = saveEntry(ui_, ws_, entry_, isNew_);
  learnConcept(ui_, ws_, concepts_, entry_.concepto);
}

// The function returns only after the dialog closes. The result tells the caller whether a record
// was written.
bool CONTROLGASTOS(QWidget* parent, ui::UiPort& ui, store::Workspace& ws, const QString& title, bool isNew,
                   const std::string& key, const std::vector<std::string>& groups, std::vector<std::string>& concepts) {
  GastosDialog dialog(ui, ws, title, isNew, key, groups, concepts, parent);
  dialog.exec();
  return dialog.saved();
}

}  // namespace canalix::accounting
