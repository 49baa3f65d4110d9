/*
 * Builds the member listing dialog and runs the listing from it. The constructor lays out the
 * selection list, the shared heading controls, three layout radio buttons and ten column check
 * boxes, each seeded from the given ListingOptions. options() reads all of them back over a copy
 * of those options. IMPRECLI marks the chosen records, shows the dialog, and stores the options
 * whether the user printed or cancelled. It prints through REPORTETRA only when the dialog is
 * accepted, and clears the marks on both paths. The column boxes are enabled only while layout 2
 * is checked.
 */
#include "members/member_listing_dialog.h"

#include <QCheckBox>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "members/print_dialog_parts_qt.h"
#include "output/cp1252.h"
#include "output/date_format.h"
#include "output/text_format.h"
#include "ui/qt/bitmap_icons.h"
#include "ui/qt/edit_field.h"
#include "ui/qt/qt_text.h"

namespace canalix::members {
namespace {

// The column switches of layout 2, in the order the listing puts them.
struct ColumnBox {
  const char* name;
  const char* caption;
  // Member pointer to the ListingOptions switch this box shows; options() writes it back through
  // the same pointer.
  bool ListingOptions::*value;
};
// Same ten switches and the same order as the configuration fields of member_listings.cpp; each
// box's object name is that field's name. options() pairs columns_[i] with kColumnBoxes[i], so the
// two must keep one order.
constexpr ColumnBox kColumnBoxes[] = {
    {"LNume", "Número", &ListingOptions::number},
    {"LNomb", "Apellidos y Nombre", &ListingOptions::name},
    {"LDni", "NIF o CIF", &ListingOptions::nif},
    {"LDomi", "Domicilio", &ListingOptions::address},
    {"LLoca", "Localidad", &ListingOptions::town},
    {"LProvin", "Provincia", &ListingOptions::province},
    {"LTele", "Teléfono", &ListingOptions::phone},
    {"LCuenta", "Forma de pago / Cuenta", &ListingOptions::account},
    {"LVotos", "Votos", &ListingOptions::votes},
    {"LSuperf", "Superficie", &ListingOptions::surface},
};

// Caption i belongs to layout i + 1, the numeric value of ListingLayout: index 1 is kColumns.
constexpr const char* kLayoutCaptions[] = {"1 - Hoja de votaciones (votos, superficie y firma)",
                                           "2 - Columnas elegidas", "3 - Ficha en dos líneas"};

}  // namespace

MemberListingDialog::MemberListingDialog(const std::vector<std::string>& entries, const ListingOptions& options,
                                         QWidget* parent)
    : QDialog(parent), initial_(options), font_(options.font) {
  setObjectName("LISTACLI");
  setWindowTitle(ui::toQt(kListingDialogTitle));
  auto* layout = new QVBoxLayout(this);

  addSelection(layout, entries, this, 0, 130);

  // The heading block holds title, date, double spacing, row lines and preview; options() reads
  // them back through values().
  head_ = std::make_unique<ListingHead>(
      layout, this, ListingHeadValues{options.title, options.date, options.doubleSpacing, options.rowLines, options.preview},
      "Líneas de separación entre filas", "");

  auto* design = new QGroupBox("Diseño del listado", this);
  auto* designRows = new QVBoxLayout(design);
  for (int i = 0; i < 3; ++i) {
    auto* r = new QRadioButton(QString::fromUtf8(kLayoutCaptions[i]), design);
    r->setObjectName(QString("layout%1").arg(i + 1));
    // The button whose number equals the layout's value starts checked. kColumns (2) checks i = 1.
    r->setChecked(int(options.layout) == i + 1);
    // toggled fires for the button turned off and the one turned on. layoutChosen recomputes from
    // the current state, so running twice is harmless.
    connect(r, &QRadioButton::toggled, this, &MemberListingDialog::layoutChosen);
    designRows->addWidget(r);
    layouts_.push_back(r);
  }
  layout->addWidget(design);

  auto* chosen = new QGroupBox("Columnas del diseño 2", this);
  auto* grid = new QGridLayout(chosen);
  for (size_t i = 0; i < std::size(kColumnBoxes); ++i) {
    auto* c = new QCheckBox(QString::fromUtf8(kColumnBoxes[i].caption), chosen);
    c->setObjectName(kColumnBoxes[i].name);
    c->setChecked(options.*kColumnBoxes[i].value);
    // Two columns of five, filled downwards: box i goes to row i % 5, column i / 5. "Teléfono" (i
    // = 6) lands at row 1, column 1.
    grid->addWidget(c, int(i % 5), int(i / 5));
    columns_.push_back(c);
  }
  layout->addWidget(chosen);

  auto* print = new QPushButton(ui::bitmapIcon("PRINT"), "Imprimir", this);
  print->setObjectName("print");
  // Print is the default button, so Enter goes through accept() and its field check.
  print->setDefault(true);
  connect(print, &QPushButton::clicked, this, &MemberListingDialog::accept);
  auto* cancel = new QPushButton(ui::bitmapIcon("CANCELAR"), "Cancelar", this);
  cancel->setObjectName("cancel");
  // Not auto-default, so focus on Cancel does not make Enter cancel.
  cancel->setAutoDefault(false);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* bottom = new QHBoxLayout;
  // The font buttons get the address of font_, which options() returns as the report's font.
  addPrinterAndFontButtons(bottom, this, kListingDialogTitle, &font_);
  bottom->addStretch(1);
  bottom->addWidget(print);
  bottom->addWidget(cancel);
  layout->addLayout(bottom);
  // setChecked ran before the toggled connections existed, so no signal fired. This call sets the
  // boxes' initial enabled state.
  layoutChosen();
}

MemberListingDialog::~MemberListingDialog() = default;

void MemberListingDialog::layoutChosen() {
  // The size guard keeps an empty or short layouts_ from being indexed; only the second radio
  // button enables the columns.
  const bool columns = layouts_.size() > 1 && layouts_[1]->isChecked();
  for (QCheckBox* c : columns_) c->setEnabled(columns);
}

ListingOptions MemberListingDialog::options() const {
  ListingOptions o = initial_;
  const ListingHeadValues head = head_->values();
  o.title = head.title;
  o.date = head.date;
  o.doubleSpacing = head.doubleSpacing;
  o.rowLines = head.rowLines;
  o.preview = head.preview;
  // The last checked button wins. With none checked, the layout stays as initial_ had it.
  for (size_t i = 0; i < layouts_.size(); ++i)
    if (layouts_[i]->isChecked()) o.layout = ListingLayout(int(i) + 1);
  for (size_t i = 0; i < columns_.size(); ++i) o.*kColumnBoxes[i].value = columns_[i]->isChecked();
  o.font = font_;
  return o;
}

void MemberListingDialog::accept() {
  // The dialog stays open unless ui::EditField::checkAll(this) passes.
  if (!ui::EditField::checkAll(this)) return;
  QDialog::accept();
}

void IMPRECLI(QWidget* parent, ui::UiPort& ui, store::Workspace& ws, const std::vector<std::string>& entries,
              const std::vector<uint32_t>& records, const output::TPrinter::PreviewSink& previewSink) {
  store::WorkArea& socios = ws.area("SOCIOS");
  // Marking happens before the dialog opens; marked can be shorter than records when a lock is
  // refused.
  const std::vector<uint32_t> marked = markMembers(ui, socios, records);
  MemberListingDialog dialog(entries, readListingOptions(ws, output::DATE()), parent);
  const bool print = dialog.exec() == QDialog::Accepted;
  // Read even after Cancel, so storeListingOptions keeps the user's edits either way.
  const ListingOptions options = dialog.options();
  storeListingOptions(ui, ws, options);
  if (print) {
    output::TPrinter printer(ui);
    if (previewSink) printer.setPreviewSink(previewSink);
    // The report and PRINTEND run only when PRINTBEGIN succeeds.
    if (printer.PRINTBEGIN(std::string(kListingDocument), false, options.preview, {}, /*modal=*/true)) {
      REPORTETRA(printer, ui, ws, socios, options, marked);
      printer.PRINTEND();
    }
  }
  // Runs on every path, also after Cancel, and clears every visible member still marked.
  clearMarks(ui, socios);
}

}  // namespace canalix::members
