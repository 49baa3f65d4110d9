/*
 * Shows the receipts of one year from the RECIBOS work area in a browse list, under a heading with
 * a status line, a receipt-number indicator, a year field, a one-receipt-or-whole-year filter and
 * a counter, and over a row of operation buttons. The constructor notes the order and record of
 * SOCIOS and RECIBOS and the selected alias, and done() puts them back, so whatever this screen
 * does to those tables is undone on close. The user's choice of receipts lives in selection_,
 * which is toggled by space, right click or buttons. It drives the row colours, the view-selection
 * button, bulk editing, printing and the Norma 19 and SEPA remittances. Every operation ends in
 * afterOperation, which refreshes the list, counter, button state and status line. Changing the
 * year or the filter refilters the table through FILTRADO and empties the selection.
 */
#include "collection/receipts_browser.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "accounting/deletion.h"
#include "billing/receipt_dialog.h"
#include "billing/receipts_bulk_dialog.h"
#include "collection/imprimir_dialog.h"
#include "collection/payments_dialog.h"
#include "collection/receipt_columns_qt.h"
#include "collection/remittance_dialog.h"
#include "collection/returns_dialog.h"
#include "members/members_browse.h"
#include "members/members_browser.h"
#include "output/cp1252.h"
#include "output/date_format.h"
#include "output/text_format.h"
#include "ui/qt/bitmap_icons.h"
#include "ui/qt/browse_columns.h"
#include "ui/qt/browse_list.h"
#include "ui/qt/qt_text.h"

