// The parcel listing dialog.
#include "billing/parcel_listing_dialog.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "output/cp1252.h"
#include "output/date_format.h"
#include "output/page_printer_qt.h"
#include "output/text_format.h"
#include "ui/qt/bitmap_icons.h"
#include "ui/qt/qt_text.h"

namespace canalix::billing {

namespace {
// Captions for the twelve column boxes, in the same order as `ListingOptions::column`, so caption
// i labels switch i; reordering one array without the other mislabels the switches.
constexpr const char* kColumnTexts[12] = {"Número socio",   "Nombre socio",     "Número parcela", "Nombre parcela",
                                          "Unidades medida", "Ident. contador", "Fecha anterior", "Lectura anterior",
                                          "Fecha última",   "Lectura última",   "Consumo",        "Columna en blanco"};
}

// Keeps the incoming options in `base_` so that fields the dialog never edits, such as the date,
// come back unchanged from `options()`; `entries` only fill the read-only list and its count.
ParcelListingDialog::ParcelListingDialog(const ListingOptions& options, const std::vector<std::string>& entries,
                                         QWidget* parent)
    : QDialog(parent), base_(options) {
  setWindowTitle(ui::toQt(kListingTitle));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QString::number(entries.size()) + QStringLiteral(" parcelas seleccionadas"), this));
  auto* list = new QListWidget(this);
  for (const std::string& e : entries) list->addItem(ui::toQt(output::utf8FromCp1252(e)));
  list->setMaximumHeight(110);
  layout->addWidget(list);
  auto* form = new QFormLayout;
  form->setLabelAlignment(Qt::AlignRight);
  // Trailing spaces are cut and the text is converted from CP1252 for display; `options()`
  // converts it back, so titles round-trip within the 40-character limit.
  title_ = new QLineEdit(ui::toQt(output::utf8FromCp1252(output::RTRIM(options.title))), this);
  title_->setMaxLength(40);
  form->addRow(QStringLiteral("Título:"), title_);
  // The date is shown but not editable; its value returns through `base_`.
  form->addRow(QStringLiteral("Fecha:"), new QLabel(ui::toQt(output::DTOC(options.date)), this));
  layout->addLayout(form);
  auto* checks = new QHBoxLayout;
  doubleSpacing_ = new QCheckBox(QStringLiteral("Doble espacio"), this);
  grid_ = new QCheckBox(QStringLiteral("Líneas de separación"), this);
  preview_ = new QCheckBox(QStringLiteral("Previsualizar"), this);
  doubleSpacing_->setChecked(options.doubleSpacing);
  grid_->setChecked(options.grid);
  preview_->setChecked(options.preview);
  checks->addWidget(doubleSpacing_);
  checks->addWidget(grid_);
  checks->addWidget(preview_);
  layout->addLayout(checks);
  auto* kinds = new QGroupBox(QStringLiteral("Tipo de listado"), this);
  auto* kindsLayout = new QHBoxLayout(kinds);
  for (const char* text : {"Hoja de lecturas", "Hoja de notas", "Columnas elegidas"}) {
    auto* r = new QRadioButton(QString::fromUtf8(text), kinds);
    layouts_.push_back(r);
    kindsLayout->addWidget(r);
    // Every toggle of a layout button re-runs `enableColumns`, so the column boxes follow the
    // chosen layout.
    connect(r, &QRadioButton::toggled, this, &ParcelListingDialog::enableColumns);
  }
  // The stored layout is clamped before indexing, so a stored 0 checks the first button and 7 the
  // third, never reading outside the three buttons; this toggle fires while `columns_` is still
  // empty.
  layouts_[size_t(std::clamp(options.layout, 1, 3) - 1)]->setChecked(true);
  layout->addWidget(kinds);
  auto* columnsBox = new QGroupBox(QStringLiteral("Columnas"), this);
  auto* grid = new QGridLayout(columnsBox);
  for (int i = 0; i < 12; ++i) {
    auto* c = new QCheckBox(QString::fromUtf8(kColumnTexts[i]), columnsBox);
    c->setChecked(options.column[i]);
    columns_.push_back(c);
    // Three boxes per row, four rows: box 7 lands in row 7/3 = 2, column 7%3 = 1.
    grid->addWidget(c, i / 3, i % 3);
  }
  layout->addWidget(columnsBox);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* print = new QPushButton(ui::bitmapIcon("PRINT"), QStringLiteral("    Imprimir"), this);
  print->setToolTip(QStringLiteral(" Imprimir listado "));
  print->setDefault(true);
  auto* cancel = new QPushButton(ui::bitmapIcon("CANCELAR"), QStringLiteral("    Cancelar"), this);
  cancel->setToolTip(QStringLiteral(" Cancelar impresión "));
  connect(print, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  buttons->addWidget(print);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  // Needed because the toggle at the radio setup ran before any column box existed; this call
  // gives the boxes their first enabled state.
  enableColumns();
}

void ParcelListingDialog::enableColumns() {
  // Column boxes are enabled only while the third layout, the chosen columns, is checked.
  const bool chosen = layouts_.size() == 3 && layouts_[2]->isChecked();
  for (QCheckBox* c : columns_) c->setEnabled(chosen);
}

ListingOptions ParcelListingDialog::options() const {
  ListingOptions o = base_;
  o.title = output::cp1252FromUtf8(ui::fromQt(title_->text()));
  o.doubleSpacing = doubleSpacing_->isChecked();
  o.grid = grid_->isChecked();
  o.preview = preview_->isChecked();
  // If no button were checked, the layout would stay at the value in `base_`.
  for (int i = 0; i < 3; ++i)
    if (layouts_[size_t(i)]->isChecked()) o.layout = i + 1;
  for (int i = 0; i < 12; ++i) o.column[i] = columns_[size_t(i)]->isChecked();
  return o;
}

void IMPREPAR(QWidget* parent, ui::UiPort& ui, store::Workspace& ws, const std::vector<uint32_t>& records,
              const std::vector<std::string>& entries, const output::TPrinter::PreviewSink& previewSink) {
  store::WorkArea& parcelas = ws.area("PARCELAS");
  std::vector<std::string> shown = entries;
  // With no records given, the list shows the current parcel as "number-name", the parcel that
  // `markParcels` marks in that case; at end of file the list stays empty.
  if (records.empty() && !parcelas.Eof())
    shown = {parcelas.getText("Numparcela") + "-" + parcelas.getText("Parcela")};
  // Marks are set before the dialog so that `REPORTEPAR` finds them; they are cleared at the end
  // on every path.
  markParcels(ui, parcelas, records);
  ParcelListingDialog dialog(readListingOptions(ws), shown, parent);
  const bool print = dialog.exec() == QDialog::Accepted;
  const ListingOptions options = dialog.options();
  // The options are stored whether the user printed or cancelled, so edits to title, layout and
  // columns persist.
  storeListingOptions(ui, ws, options);
  if (print) {
    // With the preview the pages open in it; otherwise they go to the printer.
    output::TPrinter printer(ui);
    if (previewSink) printer.setPreviewSink(previewSink);
    // The report is drawn and `PRINTEND` called only when `PRINTBEGIN` succeeds.
    if (printer.PRINTBEGIN(std::string(kListingDocument), false, options.preview, {}, /*modal=*/true)) {
      REPORTEPAR(printer, ui, ws, options);
      printer.PRINTEND();
    }
  }
  // Runs after both printing and cancelling, so no parcel stays marked.
  clearMarks(ui, parcelas);
}

}  // namespace canalix::billing
