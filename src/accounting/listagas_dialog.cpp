// The ledger's print dialog; see listagas_dialog.h.
#include "accounting/listagas_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "config/configuration.h"
#include "output/cp1252.h"
#include "output/text_format.h"
#include "ui/qt/bitmap_icons.h"
#include "ui/qt/edit_field.h"
#include "ui/qt/form_layout.h"
#include "ui/qt/qt_text.h"

namespace canalix::accounting {
namespace {

// Makes a radio button with a UTF-8 caption and a Latin-1 object name; the parent widget owns it,
// so it is never deleted here.
QRadioButton* radio(const char* text, const char* name, QWidget* parent) {
  auto* r = new QRadioButton(QString::fromUtf8(text), parent);
  r->setObjectName(QString::fromLatin1(name));
  return r;
}

// Makes a check box in the same way as radio(), already ticked when `on` is true.
QCheckBox* check(const char* text, const char* name, bool on, QWidget* parent) {
  auto* c = new QCheckBox(QString::fromUtf8(text), parent);
  c->setObjectName(QString::fromLatin1(name));
  c->setChecked(on);
  return c;
}

// Each box gets its own QButtonGroup, so a radio button excludes only the others in its own box.
// Widgets that are not radio buttons, such as the option check boxes, are laid out in the box but
// stay outside the group and are toggled independently.
QGroupBox* group(const char* title, std::initializer_list<QWidget*> widgets, QWidget* parent) {
  auto* box = new QGroupBox(QString::fromUtf8(title), parent);
  auto* layout = new QVBoxLayout(box);
  auto* buttons = new QButtonGroup(box);
  for (QWidget* w : widgets) {
    layout->addWidget(w);
    if (auto* r = qobject_cast<QRadioButton*>(w)) buttons->addButton(r);
  }
  return box;
}

}  // namespace

// The summary always goes to preview, whatever `preview` says. The detail goes to preview only
// when asked, otherwise straight to the printer. For example, kind 2 with preview false gives
// toPreview false, so detailPrintout gets direct true and its header carries today's date. When
// PRINTBEGIN returns false nothing is drawn and PRINTEND is skipped. The result of either printout
// is not looked at, so PRINTEND also runs after the "no entry" warning.
void REPORTEGAST(ui::UiPort& ui, store::Workspace& ws, const LedgerReport& report, bool preview,
                 const output::TPrinter::PreviewSink& sink) {
  const bool summary = report.kind == 1;
  const bool toPreview = summary || preview;
  output::TPrinter job(ui);
  // With no sink given, the job keeps its own preview target.
  if (sink) job.setPreviewSink(sink);
  if (!job.PRINTBEGIN(std::string(summary ? kSummaryDocument : kDetailDocument), false, toPreview, {}, true)) return;
  if (summary)
    summaryPrintout(ui, ws, job, report);
  else
    detailPrintout(ui, ws, job, report, !toPreview);
  job.PRINTEND();
}

ListaGasDialog::ListaGasDialog(ui::UiPort& ui, store::Workspace& ws, const std::string& key, QWidget* parent)
    : QDialog(parent), ui_(ui), ws_(ws), key_(key) {
  setModal(true);
  setWindowTitle(ui::toQt(kLedgerPrintTitle));
  // CoNombre is table text, so it is converted from Windows-1252 and trimmed, which is the form
  // LedgerReport::communityName expects.
  community_ = output::ALLTRIM(output::utf8FromCp1252(config::configurationRecord(ws).getText("CoNombre")));
  // The stored print options preselect the check boxes, and the date fields start on the quarter
  // before today's.
  const LedgerPrintFlags flags = readLedgerPrintFlags(ws);
  const DateRange range = proposedRange(store::today());

  auto* name = new QLabel(ui::toQt(community_), this);
  QFont bold = name->font();
  bold.setBold(true);
  name->setFont(bold);
  // The first four characters of the ledger key are the ledger year; substr cannot throw here
  // because it starts at position 0.
  auto* year = new QLabel(ui::toQt("Año " + key.substr(0, 4)), this);
  year->setObjectName(QStringLiteral("yearLabel"));
  year->setFont(bold);
  auto* printerTool = new QToolButton(this);
  printerTool->setIcon(ui::bitmapIcon("IMPRESORA"));
  printerTool->setToolTip(QStringLiteral(" Seleccionar impresora "));
  printerTool->setObjectName(QStringLiteral("printerTool"));

  summary_ = radio("&Resumen por grupos", "summaryRadio", this);
  detail_ = radio("&Desglose por grupos", "detailRadio", this);
  expenses_ = radio("&Gastos", "expensesRadio", this);
  income_ = radio("&Ingresos", "incomeRadio", this);
  wholeYear_ = radio("Todo el &año", "wholeYearRadio", this);
  range_ = radio("&Entre fechas", "rangeRadio", this);
  from_ = new ui::EditField(this);
  from_->setObjectName(QStringLiteral("fromField"));
  from_->bindDate(range.from);
  to_ = new ui::EditField(this);
  to_->setObjectName(QStringLiteral("toField"));
  to_->bindDate(range.to);
  allYears_ = check("&Todos los años", "allYearsBox", false, this);
  twoLines_ = check("Dos &líneas por apunte", "twoLinesBox", flags.twoLines, this);
  cellRules_ = check("&Cuadrícula", "cellRulesBox", flags.cellRules, this);
  preview_ = check("&Presentación previa", "previewBox", flags.preview, this);
  // These predicates are read again when enable() calls refresh() on the fields after a period
  // toggle.
  from_->setEditableWhen([this] { return range_->isChecked(); });
  to_->setEditableWhen([this] { return range_->isChecked(); });

  auto* dates = new QWidget(this);
  auto* datesForm = ui::rightAlignedForm();
  datesForm->addRow(ui::captionFor("Desde:", from_), from_);
  datesForm->addRow(ui::captionFor("Hasta:", to_), to_);
  // An empty caption puts the check box under the two date fields, with no label.
  datesForm->addRow(QString(), allYears_);
  dates->setLayout(datesForm);

  auto* head = new QHBoxLayout;
  auto* names = new QVBoxLayout;
  names->addWidget(name);
  names->addWidget(year);
  head->addLayout(names, 1);
  head->addWidget(printerTool);

  auto* choices = new QHBoxLayout;
  auto* left = new QVBoxLayout;
  left->addWidget(group("Listado", {summary_, detail_}, this));
  left->addWidget(group("Tipo", {expenses_, income_}, this));
  auto* right = new QVBoxLayout;
  auto* period = group("Periodo", {wholeYear_, range_}, this);
  // The date block joins the Periodo box after its two radio buttons. It is not a radio button, so
  // group() never put it in the button group.
  period->layout()->addWidget(dates);
  right->addWidget(period);
  right->addWidget(group("Opciones", {twoLines_, cellRules_, preview_}, this));
  choices->addLayout(left);
  choices->addLayout(right);

  // Checked once each pair has its own group: before, all the radios were
  // siblings and one choice would clear the others.
  summary_->setChecked(true);
  expenses_->setChecked(true);
  wholeYear_->setChecked(true);

  auto* printButton = ui::dialogButton("PRINT", "Imprimir", "Imprimir listado", "printButton", this);
  auto* cancel = ui::dialogButton("CANCELAR", "Cancelar", "Cancelar impresión", "cancelButton", this);
  printButton->setDefault(true);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(head);
  layout->addLayout(choices);
  layout->addLayout(ui::buttonRow({printButton, cancel}));

  // Only the report-kind and period radio buttons change what is enabled. A toggle fires for both
  // the button turned on and the one turned off, so enable() runs twice; it reads only the current
  // state, so the second run changes nothing.
  for (QRadioButton* r : {summary_, detail_, wholeYear_, range_})
    connect(r, &QRadioButton::toggled, this, &ListaGasDialog::enable);
  connect(printButton, &QPushButton::clicked, this, &ListaGasDialog::print);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // After the printer setup the title names the chosen printer; an empty name leaves the title as
  // it was.
  connect(printerTool, &QToolButton::clicked, this, [this] {
    output::PRINTERSETUP(this);
    const std::string printer = output::NOMBREIMPRESORA();
    if (!printer.empty()) setWindowTitle(ui::toQt("Imprimir en " + printer));
  });
  // Applies the starting state once: summary and whole year are checked, so the type and options
  // are disabled and the dates are read-only.
  enable();
}

ListaGasDialog::~ListaGasDialog() = default;

void ListaGasDialog::enable() {
  const bool detail = detail_->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{expenses_, income_, twoLines_, cellRules_, preview_})
    w->setEnabled(detail);
  allYears_->setEnabled(range_->isChecked());
  from_->refresh();
  to_->refresh();
}

