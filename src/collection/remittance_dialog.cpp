/*
 * Builds the Qt dialogs of the remittances: the Norma 19 and SEPA option forms, the receipts
 * summary and the announcement of a generated file with its listing. Each option dialog copies its
 * options struct into options_, shows every value in a widget, and options() copies options_ again
 * and overwrites it from the widgets, so values without a widget pass through unchanged. The
 * destination folder is the exception: the folder row's button writes the chosen folder straight
 * into options_.folder, and options() returns it from there. Table texts are Windows-1252 and are
 * turned into UTF-8 before any widget shows them.
 */
#include "collection/remittance_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "members/bank_codes.h"
#include "output/cp1252.h"
#include "output/print_job_qt.h"
#include "output/number_format.h"
#include "output/text_format.h"
#include "ui/qt/bitmap_icons.h"
#include "ui/qt/edit_field.h"
#include "ui/qt/form_layout.h"
#include "ui/qt/qt_text.h"

namespace canalix::collection {
namespace {

// Every string read from a table goes through here: Windows-1252 to UTF-8, then to QString, so
// accented characters show correctly.
QString fromTable(const std::string& text) { return ui::toQt(output::utf8FromCp1252(text)); }

// The centred banner at the top of both remittance dialogs; giving it the parent makes Qt delete
// it with the dialog.
QLabel* heading(const char* text, QWidget* parent) {
  auto* l = new QLabel(QString::fromUtf8(text), parent);
  l->setAlignment(Qt::AlignCenter);
  l->setStyleSheet("background: rgb(0, 200, 200); color: black; font-weight: bold; padding: 6px;");
  return l;
}

// The count and the list of the selection's keys.
QWidget* selectionBox(const std::vector<std::string>& keys, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* v = new QVBoxLayout(box);
  v->setContentsMargins(0, 0, 0, 0);
  // The count is the number of keys passed, and the list below holds one row per key in the same
  // order.
  v->addWidget(new QLabel(QString::number(keys.size()) + " recibos seleccionados", box));
  auto* list = new QListWidget(box);
  list->setStyleSheet("background: rgb(192, 192, 192);");
  for (const std::string& k : keys) list->addItem(fromTable(k));
  list->setMinimumWidth(260);
  v->addWidget(list, 1);
  return box;
}

// The widget is bound to a copy of `value`, so editing it never changes the caller's string; the
// typed text is read back with textValue().
ui::EditField* textField(const std::string& value, std::string_view picture, QWidget* parent) {
  auto* f = new ui::EditField(parent);
  f->bindText(value, picture);
  return f;
}
ui::EditField* dateField(store::Date value, QWidget* parent) {
  auto* f = new ui::EditField(parent);
  f->bindDate(value);
  return f;
}

// The destination folder shown, and the button that chooses it.
QWidget* folderRow(ui::UiPort& ui, std::string& folder, QLabel*& shown, QWidget* parent) {
  shown = new QLabel(fromTable(folder), parent);
  shown->setStyleSheet("background: rgb(255, 200, 100); color: black; padding: 3px;");
  shown->setMinimumWidth(280);
  auto* choose = new QToolButton(parent);
  choose->setIcon(ui::bitmapIcon("CARPETA"));
  choose->setToolTip(QString::fromUtf8("Seleccionar unidad/carpeta de destino del fichero"));
  QObject::connect(choose, &QToolButton::clicked, parent, [&ui, &folder, shown] {
    // chooseRemittanceFolder returns an empty string when the chooser gives no answer, so
    // cancelling it also empties the stored folder and the label.
    folder = chooseRemittanceFolder(ui, folder);
    shown->setText(fromTable(folder));
  });
  return ui::widgetRow({shown, choose});
}

// Accept is the default button, so Enter accepts. Accept and Cancel end exec() with
// QDialog::accept and reject, which is how a caller tells them apart.
QHBoxLayout* acceptCancel(QDialog* d, const char* acceptTip, const char* cancelTip) {
  auto* ok = ui::dialogButton("ACEPTAR", "    Aceptar", acceptTip, "aceptar", d);
  auto* cancel = ui::dialogButton("CANCELAR", "    Cancelar", cancelTip, "cancelar", d);
  ok->setDefault(true);
  QObject::connect(ok, &QPushButton::clicked, d, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, d, &QDialog::reject);
  return ui::buttonRow({ok, cancel});
}

}  // namespace

// The chooser opens where destinationFolder(start) points, so a drive root or a bare drive letter
// opens it in the place that function maps them to. The chosen path comes back as table text, or
// as an empty string when nothing was chosen.
std::string chooseRemittanceFolder(ui::UiPort& ui, const std::string& start) {
  const auto chosen = ui.chooseFolder("Selecionar carpeta de destino del fichero de remesas",
                                      destinationFolder(start));
  return chosen ? output::cp1252FromUtf8(chosen->string()) : std::string();
}

// --- NORMA19 ----------------------------------------------------------------------

Norma19Dialog::Norma19Dialog(ui::UiPort& ui, const std::vector<std::string>& keys, Norma19Options o,
                             const std::string& number, int year, QWidget* parent)
    : QDialog(parent), ui_(ui), options_(std::move(o)) {
  setWindowTitle(QString::fromUtf8("Norma 19"));
  auto* v = new QVBoxLayout(this);
  v->addWidget(heading("ADEUDOS EN CUENTA POR REMESAS BANCARIAS NORMA 19", this));
  auto* row = new QHBoxLayout;
  row->addWidget(selectionBox(keys, this));
  auto* form = ui::rightAlignedForm();
  // The receipt number and year are only shown: no widget edits them and options() does not return
  // them.
  auto* period = new QLabel(fromTable(number) + " / " + QString::number(year), this);
  period->setStyleSheet("background: rgb(255, 150, 50); color: black; padding: 3px;");
  form->addRow(QString::fromUtf8("Recibo / año:"), period);
  // Each text default is padded with PADR to the width of its field (12 for the file name, 20 for
  // the account, 3 for the suffix), so the field opens at its full length.
  name_ = textField(output::PADR(options_.fileName, 12), "@!", this);
  form->addRow(QString::fromUtf8("Nombre del fichero:"), name_);
  listing_ = new QCheckBox(QString::fromUtf8("Ver el contenido del fichero"), this);
  listing_->setChecked(options_.showListing);
  form->addRow(QString(), listing_);
  readings_ = new QCheckBox(QString::fromUtf8("Incluir las lecturas de cada recibo"), this);
  readings_->setChecked(options_.includeReadings);
  form->addRow(QString(), readings_);
  charge_ = dateField(options_.chargeDate, this);
  form->addRow(QString::fromUtf8("Fecha de cargo:"), charge_);
  issue_ = dateField(options_.issueDate, this);
  form->addRow(QString::fromUtf8("Fecha de emisión:"), issue_);
  account_ = textField(output::PADR(options_.account, 20), "@R 9999-9999-99-9999999999", this);
  // The account is checked with VALIDACUENTA on the field's current text. The lambda reaches ui_
  // through `this`, so the check works only while the dialog exists.
  account_->setCheck([this](ui::EditField& f) { return members::VALIDACUENTA(f.textValue(), 1, ui_); });
  form->addRow(QString::fromUtf8("Cuenta de abono:"), account_);
  suffix_ = textField(output::PADR(options_.suffix, 3), "999", this);
  form->addRow(QString::fromUtf8("Sufijo:"), suffix_);
  // Bound to options_.folder, not to a copy, so the folder chosen here is what options() returns.
  form->addRow(QString::fromUtf8("Carpeta de destino:"), folderRow(ui_, options_.folder, folder_, this));
  row->addLayout(form, 1);
  v->addLayout(row, 1);
  v->addLayout(acceptCancel(this, " Generar fichero y copiarlo en el destino indicado ", " Cancelar proceso "));
}

// Starts from options_ so the folder and any member without a widget keep their values. The edit
// fields must still exist, because their current text and dates are read here.
Norma19Options Norma19Dialog::options() const {
  Norma19Options o = options_;
  o.fileName = name_->textValue();
  o.showListing = listing_->isChecked();
  o.includeReadings = readings_->isChecked();
  o.chargeDate = charge_->dateValue();
  o.issueDate = issue_->dateValue();
  o.account = account_->textValue();
  o.suffix = suffix_->textValue();
  return o;
}

// --- NORMA19SEPA ----------------------------------------------------------------------

SepaDialog::SepaDialog(ui::UiPort& ui, const std::vector<std::string>& keys, SepaOptions o, QWidget* parent)
    : QDialog(parent), ui_(ui), options_(std::move(o)) {
  setWindowTitle(QString::fromUtf8("Adeudos directos SEPA"));
  auto* v = new QVBoxLayout(this);
  v->addWidget(heading("ADEUDOS EN CUENTA POR REMESAS BANCARIAS NORMA C19.14 - ADEUDOS DIRECTOS SEPA", this));
  auto* row = new QHBoxLayout;
  row->addWidget(selectionBox(keys, this));
  auto* right = new QVBoxLayout;
  auto* form = ui::rightAlignedForm();
  name_ = textField(output::PADR(options_.fileName, 20), "@!", this);
  form->addRow(QString::fromUtf8("Nombre del fichero:"), name_);
  format_ = new QComboBox(this);
  // The order of the items matters: index 0 is the flat form and index 1 is XML. Both the
  // constructor and options() rely on that mapping.
  format_->addItem(ui::toQt(std::string(kSepaFlatChoice)));
  format_->addItem(ui::toQt(std::string(kSepaXmlChoice)));
  format_->setCurrentIndex(options_.xml ? 1 : 0);
  format_->setToolTip(QString::fromUtf8("Forma del fichero que se entrega al banco"));
  form->addRow(QString::fromUtf8("Formato del fichero:"), format_);
  listing_ = new QCheckBox(QString::fromUtf8("Ver el contenido del fichero"), this);
  listing_->setChecked(options_.showListing);
  form->addRow(QString(), listing_);
  collection_ = dateField(options_.collectionDate, this);
  form->addRow(QString::fromUtf8("Fecha de cobro:"), collection_);
  creation_ = dateField(options_.creationDate, this);
  form->addRow(QString::fromUtf8("Fecha de creación del fichero:"), creation_);
  right->addLayout(form);

  auto* accounts = new QGroupBox(QString::fromUtf8("Cuenta de abono"), this);
  auto* grid = new QGridLayout(accounts);
  grid->addWidget(new QLabel("IBAN", accounts), 0, 1);
  grid->addWidget(new QLabel("Cuenta", accounts), 0, 2);
  grid->addWidget(new QLabel("Sufijo", accounts), 0, 3);
  // Three credit accounts, each with a radio button, an IBAN prefix label, the account field and
  // the suffix field. options_.chosen counts from 1, so chosen = 2 checks choices_[1]; any value
  // outside 1 to 3 leaves no button checked.
  for (int i = 0; i < 3; ++i) {
    const size_t k = size_t(i);
    choices_[k] = new QRadioButton(QString::fromUtf8("Cuenta %1").arg(i + 1), accounts);
    choices_[k]->setChecked(options_.chosen == i + 1);
    // The prefix shown is CALCULARIBAN of the stored account. The connection below recomputes it
    // whenever that account field changes.
    prefixes_[k] = new QLabel(fromTable(members::CALCULARIBAN(options_.accounts[k])), accounts);
    prefixes_[k]->setStyleSheet("background: palette(window); color: black; border: 1px solid #b0b0b0; padding: 2px;");
    prefixes_[k]->setMinimumWidth(48);
    accounts_[k] = textField(output::PADR(options_.accounts[k], 20), "@R 9999-9999-99-9999999999", accounts);
    suffixes_[k] = textField(output::PADR(options_.suffixes[k], 3), "999", accounts);
    // The account and suffix can be edited only while their own radio button is checked. `k` is
    // captured by value, so each lambda keeps its own row.
    accounts_[k]->setEditableWhen([this, k] { return choices_[k]->isChecked(); });
    suffixes_[k]->setEditableWhen([this, k] { return choices_[k]->isChecked(); });
    accounts_[k]->setCheck([this](ui::EditField& f) { return members::VALIDACUENTA(f.textValue(), 1, ui_); });
    connect(accounts_[k], &ui::EditField::valueChanged, this,
            [this, k] { prefixes_[k]->setText(fromTable(members::CALCULARIBAN(accounts_[k]->textValue()))); });
    // Radio buttons that share a parent are exclusive, so one choice toggles two buttons.
    // Refreshing all six fields makes each re-read its editable rule after either toggle.
    connect(choices_[k], &QRadioButton::toggled, this, [this] {
      for (size_t j = 0; j < 3; ++j) {
        accounts_[j]->refresh();
        suffixes_[j]->refresh();
      }
    });
    grid->addWidget(choices_[k], i + 1, 0);
    grid->addWidget(prefixes_[k], i + 1, 1);
    grid->addWidget(accounts_[k], i + 1, 2);
    grid->addWidget(suffixes_[k], i + 1, 3);
  }
  right->addWidget(accounts);

  auto* parties = ui::rightAlignedForm();
  // The creditor and presenter names are padded to 40 and their NIFs to 9.
  creditorName_ = textField(output::PADR(options_.creditorName, 40), "@!", this);
  creditorNif_ = textField(output::PADR(options_.creditorNif, 9), "@!", this);
  presenterName_ = textField(output::PADR(options_.presenterName, 40), "@!", this);
  presenterNif_ = textField(output::PADR(options_.presenterNif, 9), "@!", this);
  parties->addRow(QString::fromUtf8("Acreedor:"), ui::widgetRow({creditorName_, creditorNif_}));
  parties->addRow(QString::fromUtf8("Presentador:"), ui::widgetRow({presenterName_, presenterNif_}));
  parties->addRow(QString::fromUtf8("Carpeta de destino:"), folderRow(ui_, options_.folder, folder_, this));
  right->addLayout(parties);
  row->addLayout(right, 1);
  v->addLayout(row, 1);
  v->addLayout(acceptCancel(this, "Generar fichero y copiarlo en el destino indicado", "Cancelar el proceso"));
}

SepaOptions SepaDialog::options() const {
  SepaOptions o = options_;
  o.fileName = name_->textValue();
  o.showListing = listing_->isChecked();
  o.xml = format_->currentIndex() == 1;
  o.collectionDate = collection_->dateValue();
  o.creationDate = creation_->dateValue();
  // o.chosen takes the row of the checked button. When no button is checked it keeps
  // options_.chosen.
  for (size_t k = 0; k < 3; ++k) {
    o.accounts[k] = accounts_[k]->textValue();
    o.suffixes[k] = suffixes_[k]->textValue();
    if (choices_[k]->isChecked()) o.chosen = int(k) + 1;
  }
  o.creditorName = creditorName_->textValue();
  o.creditorNif = creditorNif_->textValue();
  o.presenterName = presenterName_->textValue();
  o.presenterNif = presenterNif_->textValue();
  return o;
}

// --- RESUMEN ---------------------------------------------------------------------------

SummaryDialog::SummaryDialog(const Summary& s, QWidget* parent) : QDialog(parent) {
  setWindowTitle(ui::toQt(s.title));
  auto* grid = new QGridLayout(this);
  // Every figure is a right-aligned label, bold unless told otherwise, with the column's colour
  // appended to its style.
  const auto cell = [this](const QString& text, const char* style, bool bold = true) {
    auto* l = new QLabel(text, this);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setStyleSheet(QString("padding: 3px 8px; ") + style + (bold ? " font-weight: bold;" : ""));
    return l;
  };
  const auto money = [](double v) { return QString::fromStdString(output::ALLTRIM(output::STR(v, 12, 2))); };
  struct Col {
    const char* title;
    // A reference into `s`: the figures are copied into the labels during construction, so `s`
    // only has to live that long.
    const Column& c;
    const char* light;
    const char* strong;
  };
  const Col cols[] = {
      {"Todos", s.all, "background: rgb(155, 255, 255); color: black;", "background: rgb(0, 255, 255); color: black;"},
      {"Cobrados", s.paid, "background: rgb(100, 255, 100); color: black;", "background: rgb(0, 255, 0); color: black;"},
      {"Pendientes", s.pending, "background: rgb(255, 100, 100); color: black;",
       "background: rgb(255, 0, 0); color: white;"},
  };
  // Row r of these titles sits at grid row r + 1 and column c of cols at grid column c + 1.
  // "Pendientes", for example, lands in column 3, and its Total sits at row 3 in the strong
  // colour.
  const char* rows[] = {"Importe", "Recargo", "Total", "Número de recibos", "Recibos con recargo"};
  for (int r = 0; r < 5; ++r) grid->addWidget(new QLabel(QString::fromUtf8(rows[r]), this), r + 1, 0);
  for (int c = 0; c < 3; ++c) {
    const Col& col = cols[c];
    auto* title = new QLabel(QString::fromUtf8(col.title), this);
    title->setAlignment(Qt::AlignCenter);
    grid->addWidget(title, 0, c + 1);
    grid->addWidget(cell(money(col.c.amount), col.light), 1, c + 1);
    grid->addWidget(cell(money(col.c.surcharge), col.light), 2, c + 1);
    grid->addWidget(cell(money(col.c.total()), col.strong), 3, c + 1);
    grid->addWidget(cell(QString::number(col.c.receipts), col.light), 4, c + 1);
    grid->addWidget(cell(QString::number(col.c.withSurcharge), col.light), 5, c + 1);
  }
  // The total of measuring units takes row 6, with its value in column 1 only.
  grid->addWidget(new QLabel(QString::fromUtf8("Total unidades de medida (") + fromTable(s.unitName) + ")", this), 6, 0);
  grid->addWidget(cell(money(s.units), "background: rgb(0, 255, 0); color: black;"), 6, 1);
  auto* exit = ui::dialogButton("SALIDA", "    Salir", " Salir ", "salir", this);
  connect(exit, &QPushButton::clicked, this, &QDialog::accept);
  // The exit button's row spans all four grid columns.
  grid->addLayout(ui::buttonRow({exit}), 7, 0, 1, 4);
}

// --- SALIDAFI ----------------------------------------------------------------------------

void SALIDAFI(QWidget* parent, ui::UiPort& ui, const Announcement& a) {
  // The dialog lives on the stack and exec() blocks. The print handler keeps `ui` and `a` by
  // reference, which holds only because they outlive this call.
  QDialog d(parent);
  d.setWindowTitle(ui::toQt("Contenido del fichero  " + a.fileName));
  auto* v = new QVBoxLayout(&d);
  QFont bold = d.font();
  bold.setBold(true);
  for (const std::string& text :
       {"El fichero " + a.fileName + " ha sido generado y grabado en la carpeta:", std::string(20, ' ') + a.folder}) {
    auto* l = new QLabel(ui::toQt(text), &d);
    l->setFont(bold);
    v->addWidget(l);
  }
  auto* box = new QPlainTextEdit(&d);
  box->setReadOnly(true);
  // The listing's lines end in CR LF. Turning each into "\n" stops the plain-text box from showing
  // doubled line breaks.
  box->setPlainText(ui::toQt(a.listing).replace("\r\n", "\n"));
  // The Monospace hint lets Qt pick another fixed-width font when Liberation Mono is missing, so
  // the listing's columns stay aligned.
  QFont mono("Liberation Mono");
  mono.setStyleHint(QFont::Monospace);
  box->setFont(mono);
  box->setStyleSheet("background: rgb(255, 234, 175); color: black;");
  // Wide enough for 92 characters of that font plus 30 pixels, enough for the listing's
  // 90-character lines without wrapping.
  box->setMinimumSize(QFontMetrics(mono).horizontalAdvance(QString(92, 'x')) + 30, 320);
  // The box opens scrolled to the last lines of the listing.
  box->moveCursor(QTextCursor::End);
  v->addWidget(box, 1);
  auto* print = ui::dialogButton("PRINT", "    Imprimir", " Imprimir el listado de la remesa ", "imprimir", &d);
  QObject::connect(print, &QPushButton::clicked, &d, [&ui, &a] {
    // The preview draws the listing with LISTADOREMESA, the same Announcement that is shown in the
    // box.
    output::previewJob(ui, "Remesa " + a.fileName, [&ui, &a](output::PageCanvas& job) { LISTADOREMESA(job, ui, a); },
                       true);
  });
  auto* exit = ui::dialogButton("SALIDA", "    Salir", "Salir", "salir", &d);
  QObject::connect(exit, &QPushButton::clicked, &d, &QDialog::accept);
  v->addLayout(ui::buttonRow({print, exit}));
  d.exec();
}

}  // namespace canalix::collection
