/*
 * Shows the outcome of a processed payments file as a table with one row per payment record, and
 * lets the user print the results report or leave. FICHEROPAGOS picks the file, runs
 * processPaymentsFile and opens the dialog only when the run finished. The dialog keeps a
 * reference to that run, so the run must outlive it. Leaving through Salir stores the delete
 * choice and, when it is checked, deletes the chosen file through BORRAPAGO.
 */
#include "collection/payments_dialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "output/cp1252.h"
#include "output/date_format.h"
#include "output/number_format.h"
#include "output/print_job_qt.h"
#include "output/text_format.h"
#include "ui/qt/qt_text.h"

namespace canalix::collection {
namespace {

// Formats an amount with two decimals and no padding, for example 12.5 as 12.50.
QString amount(double v) { return ui::toQt(output::ALLTRIM(output::STR(v, 12, 2))); }

}  // namespace

PaymentsDialog::PaymentsDialog(ui::UiPort& ui, store::Workspace& ws, const PaymentsRun& run,
                               std::filesystem::path file, QWidget* parent)
    : QDialog(parent), ui_(ui), ws_(ws), run_(run), file_(std::move(file)) {
  const std::string name = file_.filename().string();
  setWindowTitle(ui::toQt(" El fichero de pagos " + name + " ha sido procesado"));
  auto* v = new QVBoxLayout(this);
  auto* heading = new QLabel(ui::toQt("Emisora del fichero :  " + run.issuer + "     ( " +
                                      std::to_string(run.rows.size()) + " recibos ) "), this);
  QFont bold = heading->font();
  bold.setBold(true);
  heading->setFont(bold);
  v->addWidget(heading);

  const QStringList titles = {"Entidad", "Sucursal", "Fecha Pago", "Importe", "Imp.anotado",
                              "Referencia", "Núm.Socio", "Nombre", "Observaciones"};
  table_ = resultsTable(titles, {60, 70, 85, 70, 90, 110, 80, 280, 270}, int(run.rows.size()), this);
  for (size_t i = 0; i < run.rows.size(); ++i) {
    const PaymentResult& r = run.rows[i];
    const PaymentRecord& p = r.record;
    // Importe is shown only for a record that passed its checks, and Imp.anotado only when a
    // receipt's payment date was written. The name is Windows-1252 table text and is converted for
    // display.
    const QStringList cells = {
        " " + ui::toQt(p.entidad), ui::toQt(p.sucursal), ui::toQt(output::DTOC(p.paymentDate)),
        p.valid() ? amount(double(p.cents) / 100.0) : QString(), r.written ? amount(*r.written) : QString(),
        ui::toQt(paymentReference(r)), ui::toQt(r.numSocio), ui::toQt(output::utf8FromCp1252(output::RTRIM(r.nombre))),
        ui::toQt(r.observa)};
    QColor background(255, 255, 255);
    // Rows whose amounts disagreed and rows already paid get their own background. The paid-before
    // result is matched on its first 21 characters, the fixed text before the date that follows
    // it.
    if (r.observa == kAmountsDiffer) background = QColor(245, 158, 146);
    else if (r.observa.rfind(kPaidBefore.substr(0, 21), 0) == 0) background = QColor(150, 250, 250);
    for (int c = 0; c < cells.size(); ++c) {
      auto* item = new QTableWidgetItem(cells[c]);
      item->setBackground(background);
      item->setForeground(QColor(0, 0, 0));
      // Columns 3 and 4 hold the two amounts and are right-aligned.
      if (c == 3 || c == 4) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      table_->setItem(int(i), c, item);
    }
  }
  v->addWidget(table_, 1);

  delete_ = new QCheckBox(ui::toQt(" Al salir borrar el fichero de pagos ya procesado : " + name), this);
  // The box starts from the delete choice that the last BORRAPAGO stored in FRECU2.
  delete_->setChecked(ws.area("FRECU2").getLogical("BorraPago"));
  v->addWidget(delete_);
  auto* buttons = new QHBoxLayout;
  auto* print = new QPushButton("    Imprimir", this);
  print->setToolTip("Imprimir contenido del fichero");
  auto* leave = new QPushButton("    Salir", this);
  leave->setToolTip("Salir");
  buttons->addStretch();
  buttons->addWidget(print);
  buttons->addWidget(leave);
  v->addLayout(buttons);
  connect(print, &QPushButton::clicked, this, [this] { this->print(); });
  connect(leave, &QPushButton::clicked, this, [this] { this->leave(); });
  resize(1140, 480);
}

QTableWidget* resultsTable(const QStringList& titles, const std::vector<int>& widths, int rows, QWidget* parent) {
  auto* table = new QTableWidget(rows, int(titles.size()), parent);
  table->setHorizontalHeaderLabels(titles);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->verticalHeader()->hide();
  table->setWordWrap(false);
  for (int c = 0; c < titles.size() && c < int(widths.size()); ++c) table->setColumnWidth(c, widths[size_t(c)]);
  return table;
}

void PaymentsDialog::print() {
  const std::string name = file_.filename().string();
  // The report's file date is the last row's payment date; with no rows it is an empty date.
  const store::Date fileDate = run_.rows.empty() ? store::Date{} : run_.rows.back().record.paymentDate;
  output::previewJob(
      ui_, paymentsReportName(name),
      [&](output::PageCanvas& job) { REPORTEPAGOS(job, ui_, ws_, name, fileDate, run_.issuer, run_.rows.size()); },
      true);
}

void PaymentsDialog::leave() {
  // Only the Salir button reaches this, so closing the dialog any other way neither stores the
  // choice nor deletes the file.
  BORRAPAGO(ui_, ws_, delete_->isChecked(), file_);
  accept();
}

void FICHEROPAGOS(QWidget* parent, ui::UiPort& ui, store::Workspace& ws) {
  // RutaPagos holds the last processed file's path as blank-padded table text. It is trimmed and
  // converted so the chooser opens in that file's folder, or with no starting folder when the path
  // has none.
  const std::filesystem::path last = output::utf8FromCp1252(output::RTRIM(ws.area("FRECU2").getText("RutaPagos")));
  const std::optional<std::filesystem::path> file =
      ui.openFile(kPaymentsChooserTitle, last.has_parent_path() ? last.parent_path() : std::filesystem::path(),
                  {{"Ficheros de pagos", "*.txe"}});
  if (!file) {
    ui.alert(kNoPaymentsFile, kAttention);
    return;
  }
  const PaymentsRun run = processPaymentsFile(ui, ws, *file);
  // Refusals and unreadable files were already reported by processPaymentsFile, so nothing more is
  // shown.
  if (!run.done()) return;
  PaymentsDialog d(ui, ws, run, *file, parent);
  d.exec();
}

}  // namespace canalix::collection