// Every field is read whatever is enabled, so type and range are filled even for a summary over
// the whole year. The consumer goes by kind and period.
LedgerReport ListaGasDialog::report() const {
  LedgerReport r;
  r.kind = detail_->isChecked() ? 2 : 1;
  r.type = income_->isChecked() ? 2 : 1;
  r.period = range_->isChecked() ? 2 : 1;
  r.range = {from_->dateValue(), to_->dateValue()};
  // A tick left in a disabled box does not count. For example, range chosen with the box ticked
  // gives true, but whole year with the box still ticked gives false.
  r.allYears = r.period == 2 && allYears_->isChecked();
  r.twoLines = twoLines_->isChecked();
  r.cellRules = cellRules_->isChecked();
  r.ledgerKey = key_;
  r.communityName = community_;
  return r;
}

// The order follows LedgerPrintFlags: twoLines, cellRules, preview.
LedgerPrintFlags ListaGasDialog::flags() const {
  return {twoLines_->isChecked(), cellRules_->isChecked(), preview_->isChecked()};
}

// If any edit field fails its check, the dialog stays open. The choices are copied before done()
// hides the dialog, and printing then runs with the dialog already closed.
void ListaGasDialog::print() {
  if (!ui::EditField::checkAll(this)) return;
  const LedgerReport chosen = report();
  const bool preview = preview_->isChecked();
  done(QDialog::Accepted);
  REPORTEGAST(ui_, ws_, chosen, preview, previewSink_);
}

// Print, Cancel, Escape and the close box all end here, because reject() calls done(). The options
// are therefore saved on every close, and a failed save does not stop the dialog from closing.
void ListaGasDialog::done(int result) {
  saveLedgerPrintFlags(ui_, ws_, flags());
  QDialog::done(result);
}

// The dialog lives on the stack, and all printing happens inside its print slot before exec()
// returns.
void LISTAGASTOS(QWidget* parent, ui::UiPort& ui, store::Workspace& ws, const std::string& key) {
  ListaGasDialog dialog(ui, ws, key, parent);
  dialog.exec();
}

}  // namespace canalix::accounting
