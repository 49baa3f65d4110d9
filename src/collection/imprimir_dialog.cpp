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

#include "collection/receipt_form.h"
#include "ui/qt/form_layout.h"
#include "ui/qt/qt_text.h"
#include "ui/qt/wait_cursor.h"

namespace canalix::collection {
namespace {

QCheckBox* flagBox(const char* text, const char* name, bool checked, QWidget* parent) {
  auto* box = new QCheckBox(QString::fromUtf8(text), parent);
  box->setObjectName(QString::fromLatin1(name));
  box->setChecked(checked);
  return box;
}

}  // namespace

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
    : QDialog(parent), ui_(ui), ws_(ws), selection_(selectionToPrint(selection, ws.area("RECIBOS"))) {
  setModal(true);
  setWindowTitle(QStringLiteral("Imprimir recibos"));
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
  // The labels, the yearly summaries and the listing come with their own screens.
  for (QPushButton* later : {labels, summary, breakdown, listing}) {
    later->setEnabled(false);
    later->setToolTip(later->toolTip() + QStringLiteral(" (próxima versión)"));
  }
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

  receipts->setDefault(true);
  connect(receipts, &QPushButton::clicked, this, &ImprimirDialog::printReceipts);
  connect(exit, &QPushButton::clicked, this, &QDialog::reject);
}

ImprimirDialog::~ImprimirDialog() = default;

PrintFlags ImprimirDialog::flags() const {
  return {previewReceipts_->isChecked(), previewSummaries_->isChecked(), previewLabels_->isChecked(),
          sender_->isChecked()};
}

void ImprimirDialog::printReceipts() {
  const ui::WaitCursor wait;
  printReceiptsJob(ui_, ws_, selectionRecords(selection_), previewReceipts_->isChecked(), previewSink_);
}

void ImprimirDialog::done(int result) {
  savePrintFlags(ui_, ws_, flags());
  QDialog::done(result);
}

void IMPRIMIR(QWidget* parent, ui::UiPort& ui, store::Workspace& ws, const std::string& filter,
              const std::vector<SelectedReceipt>& selection) {
  ImprimirDialog dialog(ui, ws, filter, selection, parent);
  dialog.exec();
}

}  // namespace canalix::collection
