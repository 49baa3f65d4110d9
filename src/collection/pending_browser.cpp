/*
 * Builds the pending receipts screen's windows on top of PendingReceipts: the browser dialog with
 * its list, counter, four status labels and buttons, plus the claim and all-but dialogs it opens.
 * The browser owns a PendingReceipts, which filters and orders RECIBOS when it is built, and a
 * ReceiptSelection keyed by pendingKey. Each toggle goes through PendingReceipts or the selection
 * and then calls selectionChanged, which redraws the rows and enables or disables the view button.
 * Moving the current row calls rowChanged, which recomputes the member's figures. Printing passes
 * the selection's record numbers and the ClaimDialog's options to IMPRIMERECLA inside a preview
 * job.
 */
#include "collection/pending_browser.h"

#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include "collection/area_place.h"
#include "collection/receipt_columns_qt.h"
#include "collection/remittance_dialog.h"
#include "members/members_browse.h"
#include "members/members_browser.h"
#include "members/print_dialog_parts_qt.h"
#include "output/cp1252.h"
#include "output/date_format.h"
#include "output/number_format.h"
#include "output/print_job_qt.h"
#include "output/text_format.h"
#include "output/word_processor.h"
#include "output/word_processor_qt.h"
#include "ui/qt/bitmap_icons.h"
#include "ui/qt/browse_columns.h"
#include "ui/qt/browse_list.h"
#include "ui/qt/edit_field.h"
#include "ui/qt/form_layout.h"
#include "ui/qt/qt_text.h"
#include "ui/record_lock_idiom.h"

