// The parcels and readings browser.
#include "billing/parcels_browser.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "billing/generation_dialog.h"
#include "billing/parcel_listing_dialog.h"
#include "billing/readings_dialog.h"
#include "billing/readings_import.h"
#include "members/members_browser.h"
#include "members/parcel_dialog.h"
#include "members/parcels_bulk_dialog.h"
#include "output/cp1252.h"
#include "output/text_format.h"
#include "ui/qt/bitmap_icons.h"
#include "ui/qt/browse_columns.h"
#include "ui/qt/browse_list.h"
#include "ui/qt/form_layout.h"
#include "ui/qt/qt_text.h"
#include "ui/qt/search_field.h"

namespace canalix::billing {

namespace {

using namespace ui::browse;
using store::WorkArea;

// The orders whose keys are numbers written as text keep the label as it was.
constexpr members::OrderTab kParcelTabs[] = {
    {"Número contador/parcela ", "NUMPARCELA", "Buscar por Número :"},
    {"Número socio ", "NUMSOCIO", "Buscar por Número de socio :"},
    {"Nombre socio", "NOMBRE", "Buscar por Nombre de socio :"},
    {"Nombre parcela", "PARCELA", "Buscar por Nombre de parcela :"},
    {"Unidades medida", "SUPERFICIE", ""},
    {"Consumo", "CONSUMO", ""},
    {"Hidrante", "HIDRANTE", "Buscar por Hidrante :"},
};

// The selection column's lambda holds `selection` by reference, so the selection must live as long
// as the list; the browser passes its own member.
std::vector<ui::BrowseColumn> columns(const members::MemberSelection& selection) {
  std::vector<ui::BrowseColumn> c = {
      {QStringLiteral("S"), kIconColumn, kCentre,
       [&selection](WorkArea& a) { return selection.contains(a.RECNO()) ? std::string("\xBB") : std::string(); }},
      text(" Núm.", 40, "Numparcela", kLeft, 5),
      text(" Nombre parcela", 150, "Parcela"),
      text("Socio", 35, "NumSocio", kRight, 4),
      text("Nombre socio", 180, "Nombre"),
      picture("N", "INACTIVO", [](WorkArea& a) { return a.getLogical("NoRecibo"); }),
      {QStringLiteral("¿Recibo?"), fitted(40, "¿Recibo?", 2), kCentre,
       [](WorkArea& a) { return a.getLogical("NoRecibo") ? std::string(" No ") : std::string(); }},
      number("Unidades medida", 55, "Superficie", 7, 2),
      date("F.Última", 60, "ActFecha"),
      number("Lec.Última", 60, "ActMetros", 8, 0),
      number("Lec.Anterior", 60, "AntMetros", 8, 0),
      number("Consumo", 50, "Consumo", 8, 0),
      text(" Contador ", 80, "ContadorId"),
      text("Hidrante", 60, "Hidrante"),
  };
  // `f[7]` is the digit after "Observa", giving the headings " Observaciones 1" to " Observaciones
  // 4".
  for (const char* f : {"Observa1", "Observa2", "Observa3", "Observa4"})
    c.push_back(text((std::string(" Observaciones ") + f[7]).c_str(), 150, f));
  // The trailing columns repeat the last and previous readings next to their observations, so each
  // date and reading sits beside its note.
  c.push_back(date(" F.Última ", 60, "ActFecha"));
  c.push_back(number("Lec.Última", 60, "ActMetros", 8, 0));
  c.push_back(text("Observ. Última", 100, "ActObserva"));
  c.push_back(date(" F.Anterior", 60, "AntFecha"));
  c.push_back(number("Lec.Anterior", 60, "AntMetros", 8, 0));
  c.push_back(text("Observ. Anterior", 100, "AntObserva"));
  c.push_back(number(" Consumo", 50, "Consumo", 8, 0));
  return c;
}

}  // namespace

std::span<const members::OrderTab> parcelOrderTabs() { return kParcelTabs; }

ParcelsBrowser::ParcelsBrowser(ui::UiPort& ui, store::Workspace& ws, int year, std::string community,
                               QWidget* parent)
    : QDialog(parent),
      ui_(ui),
      ws_(ws),
      year_(year),
      community_(std::move(community)),
      parcelas_(ws.area("PARCELAS")),
      socios_(ws.area("SOCIOS")) {
  // A community name that is blank after trimming gives the fixed title.
  setWindowTitle(ui::toQt(output::ALLTRIM(community_).empty() ? std::string(" Gestión de Comunidad de Regantes")
                                                               : community_));
  // The alias, orders and record numbers saved here are what the destructor puts back.
  previousAlias_ = ws.currentAlias();
  sociosOrder_ = socios_.INDEXORD();
  sociosRecno_ = socios_.RECNO();
  parcelasOrder_ = parcelas_.INDEXORD();
  parcelasRecno_ = parcelas_.RECNO();
  // Empty when SOCIOS is at end of file; the destructor scopes the parcels to this value.
  member_ = socios_.Eof() ? std::string() : socios_.getText("NumSocio");

  // Opening: no scope, order NUMPARCELA at its top, the inactive filter.
  parcelas_.DBSETORDER(parcelas_.orderNumber("NUMPARCELA"));
  // The filter is set before `DBGOTOP`, so the top is the first parcel the filter lets through.
  applyParcelFilter(parcelas_, showsInactiveParcels(ws_));
  parcelas_.DBGOTOP();
  // SOCIOS is put in member-number order so that `showInformation` can seek a parcel's member by
  // number.
  socios_.DBSETORDER(socios_.orderNumber("NUMSOCIO"));

  auto* layout = new QVBoxLayout(this);
  auto* header = new QHBoxLayout;
  auto* close = new QToolButton(this);
  close->setIcon(ui::bitmapIcon("PARCELA"));
  close->setIconSize(QSize(40, 40));
  close->setToolTip(QStringLiteral(" Salir "));
  close->setAutoRaise(true);
  connect(close, &QToolButton::clicked, this, &QDialog::reject);
  header->addWidget(close);
  auto* caption = new QLabel(QStringLiteral("PARCELAS"), this);
  QFont big = caption->font();
  big.setBold(true);
  big.setPointSizeF(big.pointSizeF() * 1.8);
  caption->setFont(big);
  header->addWidget(caption);
  header->addSpacing(24);
  info_ = new QLabel(this);
  QFont bold = info_->font();
  bold.setBold(true);
  info_->setFont(bold);
  header->addWidget(info_, 1);
  inactive_ = new QCheckBox(QStringLiteral("Ver inactivas"), this);
  inactive_->setToolTip(QStringLiteral("Ver inactivas"));
  // Checked before the toggled signal is connected, so the initial state does not call
  // `showInactive`.
  inactive_->setChecked(showsInactiveParcels(ws_));
  lamp_ = new QLabel(this);
  lamp_->setFixedSize(14, 14);
  lamp_->setToolTip(QStringLiteral("Ver inactivas"));
  lamp_->setStyleSheet(lampStyle(inactive_->isChecked()));
  connect(inactive_, &QCheckBox::toggled, this, &ParcelsBrowser::showInactive);
  header->addWidget(inactive_);
  header->addWidget(lamp_);
  counter_ = new QLabel(this);
  counter_->setToolTip(QStringLiteral(" Número total de parcelas "));
  counter_->setFrameShape(QFrame::Panel);
  counter_->setFrameShadow(QFrame::Sunken);
  header->addWidget(counter_);
  layout->addLayout(header);

  tabs_ = new QTabBar(this);
  for (const members::OrderTab& t : kParcelTabs) tabs_->addTab(ui::toQt(t.tab));
  tabs_->setExpanding(false);
  tabs_->setFocusPolicy(Qt::NoFocus);
  connect(tabs_, &QTabBar::currentChanged, this, [this](int tab) {
    // `ORDEN` switches the area's order; the tabs with an empty search label (units, consumption)
    // keep the label of the previous tab.
    const std::string_view label = members::ORDEN(parcelas_, kParcelTabs, size_t(tab));
    if (!label.empty()) searchLabel_->setText(ui::toQt(label));
    refreshAll();
  });
  auto* orders = new QHBoxLayout;
  orders->addWidget(tabs_, 1);
  searchLabel_ = new QLabel(ui::toQt(kParcelTabs[0].label), this);
  // Each typed key is looked up with `LOCATOR` in the area's current order.
  search_ = new ui::SearchField([this](const std::string& key) { return members::LOCATOR(parcelas_, key); }, this);
  searchLabel_->setBuddy(search_);
  orders->addWidget(searchLabel_);
  orders->addWidget(search_);
  layout->addLayout(orders);

  list_ = new ui::BrowseList(parcelas_, columns(selection_), this);
  list_->setRowColours([this](WorkArea& a) {
    ui::RowColours c;
    // Parcels whose last reading is zero get a coloured background, others white; selected rows
    // also get red text.
    c.background = a.getNumber("ActMetros") == 0 ? QColor(150, 250, 250) : QColor(255, 255, 255);
    if (selection_.contains(a.RECNO())) c.text = QColor(255, 0, 0);
    return c;
  });
  markSelectedOnHighlight(*list_, [this](uint32_t recno) { return selection_.contains(recno); });
  connect(list_, &ui::BrowseList::enterPressed, this, [this] { edit(false); });
  connect(list_, &ui::BrowseList::recordDoubleClicked, this, [this] { edit(false); });
  connect(list_, &ui::BrowseList::spacePressed, this, &ParcelsBrowser::toggleCurrent);
  connect(list_, &ui::BrowseList::rightClicked, this, [this](const QPoint&) { toggleCurrent(); });
  connect(list_, &ui::BrowseList::currentRecordChanged, this, [this](uint32_t) { showInformation(); });
  // A found key moves the area, so the list follows it and the header line is redrawn.
  connect(search_, &ui::SearchField::found, this, [this] {
    list_->followArea();
    showInformation();
  });
  // Enter takes the user to the parcel found.
  connect(search_, &QLineEdit::returnPressed, this, [this] { list_->setFocus(); });
  layout->addWidget(list_, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(makeButton(Button::kEdit, "    Modificar", " Ver/Modificar lectura/s de contador ", "MODIFICAR"));
  buttons->addWidget(makeButton(Button::kEditNext, "",
                                " Ver/Modificar lectura/s de contador, moviendo el puntero al registro siguiente con "
                                "lectura actual a cero",
                                "SIGUIENTE"));
  buttons->addWidget(makeButton(Button::kPrint, "    Imprimir", " Imprimir", "PRINT"));
  buttons->addWidget(makeButton(Button::kImport, "    Importar lecturas desde archivo",
                                " Importar lecturas de contadores desde archivo .PRN ", "IMPORTAR"));
  buttons->addWidget(makeButton(Button::kGenerate, "", " Generar recibos de un periodo ", "RECIBOS"));
  buttons->addWidget(makeButton(Button::kSelectAll, "", " Selecciona/Deselecciona todas las parcelas ", "SELECTODOS"));
  buttons->addWidget(makeButton(Button::kSelectCurrent, "",
                                "Seleccione/Deseleccione parcelas situando\nla barra azul sobre la parcela deseada y "
                                ":\n . haciendo 'clic' con el botón derecho del ratón\n . o pulsando sobre el "
                                "espaciador\n . o haciendo 'clic' sobre este botón",
                                "SELECCION"));
  buttons->addWidget(makeButton(Button::kViewSelection, "", " Ver selección ", "VERSELE"));
  buttons->addWidget(makeButton(Button::kNew, "    Nuevo", " Alta de parcela ", "NUEVO"));
  buttons->addWidget(makeButton(Button::kDelete, "    Borrar", " Borrar parcela ", "BORRAR"));
  buttons->addStretch(1);
  buttons->addWidget(makeButton(Button::kExit, "    Salir", " Salir ", "SALIR"));
  layout->addLayout(buttons);
  // New and Delete are shown but disabled, and no handler is connected to them.
  buttons_[Button::kNew]->setEnabled(false);
  buttons_[Button::kDelete]->setEnabled(false);

  connect(buttons_[Button::kEdit], &QAbstractButton::clicked, this, [this] { edit(false); });
  connect(buttons_[Button::kEditNext], &QAbstractButton::clicked, this, [this] { edit(true); });
  connect(buttons_[Button::kPrint], &QAbstractButton::clicked, this, [this] {
    // Printing marks and clears parcels and may move the area, so the list is refreshed and
    // re-synced afterwards.
    IMPREPAR(this, ui_, ws_, selection_.records(), selection_.entries());
    refreshAll();
    list_->followArea();
  });
  connect(buttons_[Button::kImport], &QAbstractButton::clicked, this, &ParcelsBrowser::importReadings);
  connect(buttons_[Button::kGenerate], &QAbstractButton::clicked, this, &ParcelsBrowser::generate);
  connect(buttons_[Button::kSelectAll], &QAbstractButton::clicked, this, &ParcelsBrowser::toggleAll);
  connect(buttons_[Button::kSelectCurrent], &QAbstractButton::clicked, this, &ParcelsBrowser::toggleCurrent);
  connect(buttons_[Button::kViewSelection], &QAbstractButton::clicked, this, [this] {
    // With an empty selection nothing opens; the button is also disabled then.
    if (!selection_.empty()) members::VERSELEFI(this, selection_.entries(), "PARCELAS");
  });
  connect(buttons_[Button::kExit], &QAbstractButton::clicked, this, &QDialog::reject);
  refreshAll();
  resize(1300, 680);
}

QLineEdit* ParcelsBrowser::searchField() const { return search_; }

ParcelsBrowser::~ParcelsBrowser() {
  // The members table and the parcels go back; the parcels are scoped to the
  // member current at opening, so the members browser shows them again.
  socios_.DBSETORDER(sociosOrder_);
  // The parcels below are then scoped to `member_` on both bounds before `DBGOTO`, so the record
  // returned to lies within that member's parcels when it belongs to them.
  socios_.DBGOTO(sociosRecno_);
  parcelas_.DBSETORDER(parcelas_.orderNumber("NUMSOCIO"));
  parcelas_.ORDSCOPE(0, member_);
  parcelas_.ORDSCOPE(1, member_);
  parcelas_.DBGOTO(parcelasRecno_);
  // The previous alias is selected again only if it is still open.
  if (!previousAlias_.empty() && ws_.used(previousAlias_)) ws_.select(previousAlias_);
}

QAbstractButton* ParcelsBrowser::makeButton(Button which, const char* caption, const char* tip,
                                            std::string_view bitmap) {
  // Each button is kept in `buttons_` under its key so handlers, enabling and `button()` can reach
  // it; `button()` uses `at`, so an unregistered key throws.
  return buttons_[which] = ui::browserButton(bitmap, caption, tip, this);
}

// Redraws the rows, the parcel count from `PONNUMERO`, the View-selection enabling and the header
// line.
void ParcelsBrowser::refreshAll() {
  list_->refresh();
  counter_->setText(ui::toQt(output::utf8FromCp1252(members::PONNUMERO(parcelas_))));
  buttons_[Button::kViewSelection]->setEnabled(!selection_.empty());
  showInformation();
}

// Builds "number - parcel", eight spaces, then "member - name"; at end of file the label is
// cleared, and when the seek fails only the parcel part shows.
void ParcelsBrowser::showInformation() {
  if (parcelas_.Eof()) {
    info_->clear();
    return;
  }
  std::string line = output::ALLTRIM(parcelas_.getText("Numparcela")) + " - " +
                     output::ALLTRIM(parcelas_.getText("Parcela")) + std::string(8, ' ');
  // The seek moves the SOCIOS record pointer while the browser is open; the destructor restores
  // it.
  if (socios_.DBSEEK(parcelas_.getText("NumSocio")))
    line += output::ALLTRIM(socios_.getText("NumSocio")) + " - " + output::ALLTRIM(socios_.getText("Nombre"));
  info_->setText(ui::toQt(output::utf8FromCp1252(line)));
}

void ParcelsBrowser::edit(bool goNext) {
  if (parcelas_.Eof()) return;
  // With two or more parcels selected they are edited together; otherwise the current parcel
  // alone, and only that path can skip to the next record.
  if (selection_.size() > 1) {
    members::PARCELASVARIAS(this, ui_, parcelas_, selection_.entries(), selection_.records());
  } else {
    members::ALTAPARCELA(this, ui_, ws_, '2', false);
    if (goNext) SALTAREGISTRO(parcelas_);
  }
  // The selection is cleared after either kind of edit.
  selection_.clear();
  refreshAll();
  list_->followArea();
  // Focus returns to the edit-next button so repeated Enter presses walk through the parcels.
  if (goNext) buttons_[Button::kEditNext]->setFocus();
}

void ParcelsBrowser::importReadings() {
  IMPORTARLECTURAS(this, ui_, ws_);
  // After an import the area returns to its top before refreshing.
  parcelas_.DBGOTOP();
  refreshAll();
}

void ParcelsBrowser::generate() {
  GENERARECDIALOG(this, ui_, ws_, year_, "");
  refreshAll();
}

// Toggling changes only marks, so the rows are redrawn without a full refresh and the count is
// left as it was.
void ParcelsBrowser::toggleCurrent() {
  selection_.toggle(parcelas_);
  list_->redrawRows();
  buttons_[Button::kViewSelection]->setEnabled(!selection_.empty());
}

void ParcelsBrowser::toggleAll() {
  selection_.toggleAll(parcelas_);
  list_->redrawRows();
  buttons_[Button::kViewSelection]->setEnabled(!selection_.empty());
}

void ParcelsBrowser::showInactive(bool show) {
  // `VALIDANORECIBO` applies the choice, then the lamp and rows follow it.
  VALIDANORECIBO(ui_, ws_, show);
  lamp_->setStyleSheet(lampStyle(show));
  refreshAll();
}

void PARCELASTODAS(QWidget* parent, ui::UiPort& ui, store::Workspace& ws, int year, const std::string& community) {
  ParcelsBrowser browser(ui, ws, year, community, parent);
  // The browser is modal; its destructor restores both tables when `exec` returns.
  browser.exec();
}

}  // namespace canalix::billing