namespace canalix::collection {
namespace {

using namespace members::browse;
using store::WorkArea;

// Table text is held in CP1252, so it is turned into UTF-8 before it becomes a QString.
QString fromTable(const std::string& text) { return ui::toQt(output::utf8FromCp1252(text)); }

// Shared by the status line and the receipt-number indicator so both read as one yellow band.
const char* kStatusStyle = "background: rgb(255, 255, 150); color: black; font-weight: bold; padding: 3px 6px;";

}  // namespace

ReceiptsBrowser::ReceiptsBrowser(ui::UiPort& ui, store::Workspace& ws, int year, std::string title, QWidget* parent)
    : QDialog(parent),
      ui_(ui),
      ws_(ws),
      workingYear_(year),
      title_(std::move(title)),
      recibos_(ws.area("RECIBOS")),
      socios_(ws.area("SOCIOS")) {
  setWindowTitle(QString::fromUtf8("Recibos"));
  // Opening: what the other screens stood on is put back on closing.
  sociosOrder_ = socios_.INDEXORD();
  sociosRecord_ = socios_.RECNO();
  recibosOrder_ = recibos_.INDEXORD();
  recibosRecord_ = recibos_.RECNO();
  currentAlias_ = ws.currentAlias();
  // Runs only after the positions above are saved, so done() can undo the move; its result is the
  // text the number indicator shows once buildHeading has created it.
  const std::string opened = openReceipts(recibos_, workingYear_);
  // SOCIOS stays in its NUMSOCIO order while the dialog is open; done() restores the order saved
  // above.
  socios_.DBSETORDER(socios_.orderNumber("NUMSOCIO"));

  auto* v = new QVBoxLayout(this);
  v->addWidget(buildHeading());
  // number_ exists only after buildHeading, so this must follow it.
  number_->setText(fromTable(opened));

  tabs_ = new QTabBar(this);
  // One tab per receipt order; the tab's index is what chooseOrder hands to ORDENRE.
  for (const members::OrderTab& t : receiptOrderTabs()) tabs_->addTab(ui::toQt(t.tab));
  tabs_->setToolTip(QString::fromUtf8(" Seleccione ordenación "));
  v->addWidget(tabs_);

  std::vector<ui::BrowseColumn> columns =
      receiptColumns(ReceiptList::kReceipts, [this](WorkArea& a) { return selection_.contains(a.RECNO()); });
  list_ = new ui::BrowseList(recibos_, std::move(columns), this);
  // Typing in the list does not search; space is taken by the key handler below.
  list_->setIncrementalSearch(false);
  // Background by payment state; text red when selected (yellow on the highlighted row).
  list_->setRowColours([this](WorkArea& a) {
    ui::RowColours c = receiptColours(a);
    if (selection_.contains(a.RECNO())) c.text = QColor(255, 0, 0);
    return c;
  });
  ui::browse::markSelectedOnHighlight(*list_, [this](uint32_t recno) { return selection_.contains(recno); });
  // Only Space is consumed, by toggling the current receipt; returning false leaves every other
  // key to the list.
  list_->setKeyHandler([this](QKeyEvent& e) {
    if (e.key() != Qt::Key_Space) return false;
    toggleCurrent();
    return true;
  });
  connect(list_, &ui::BrowseList::rightClicked, this, [this] { toggleCurrent(); });
  connect(list_, &ui::BrowseList::enterPressed, this, &ReceiptsBrowser::edit);
  connect(list_, &ui::BrowseList::recordDoubleClicked, this, &ReceiptsBrowser::edit);
  // Each cursor move rereads the status line for the new receipt.
  connect(list_, &ui::BrowseList::currentRecordChanged, this, &ReceiptsBrowser::rowChanged);
  // Connected only after the tabs exist, so the currentChanged that adding the first tab emits
  // does not run ORDENRE during construction.
  connect(tabs_, &QTabBar::currentChanged, this, &ReceiptsBrowser::chooseOrder);
  v->addWidget(list_, 1);
  v->addWidget(buildButtons());
  resize(1200, 640);
  // Nothing has run afterOperation yet, so the counter, the view-selection button (disabled while
  // the selection is empty) and the status line are filled here.
  updateCounter();
  updateSelectionButton();
  rowChanged();
}

ReceiptsBrowser::~ReceiptsBrowser() = default;

QWidget* ReceiptsBrowser::buildHeading() {
  auto* box = new QWidget(this);
  auto* h = new QHBoxLayout(box);
  h->setContentsMargins(0, 0, 0, 0);
  // With no text, addButton makes an icon-only tool button; this heading picture closes the dialog
  // like the Salir button.
  auto* picture = addButton(Button::kExit, nullptr, " Salir ", "RECIBOS");
  connect(picture, &QAbstractButton::clicked, this, &QDialog::reject);
  h->addWidget(picture);
  auto* heading = new QLabel("RECIBOS", box);
  QFont big = heading->font();
  big.setBold(true);
  big.setPointSizeF(big.pointSizeF() * 1.6);
  heading->setFont(big);
  h->addWidget(heading);
  QFont statusFont = heading->font();
  // Scaled from the already enlarged heading font: a 10 pt base gives 16 pt for the heading and
  // 12.8 pt for the status labels.
  statusFont.setPointSizeF(statusFont.pointSizeF() * 0.8);
  status_ = new QLabel(box);
  status_->setStyleSheet(kStatusStyle);
  status_->setFont(statusFont);
  h->addWidget(status_, 1);
  number_ = new QLabel(box);
  number_->setStyleSheet(kStatusStyle);
  number_->setFont(statusFont);
  number_->setAlignment(Qt::AlignCenter);
  number_->setMinimumWidth(40);
  h->addWidget(number_);
  year_ = new QSpinBox(box);
  year_->setRange(1900, 2999);
  year_->setValue(workingYear_);
  year_->setAlignment(Qt::AlignRight);
  year_->setToolTip(QString::fromUtf8(" Año de los recibos "));
  // setValue ran before this connect, so the initial year does not call stepYear; every later step
  // does, and each step refilters the table.
  connect(year_, &QSpinBox::valueChanged, this, &ReceiptsBrowser::stepYear);
  h->addWidget(new QLabel(QString::fromUtf8("Año:"), box));
  h->addWidget(year_);
  filter_ = new QComboBox(box);
  // Starts with the one-receipt choice first; stepYear rebuilds the list with the whole-year
  // choice first, which is why allOfYear tests text, not index.
  filter_->addItems({ui::toQt(kFilterNumber), ui::toQt(kFilterAll)});
  filter_->setToolTip(QString::fromUtf8(" Elegir un recibo o todos "));
  // activated fires only on a user choice, so stepYear's setCurrentIndex does not also run
  // chooseFilter.
  connect(filter_, &QComboBox::activated, this, &ReceiptsBrowser::chooseFilter);
  h->addWidget(filter_);
  counter_ = new QLabel(box);
  counter_->setToolTip(QString::fromUtf8(" Número total de recibos en el periodo "));
  QFont digits = counter_->font();
  digits.setBold(true);
  digits.setPointSizeF(digits.pointSizeF() * 1.5);
  counter_->setFont(digits);
  counter_->setStyleSheet(ui::browse::counterStyle());
  h->addWidget(counter_);
  return box;
}

// A null text gives a 28×28 icon-only tool button, otherwise a push button with icon and text.
// Each button is stored in buttons_ under its key, and button() uses at(), so asking for a key
// never added throws. TabFocus keeps a mouse click from taking focus away from the list.
QAbstractButton* ReceiptsBrowser::addButton(Button which, const char* text, const char* tip, std::string_view bitmap) {
  QAbstractButton* b;
  if (text) {
    b = new QPushButton(ui::bitmapIcon(bitmap), QString::fromUtf8(text), this);
  } else {
    auto* t = new QToolButton(this);
    t->setIcon(ui::bitmapIcon(bitmap));
    t->setIconSize(QSize(28, 28));
    b = t;
  }
  if (tip) b->setToolTip(QString::fromUtf8(tip));
  b->setCursor(Qt::PointingHandCursor);
  b->setFocusPolicy(Qt::TabFocus);
  buttons_[which] = b;
  return b;
}

QWidget* ReceiptsBrowser::buildButtons() {
  auto* box = new QWidget(this);
  auto* h = new QHBoxLayout(box);
  h->setContentsMargins(0, 0, 0, 0);
  connect(addButton(Button::kEdit, "    Modificar", " Ver/Modificar recibo/s seleccionado/s ", "MODIFICAR"),
          &QAbstractButton::clicked, this, &ReceiptsBrowser::edit);
  connect(addButton(Button::kDelete, "    Borrar", " Borrar recibo con importe cero ", "BORRAR"),
          &QAbstractButton::clicked, this, &ReceiptsBrowser::deleteReceipt);
  connect(addButton(Button::kPrint, "    Imprimir", " Imprimir", "PRINT"), &QAbstractButton::clicked, this,
          [this] { printSelection(); });
  // The payments and returns processors change RECIBOS, so both are followed by afterOperation.
  connect(addButton(Button::kPayments, "    Procesado de fichero de pagos", nullptr, "PAGOS"),
          &QAbstractButton::clicked, this, [this] {
            FICHEROPAGOS(this, ui_, ws_);
            afterOperation();
          });
  connect(addButton(Button::kReturns, "    Devoluciones",
                    " Leer el fichero de devoluciones del banco y dejar pendientes los recibos devueltos ", "PAGOS"),
          &QAbstractButton::clicked, this, [this] {
            DEVOLUCIONES(this, ui_, ws_);
            afterOperation();
          });
  // Buttons are created and wired first, then laid out from buttons_ in this order.
  for (Button b : {Button::kEdit, Button::kDelete, Button::kPrint, Button::kPayments, Button::kReturns})
    h->addWidget(buttons_[b]);
  h->addSpacing(12);
  connect(addButton(Button::kSelectAll, nullptr, " Selecciona/Deselecciona todos los recibos ", "LEVELT"),
          &QAbstractButton::clicked, this, [this] { toggleAll(SelectAll::kEvery); });
  connect(addButton(Button::kSelectDebit, nullptr,
                    " Selecciona/Deselecciona todos los recibos con forma de pago adeudo en cuenta ", "LEVELC"),
          &QAbstractButton::clicked, this, [this] { toggleAll(SelectAll::kDirectDebit); });
  connect(addButton(Button::kSelectUnpaid, nullptr, " Selecciona/Deselecciona todos los recibos pendientes de pago ",
                    "LEVELM"),
          &QAbstractButton::clicked, this, [this] { toggleAll(SelectAll::kUnpaid); });
  connect(addButton(Button::kSelectCurrent, nullptr,
                    "Seleccione/Deseleccione recibos situando\nla barra azul sobre el recibo deseado y :\n . haciendo "
                    "'clic' con el botón derecho del ratón\n . o pulsando sobre el espaciador\n . o haciendo 'clic' "
                    "sobre este botón",
                    "LEVELR"),
          &QAbstractButton::clicked, this, &ReceiptsBrowser::toggleCurrent);
  connect(addButton(Button::kViewSelection, nullptr, " Ver selección ", "VERSELE"), &QAbstractButton::clicked, this,
          &ReceiptsBrowser::viewSelection);
  connect(addButton(Button::kSummary, nullptr, " Resumen del periodo seleccionado ", "RESU1"),
          &QAbstractButton::clicked, this, &ReceiptsBrowser::summary);
  connect(addButton(Button::kNorma19, nullptr, " Generar fichero de adeudo en cuenta por norma bancaria 19 ", "RB19"),
          &QAbstractButton::clicked, this, &ReceiptsBrowser::norma19);
  connect(addButton(Button::kSepa, nullptr,
                    " Generar fichero de remesas bancarias por norma 19.14 - Adeudos SEPA de las facturas "
                    "seleccionadas",
                    "RBSEPA"),
          &QAbstractButton::clicked, this, &ReceiptsBrowser::sepa);
  for (Button b : {Button::kSelectAll, Button::kSelectDebit, Button::kSelectUnpaid, Button::kSelectCurrent,
                   Button::kViewSelection, Button::kSummary, Button::kNorma19, Button::kSepa})
    h->addWidget(buttons_[b]);
  h->addStretch(1);
  // The bottom exit button is not kept in buttons_; kExit refers to the heading picture.
  auto* exit = new QPushButton(ui::bitmapIcon("SALIDA"), QString::fromUtf8("    Salir"), this);
  exit->setToolTip(QString::fromUtf8(" Salir "));
  connect(exit, &QPushButton::clicked, this, &QDialog::reject);
  h->addWidget(exit);
  return box;
}

// Compares the shown text, so it holds whichever position the whole-year choice has in the combo.
bool ReceiptsBrowser::allOfYear() const { return filter_->currentText() == ui::toQt(kFilterAll); }

void ReceiptsBrowser::rowChanged() { status_->setText(fromTable(statusLine(recibos_, socios_))); }

void ReceiptsBrowser::updateCounter() { counter_->setText(ui::toQt(members::PONNUMERO(recibos_))); }

void ReceiptsBrowser::updateSelectionButton() { buttons_[Button::kViewSelection]->setEnabled(!selection_.empty()); }

// Called after anything that may change or move RECIBOS; focus goes back to the list so keyboard
// work continues.
void ReceiptsBrowser::afterOperation() {
  list_->refresh();
  updateCounter();
  updateSelectionButton();
  rowChanged();
  list_->setFocus();
}

void ReceiptsBrowser::chooseFilter(int) {
  const bool all = allOfYear();
  // The current receipt's number is taken before refiltering; an empty table gives two blanks
  // instead.
  const std::string number = recibos_.Eof() ? std::string("  ") : recibos_.getText("NumRecibo");
  FILTRADO(recibos_, year_->value(), all, number);
  // The indicator shows T for the whole year, otherwise the receipt number used.
  number_->setText(all ? QString("T") : fromTable(number));
  // Emptied on every filter change, so the selection only holds receipts chosen under the current
  // filter.
  selection_.clear();
  afterOperation();
}

// Any year change forces the whole-year filter: the combo is rebuilt with that choice first and
// selected, so allOfYear() is true afterwards and FILTRADO gets no number.
void ReceiptsBrowser::stepYear(int year) {
  filter_->clear();
  filter_->addItems({ui::toQt(kFilterAll), ui::toQt(kFilterNumber)});
  filter_->setCurrentIndex(0);
  FILTRADO(recibos_, year, true, "");
  number_->setText("T");
  selection_.clear();
  afterOperation();
}

void ReceiptsBrowser::chooseOrder(int tab) {
  // The new order is applied with the current year and filter state.
  ORDENRE(recibos_, size_t(tab), year_->value(), allOfYear());
  afterOperation();
}

void ReceiptsBrowser::toggleCurrent() {
  selection_.toggle(recibos_);
  // Only repaints rows; no record was changed, so no refresh is needed.
  list_->redrawRows();
  updateSelectionButton();
}

void ReceiptsBrowser::toggleAll(SelectAll which) {
  selection_.toggleAll(ui_, recibos_, which);
  list_->redrawRows();
  updateSelectionButton();
  list_->setFocus();
}

void ReceiptsBrowser::viewSelection() {
  if (!selection_.empty()) members::VERSELEFI(this, selection_.keys(), "RECIBOS");
}

void ReceiptsBrowser::edit() {
  if (recibos_.Eof()) return;
  // With two or more receipts selected the bulk editor gets the year as 4-character text (2024
  // gives "2024"), the current receipt number unless the whole year is shown, and the selected
  // keys in UTF-8 with their record numbers.
  if (selection_.size() > 1) {
    std::vector<std::string> texts;
    for (const std::string& k : selection_.keys()) texts.push_back(output::utf8FromCp1252(k));
    billing::RECIBOVARIOS(this, ui_, ws_, output::STR(double(year_->value()), 4),
                          allOfYear() ? std::string() : recibos_.getText("NumRecibo"), texts, selection_.records());
  } else {
    // With zero or one selected receipt, the single-receipt dialog edits the current record
    // whatever the selection holds.
    billing::ReceiptDialog d(ui_, ws_, "Modificar recibo", false, workingYear_, this);
    if (sleep_) d.setLockWait(sleep_);
    d.exec();
  }
  afterOperation();
}

void ReceiptsBrowser::deleteReceipt() {
  if (recibos_.Eof()) return;
  // Kept before deletion so the deleted record can still be taken out of the selection.
  const uint32_t recno = recibos_.RECNO();
  if (accounting::BORRAREGISTRO(ui_, ws_, recibos_, "RECIBOS", members::receiptDescription(recibos_), sleep_)) {
    selection_.remove(recno);
    recibos_.DBSKIP();
    // Deleting the last row leaves DBSKIP at end of file, so the cursor falls back to the new last
    // record.
    if (recibos_.Eof()) recibos_.DBGOBOTTOM();
  }
  afterOperation();
}

void ReceiptsBrowser::summary() {
  // The wait cursor covers only the RESUMEN pass and is restored before the modal dialog opens.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const Summary s = RESUMEN(recibos_, allOfYear());
  QApplication::restoreOverrideCursor();
  SummaryDialog(s, this).exec();
  afterOperation();
}

void ReceiptsBrowser::norma19() {
  ui_.alert(kNorma19Warning, kNorma19WarningTitle);
  Norma19Dialog d(ui_, selection_.keys(), norma19Defaults(ws_, year_->value()), recibos_.getText("NumRecibo"),
                  year_->value(), this);
  if (d.exec() == QDialog::Accepted) {
    // NORMA19 moves RECIBOS; the saved record is returned to afterwards so the list stays where
    // the user was.
    const uint32_t kept = recibos_.RECNO();
    NORMA19(ui_, ws_, selection_.records(), d.options(), {announcer_, true, sleep_});
    recibos_.DBGOTO(kept);
  }
  afterOperation();
}

void ReceiptsBrowser::sepa() {
  if (selection_.empty()) {
    ui_.alert(kNoSelection, kAttention2);
    return;
  }
  // The SEPA defaults are built around today's date.
  SepaDialog d(ui_, selection_.keys(), sepaDefaults(ws_, output::DATE()), this);
  if (d.exec() == QDialog::Accepted) {
    const uint32_t kept = recibos_.RECNO();
    NORMA19SEPA(ui_, ws_, selection_.records(), d.options(), {announcer_, true, sleep_});
    recibos_.DBGOTO(kept);
  }
  afterOperation();
}

void ReceiptsBrowser::done(int result) {
  // Closing: the other screens' tables as they were, the receipts scoped to
  // the parcel PARCELAS stands on.
  recibos_.ORDSCOPE(0, std::nullopt);
  recibos_.ORDSCOPE(1, std::nullopt);
  socios_.DBSETORDER(sociosOrder_);
  socios_.DBGOTO(sociosRecord_);
  recibos_.DBSETORDER(recibosOrder_);
  recibos_.DBGOTO(recibosRecord_);
  if (store::WorkArea* parcelas = ws_.find("PARCELAS")) members::linkReceipts(*parcelas, recibos_);
  // The alias is reselected only if one was noted on opening and it is still open.
  if (!currentAlias_.empty() && ws_.used(currentAlias_)) ws_.select(currentAlias_);
  // done runs for accept and reject alike, so the restoring above happens however the dialog
  // closes.
  QDialog::done(result);
}

void RECIBOSTODOS(QWidget* parent, ui::UiPort& ui, store::Workspace& ws, int year, const std::string& title) {
  ReceiptsBrowser browser(ui, ws, year, title, parent);
  // The announcer captures the stack browser by reference; this holds because exec returns before
  // the browser is destroyed.
  browser.setAnnouncer([&browser, &ui](const Announcement& a) { SALIDAFI(&browser, ui, a); });
  browser.exec();
}

void ReceiptsBrowser::printSelection() {
  std::vector<SelectedReceipt> selection;
  for (std::size_t i = 0; i < selection_.size(); ++i)
    selection.push_back({output::utf8FromCp1252(selection_.keys()[i]), selection_.records()[i]});
  // The filter's shown text is passed as the print scope.
  IMPRIMIR(this, ui_, ws_, ui::fromQt(filter_->currentText()), selection);
  // A selection of one receipt served this print only.
  if (selection_.size() == 1) selection_.clear();
  list_->redrawRows();
  updateSelectionButton();
  list_->setFocus();
}

}  // namespace canalix::collection