namespace canalix::collection {
namespace {

using output::ALLTRIM;

// Table text is Windows-1252, so every field shown in a Qt widget goes through this conversion.
std::string utf8(const store::WorkArea& a, const char* field) { return output::utf8FromCp1252(a.getText(field)); }

// These labels have a bold 12-point font, a filled background and black text, so the status
// colours stay readable whatever the palette.
QLabel* statusLabel(QWidget* parent, QColor background) {
  auto* l = new QLabel(parent);
  QFont f = l->font();
  f.setBold(true);
  f.setPointSize(12);
  l->setFont(f);
  l->setAutoFillBackground(true);
  QPalette p = l->palette();
  p.setColor(QPalette::Window, background);
  p.setColor(QPalette::WindowText, Qt::black);
  l->setPalette(p);
  l->setMargin(3);
  return l;
}

// Both the caption and the tooltip are read as UTF-8.
QPushButton* button(QWidget* parent, const char* text, const char* tip) {
  auto* b = new QPushButton(QString::fromUtf8(text), parent);
  b->setToolTip(QString::fromUtf8(tip));
  return b;
}

}  // namespace

// The position is taken modulo 10, so position 1 gets the second colour, position 10 wraps to the
// first, and 0 (an unknown member) also gets the first.
QColor memberColour(int position) {
  static const QColor colours[] = {{192, 192, 192}, {200, 150, 100}, {250, 200, 15}, {200, 175, 100},
                                   {1, 200, 150},   {150, 175, 16},  {190, 175, 190}, {200, 250, 150},
                                   {128, 128, 0},   {250, 150, 120}};
  return colours[position % 10];
}

// Initial values come from the current record of FRECU2; the heading counts the keys passed in.
ClaimDialog::ClaimDialog(ui::UiPort& ui, store::Workspace& ws, const std::vector<std::string>& keys, QWidget* parent)
    : QDialog(parent), ui_(ui), ws_(ws) {
  setWindowTitle(ui::toQt(kClaimDialogTitle));
  const store::WorkArea& f = ws.area("FRECU2");
  auto* v = new QVBoxLayout(this);
  v->addWidget(new QLabel(ui::toQt(std::to_string(keys.size()) + " Recibos seleccionados"), this));
  auto* list = new QListWidget(this);
  for (const std::string& k : keys) list->addItem(ui::toQt(k));
  list->setMaximumHeight(140);
  v->addWidget(list);
  detail_ = new QCheckBox("Imprimir solo el detalle de los recibos", this);
  detail_->setChecked(f.getLogical("CDetalle"));
  v->addWidget(detail_);
  auto* form = new QFormLayout;
  preWord_ = new QCheckBox("Ver cada carta en el procesador de textos", this);
  preWord_->setChecked(f.getLogical("PreWord"));
  cuantos_ = new QSpinBox(this);
  cuantos_->setRange(0, 9);
  cuantos_->setValue(int(f.getNumber("CuantosR")));
  importe2_ = new QDoubleSpinBox(this);
  importe2_->setRange(0, 99999.99);
  importe2_->setDecimals(2);
  importe2_->setValue(f.getNumber("Importe2"));
  // RutaDoc is stored padded in Windows-1252; it is trimmed and converted for display. The field
  // is read-only, so only the chooser button changes it.
  template_ = new QLineEdit(ui::toQt(ALLTRIM(utf8(f, "RutaDoc"))), this);
  template_->setReadOnly(true);
  template_->setStyleSheet("QLineEdit { color: black; background: rgb(255, 200, 100); }");
  auto* choose = button(this, "...", "Seleccionar fichero de texto WORD a fusionar con los datos de los socios seleccionados");
  auto* row = new QHBoxLayout;
  row->addWidget(template_, 1);
  row->addWidget(choose);
  form->addRow(preWord_);
  form->addRow("Recibos que lista la carta:", cuantos_);
  form->addRow("Importe añadido:", importe2_);
  form->addRow("Carta:", row);
  v->addLayout(form);
  // These five widgets only matter for the letter, so showLetterFields hides them all when
  // detail-only is checked.
  letterFields_ = {preWord_, cuantos_, importe2_, template_, choose};
  auto* buttons = new QHBoxLayout;
  auto* print = button(this, "    Imprimir", " Imprimir reclamaciones ");
  auto* cancel = button(this, "    Cancelar", " Cancelar impresión ");
  members::addPrinterAndFontButtons(buttons, this, kClaimDialogTitle, nullptr);
  buttons->addStretch();
  buttons->addWidget(print);
  buttons->addWidget(cancel);
  v->addLayout(buttons);
  connect(detail_, &QCheckBox::toggled, this, [this] { showLetterFields(); });
  connect(choose, &QPushButton::clicked, this, [this] {
    // The file dialog opens in the folder of the current template path.
    const auto file = ui_.openFile("Seleccionar fichero de texto WORD a fusionar",
                                   std::filesystem::path(template_->text().toStdString()).parent_path(),
                                   {{"Documentos (*.doc *.docx *.odt)", "*.doc *.docx *.odt"}});
    // Cancelling the chooser leaves the path unchanged.
    if (file) template_->setText(ui::toQt(file->string()));
  });
  connect(print, &QPushButton::clicked, this, [this] {
    // Settings are stored before the dialog closes, and cancel does the same, so they persist
    // whichever button is pressed.
    store();
    accept();
  });
  connect(cancel, &QPushButton::clicked, this, [this] {
    store();
    reject();
  });
  // Initial visibility follows the stored CDetalle value.
  showLetterFields();
}

void ClaimDialog::showLetterFields() {
  for (QWidget* w : letterFields_) w->setVisible(!detail_->isChecked());
}

ClaimOptions ClaimDialog::options() const {
  ClaimOptions o;
  o.cuantosR = cuantos_->value();
  o.importe2 = importe2_->value();
  o.letterTemplate = template_->text().toStdString();
  o.preWord = preWord_->isChecked();
  o.detailOnly = detail_->isChecked();
  return o;
}

void ClaimDialog::store() {
  const ClaimOptions o = options();
  // The record is written through the record-lock idiom. The numeric spin value is stored as a
  // double because CuantosR is a number field.
  ui::writeRecord(ui_, ws_.area("FRECU2"), [&](store::WorkArea& f) {
    f.put("CDetalle", o.detailOnly);
    f.put("PreWord", o.preWord);
    f.put("CuantosR", double(o.cuantosR));
    f.put("Importe2", o.importe2);
    // The path goes back to Windows-1252 and is padded to 100 characters, mirroring the trim done
    // when the dialog opened.
    f.put("RutaDoc", output::PADR(output::cp1252FromUtf8(o.letterTemplate.string()), 100));
  });
}

AllButDialog::AllButDialog(store::Date issued, int year, QWidget* parent) : QDialog(parent) {
  setWindowTitle("Seleccionar todos los recibos menos algunos");
  auto* v = new QVBoxLayout(this);
  first_ = new QRadioButton("Todos los recibos pendientes menos los emitidos en la fecha:", this);
  second_ = new QRadioButton("Los recibos pendientes del año indicado menos los emitidos en la fecha:", this);
  date1_ = new ui::EditField(this);
  // The first date defaults to the current receipt's issue date. The second starts empty and must
  // be typed in.
  date1_->bindDate(issued);
  year_ = new ui::EditField(this);
  // The year is bound as four digits with no decimals, edited through the picture "9999".
  year_->bindNumber(output::Number(double(year), 4, 0), "9999");
  date2_ = new ui::EditField(this);
  date2_->bindDate({});
  // Each field is editable only while its own radio button is checked; enableChoice re-evaluates
  // this through refresh.
  date1_->setEditableWhen([this] { return first_->isChecked(); });
  year_->setEditableWhen([this] { return second_->isChecked(); });
  date2_->setEditableWhen([this] { return second_->isChecked(); });
  // Each choice's fields under its button, captions aligned on the right.
  auto* grid = new QGridLayout;
  grid->setColumnMinimumWidth(0, 24);
  grid->setColumnStretch(3, 1);
  const auto row = [&](int at, std::string_view caption, ui::EditField* field) {
    QLabel* label = ui::captionFor(caption, field);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(label, at, 1);
    grid->addWidget(field, at, 2);
  };
  grid->addWidget(first_, 0, 0, 1, 4);
  row(1, "Fecha de emisión:", date1_);
  grid->addWidget(second_, 2, 0, 1, 4);
  row(3, "Año:", year_);
  row(4, "Fecha de emisión:", date2_);
  v->addLayout(grid);
  auto* accept = ui::dialogButton("ACEPTAR", "    Aceptar", " Aceptar ", "aceptar", this);
  accept->setDefault(true);
  connect(accept, &QPushButton::clicked, this, [this] {
    // The dialog accepts only if every edit field passes its check.
    if (ui::EditField::checkAll(this)) QDialog::accept();
  });
  v->addLayout(ui::buttonRow({accept}));
  // first_ is checked before the toggled signal is connected, so enableChoice is called by hand
  // once. Connecting only first_ is enough, because switching between the two exclusive buttons
  // always toggles first_.
  first_->setChecked(true);
  connect(first_, &QRadioButton::toggled, this, [this] { enableChoice(); });
  enableChoice();
}

void AllButDialog::enableChoice() {
  for (ui::EditField* f : {date1_, year_, date2_}) f->refresh();
}

AllBut AllButDialog::choice() const {
  // The year is 0 for choice 1, which selectAllBut ignores because it compares years only for
  // choice 2.
  if (first_->isChecked()) return {1, date1_->dateValue(), 0};
  return {2, date2_->dateValue(), int(year_->numberValue().value)};
}

PendingBrowser::PendingBrowser(ui::UiPort& ui, store::Workspace& ws, QWidget* parent)
    : QDialog(parent), ui_(ui), ws_(ws), pending_(ws) {
  setWindowTitle(ui::toQt(kPendingTitle));
  auto* v = new QVBoxLayout(this);

  auto* top = new QHBoxLayout;
  auto* close = addButton(Button::kExit, nullptr, " Salir ", "RECIBOSP");
  // The exit button has no text, so addButton makes it a tool button; here its icon is enlarged
  // beyond the usual 28 pixels.
  static_cast<QToolButton*>(close)->setIconSize(QSize(40, 40));
  top->addWidget(close);
  auto* heading = new QLabel("RECIBOS PENDIENTES DE PAGO", this);
  QFont hf = heading->font();
  hf.setBold(true);
  hf.setPointSizeF(hf.pointSizeF() * 1.6);
  heading->setFont(hf);
  top->addWidget(heading);
  top->addStretch();
  counter_ = new QLabel(this);
  counter_->setToolTip(" Número total de recibos pendientes de pago ");
  QFont digits = counter_->font();
  digits.setBold(true);
  digits.setPointSizeF(digits.pointSizeF() * 1.5);
  counter_->setFont(digits);
  counter_->setStyleSheet(ui::browse::counterStyle());
  top->addWidget(counter_);
  v->addLayout(top);

  auto* status = new QHBoxLayout;
  // The backgrounds match status_ by index. The member and parcel labels stretch with factor 3,
  // while the count and amount labels keep their natural width.
  const QColor backgrounds[] = {{255, 234, 175}, {150, 250, 150}, {255, 150, 50}, {1, 200, 150}};
  for (size_t i = 0; i < status_.size(); ++i) {
    status_[i] = statusLabel(this, backgrounds[i]);
    status->addWidget(status_[i], i < 2 ? 3 : 0);
  }
  status_[2]->setToolTip("Recibos pendientes del socio");
  status_[3]->setToolTip("Importe pendiente del socio");
  v->addLayout(status);

  store::WorkArea& recibos = pending_.receipts();
  list_ = new ui::BrowseList(
      recibos,
      receiptColumns(ReceiptList::kPending, [this](store::WorkArea& a) { return selection_.contains(a.RECNO()); }),
      this);
  // Incremental search is turned off, so keys typed in the list do not jump between rows.
  list_->setIncrementalSearch(false);
  // Background by member; text red when selected (yellow on the highlighted row).
  list_->setRowColours([this](store::WorkArea& a) {
    ui::RowColours c;
    c.background = memberColour(pending_.position(a.getText("NumSocio")));
    c.text = selection_.contains(a.RECNO()) ? QColor(255, 0, 0) : QColor(0, 0, 0);
    return c;
  });
  ui::browse::markSelectedOnHighlight(*list_, [this](uint32_t recno) { return selection_.contains(recno); });
  // Space and right-click toggle one receipt, while Enter and double-click toggle the whole
  // member.
  connect(list_, &ui::BrowseList::spacePressed, this, [this] { toggleCurrent(); });
  connect(list_, &ui::BrowseList::rightClicked, this, [this] { toggleCurrent(); });
  connect(list_, &ui::BrowseList::enterPressed, this, [this] { toggleMember(); });
  connect(list_, &ui::BrowseList::recordDoubleClicked, this, [this] { toggleMember(); });
  connect(list_, &ui::BrowseList::currentRecordChanged, this, [this] { rowChanged(); });
  v->addWidget(list_, 1);

  auto* buttons = new QHBoxLayout;
  connect(addButton(Button::kPrint, "    Imprimir", " Imprimir reclamaciones de los recibos seleccionados ", "PRINT"),
          &QAbstractButton::clicked, this, [this] { printClaims(); });
  connect(addButton(Button::kSelectAll, nullptr, " Selecciona/Deselecciona todos los recibos ", "LEVELT"),
          &QAbstractButton::clicked, this, [this] { toggleAll(); });
  connect(addButton(Button::kSelectMember, nullptr,
                    " Selecciona/Deselecciona todas los recibos del mismo socio que el registro activo  (También con "
                    "tecla INTRO o DOBLE CLICK del ratón )",
                    "LEVELC"),
          &QAbstractButton::clicked, this, [this] { toggleMember(); });
  connect(addButton(Button::kSelectAllBut, nullptr, " Seleccionar todos los recibos menos algunos ", "LEVELM"),
          &QAbstractButton::clicked, this, [this] { allBut(); });
  connect(addButton(Button::kSelectCurrent, nullptr,
                    "Seleccione/Deseleccione recibos situando\nla barra azul sobre el recibo deseado y :\n . haciendo "
                    "'clic' con el botón derecho del ratón\n . o pulsando sobre el espaciador\n . o haciendo 'clic' "
                    "sobre este botón",
                    "LEVELR"),
          &QAbstractButton::clicked, this, [this] { toggleCurrent(); });
  connect(addButton(Button::kViewSelection, nullptr, " Ver selección ", "VERSELE1"), &QAbstractButton::clicked, this,
          [this] {
            // The button is also disabled while the selection is empty, and this check guards the
            // call as well.
            if (!selection_.empty()) members::VERSELEFI(this, selection_.keys(), "RECIBOS");
          });
  connect(addButton(Button::kSummary, nullptr, " Resumen de todos los recibos pendientes de pago ", "RESU1"),
          &QAbstractButton::clicked, this, [this] { summary(); });
  buttons->addWidget(buttons_[Button::kPrint]);
  buttons->addSpacing(12);
  for (Button b : {Button::kSelectAll, Button::kSelectMember, Button::kSelectAllBut, Button::kSelectCurrent,
                   Button::kViewSelection, Button::kSummary})
    buttons->addWidget(buttons_[b]);
  buttons->addStretch(1);
  auto* leave = new QPushButton(ui::bitmapIcon("SALIDA"), "    Salir", this);
  leave->setToolTip(" Salir ");
  // With auto-default off, this button never becomes the one Enter presses, so Enter stays with
  // the list's member toggle.
  leave->setAutoDefault(false);
  buttons->addWidget(leave);
  v->addLayout(buttons);
  connect(close, &QAbstractButton::clicked, this, &QDialog::accept);
  connect(leave, &QPushButton::clicked, this, &QDialog::accept);

  // The counter is set only once, because the set of pending receipts does not change while the
  // screen is open.
  counter_->setText(ui::toQt(members::PONNUMERO(recibos)));
  // These two calls set the view button, the row colours and the status labels before the dialog
  // is first shown.
  selectionChanged();
  rowChanged();
  resize(1200, 640);
  list_->setFocus();
}

PendingBrowser::~PendingBrowser() = default;

QAbstractButton* PendingBrowser::addButton(Button which, const char* text, const char* tip, std::string_view bitmap) {
  QAbstractButton* b = ui::browserButton(bitmap, text ? text : "", tip, this);
  // A button with no text is made as a tool button, and the cast depends on that. Its icon is set
  // to 28 pixels.
  if (!text) static_cast<QToolButton*>(b)->setIconSize(QSize(28, 28));
  b->setFocusPolicy(Qt::TabFocus);
  // The button is stored under its enum value so that button() and selectionChanged can look it
  // up.
  return buttons_[which] = b;
}

void PendingBrowser::rowChanged() {
  store::WorkArea& r = pending_.receipts();
  // On an empty list all labels are cleared, and the member's count and amount are hidden, not
  // left showing zero.
  if (r.Eof()) {
    for (QLabel* l : status_) l->clear();
    status_[2]->hide();
    status_[3]->hide();
    return;
  }
  status_[0]->setText(ui::toQt(ALLTRIM(utf8(r, "NumSocio")) + " - " + ALLTRIM(utf8(r, "Nombre"))));
  status_[1]->setText(ui::toQt(ALLTRIM(utf8(r, "Numparcela")) + " - " + ALLTRIM(utf8(r, "Parcela"))));
  // memberFigures scopes and walks the table, then returns it to the current receipt, so the
  // list's position is kept.
  const PendingReceipts::MemberFigures f = pending_.memberFigures();
  status_[2]->setText(ui::toQt(output::STR(double(f.count), 3)));
  status_[3]->setText(ui::toQt(output::STR(f.owed, 8, 2)));
  // The count and amount are hidden when the member's issued total is zero.
  status_[2]->setVisible(f.issued != 0);
  status_[3]->setVisible(f.issued != 0);
}

void PendingBrowser::selectionChanged() {
  list_->redrawRows();
  buttons_[Button::kViewSelection]->setEnabled(!selection_.empty());
}

void PendingBrowser::toggleCurrent() {
  selection_.toggle(pending_.receipts());
  selectionChanged();
}

void PendingBrowser::toggleMember() {
  pending_.toggleMember(selection_);
  selectionChanged();
}

void PendingBrowser::toggleAll() {
  pending_.toggleAll(selection_);
  selectionChanged();
  list_->setFocus();
}

void PendingBrowser::allBut() {
  store::WorkArea& r = pending_.receipts();
  // The current receipt's issue date and year become the dialog's defaults; the year text goes
  // through VAL, then is truncated to an int.
  AllButDialog d(r.getDate("FEmision"), int(output::VAL(r.getText("Ano")).value), this);
  if (d.exec() != QDialog::Accepted) return;
  pending_.selectAllBut(selection_, d.choice());
  selectionChanged();
  list_->setFocus();
}

void PendingBrowser::summary() {
  // The wait cursor covers only the summary's computation, not the dialog that shows it.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const Summary s = pending_.summary();
  QApplication::restoreOverrideCursor();
  SummaryDialog(s, this).exec();
  list_->setFocus();
}

void PendingBrowser::printClaims() {
  std::vector<std::string> keys;
  // The dialog lists keys in UTF-8, while the selection keeps them in table text.
  for (const std::string& k : selection_.keys()) keys.push_back(output::utf8FromCp1252(k));
  ClaimDialog d(ui_, ws_, keys, this);
  if (d.exec() != QDialog::Accepted) return;
  const ClaimOptions options = d.options();
  // The record numbers are taken once, before printing starts, and the printing job works from
  // this list.
  const std::vector<uint32_t> records = selection_.records();
  output::WordProcessor processor(ui_, output::desktopWordProcessor());
  output::TWord word(processor);
  {
    // The block scope makes the AreaPlace put RECIBOS back on its record as soon as the preview
    // job ends, before focus returns to the list.
    AreaPlace keep(pending_.receipts());
    output::previewJob(
        ui_, std::string(kClaimJobName),
        [&](output::PageCanvas& job) { IMPRIMERECLA(ui_, job, ws_, records, options, &word); }, true);
  }
  list_->setFocus();
}

}  // namespace canalix::collection
