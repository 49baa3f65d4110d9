/*
 * Builds the receipt listing dialog and runs the listing from it. The constructor lays out the
 * selection list with its count, the shared listing head (title, date, spacing, grid, preview),
 * two check-box groups built from the switch tables, and the printer, font, print and cancel
 * buttons; each box is kept paired with the options member it sets. options() starts from the
 * options the dialog opened with and overlays the head, the boxes and the chosen font.
 * IMPRIMELISTADO reads the stored options, runs the dialog, stores what the user left whether
 * accepted or cancelled, and prints only on acceptance.
 */
#include "collection/receipt_listing_dialog.h"

#include <QCheckBox>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "members/print_dialog_parts_qt.h"
#include "output/date_format.h"
#include "output/text_format.h"
#include "ui/qt/bitmap_icons.h"
#include "ui/qt/edit_field.h"
#include "ui/qt/qt_text.h"

namespace canalix::collection {
ReceiptListingDialog::ReceiptListingDialog(const std::vector<std::string>& entries,
                                           const ReceiptListingOptions& options, QWidget* parent)
    : QDialog(parent), initial_(options), font_(options.font) {
  setObjectName("LISTAREC");
  setWindowTitle(ui::toQt(kReceiptListingTitle));
  auto* layout = new QVBoxLayout(this);
  members::addSelection(layout, entries, this, 0, 130);
  // When addSelection made a label named "count", it shows how many entries were passed in.
  if (auto* count = findChild<QLabel*>("count")) count->setText(ui::toQt(std::to_string(entries.size()) + " recibos seleccionados"));

  head_ = std::make_unique<members::ListingHead>(
      layout, this, members::ListingHeadValues{options.title, options.date, options.doubleSpacing, options.grid, options.preview},
      "Cuadrícula", "4");

  // Boxes are laid out column by column: item i goes to row i % rows, column i / rows. E.g. the 12
  // column switches in 4 rows fill 3 columns; the 7 concepts in 3 rows fill 3 columns, item 6
  // alone at row 0 of the third.
  auto addSwitches = [&](const char* caption, const std::vector<ReceiptListingSwitch>& list, int rows) {
    auto* group = new QGroupBox(QString::fromUtf8(caption), this);
    auto* grid = new QGridLayout(group);
    for (size_t i = 0; i < list.size(); ++i) {
      auto* c = new QCheckBox(QString::fromUtf8(list[i].caption), group);
      // The box's object name is its configuration field, so it can be found by that field.
      c->setObjectName(list[i].field);
      c->setChecked(options.*list[i].value);
      grid->addWidget(c, int(i) % rows, int(i) / rows);
      // options() reads every box back through the member pointer stored here.
      switches_.emplace_back(c, list[i].value);
    }
    layout->addWidget(group);
  };
  addSwitches("Columnas", receiptListingColumns(), 4);
  addSwitches("Importes por concepto", receiptListingConcepts(), 3);

  auto* print = new QPushButton(ui::bitmapIcon("PRINT"), "    Imprimir", this);
  print->setObjectName("print");
  print->setToolTip(" Imprimir listado ");
  print->setDefault(true);
  connect(print, &QPushButton::clicked, this, &ReceiptListingDialog::accept);
  auto* cancel = new QPushButton(ui::bitmapIcon("CANCELAR"), "    Cancelar", this);
  cancel->setObjectName("cancel");
  cancel->setToolTip(QString::fromUtf8(" Cancelar impresión "));
  // With auto-default off, Enter goes to the default print button rather than to cancel.
  cancel->setAutoDefault(false);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* bottom = new QHBoxLayout;
  // The font button edits font_ in place through this pointer; options() copies it out.
  members::addPrinterAndFontButtons(bottom, this, kReceiptListingTitle, &font_);
  bottom->addStretch(1);
  bottom->addWidget(print);
  bottom->addWidget(cancel);
  layout->addLayout(bottom);
}

ReceiptListingDialog::~ReceiptListingDialog() = default;

ReceiptListingOptions ReceiptListingDialog::options() const {
  ReceiptListingOptions o = initial_;
  const members::ListingHeadValues head = head_->values();
  o.title = head.title;
  o.date = head.date;
  o.doubleSpacing = head.doubleSpacing;
  o.grid = head.rowLines;
  o.preview = head.preview;
  for (const auto& [box, value] : switches_) o.*value = box->isChecked();
  o.font = font_;
  return o;
}

void ReceiptListingDialog::accept() {
  // A field that fails its check keeps the dialog open.
  if (!ui::EditField::checkAll(this)) return;
  QDialog::accept();
}

void IMPRIMELISTADO(QWidget* parent, ui::UiPort& ui, store::Workspace& ws, const std::vector<std::string>& entries,
                    const std::vector<uint32_t>& records, const output::TPrinter::PreviewSink& previewSink) {
  ReceiptListingDialog dialog(entries, readReceiptListingOptions(ws, output::DATE()), parent);
  const bool print = dialog.exec() == QDialog::Accepted;
  // The options are read and stored even after a cancel; a refused store does not stop the
  // listing.
  const ReceiptListingOptions options = dialog.options();
  storeReceiptListingOptions(ui, ws, options);
  if (!print) return;
  output::TPrinter printer(ui);
  if (previewSink) printer.setPreviewSink(previewSink);
  // If PRINTBEGIN fails nothing is listed and PRINTEND is not called; options.preview chooses a
  // preview or the printer.
  if (printer.PRINTBEGIN(std::string(kReceiptListingDocument), false, options.preview, {}, /*modal=*/true)) {
    printReceiptListing(printer, ui, ws, options, records);
    printer.PRINTEND();
  }
}

}  // namespace canalix::collection
