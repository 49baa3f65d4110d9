/*
 * Holds the two modal editors: one for a cash book movement and one for a cash count. Each
 * constructor reads its starting values with readCashMovement or readCashCount, from the record
 * the area stands on or as blanks for a new entry, and builds EditFields bound to those values.
 * Each accept() runs the fields' checks, gathers the values into a CashMovement or CashCount, and
 * hands them to saveCashMovement or saveCashCount, which do the locked write. CONTROLCAJA and
 * CONTROLARQUEO run a dialog modally and return only whether a record was written, so Cancel and a
 * failed write both give false.
 */
#include "accounting/cash_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "output/date_format.h"
#include "ui/qt/bitmap_icons.h"
#include "ui/qt/browse_list.h"
#include "ui/qt/edit_field.h"
#include "ui/qt/qt_text.h"

namespace canalix::accounting {
namespace {

// setAutoDefault(false) keeps a focused button from becoming the dialog's default, so Enter in a
// field does not press it.
QPushButton* button(const QString& text, const QString& tip, std::string_view bitmap, QWidget* parent) {
  auto* b = new QPushButton(ui::bitmapIcon(bitmap), text, parent);
  b->setToolTip(tip);
  b->setAutoDefault(false);
  return b;
}

// Each button's click is wired straight to accept or reject. A dialog's own accept() override is
// what validates and saves.
QDialogButtonBox* okCancel(QDialog* dialog, const QString& okTip, const QString& cancelTip) {
  auto* buttons = new QDialogButtonBox(dialog);
  QPushButton* ok = button("Aceptar", okTip, "ACEPTAR", dialog);
  QPushButton* cancel = button("Cancelar", cancelTip, "CANCELAR", dialog);
  buttons->addButton(ok, QDialogButtonBox::AcceptRole);
  buttons->addButton(cancel, QDialogButtonBox::RejectRole);
  QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  return buttons;
}

// The picture "99999" limits a count to five digits, 0 to 99999.
ui::EditField* countField(int value, QWidget* parent) {
  auto* f = new ui::EditField(parent);
  f->bindNumber(output::Number(value, 5, 0), "99999");
  QFont bold = f->font();
  bold.setBold(true);
  f->setFont(bold);
  return f;
}

QString denominationText(const Denomination& d) { return ui::toQt(d.label) + ":"; }

}  // namespace

CashEntryDialog::CashEntryDialog(ui::UiPort& ui, store::WorkArea& caja, const QString& title, bool isNew,
                                 QWidget* parent)
    : QDialog(parent), ui_(ui), caja_(caja), isNew_(isNew) {
  setWindowTitle(title);
  // A new entry starts from today, amount 0, blank texts and money in. Otherwise it starts from
  // the current CAJA record, whose stored amount may be negative.
  const CashMovement m = readCashMovement(caja, isNew, output::DATE());
  auto* type = new QGroupBox("Tipo de apunte", this);
  in_ = new QRadioButton("&Entrada de dinero", type);
  out_ = new QRadioButton("&Salida de dinero", type);
  (m.tipo == kCashOut ? out_ : in_)->setChecked(true);
  auto* typeLayout = new QHBoxLayout(type);
  typeLayout->addWidget(in_);
  typeLayout->addWidget(out_);
  // Changing the choice between the two buttons always toggles in_, on or off, so this single
  // connection repaints on every change of type.
  connect(in_, &QRadioButton::toggled, this, &CashEntryDialog::paintType);

  date_ = new ui::EditField(this);
  date_->bindDate(m.fecha);
  amount_ = new ui::EditField(this);
  amount_->bindNumber(output::Number(m.importe, 14, 2), "@E 99,999,999.99");
  // A value the table cannot hold is refused here, and the focus stays.
  amount_->setCheck([this](ui::EditField& f) {
    if (cashAmountFits(f.numberValue().value, tipo())) return true;
    ui_.alert(kCashAmountTooWide, " ¡¡¡ Atención !!!");
    return false;
  });
  concept_ = new ui::EditField(this);
  concept_->bindText(m.concepto);
  customer_ = new ui::EditField(this);
  customer_->bindText(m.cliente);

  auto* form = new QFormLayout;
  form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
  form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
  form->addRow("&Fecha:", date_);
  form->addRow("&Importe:", amount_);
  form->addRow("&Concepto:", concept_);
  form->addRow("Cliente/&Proveedor:", customer_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(type);
  layout->addLayout(form);
  layout->addWidget(okCancel(this, "Grabar los cambios", "Cancelar la edición"));
  setAutoFillBackground(true);
  // Paints the background once for the starting type, since no toggle signal has fired yet.
  paintType();
  date_->setFocus();
}

int CashEntryDialog::tipo() const { return out_->isChecked() ? kCashOut : kCashIn; }

void CashEntryDialog::paintType() {
  QPalette p = palette();
  p.setColor(QPalette::Window, ui::windowsColour(tipo() == kCashOut ? kCashOutColour : kCashInColour));
  setPalette(p);
}

// A refused field check leaves the dialog open with nothing saved.
void CashEntryDialog::accept() {
  if (!ui::EditField::checkAll(this)) return;
  CashMovement m;
  m.fecha = date_->dateValue();
  m.importe = amount_->numberValue().value;
  m.concepto = concept_->textValue();
  m.cliente = customer_->textValue();
  m.tipo = tipo();
  // Keeps the dialog open with the amount selected, so only the amount has to be retyped.
  if (!cashAmountFits(m.importe, m.tipo)) {  // the type switched after the amount was left
    ui_.alert(kCashAmountTooWide, " ¡¡¡ Atención !!!");
    amount_->selectForRetyping();
    return;
  }
  // The dialog closes whether or not the write succeeded, and saved_ records which happened.
  saved_ = saveCashMovement(ui_, caja_, isNew_, m);
  QDialog::accept();
}

CashCountDialog::CashCountDialog(ui::UiPort& ui, store::WorkArea& arqueo, const QString& title, bool isNew,
                                 QWidget* parent)
    : QDialog(parent), ui_(ui), arqueo_(arqueo), isNew_(isNew) {
  setWindowTitle(title);
  // For a new count, or when the area is at end of file, every count is zero and the date is
  // today.
  const CashCount c = readCashCount(arqueo, isNew, output::DATE());
  auto* notes = new QGroupBox("Billetes", this);
  auto* notesForm = new QFormLayout(notes);
  notesForm->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
  for (size_t i = 0; i < kBanknotes.size(); ++i) {
    notes_[i] = countField(c.notes[i], this);
    notesForm->addRow(denominationText(kBanknotes[i]), notes_[i]);
  }
  auto* coins = new QGroupBox("Monedas", this);
  auto* coinsForm = new QFormLayout(coins);
  coinsForm->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
  for (size_t i = 0; i < kCoins.size(); ++i) {
    coins_[i] = countField(c.coins[i], this);
    coinsForm->addRow(denominationText(kCoins[i]), coins_[i]);
  }
  auto* other = new QGroupBox("Cheques y fecha", this);
  auto* otherForm = new QFormLayout(other);
  otherForm->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
  cheques_ = countField(c.cheques, this);
  chequeAmount_ = new ui::EditField(this);
  // The picture "99999.99" limits the cheques' amount to the width of a cheque amount.
  chequeAmount_->bindNumber(output::Number(c.chequeAmount, 8, 2), "99999.99");
  // The amount can be edited only while the cheque count is above zero. Refreshing on each change
  // of the count updates that state as the user types.
  chequeAmount_->setEditableWhen([this] { return cheques_->numberValue().value > 0; });
  connect(cheques_, &ui::EditField::valueChanged, chequeAmount_, &ui::EditField::refresh);
  date_ = new ui::EditField(this);
  date_->bindDate(c.fecha);
  otherForm->addRow("Nº de c&heques:", cheques_);
  otherForm->addRow("Importe de los cheq&ues:", chequeAmount_);
  otherForm->addRow("&Fecha del arqueo:", date_);

  auto* columns = new QHBoxLayout;
  columns->addWidget(notes);
  columns->addWidget(coins);
  columns->addWidget(other, 0, Qt::AlignTop);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(columns);
  layout->addWidget(okCancel(this, " Grabar y Salir ", " Salir sin grabar "));
  // The focus starts on the first field of the notes column, the highest banknote.
  notes_[0]->setFocus();
}

void CashCountDialog::accept() {
  if (!ui::EditField::checkAll(this)) return;
  CashCount c;
  c.fecha = date_->dateValue();
  // Counts are cast to int, so any fraction is dropped. The picture allows no decimals anyway.
  for (size_t i = 0; i < notes_.size(); ++i) c.notes[i] = int(notes_[i]->numberValue().value);
  for (size_t i = 0; i < coins_.size(); ++i) c.coins[i] = int(coins_[i]->numberValue().value);
  c.cheques = int(cheques_->numberValue().value);
  c.chequeAmount = chequeAmount_->numberValue().value;
  // saveCashCount stores the cheques' amount as 0 when the count is 0, whatever was left in the
  // field.
  saved_ = saveCashCount(ui_, arqueo_, isNew_, c);
  QDialog::accept();
}

// A modal run whose result tells the caller whether CAJA was written. It is false on Cancel as
// well as on a refused or failed write.
bool CONTROLCAJA(QWidget* parent, ui::UiPort& ui, store::WorkArea& caja, const QString& title, bool isNew) {
  CashEntryDialog dialog(ui, caja, title, isNew, parent);
  dialog.exec();
  return dialog.saved();
}

bool CONTROLARQUEO(QWidget* parent, ui::UiPort& ui, store::WorkArea& arqueo, const QString& title, bool isNew) {
  CashCountDialog dialog(ui, arqueo, title, isNew, parent);
  dialog.exec();
  return dialog.saved();
}

}  // namespace canalix::accounting
