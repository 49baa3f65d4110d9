/*
 * Builds and runs the members browser dialog: a header with the search field, the show-inactive
 * box, the record counter and the printer and configuration buttons; the members list under its
 * order tabs; an information line; and the parcels and receipts lists of the current member. The
 * three lists sit on the work areas SOCIOS, PARCELAS and RECIBOS taken from the workspace, and a
 * move in one relinks the ones below it: memberChanged scopes the parcels to the member, then
 * parcelChanged scopes the receipts to the parcel, redraws the information line and sets the
 * button states. The dialog's methods share the member selection, the texts of the information
 * line, the labels of that line kept by name and the buttons kept by their Button value. The
 * constructor puts the areas on their starting records before it builds the lists, and connects
 * the "pending" and "all parcels" buttons only after the build has created them.
 */
#include "members/members_browser.h"

#include "collection/pending_browser.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "accounting/deletion.h"
#include "accounting/table_browser.h"
#include "billing/parcels_browser.h"
#include "billing/receipt_dialog.h"
#include "billing/receipt_record.h"
#include "collection/receipts_browser.h"
#include "collection/returns_file.h"
#include "config/configuration.h"
#include "config/frecu_dialog.h"
#include "members/account_sepa_dialog.h"
#include "members/member_dialog.h"
#include "members/member_print_dialog.h"
#include "members/receipt_print_dialog.h"
#include "members/notes_dialog.h"
#include "members/parcel_dialog.h"
#include "output/cp1252.h"
#include "output/date_format.h"
#include "output/number_format.h"
#include "output/page_printer_qt.h"
#include "output/text_format.h"
#include "shell/main_window.h"
#include "ui/qt/bitmap_icons.h"
#include "ui/qt/browse_columns.h"
#include "ui/qt/browse_list.h"
#include "ui/qt/qt_text.h"

