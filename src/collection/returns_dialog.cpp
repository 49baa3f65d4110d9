/*
 * Shows what applying a bank returns file did. The heading gives the file's form, its creditor and
 * the counts of returns and of returns noted down. A table then holds one row per result, coloured
 * by returnRowColour, and Print previews the REPORTEDEVOLUCIONES report of the same run. The
 * dialog keeps the run by reference, so the run must outlive it. DEVOLUCIONES supplies this: it
 * chooses the file starting from FRECU2's Ruta19 folder, processes it, and shows the dialog.
 */
#include "collection/returns_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "collection/payments_dialog.h"
#include "output/cp1252.h"
#include "output/date_format.h"
#include "output/number_format.h"
#include "output/print_job_qt.h"
#include "output/text_format.h"
#include "ui/qt/bitmap_icons.h"
#include "ui/qt/form_layout.h"
#include "ui/qt/qt_text.h"

namespace canalix::collection {

QColor returnRowColour(const ReturnResult& r) {
  // `taken` is tested first, so a taken row is white even when `before` is also set.
  if (r.taken) return QColor(255, 255, 255);
  if (r.before) return QColor(150, 250, 250);
  return QColor(245, 158, 146);
}

ReturnsDialog::ReturnsDialog(ui::UiPort& ui, const ReturnsRun& run, QWidget* parent)
    : QDialog(parent), ui_(ui), run_(run) {
  setWindowTitle(ui::toQt(" El fichero de devoluciones " + run.fileName + " ha sido procesado"));
  auto* v = new QVBoxLayout(this);
  // Each part of the heading is dropped when its source is empty. The creditor id is table text
  // and is converted; the form is used as it stands.
  const std::string form = run.file.form.empty() ? std::string() : "Fichero " + run.file.form + "   ";
  const std::string creditor =
      run.file.creditorId.empty() ? std::string() : "Acreedor :  " + output::utf8FromCp1252(run.file.creditorId) + "   ";
  auto* heading = new QLabel(ui::toQt(form + creditor + "( " + std::to_string(run.file.returns.size()) +
                                      " devoluciones, " + std::to_string(run.taken()) + " anotadas ) "),
                             this);
  QFont bold = heading->font();
  bold.setBold(true);
  heading->setFont(bold);
  v->addWidget(heading);

  const QStringList titles = {"Fecha Dev.", "Importe", "Recibo", "Núm.Socio", "Nombre", "Motivo", "Descripción",
                              "Observaciones"};
  table_ = resultsTable(titles, {85, 75, 105, 75, 250, 60, 260, 330}, int(run.rows.size()), this);
  for (size_t i = 0; i < run.rows.size(); ++i) {
    const ReturnResult& r = run.rows[i];
    // The receipt's own name, trimmed and converted from table text, is preferred. The name
    // carried by the file's record is used only when the receipt gives none.
    const std::string name = r.nombre.empty() ? r.record.name : output::utf8FromCp1252(output::RTRIM(r.nombre));
    const QStringList cells = {
        ui::toQt(output::DTOC(r.record.returnDate)),
        r.record.cents >= 0 ? ui::toQt(output::ALLTRIM(output::STR(double(r.record.cents) / 100.0, 12, 2))) : QString(),
        ui::toQt(returnReference(r)),
        ui::toQt(r.numSocio),
        ui::toQt(name),
        ui::toQt(output::utf8FromCp1252(r.record.reason)),
        ui::toQt(r.reasonText),
        ui::toQt(r.observa)};
    const QColor background = returnRowColour(r);
    for (int c = 0; c < cells.size(); ++c) {
      auto* item = new QTableWidgetItem(cells[c]);
      item->setBackground(background);
      item->setForeground(QColor(0, 0, 0));
      // The amount column is right-aligned. The date, receipt and reason columns are centred.
      if (c == 1) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      if (c == 0 || c == 2 || c == 5) item->setTextAlignment(Qt::AlignCenter);
      table_->setItem(int(i), c, item);
    }
  }
  v->addWidget(table_, 1);
  auto* print = ui::dialogButton("PRINT", "    Imprimir", "Imprimir el resultado de las devoluciones", "imprimir", this);
  auto* leave = ui::dialogButton("SALIDA", "    Salir", "Salir", "salir", this);
  connect(print, &QPushButton::clicked, this, [this] { this->print(); });
  connect(leave, &QPushButton::clicked, this, &QDialog::accept);
  v->addLayout(ui::buttonRow({print, leave}));
  resize(1280, 480);
}

void ReturnsDialog::print() {
  output::previewJob(
      ui_, returnsReportName(run_.fileName),
      [this](output::PageCanvas& job) { REPORTEDEVOLUCIONES(job, ui_, run_); }, true);
}

void DEVOLUCIONES(QWidget* parent, ui::UiPort& ui, store::Workspace& ws) {
  // The chooser starts in the folder stored in Ruta19, trimmed and converted to UTF-8.
  const std::string folder = output::utf8FromCp1252(output::ALLTRIM(ws.area("FRECU2").getText("Ruta19")));
  const std::optional<std::filesystem::path> file =
      ui.openFile(kReturnsChooserTitle, std::filesystem::path(folder),
                  {{"Ficheros de devoluciones", "*.q19 *.xml *.txt *.dev"},
                   {"Todos los ficheros", "*"}});
  // With no file chosen, nothing is processed: the user is told and no dialog follows.
  if (!file) {
    ui.alert("No ha seleccionado ningún fichero.", "¡¡¡ Atención !!!");
    return;
  }
  // The file is applied with the current date. `run` is declared before `d`, so it outlives the
  // dialog that keeps a reference to it.
  const ReturnsRun run = processReturnsFile(ui, ws, *file, output::DATE());
  ReturnsDialog d(ui, run, parent);
  d.exec();
}

}  // namespace canalix::collection
