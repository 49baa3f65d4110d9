// The SEPA data dialog. Controls are named after the fields they edit, so
// that tests find them by the record's vocabulary.
#include "members/account_sepa_dialog.h"

#include <QApplication>
#include <stdexcept>

#include "members/sepa_mandate.h"
#include "output/date_format.h"
#include "output/external_program.h"
#include "output/word_processor_qt.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "output/cp1252.h"
#include "output/text_format.h"
#include "ui/qt/bitmap_icons.h"
#include "ui/qt/edit_field.h"
#include "ui/qt/form_layout.h"
#include "ui/qt/qt_text.h"

namespace canalix::members {
namespace {

using ui::toQt;

// This must stay equal to the mandate width used by saveSepaData in account_sepa.cpp, or the field
// would show a different length than is saved.
constexpr int kMandateWidth = 35;

// A read-only line showing `utf8`, wide enough for `width` characters.
QLineEdit* shownText(const std::string& utf8, int width, const char* name) {
  auto* line = new QLineEdit(toQt(utf8));
  line->setObjectName(name);
  line->setReadOnly(true);
  // The line takes no focus, so Tab skips it. Its base colour is set to the window colour below,
  // so it reads like a label.
  line->setFocusPolicy(Qt::NoFocus);
  QPalette colours = line->palette();
  colours.setColor(QPalette::Base, colours.color(QPalette::Window));
  line->setPalette(colours);
  // The minimum width is four fifths of `width` capital Ws. For the IBAN, width 24 gives the room
  // of about 19 Ws.
  line->setMinimumWidth(line->fontMetrics().horizontalAdvance(QString(width, 'W')) * 4 / 5);
  return line;
}

}  // namespace

AccountSepaDialog::AccountSepaDialog(ui::UiPort& ui, store::Workspace& ws, store::WorkArea& area,
                                     std::string account, QWidget* parent, store::Date today)
    : QDialog(parent), ui_(ui), ws_(ws), area_(area), initial_(sepaDataOf(ws, area, account, today)),
      opener_(output::openInDesktop) {
  setObjectName("DATOSCUENTA");
  setWindowTitle(toQt(kSepaTitle));
  setProperty("helpTopic", "04. Socios");

  auto* layout = new QVBoxLayout(this);
  // buildAccountData creates bic_ and the other edit controls, so it must run before the focus
  // call at the end of the constructor.
  layout->addWidget(buildAccountData());
  layout->addWidget(buildCreditorData());

  auto* buttons = new QHBoxLayout;
  auto* print = new QPushButton(ui::bitmapIcon("PRINT"), "Mandato", this);
  print->setObjectName("sepaPrint");
  print->setToolTip(" Ver/Imprimir mandato  ");
  auto* acceptButton = new QPushButton("Aceptar", this);
  acceptButton->setObjectName("sepaAccept");
  acceptButton->setToolTip(" Grabar los cambios ");
  acceptButton->setDefault(true);
  auto* cancelButton = new QPushButton("Cancelar", this);
  cancelButton->setObjectName("sepaCancel");
  buttons->addWidget(print);
  buttons->addStretch();
  buttons->addWidget(acceptButton);
  buttons->addWidget(cancelButton);
  layout->addLayout(buttons);
  connect(print, &QPushButton::clicked, this, &AccountSepaDialog::printMandate);
  connect(acceptButton, &QPushButton::clicked, this, &AccountSepaDialog::accept);
  connect(cancelButton, &QPushButton::clicked, this, &AccountSepaDialog::reject);
  bic_->setFocus(Qt::OtherFocusReason);
}

AccountSepaDialog::~AccountSepaDialog() = default;

QWidget* AccountSepaDialog::buildAccountData() {
  auto* box = new QGroupBox("Cuenta del deudor");
  QFormLayout* f = ui::rightAlignedForm();
  box->setLayout(f);
  f->addRow("IBAN", shownText(initial_.iban, 24, "IBAN"));

  // A BIC not found is shown as such; the field is wide enough for the words.
  bic_ = new ui::EditField;
  bic_->setObjectName("BICBanco");
  // The field is as wide as the larger of 11 and the current text. This way the 12-character
  // not-found text is shown whole instead of cut to "No encuentr".
  bic_->bindText(output::PADR(initial_.bic, std::max<int>(11, int(initial_.bic.size()))), "@!");
  // The check runs checkBic on the typed text, so only 8 or 11 characters, or no BIC, pass.
  bic_->setCheck([this](ui::EditField& field) { return showVerdict(checkBic(field.textValue()), ui_); });
  f->addRow("BIC", bic_);

  mandate_ = new ui::EditField;
  mandate_->setObjectName("RMandato");
  mandate_->bindText(output::PADR(initial_.mandate, kMandateWidth), "@!");
  f->addRow("Referencia del mandato", mandate_);

  date_ = new ui::EditField;
  date_->setObjectName("FMandato");
  date_->bindDate(initial_.date);
  f->addRow("Fecha de firma del mandato", date_);

  sequence_ = new QComboBox;
  sequence_->setObjectName("TAdeudo");
  int chosen = 0;
  const std::vector<std::string>& entries = sequenceEntries();
  for (size_t i = 0; i < entries.size(); ++i) {
    sequence_->addItem(toQt(entries[i]));
    // This picks the entry that begins with the stored code. An unknown code matches nothing and
    // leaves index 0, which is RCUR.
    if (entries[i].starts_with(initial_.sequence)) chosen = int(i);
  }
  sequence_->setCurrentIndex(chosen);
  f->addRow("Tipo de adeudo", sequence_);
  return box;
}

QWidget* AccountSepaDialog::buildCreditorData() {
  auto* box = new QGroupBox("Datos del acreedor");
  QFormLayout* f = ui::rightAlignedForm();
  box->setLayout(f);
  const std::array<std::string, 6> creditor = creditorFields(ws_);
  const char* captions[] = {"Nombre", "C.I.F.", "Domicilio", "Código postal", "Localidad", "Provincia"};
  const char* names[] = {"CoNombre", "CoCif", "CoDomi", "CoCpostal", "CoLoca", "CoProvin"};
  // These widths follow the order of captions and names, and they only size the read-only lines.
  const int widths[] = {45, 45, 50, 5, 20, 15};
  for (size_t i = 0; i < creditor.size(); ++i)
    f->addRow(captions[i], shownText(creditor[i], widths[i], names[i]));
  return box;
}

SepaData AccountSepaDialog::values() const {
  // Starting from initial_ keeps the IBAN, which the dialog does not edit.
  SepaData d = initial_;
  d.bic = bic_->textValue();
  d.mandate = mandate_->textValue();
  d.date = date_->dateValue();
  // The code is the first four characters of the chosen entry, so "FRST-Primer adeudo…" gives
  // "FRST".
  d.sequence = ui::fromQt(sequence_->currentText()).substr(0, 4);
  return d;
}

void AccountSepaDialog::printMandate() {
  // The values on screen, as they would be saved.
  if (!ui::EditField::checkAll(this)) return;
  try {
    MandateSetup setup;
    setup.dataDir = ws_.dataDir();
    setup.workFolder = output::processWorkFolder();
    setup.time = output::TIME();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The mandate is made from the values on screen, which may not be saved yet, and it is opened
    // through opener_. When a file is made, its path is kept in mandateFile_.
    const auto made = IMPRIMIRMANDATO(ui_, ws_, area_, values(), output::DATE(), setup, opener_);
    QApplication::restoreOverrideCursor();
    if (made) mandateFile_ = *made;
  } catch (const std::runtime_error& e) {
    ui_.stop(e.what());
  }
}

// If a check fails or the save fails, the dialog stays open. saved_ is set only after saveSepaData
// succeeds.
void AccountSepaDialog::accept() {
  if (!ui::EditField::checkAll(this)) return;
  if (!saveSepaData(ui_, area_, values(), sleep_)) return;
  saved_ = true;
  QDialog::accept();
}

bool DATOSADICIONALESCUENTA(QWidget* parent, ui::UiPort& ui, store::Workspace& ws, store::WorkArea& area,
                            std::string_view account) {
  // The dialog is modal. Cancel or closing the window leaves saved() false, so the caller learns
  // only whether the record was written.
  AccountSepaDialog dialog(ui, ws, area, std::string(account), parent);
  dialog.exec();
  return dialog.saved();
}

}  // namespace canalix::members
