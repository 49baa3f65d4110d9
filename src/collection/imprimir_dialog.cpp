// The receipts' print dialog; see imprimir_dialog.h.
#include "collection/imprimir_dialog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdlib>

#include "collection/receipt_form.h"
#include "collection/receipt_listing_dialog.h"
#include "collection/receipts_browse.h"
#include "collection/yearly_summaries_qt.h"
#include "members/member_listings.h"
#include "output/cp1252.h"
#include "ui/qt/form_layout.h"
#include "ui/qt/qt_text.h"
#include "ui/qt/wait_cursor.h"

namespace canalix::collection {
namespace {

// The parent given to the box owns it under Qt and deletes it with the dialog. The object name
// lets the box be found by name.
QCheckBox* flagBox(const char* text, const char* name, bool checked, QWidget* parent) {
  auto* box = new QCheckBox(QString::fromUtf8(text), parent);
  box->setObjectName(QString::fromLatin1(name));
  box->setChecked(checked);
  return box;
}

}  // namespace

// An empty selection opens no job. When PRINTBEGIN fails, the function returns before
// IMPRIMERECIBOS, so PRINTEND runs only on a begun job. The preview sink must be set before
// PRINTBEGIN.
void printReceiptsJob(ui::UiPort& ui, store::Workspace& ws, const std::vector<uint32_t>& records, bool preview,
                      const output::TPrinter::PreviewSink& sink) {
  if (records.empty()) return;
  const std::string document = receiptsDocumentName(ws.area("RECIBOS"), records.size(), preview);
  output::TPrinter job(ui);
  if (sink) job.setPreviewSink(sink);
  if (!job.PRINTBEGIN(document, false, preview, {}, true)) return;
  IMPRIMERECIBOS(job, ws, records);
  job.PRINTEND();
}

ImprimirDialog::ImprimirDialog(ui::UiPort& ui, store::Workspace& ws, const std::string& filter,
                               const std::vector<SelectedReceipt>& selection, QWidget* parent)
    : QDialog(parent), ui_(ui), ws_(ws), filter_(filter), selection_(selectionToPrint(selection, ws.area("RECIBOS"))) {
  setModal(true);
  setWindowTitle(QStringLiteral("Imprimir recibos"));
  // The four check boxes start from the flags saved in the workspace; done writes them back.
  const PrintFlags flags = readPrintFlags(ws);
  auto* layout = new QVBoxLayout(this);

  auto* title = new QLabel(ui::toQt(printDialogTitle(filter, ws.area("RECIBOS"))), this);
  title->setObjectName(QStringLiteral("titleLabel"));
  QFont bold = title->font();
  bold.setBold(true);
  bold.setPointSizeF(bold.pointSizeF() * 1.3);
  title->setFont(bold);
  layout->addWidget(title);
  auto* count = new QLabel(ui::toQt(selectedCountText(selection_.size())), this);
  count->setObjectName(QStringLiteral("countLabel"));
  layout->addWidget(count);

  auto* middle = new QHBoxLayout;
  auto* keys = new QListWidget(this);
  keys->setObjectName(QStringLiteral("keysList"));
  keys->setStyleSheet(QStringLiteral("QListWidget { background: rgb(192, 192, 192); }"));
  keys->setMinimumWidth(300);
  for (const SelectedReceipt& s : selection_) keys->addItem(ui::toQt(s.key));
  middle->addWidget(keys, 1);

  auto* buttons = new QVBoxLayout;
  auto* receipts = ui::dialogButton("IMPRIMIR", "&Recibos", "Imprimir los recibos seleccionados", "receiptsButton", this);
  auto* labels = ui::dialogButton("ETIQUETA", "&Etiquetas", "Etiquetas de los titulares de los recibos", "labelsButton", this);
  auto* summary = ui::dialogButton("CUADRO", "Cuadro &anual", "Cuadro resumen del año", "summaryButton", this);
  auto* breakdown = ui::dialogButton("CUADRO", "Cuadro anual &desglosado", "Cuadro resumen del año con desglose",
                                     "breakdownButton", this);
  auto* listing = ui::dialogButton("LISTADO", "&Listado", "Listado de recibos", "listingButton", this);
  auto* exit = ui::dialogButton("SALIDA", "    Salir", "Salir a Pantalla Anterior", "exitButton", this);
  for (QPushButton* b : {receipts, labels, summary, breakdown, listing}) buttons->addWidget(b);
  buttons->addStretch(1);
  buttons->addWidget(exit);
  middle->addLayout(buttons);
  layout->addLayout(middle, 1);

  auto* options = new QGroupBox(QStringLiteral("Opciones"), this);
  auto* grid = new QVBoxLayout(options);
  previewReceipts_ = flagBox("&Presentación previa de recibos", "previewReceiptsBox", flags.receipts, this);
  previewSummaries_ = flagBox("Presentación previa de &cuadros", "previewSummariesBox", flags.summaries, this);
  previewLabels_ = flagBox("Presentación previa de e&tiquetas", "previewLabelsBox", flags.labels, this);
  sender_ = flagBox("Imprimir &remitente en las etiquetas", "senderBox", flags.sender, this);
  for (QCheckBox* b : {previewReceipts_, previewSummaries_, previewLabels_, sender_}) grid->addWidget(b);
  layout->addWidget(options);

  // Enter prints the receipts, since that button is the default.
  receipts->setDefault(true);
  connect(receipts, &QPushButton::clicked, this, &ImprimirDialog::printReceipts);
  connect(labels, &QPushButton::clicked, this, &ImprimirDialog::printLabels);
  // Both summary buttons share printSummary; each lambda fixes whether the breakdown is wanted.
  connect(summary, &QPushButton::clicked, this, [this] { printSummary(false); });
  connect(breakdown, &QPushButton::clicked, this, [this] { printSummary(true); });
  connect(listing, &QPushButton::clicked, this, &ImprimirDialog::printListing);
  connect(exit, &QPushButton::clicked, this, &QDialog::reject);
}

ImprimirDialog::~ImprimirDialog() = default;

// The order receipts, summaries, labels, sender matches the fields readPrintFlags fills, and
// savePrintFlags stores these.
PrintFlags ImprimirDialog::flags() const {
  return {previewReceipts_->isChecked(), previewSummaries_->isChecked(), previewLabels_->isChecked(),
          sender_->isChecked()};
}

void ImprimirDialog::printReceipts() {
  // The wait cursor lasts until printReceiptsJob returns, which includes its PRINTEND.
  const ui::WaitCursor wait;
  printReceiptsJob(ui_, ws_, selectionRecords(selection_), previewReceipts_->isChecked(), previewSink_);
}

void ImprimirDialog::printLabels() {
  const std::vector<uint32_t> records = selectionRecords(selection_);
  if (records.empty()) return;
  output::TPrinter job(ui_);
  if (previewSink_) job.setPreviewSink(previewSink_);
  // PRINTEND is called only when PRINTBEGIN succeeded, and outside the inner block, so the wait
  // cursor is gone before any preview shows.
  bool begun = false;
  {
    const ui::WaitCursor wait;
    begun = job.PRINTBEGIN(std::string(members::kAddressesDocument), false, previewLabels_->isChecked(), {}, true);
    if (begun) members::IMPRESENAS(job, ws_, "RECIBOS", records, sender_->isChecked());
  }
  // The preview, if any, comes after the wait cursor.
  if (begun) job.PRINTEND();
}

void ImprimirDialog::printSummary(bool breakdown) {
  store::WorkArea& recibos = ws_.area("RECIBOS");
  // The record and end-of-file state are taken first so RECIBOS can be put back after the year is
  // read and the summary moves it.
  const uint32_t recno = recibos.RECNO();
  const bool eof = recibos.Eof();
  // This is the receipt number FILTRADO later scopes by; it is two blanks when RECIBOS stood past
  // its last record.
  const std::string number = eof ? std::string("  ") : recibos.getText("NumRecibo");
  // The year of the receipts the dialog prints.
  if (!selection_.empty()) recibos.DBGOTO(selection_.front().record);
  // atoi gives 0 for a blank or non-numeric Ano, so such a receipt, like an end-of-file position,
  // prints nothing.
  const int year = recibos.Eof() ? 0 : std::atoi(recibos.getText("Ano").c_str());
  if (year <= 0) {
    // Returning past the end is done by moving to LASTREC() + 1, since there is no record number
    // to go back to.
    recibos.DBGOTO(eof ? recibos.LASTREC() + 1 : recno);
    return;
  }
  printYearlySummary(ui_, ws_, recibos, year, breakdown, previewSummaries_->isChecked(), previewSink_);
  // The browser's scope again, on the receipt it stood on.
  FILTRADO(recibos, year, filter_ == kFilterAll, number);
  recibos.DBGOTO(eof ? recibos.LASTREC() + 1 : recno);
}

void ImprimirDialog::printListing() {
  std::vector<std::string> keys;
  // The listing dialog shows table text; the keys here are UTF-8.
  for (const SelectedReceipt& s : selection_) keys.push_back(output::cp1252FromUtf8(s.key));
  IMPRIMELISTADO(this, ui_, ws_, keys, selectionRecords(selection_), previewSink_);
}

// Qt routes accept and reject, including the Salir button, through done, so the flags are saved
// however the dialog closes.
void ImprimirDialog::done(int result) {
  savePrintFlags(ui_, ws_, flags());
  QDialog::done(result);
}

void IMPRIMIR(QWidget* parent, ui::UiPort& ui, store::Workspace& ws, const std::string& filter,
              const std::vector<SelectedReceipt>& selection) {
  ImprimirDialog dialog(ui, ws, filter, selection, parent);
  // exec runs the dialog modally, so IMPRIMIR returns only after done has saved the flags.
  dialog.exec();
}

}  // namespace canalix::collection