namespace canalix::members {
namespace {

using store::WorkArea;
using ui::BrowseColumn;
using ui::browse::fitted;
using ui::browse::kCentre;
using ui::browse::kIconColumn;
using ui::browse::kLeft;
using ui::browse::kRight;
using ui::browse::lampStyle;

}  // namespace

// --- Columns shared with the other browsers -----------------------------------------

namespace browse {

// The payment method: the bank's picture for a direct debit, "M" for cash.
BrowseColumn payment(const char* title) {
  // Pago 3 shows the text "M" and Pago 2 the bank's picture; any other value leaves the cell
  // blank. The picture is loaded once, when the column is made, and kept in the drawing function.
  return {
      ui::toQt(title), kIconColumn, kCentre,
      [](WorkArea& a) { return a.getNumber("Pago") == 3 ? std::string("M") : std::string(); },
      [icon = ui::bitmapIcon("BANCO")](WorkArea& a) { return a.getNumber("Pago") == 2 ? icon : QIcon(); }};
}

// Rows are coloured by payment state: an empty FPago (unpaid) gives the salmon colour, a paid
// receipt with LRecargo gives orange, and any other receipt gives white. The FPago test comes
// first, so an unpaid receipt with LRecargo set is still salmon.
ui::RowColours receiptColours(WorkArea& a) {
  if (a.getDate("FPago").empty()) return {QColor(250, 150, 120), std::nullopt};
  if (a.getLogical("LRecargo")) return {QColor(255, 150, 50), std::nullopt};
  return {QColor(255, 255, 255), std::nullopt};
}

}  // namespace browse

namespace {

using namespace browse;

// The receipt columns in the order the list shows them; each entry gives title, width, field and
// then alignment, length or decimals.
std::vector<BrowseColumn> receiptColumns() {
  return {
      text("Núm.", 35, "Numparcela", kRight, 5),
      text("Rec.", 18, "NumRecibo", kLeft, 2),
      text("Año", 35, "Ano", kRight, 4),
      number("Importe", 60, "ITotal", 8, 2),
      number("Recargo", 40, "IRecargo", 8, 2),
      number(" Total", 60, "ITotalyR", 8, 2),
      payment("P"),
      number("Unidades medida", 55, "Superficie", 7, 2),
      number("Derechos", 50, "DerechosT", 7, 2),
      number("m3 Consumo", 60, "Consumo", 8, 0),
      number("m3 Actual", 60, "ActMetros", 8, 0),
      number("m3 Anterior", 90, "AntMetros", 8, 0),
      number("m3 Sobrep.1", 90, "LSobre1", 5, 0),
      number("m3 Sobrep.2", 0, "LSobre2", 5, 0),
      text("Observac.LAnt.", 0, "AntObserva"),
      text("Observax.LAct", 0, "ActObserva"),
  };
}

// The parcel columns: number, name, holder, surface, the NoRecibo picture, the four remarks and
// the current and previous readings with the consumption.
std::vector<BrowseColumn> parcelColumns() {
  std::vector<BrowseColumn> c = {
      text(" Núm.", 45, "Numparcela", kLeft, 5),
      text(" Nombre Parcela", 235, "Parcela"),
      text("Socio ", 35, "NumSocio", kRight, 4),
      number("Unidades medida", 55, "Superficie", 7, 2),
      picture("N", "INACTIVO", [](WorkArea& a) { return a.getLogical("NoRecibo"); }),
  };
  // f[7] is the digit that ends the field name, so "Observa1" gives the title " Observaciones 1".
  for (const char* f : {"Observa1", "Observa2", "Observa3", "Observa4"})
    c.push_back(text((std::string(" Observaciones ") + f[7]).c_str(), 150, f));
  c.push_back(date(" F.Actual ", 60, "ActFecha"));
  c.push_back(number("m3 Actual", 60, "ActMetros", 8, 0));
  c.push_back(text("Observ. Actual", 100, "ActObserva"));
  c.push_back(date(" F.Anterior", 60, "AntFecha"));
  c.push_back(number("m3 Anterior", 60, "AntMetros", 8, 0));
  c.push_back(text("Observ. Anterior", 100, "AntObserva"));
  c.push_back(number(" Consumo", 50, "Consumo", 5, 0, kLeft));
  return c;
}

// The font arrives by value, so the caller's font is left as it was; the point size is multiplied
// by `scale`, e.g. 1.8 for the "SOCIOS" caption and 1.2 for the list headings.
QFont boldFont(QFont font, double scale) {
  font.setBold(true);
  font.setPointSizeF(font.pointSizeF() * scale);
  return font;
}

QLabel* boldCaption(const QString& text, double scale, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setFont(boldFont(label->font(), scale));
  return label;
}

// Lets header sections shrink down to the icon column's width, so the one-picture columns can stay
// that narrow.
void fitColumns(ui::BrowseList* list) { list->horizontalHeader()->setMinimumSectionSize(kIconColumn); }

// Keeps room for `rows` rows under the headings, with the scroll bar: the
// lower lists never shrink below the parcels a member usually holds.
void keepRows(ui::BrowseList* list, int rows) {
  // The minimum height is the header's height, plus `rows` default row heights, plus the
  // horizontal scroll bar's height, plus the frame on both sides; with 5 rows the list always
  // shows five full rows even when the scroll bar appears.
  list->setMinimumHeight(list->horizontalHeader()->sizeHint().height() +
                         list->verticalHeader()->defaultSectionSize() * rows +
                         list->horizontalScrollBar()->sizeHint().height() + 2 * list->frameWidth());
}

// A list's heading: its caption in bold, which opens what the picture button
// beside it opens, with the button's tool tip.
QHBoxLayout* linkedHeading(const char* text, QToolButton* picture, QWidget* parent) {
  auto* caption = new QToolButton(parent);
  caption->setText(text);
  caption->setFont(boldFont(caption->font(), 1.2));
  caption->setAutoRaise(true);
  caption->setCursor(Qt::PointingHandCursor);
  caption->setToolTip(picture->toolTip());
  // The caption clicks the picture button, so it runs whatever handlers are connected to the
  // picture at the time of the click, including those connected later in the constructor.
  QObject::connect(caption, &QToolButton::clicked, picture, &QToolButton::click);
  auto* head = new QHBoxLayout;
  head->addWidget(caption);
  head->addWidget(picture);
  head->addStretch(1);
  return head;
}

}  // namespace

// The work areas are taken from the workspace by reference, so every move made here or in the
// dialogs opened from here is seen by the lists.
MembersBrowser::MembersBrowser(ui::UiPort& ui, store::Workspace& ws, int year, std::string community,
                               QWidget* parent)
    : QDialog(parent),
      ui_(ui),
      ws_(ws),
      year_(year),
      community_(std::move(community)),
      socios_(ws.area("SOCIOS")),
      parcelas_(ws.area("PARCELAS")),
      recibos_(ws.area("RECIBOS")) {
  setWindowTitle(ui::toQt(kBrowserTitle));
  setProperty("helpTopic", ui::toQt(kBrowserHelpTopic));
  setWindowFlag(Qt::WindowMaximizeButtonHint);

  // The state the browser opens in: the first order, the inactive filter of
  // the configuration, the first member and its parcels and receipts. The
  // lists are counted and their first rows read in one burst of reads of
  // each index file.
  const store::ReadBurst members(socios_), parcels(parcelas_), receipts(recibos_);
  // Order matters: the order goes on first, then the filter, then DBGOTOP, because the filter may
  // hide the record ORDEN left the area on; the parcels and receipts are linked afterwards, so the
  // lists built below start on the first member's scope. The read bursts last to the end of the
  // constructor, so the building of the lists and the counter are inside them.
  ORDEN(socios_, memberOrderTabs(), 0);
  applyInactiveFilter(socios_, config::showInactiveMembers(ws_));
  socios_.DBGOTOP();
  linkParcels(socios_, parcelas_);
  linkReceipts(parcelas_, recibos_);

  // The stretch factors 5, 2 and 2 give the members list most of any extra height; the header and
  // the information line keep their natural height.
  auto* layout = new QVBoxLayout(this);
  layout->setSpacing(6);
  layout->addWidget(buildHeader());
  layout->addWidget(buildMembers(), 5);
  layout->addWidget(buildInformation());
  layout->addWidget(buildParcels(), 2);
  layout->addWidget(buildReceipts(), 2);

  // The button is created in buildReceipts, so this connection can only be made after the build
  // above.
  connect(qobject_cast<QAbstractButton*>(buttons_[Button::kReceiptsPending]), &QAbstractButton::clicked, this, [this] {
    {
      // The pending browser is destroyed at the end of its own block, before the receipts list
      // reads its area again.
      collection::PendingBrowser pending(ui_, ws_, this);
      pending.exec();
    }
    // The receipts are back on the parcel; the list reads them again.
    receipts_->refresh();
  });
  connect(qobject_cast<QAbstractButton*>(buttons_[Button::kParcelsAll]), &QAbstractButton::clicked, this, [this] {
    // PARCELASTODAS works on the same PARCELAS area, so every list and the information line are
    // rebuilt afterwards from the member the area stands on.
    billing::PARCELASTODAS(this, ui_, ws_, year_, community_);
    // The parcels come back scoped to the member; readings may have changed.
    refreshAll();
  });
  // These three need the lists and labels built above: the counter reads the members list's row
  // count, and the line and button states write into labels and buttons that now exist.
  updateCounter();
  showMemberLine();
  updateButtons();
  // As large as the lists want, within the screen it opens on.
  const QRect screen = QGuiApplication::primaryScreen()
                           ? QGuiApplication::primaryScreen()->availableGeometry()
                           : QRect(0, 0, 1280, 900);
  // The window asks for 1220 by 860 but stays 20 and 40 pixels inside the screen's free area: a
  // 1280 by 720 screen gives 1220 by 680, and with no primary screen the 1280 by 900 fallback
  // gives 1220 by 860.
  resize(std::min(1220, screen.width() - 20), std::min(860, screen.height() - 40));
  // Tab goes down the screen: search, members, parcels, receipts.
  setTabOrder(search_, members_);
  setTabOrder(members_, parcels_);
  setTabOrder(parcels_, receipts_);
  // The members list has the focus when the dialog opens, so the keys of the list (Enter, Insert,
  // space) work at once.
  members_->setFocus();
}

MembersBrowser::~MembersBrowser() = default;

// --- Building -----------------------------------------------------------------------

QPushButton* MembersBrowser::pushButton(Button which, const char* text, const char* tip,
                                        std::string_view bitmap) {
  // Every button is kept in buttons_ under `which`, and a second call with the same value replaces
  // the entry: kExit is first the header's picture button and then the "Salir" push button from
  // buildMembers, which is the one that stays. Auto-default is off, so Enter in a list or the
  // search field does not press a focused button.
  auto* b = new QPushButton(ui::bitmapIcon(bitmap), QString::fromUtf8(text), this);
  b->setToolTip(QString::fromUtf8(tip));
  b->setAutoDefault(false);
  b->setCursor(Qt::PointingHandCursor);
  b->setMinimumWidth(112);
  b->setStyleSheet("text-align: left; padding: 3px 8px;");
  buttons_[which] = b;
  return b;
}

QToolButton* MembersBrowser::toolButton(Button which, const char* tip, std::string_view bitmap) {
  auto* b = new QToolButton(this);
  b->setIcon(ui::bitmapIcon(bitmap));
  b->setIconSize(QSize(24, 24));
  b->setToolTip(QString::fromUtf8(tip));
  b->setAutoRaise(true);
  b->setCursor(Qt::PointingHandCursor);
  buttons_[which] = b;
  return b;
}

QWidget* MembersBrowser::buildHeader() {
  auto* box = new QWidget(this);
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  // Closing rejects the dialog; nothing is saved on the way out.
  auto* close = toolButton(Button::kExit, " Salir ", "SOCIOS");
  close->setIconSize(QSize(40, 40));
  connect(close, &QToolButton::clicked, this, &QDialog::reject);
  row->addWidget(close);
  row->addWidget(boldCaption("SOCIOS", 1.8, box));
  row->addSpacing(24);

  // The first tab's label matches the opening order the constructor chose with ORDEN(…, 0).
  searchLabel_ = new QLabel(ui::toQt(memberOrderTabs()[0].label), box);
  // The field runs LOCATOR on SOCIOS for each key it is given; LOCATOR moves the area only on a
  // match and reports whether it found one.
  search_ = new ui::SearchField([this](const std::string& key) { return LOCATOR(socios_, key); }, box);
  searchLabel_->setBuddy(search_);
  // On a match the area has already moved, so the list is set to follow the area's record and the
  // parcels and receipts are relinked to it.
  connect(search_, &ui::SearchField::found, this, [this] {
    members_->followArea();
    memberChanged();
  });
  // Enter takes the user to the member found.
  connect(search_, &QLineEdit::returnPressed, this, [this] { members_->setFocus(); });
  row->addWidget(searchLabel_);
  row->addWidget(search_);
  row->addStretch(1);

  // The box is checked from the configuration before its toggled signal is connected, so setting
  // the starting state neither writes the configuration nor refilters.
  inactive_ = new QCheckBox(QStringLiteral("Ver inactivos"), box);
  inactive_->setToolTip(QStringLiteral("Ver inactivos"));
  inactive_->setChecked(config::showInactiveMembers(ws_));
  inactiveLamp_ = new QLabel(box);
  inactiveLamp_->setFixedSize(14, 14);
  inactiveLamp_->setStyleSheet(lampStyle(inactive_->isChecked()));
  connect(inactive_, &QCheckBox::toggled, this, &MembersBrowser::inactiveToggled);
  row->addWidget(inactiveLamp_);
  row->addWidget(inactive_);
  row->addSpacing(12);

  counter_ = new QLabel(box);
  counter_->setToolTip(QString::fromUtf8(" Número total de socios "));
  // A fixed-width bold face keeps the five-digit count the same width as it changes.
  QFont digits(QStringLiteral("Monospace"));
  digits.setStyleHint(QFont::TypeWriter);
  digits.setBold(true);
  digits.setPointSizeF(counter_->font().pointSizeF() * 1.5);
  counter_->setFont(digits);
  counter_->setStyleSheet("background: #1e2a1e; color: #7CFC7C; padding: 2px 8px; border-radius: 3px;");
  row->addWidget(counter_);
  row->addSpacing(12);

  auto* printer = toolButton(Button::kPrinterSetup, " Configurar impresión ", "PRINT");
  connect(printer, &QToolButton::clicked, this, [this] { output::PRINTERSETUP(this); });
  auto* configuration =
      toolButton(Button::kConfiguration, " Datos más frecuentes y de configuración", "FRECU");
  // FRECU can change AltaReci in the configuration, and updateButtons reads it again, so the
  // receipt buttons follow the new value at once.
  connect(configuration, &QToolButton::clicked, this, [this] {
    config::FRECU(this, ui_, ws_);
    updateButtons();
  });
  row->addWidget(printer);
  row->addWidget(configuration);
  return box;
}

QWidget* MembersBrowser::buildMembers() {
  auto* box = new QWidget(this);
  auto* grid = new QGridLayout(box);
  grid->setContentsMargins(0, 0, 0, 0);

  // Tabs are added in the order memberOrderTabs returns them, so the index currentChanged passes
  // to chooseOrder is an index into that same list; NoFocus keeps the tab bar out of the Tab key's
  // path.
  tabs_ = new QTabBar(box);
  for (const OrderTab& t : memberOrderTabs()) tabs_->addTab(ui::toQt(t.tab));
  tabs_->setExpanding(false);
  tabs_->setFocusPolicy(Qt::NoFocus);
  connect(tabs_, &QTabBar::currentChanged, this, &MembersBrowser::chooseOrder);

  // The selection picture is asked of selection_ each time a row is drawn, so after a toggle it is
  // enough to redraw the rows.
  std::vector<BrowseColumn> columns = {
      picture("S", "SELECCION", [this](WorkArea& a) { return selection_.contains(a.RECNO()); }),
      text("Núm.", 35, "NumSocio", kRight, 4),
      text(" Apellidos y Nombre o Razón Social", 230, "Nombre"),
      payment("P"),
      picture("I", "INACTIVO", [](WorkArea& a) { return a.getLogical("Inactivo"); }),
      picture("A", "NOTAS", [](WorkArea& a) { return !output::ALLTRIM(a.getText("Anotacion")).empty(); }),
      text("S", 15, "Sexo", kCentre, 1),
      text("Votos", 30, "Votos", kRight, 3),
      number("Superf.", 45, "Superficie", 7, 2),
      text(" Teléfono 1", 70, "Telefono1", kLeft, 10),
      text(" Teléfono 2", 70, "Telefono2", kLeft, 10),
      text("  NIF o CIF", 70, "Nif", kLeft, 11),
      text("  Domicilio", 150, "Domicilio"),
      text("C.Postal", 40, "Cpostal", kLeft, 5),
      text("Localidad", 100, "Localidad"),
      text("Provincia", 80, "Provincia"),
      text(" Cuenta bancaria", 80, "Cuenta", kLeft, 20),
  };
  // As with the parcels, " Observaciones " gets the last character of each field name, giving
  // titles 1 to 4.
  for (const char* f : {"Observa1", "Observa2", "Observa3", "Observa4"})
    columns.push_back(text((std::string(" Observaciones ") + f[7]).c_str(), 150, f));
  // The members list reads SOCIOS through its active order and filter; the list's row count is
  // what the counter shows.
  members_ = new ui::BrowseList(socios_, std::move(columns), box);
  members_->setAlternatingBackgrounds(QColor(190, 215, 190), QColor(230, 230, 230));
  fitColumns(members_);
  // Every change of the current row relinks the parcels and receipts; Enter and double click edit,
  // Insert adds, and space or the right button toggle the member in the selection.
  connect(members_, &ui::BrowseList::currentRecordChanged, this, &MembersBrowser::memberChanged);
  connect(members_, &ui::BrowseList::enterPressed, this, &MembersBrowser::editMember);
  connect(members_, &ui::BrowseList::recordDoubleClicked, this, &MembersBrowser::editMember);
  connect(members_, &ui::BrowseList::insertPressed, this, &MembersBrowser::newMember);
  connect(members_, &ui::BrowseList::spacePressed, this, &MembersBrowser::toggleCurrent);
  connect(members_, &ui::BrowseList::rightClicked, this, &MembersBrowser::toggleCurrent);

  auto* buttons = new QVBoxLayout;
  connect(pushButton(Button::kMemberNew, "Nuevo", " Alta de socio", "NUEVO"), &QPushButton::clicked, this,
          &MembersBrowser::newMember);
  connect(pushButton(Button::kMemberEdit, "Modificar", " Ver/Modificar socio ", "MODIFICAR"),
          &QPushButton::clicked, this, &MembersBrowser::editMember);
  connect(pushButton(Button::kMemberDelete, "Borrar", " Borrar socio ", "BORRAR"), &QPushButton::clicked,
          this, &MembersBrowser::deleteMember);
  connect(pushButton(Button::kMemberPrint, "Imprimir",
                     " Imprimir listado de socios seleccionados en el orden activo ", "PRINT"),
          &QPushButton::clicked, this, &MembersBrowser::printMembers);
  connect(pushButton(Button::kMemberNotes, "Notas", " Anotaciones del socio ", "NOTAS"),
          &QPushButton::clicked, this, &MembersBrowser::memberNotes);
  // The buttons go into the column in this order; the layout takes them from buttons_ as the calls
  // above registered them.
  for (Button b : {Button::kMemberNew, Button::kMemberEdit, Button::kMemberDelete, Button::kMemberPrint,
                   Button::kMemberNotes})
    buttons->addWidget(buttons_[b]);

  auto* selecting = new QHBoxLayout;
  connect(toolButton(Button::kSelectAll, " Selecciona/Deselecciona todos los socios ", "SELECTODOS"),
          &QToolButton::clicked, this, &MembersBrowser::toggleAll);
  connect(
      toolButton(Button::kSelectCurrent,
                 "Seleccione/Deseleccione socios situando\nla barra azul sobre el socio deseado y :\n"
                 " . haciendo 'clic' con el botón derecho del ratón \n . o pulsando sobre el espaciador \n"
                 " . o haciendo 'clic' sobre este botón ",
                 "SELECUNO"),
      &QToolButton::clicked, this, &MembersBrowser::toggleCurrent);
  connect(toolButton(Button::kViewSelection, " Ver selección ", "VERSELE"), &QToolButton::clicked, this,
          &MembersBrowser::viewSelection);
  for (Button b : {Button::kSelectAll, Button::kSelectCurrent, Button::kViewSelection})
    selecting->addWidget(buttons_[b]);
  buttons->addSpacing(8);
  buttons->addLayout(selecting);
  buttons->addStretch(1);
  // This call replaces the header's close button in buttons_ under kExit; both still reject the
  // dialog.
  auto* exit = pushButton(Button::kExit, "Salir", " Salir ", "SALIDA");
  connect(exit, &QPushButton::clicked, this, &QDialog::reject);
  buttons->addWidget(exit);

  grid->addWidget(tabs_, 0, 0);
  grid->addWidget(members_, 1, 0);
  grid->addLayout(buttons, 1, 1);
  grid->setColumnStretch(0, 1);
  return box;
}

QWidget* MembersBrowser::buildInformation() {
  auto* frame = new QFrame(this);
  frame->setFrameShape(QFrame::StyledPanel);
  frame->setStyleSheet("QFrame { background: #f4f6f0; }");
  auto* row = new QHBoxLayout(frame);
  row->setContentsMargins(8, 4, 8, 4);
  // Each label is registered in info_ under its name; showMemberLine, showParcelLine and
  // showReturnNote find the labels by these same names ("member", "surface", "parcels", "parcel",
  // "notActive", the three amounts, their "Caption" entries and "returned").
  const auto label = [this, frame](const std::string& name, bool bold = false) {
    auto* l = new QLabel(frame);
    if (bold) {
      QFont f = l->font();
      f.setBold(true);
      l->setFont(f);
    }
    info_[name] = l;
    return l;
  };
  const auto caption = [frame](const char* text) { return new QLabel(QString::fromUtf8(text), frame); };
  QFont fixed(QStringLiteral("Monospace"));
  fixed.setStyleHint(QFont::TypeWriter);

  row->addWidget(caption("Socio:"));
  row->addWidget(label("member", true), 3);
  row->addWidget(caption("Superficie:"));
  row->addWidget(label("surface"));
  row->addWidget(caption("Parcelas:"));
  row->addWidget(label("parcels"));
  row->addSpacing(16);
  row->addWidget(caption("Parcela:"));
  row->addWidget(label("parcel", true), 2);
  auto* notActive = label("notActive", true);
  notActive->setStyleSheet("color: #b00000;");
  row->addWidget(notActive);
  row->addSpacing(16);
  // Each amount's caption is kept under the amount's name plus "Caption", so showParcelLine can
  // hide a caption together with its empty amount.
  for (const auto& [name, text] : {std::pair<std::string, const char*>{"issued", "Emitido:"},
                                   {"paid", "Cobrado:"},
                                   {"pending", "Pendiente:"}}) {
    info_[name + "Caption"] = caption(text);
    row->addWidget(info_[name + "Caption"]);
    auto* amount = label(name, true);
    amount->setFont(fixed);
    row->addWidget(amount);
  }
  info_["pending"]->setStyleSheet("color: #b00000;");
  // The current receipt's return, when the bank returned it and it is still unpaid.
  auto* returned = label("returned", true);
  returned->setStyleSheet("color: black; background: rgb(250, 150, 120); padding: 1px 6px;");
  returned->hide();
  row->addWidget(returned);
  return frame;
}

QWidget* MembersBrowser::buildParcels() {
  auto* box = new QWidget(this);
  auto* grid = new QGridLayout(box);
  grid->setContentsMargins(0, 0, 0, 0);
  auto* all = toolButton(Button::kParcelsAll, " Acceso a todas las parcelas ", "PARCELA");
  QHBoxLayout* head = linkedHeading("PARCELAS", all, box);

  parcels_ = new ui::BrowseList(parcelas_, parcelColumns(), box);
  // Typing in the parcels list does not search it; the search field of the header searches members
  // only.
  parcels_->setIncrementalSearch(false);
  fitColumns(parcels_);
  // Five rows stay visible however much room the members list takes.
  keepRows(parcels_, 5);
  connect(parcels_, &ui::BrowseList::currentRecordChanged, this, &MembersBrowser::parcelChanged);
  connect(parcels_, &ui::BrowseList::enterPressed, this, &MembersBrowser::editParcel);
  connect(parcels_, &ui::BrowseList::recordDoubleClicked, this, &MembersBrowser::editParcel);
  connect(parcels_, &ui::BrowseList::insertPressed, this, &MembersBrowser::newParcel);

  auto* buttons = new QVBoxLayout;
  connect(pushButton(Button::kParcelNew, "Nuevo", " Alta de parcela ", "NUEVO"), &QPushButton::clicked, this,
          &MembersBrowser::newParcel);
  connect(pushButton(Button::kParcelEdit, "Modificar", " Ver/Modificar parcela ", "MODIFICAR"),
          &QPushButton::clicked, this, &MembersBrowser::editParcel);
  connect(pushButton(Button::kParcelDelete, "Borrar", " Borrar parcela ", "BORRAR"), &QPushButton::clicked,
          this, &MembersBrowser::deleteParcel);
  for (Button b : {Button::kParcelNew, Button::kParcelEdit, Button::kParcelDelete})
    buttons->addWidget(buttons_[b]);
  buttons->addStretch(1);

  grid->addLayout(head, 0, 0);
  grid->addWidget(parcels_, 1, 0);
  grid->addLayout(buttons, 1, 1);
  grid->setColumnStretch(0, 1);
  return box;
}

QWidget* MembersBrowser::buildReceipts() {
  auto* box = new QWidget(this);
  auto* grid = new QGridLayout(box);
  grid->setContentsMargins(0, 0, 0, 0);
  auto* all = toolButton(Button::kReceiptsAll, " Acceso a todos los recibos ", "RECIBOS");
  // After the all-receipts browser, whose changes may touch the member's parcels and receipts,
  // every list is read again from the member SOCIOS stands on.
  connect(all, &QToolButton::clicked, this, [this] {
    collection::RECIBOSTODOS(this, ui_, ws_, year_, community_);
    refreshAll();
  });
  QHBoxLayout* head = linkedHeading("RECIBOS", all, box);

  receipts_ = new ui::BrowseList(recibos_, receiptColumns(), box);
  // As with the parcels, the receipts list does not search as the user types.
  receipts_->setIncrementalSearch(false);
  receipts_->setRowColours(receiptColours);
  fitColumns(receipts_);
  keepRows(receipts_, 5);
  // A move within the receipts relinks nothing; only the button states and the return note depend
  // on the current receipt.
  connect(receipts_, &ui::BrowseList::currentRecordChanged, this, &MembersBrowser::updateButtons);
  connect(receipts_, &ui::BrowseList::currentRecordChanged, this, &MembersBrowser::showReturnNote);
  connect(receipts_, &ui::BrowseList::enterPressed, this, &MembersBrowser::editReceipt);
  connect(receipts_, &ui::BrowseList::recordDoubleClicked, this, &MembersBrowser::editReceipt);

  auto* buttons = new QVBoxLayout;
  connect(pushButton(Button::kReceiptNew, "Nuevo", " Alta individual de recibo", "NUEVO"),
          &QPushButton::clicked, this, &MembersBrowser::newReceipt);
  connect(pushButton(Button::kReceiptEdit, "Modificar", " Ver/Modificar recibo ", "MODIFICAR"),
          &QPushButton::clicked, this, &MembersBrowser::editReceipt);
  connect(pushButton(Button::kReceiptDelete, "Borrar", " Borrar recibo ", "BORRAR"), &QPushButton::clicked,
          this, &MembersBrowser::deleteReceipt);
  connect(pushButton(Button::kReceiptPrint, "Imprimir", " Imprimir recibo y resumen anual ", "PRINT"),
          &QPushButton::clicked, this, &MembersBrowser::printReceipt);
  for (Button b : {Button::kReceiptNew, Button::kReceiptEdit, Button::kReceiptDelete, Button::kReceiptPrint})
    buttons->addWidget(buttons_[b]);
  auto* others = new QHBoxLayout;
  others->addWidget(
      toolButton(Button::kReceiptsPending, " Acceso a todos los recibos pendiente de pago ", "PENDIENTES"));
  auto* cashBook = toolButton(Button::kCashBook, " Libro de Caja ", "LIBROC");
  // Opens the table browser on the "CAJA" table.
  connect(cashBook, &QToolButton::clicked, this, [this] { accounting::BRWDATO(this, ui_, ws_, "CAJA"); });
  others->addWidget(cashBook);
  others->addStretch(1);
  buttons->addLayout(others);
  buttons->addStretch(1);

  grid->addLayout(head, 0, 0);
  grid->addWidget(receipts_, 1, 0);
  grid->addLayout(buttons, 1, 1);
  grid->setColumnStretch(0, 1);
  return box;
}

// --- Movement ----------------------------------------------------------------------

void MembersBrowser::memberChanged() {
  // The parcels are relinked before the list reads them, so it shows the new member's parcels;
  // parcelChanged then relinks the receipts and draws the parcel's part of the line again with the
  // new parcel's receipts.
  linkParcels(socios_, parcelas_);
  parcels_->refresh();
  showMemberLine();
  parcelChanged();
}

void MembersBrowser::parcelChanged() {
  linkReceipts(parcelas_, recibos_);
  receipts_->refresh();
  showParcelLine();
  updateButtons();
}

void MembersBrowser::showMemberLine() {
  // The whole line is rebuilt from the member and its parcels; its texts are table text and are
  // converted to UTF-8 for the labels.
  line_ = memberLine(socios_, parcelas_);
  info_["member"]->setText(ui::toQt(output::utf8FromCp1252(line_.member)));
  info_["surface"]->setText(ui::toQt(output::utf8FromCp1252(line_.surface)));
  info_["parcels"]->setText(ui::toQt(output::utf8FromCp1252(line_.parcels)));
  showParcelLine();
}

void MembersBrowser::showParcelLine() {
  // parcelLine writes only the parcel's fields of line_, so the member's part set by memberLine is
  // kept.
  parcelLine(line_, parcelas_, recibos_);
  info_["parcel"]->setText(ui::toQt(output::utf8FromCp1252(line_.parcel)));
  info_["notActive"]->setText(line_.notActive ? QStringLiteral("NO ACTIVA") : QString());
  // An amount of zero comes back as empty text, which hides both it and its caption: a parcel with
  // no receipts shows none of the three amounts.
  for (const auto& [name, value] : {std::pair<std::string, std::string*>{"issued", &line_.issued},
                                    {"paid", &line_.paid},
                                    {"pending", &line_.pending}}) {
    info_[name]->setText(ui::toQt(*value));
    info_[name]->setVisible(!value->empty());
    info_[name + "Caption"]->setVisible(!value->empty());
  }
  showReturnNote();
}

void MembersBrowser::showReturnNote() {
  // The note is worked out for the receipt RECIBOS stands on; an empty note hides the label.
  const std::string note = collection::returnNote(ws_, recibos_);
  info_["returned"]->setText(ui::toQt(note));
  info_["returned"]->setVisible(!note.empty());
}

void MembersBrowser::updateButtons() {
  // AltaReci is read from the configuration record on each call, so a change made in FRECU applies
  // at the next update.
  const bool altaReci = config::configurationRecord(ws_).getLogical("AltaReci");
  // An area at end of file means there is no visible member, parcel or receipt; the selection
  // counts as present when it has any entry.
  const ButtonStates s =
      buttonStates(!socios_.Eof(), !parcelas_.Eof(), !recibos_.Eof(), altaReci, !selection_.empty());
  const std::pair<Button, bool> states[] = {
      {Button::kMemberEdit, s.memberEdit},       {Button::kMemberDelete, s.memberDelete},
      {Button::kMemberNotes, s.memberNotes},     {Button::kMemberPrint, s.memberPrint},
      {Button::kSelectAll, s.selectAll},         {Button::kSelectCurrent, s.selectCurrent},
      {Button::kViewSelection, s.viewSelection}, {Button::kParcelNew, s.parcelNew},
      {Button::kParcelEdit, s.parcelEdit},       {Button::kParcelDelete, s.parcelDelete},
      {Button::kReceiptNew, s.receiptNew},       {Button::kReceiptEdit, s.receiptEdit},
      {Button::kReceiptDelete, s.receiptDelete}, {Button::kReceiptPrint, s.receiptPrint},
  };
  // Buttons not in the table (members' "Nuevo", the exits, printer setup, configuration, the "all"
  // buttons, pending receipts and the cash book) keep the enabled state they were built with.
  for (const auto& [b, on] : states) buttons_[b]->setEnabled(on);
}

// The counter shows the list's rows, which are the visible records PONNUMERO
// counts: counted once, with the list.
void MembersBrowser::updateCounter() { counter_->setText(ui::toQt(counterText(uint32_t(members_->rows())))); }

void MembersBrowser::refreshAll() {
  // The members list is read again first, then the lower lists are relinked to whatever member
  // SOCIOS now stands on.
  members_->refresh();
  memberChanged();
}

// --- Orders, search, inactive members ------------------------------------------------------

void MembersBrowser::chooseOrder(int tab) {
  // ORDEN leaves SOCIOS on the first record of the new order, so the list is read again and the
  // lower lists follow that member; an empty label keeps the current search caption.
  const std::string_view label = ORDEN(socios_, memberOrderTabs(), size_t(tab));
  if (!label.empty()) searchLabel_->setText(ui::toQt(label));
  members_->refresh();
  memberChanged();
  members_->setFocus();
}

void MembersBrowser::inactiveToggled(bool show) {
  // The lamp and the filter follow the box even when the configuration refuses the write; the
  // choice is then only for this session.
  inactiveLamp_->setStyleSheet(lampStyle(show));
  applyInactiveFilter(socios_, show);
  storeShowInactive(ui_, ws_, show, sleep_);
  // The filter may hide the member the area stood on, so the area goes to the top before the list
  // reads it.
  socios_.DBGOTOP();
  members_->refresh();
  // The counter reads the list's rows, so it must come after the list has been refreshed.
  updateCounter();
  memberChanged();
}

// --- Selection ---------------------------------------------------------------------------

void MembersBrowser::toggleCurrent() {
  // Only the selection picture changes, so the rows are redrawn without reading the area again;
  // the button states follow because "Ver selección" is enabled only while something is chosen.
  selection_.toggle(socios_);
  members_->redrawRows();
  updateButtons();
}

void MembersBrowser::toggleAll() {
  // Clears a non-empty selection, or chooses every visible member when it is empty; SOCIOS ends on
  // the record it stood on.
  selection_.toggleAll(socios_);
  members_->redrawRows();
  updateButtons();
}

void MembersBrowser::printMembers() {
  if (socios_.Eof()) return;
  // With nothing chosen the current member is chosen for the occasion.
  if (selection_.empty()) selection_.toggle(socios_);
  // The listing gets the entries and record numbers in the order they were chosen.
  IMPRIMIR(this, ui_, ws_, selection_.entries(), selection_.records());
  // A selection of one entry is cleared after printing: the one the line above made for the
  // occasion, and also a single member the user chose.
  if (selection_.size() == 1) selection_.clear();
  // The list is read again so the selection pictures follow the selection after printing.
  members_->refresh();
  updateButtons();
}

void MembersBrowser::viewSelection() {
  // Opens only when something is chosen; the viewer is given the entries, not the records.
  if (!selection_.empty()) VERSELEFI(this, selection_.entries(), "SOCIOS");
}

// --- Members ------------------------------------------------------------------------------

void MembersBrowser::newMember() {
  // A cancelled form changes nothing, so nothing is read again; otherwise the member count may
  // have grown and the counter follows.
  if (!ALTASOCIO(this, ui_, ws_, true)) return;
  // SOCIOS stands on the new member.
  refreshAll();
  updateCounter();
}

void MembersBrowser::editMember() {
  // Nothing to edit when no member is visible.
  if (socios_.Eof()) return;
  if (!ALTASOCIO(this, ui_, ws_, false)) return;
  // A new name moves the member in the order; a member made inactive may
  // leave the list.
  refreshAll();
  updateCounter();
}

void MembersBrowser::memberNotes() {
  if (socios_.Eof()) return;
  NOTASPER(this, ui_, ws_);
  // The notes picture column may change for this member, so its rows are redrawn.
  members_->redrawRows();
}

void MembersBrowser::deleteMember() {
  if (socios_.Eof()) return;
  // When the deletion is refused or not confirmed the browser stays as it was.
  if (!accounting::BORRAREGISTRO(ui_, ws_, socios_, "SOCIOS", memberDescription(socios_), sleep_)) return;
  // A deleted member leaves the selection with its record.
  if (selection_.contains(socios_.RECNO())) selection_.toggle(socios_);
  // The area goes to the next member, or to the last one when the deleted member was the last in
  // the order.
  socios_.DBSKIP();
  if (socios_.Eof()) socios_.DBGOBOTTOM();
  refreshAll();
  updateCounter();
}

// --- Parcels --------------------------------------------------------------------------------

void MembersBrowser::newParcel() {
  // A parcel is always added to the current member, so there must be one; the '1' argument is
  // passed to ALTAPARCELA as it stands.
  if (socios_.Eof()) return;
  if (!ALTAPARCELA(this, ui_, ws_, '1', true)) return;
  members_->redrawRows();  // the member's votes and surface may follow its parcels
  parcels_->refresh();
  // The member's surface and parcel count on the line can change with a new parcel.
  showMemberLine();
  parcelChanged();
}

void MembersBrowser::editParcel() {
  if (parcelas_.Eof()) return;
  if (!ALTAPARCELA(this, ui_, ws_, '1', false)) return;
  // A parcel given to another holder leaves this member's list.
  linkParcels(socios_, parcelas_);
  members_->redrawRows();
  parcels_->refresh();
  showMemberLine();
  parcelChanged();
}

void MembersBrowser::deleteParcel() {
  if (parcelas_.Eof()) return;
  if (!accounting::BORRAREGISTRO(ui_, ws_, parcelas_, "PARCELAS", parcelDescription(parcelas_), sleep_))
    return;
  // The parcel the area stood on is gone, so it returns to the first parcel of the member's scope.
  parcelas_.DBGOTOP();
  parcels_->refresh();
  showMemberLine();
  parcelChanged();
}

// --- Receipts -------------------------------------------------------------------------------

void MembersBrowser::newReceipt() {
  // Uses the same rule as the button's enabled state, which comes from buttonStates with AltaReci.
  if (!buttons_[Button::kReceiptNew]->isEnabled()) return;
  // The account dialog opens over whatever modal window is active when RECIBO calls back, rather
  // than over the browser.
  const auto sepa = [this](const std::string& account) {
    DATOSADICIONALESCUENTA(QApplication::activeModalWidget(), ui_, ws_, recibos_, account);
  };
  // A cancelled receipt form leaves the lists and the line as they were.
  if (!billing::RECIBO(this, ui_, ws_, billing::kNewReceiptTitle, true, year_, sepa)) return;
  receipts_->refresh();
  // The three amounts of the parcel can change with the new receipt.
  showParcelLine();
  updateButtons();
}

void MembersBrowser::editReceipt() {
  if (recibos_.Eof()) return;
  const auto sepa = [this](const std::string& account) {
    DATOSADICIONALESCUENTA(QApplication::activeModalWidget(), ui_, ws_, recibos_, account);
  };
  // The same form as for a new receipt, opened on the receipt RECIBOS stands on.
  if (!billing::RECIBO(this, ui_, ws_, billing::kEditReceiptTitle, false, year_, sepa)) return;
  receipts_->refresh();
  showParcelLine();
  updateButtons();
}

void MembersBrowser::printReceipt() {
  if (recibos_.Eof()) return;
  // The receipts list is read again after printing, from the record RECIBOS stands on.
  IMPRIMIRR(this, ui_, ws_);
  receipts_->refresh();
}

void MembersBrowser::deleteReceipt() {
  if (recibos_.Eof()) return;
  // When the deletion is refused or not confirmed nothing is read again.
  if (!accounting::BORRAREGISTRO(ui_, ws_, recibos_, "RECIBOS", receiptDescription(recibos_), sleep_)) return;
  // The area returns to the first receipt of the parcel's scope, whose amounts the line then
  // shows.
  recibos_.DBGOTOP();
  receipts_->refresh();
  showParcelLine();
  updateButtons();
}

// A modal list of the chosen entries, with a title that gives their count; the list and button are
// children of the dialog and go with it when the function returns.
void VERSELEFI(QWidget* parent, const std::vector<std::string>& entries, std::string_view tableName) {
  QDialog dialog(parent);
  dialog.setObjectName("SELE");
  dialog.setWindowTitle(ui::toQt(selectionTitle(entries.size(), tableName)));
  auto* list = new QListWidget(&dialog);
  // Entries are table text and are converted to UTF-8 for display.
  for (const std::string& e : entries) list->addItem(ui::toQt(output::utf8FromCp1252(e)));
  auto* ok = new QPushButton(ui::bitmapIcon("ACEPTAR"), QStringLiteral("Aceptar"), &dialog);
  ok->setDefault(true);
  QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(list);
  layout->addWidget(ok, 0, Qt::AlignRight);
  dialog.resize(460, 380);
  dialog.exec();
}

// Opens the members browser as a modal dialog and returns when it is closed; the browser lives
// only for the call.
void BROWSOCIOS(QWidget* parent, ui::UiPort& ui, store::Workspace& ws, int year,
                const std::string& community) {
  MembersBrowser browser(ui, ws, year, community, parent);
  browser.exec();
}

}  // namespace canalix::members
