// The ledger screen; see gastos_browser.h.
#include "accounting/gastos_browser.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <cstdio>

#include "accounting/deletion.h"
#include "accounting/gastos_dialog.h"
#include "accounting/ledger.h"
#include "accounting/listagas_dialog.h"
#include "accounting/table_browser.h"
#include "config/calculator_dialog.h"
#include "config/configuration.h"
#include "output/cp1252.h"
#include "output/date_format.h"
#include "output/number_format.h"
#include "output/text_format.h"
#include "ui/qt/bitmap_icons.h"
#include "ui/qt/browse_list.h"
#include "ui/qt/qt_text.h"

namespace canalix::accounting {
namespace {

// Every cell has one blank on each side.
std::string cell(const std::string& text) { return " " + text + " "; }

// Each numeric column uses the width and decimals its field is stored with in ledger.cpp (Precio
// 11/4, Importe 10/2, Total 11/2), so the text fits the column whatever value the field holds.
std::string number(const store::WorkArea& g, const char* name, int width, int decimals) {
  return cell(output::STR(g.getNumber(name), width, decimals));
}

// There are eleven columns, each with a header, a width in pixels and an alignment. Every lambda
// reads the record the browse is currently painting, so the same function serves every row.
// Numbers and the date and code are right-aligned, and the free texts are left-aligned.
std::vector<ui::BrowseColumn> ledgerColumns() {
  const auto right = Qt::AlignRight | Qt::AlignVCenter;
  const auto left = Qt::AlignLeft | Qt::AlignVCenter;
  return {
      {QStringLiteral("Fecha"), 90, right, [](store::WorkArea& g) { return cell(output::DTOC(g.getDate("Fecha"))); }},
      {QStringLiteral("Cód."), 30, right, [](store::WorkArea& g) { return cell(g.getText("Codigo")); }},
      {QStringLiteral("Concepto"), 180, left, [](store::WorkArea& g) { return cell(g.getText("Concepto")); }},
      {QStringLiteral("Precio"), 75, right, [](store::WorkArea& g) { return number(g, "Precio", 11, 4); }},
      {QStringLiteral("Cantidad"), 55, right, [](store::WorkArea& g) { return number(g, "Cantidad", 10, 2); }},
      {QStringLiteral("Importe"), 75, right, [](store::WorkArea& g) { return number(g, "Importe", 10, 2); }},
      {QStringLiteral("I.V.A."), 55, right, [](store::WorkArea& g) { return number(g, "IVA", 10, 2); }},
      {QStringLiteral("Total"), 65, right, [](store::WorkArea& g) { return number(g, "Total", 11, 2); }},
      {QStringLiteral("Observaciones 1"), 150, left, [](store::WorkArea& g) { return cell(g.getText("Observa1")); }},
      {QStringLiteral("Observaciones 2"), 150, left, [](store::WorkArea& g) { return cell(g.getText("Observa2")); }},
      {QStringLiteral("Observaciones 3"), 150, left, [](store::WorkArea& g) { return cell(g.getText("Observa3")); }},
  };
}

// setAutoDefault(false) keeps the button from becoming the dialog's default when it gets focus, so
// Return is not taken by the last button clicked.
QPushButton* pushButton(const char* text, const char* tip, std::string_view bitmap, const char* name, QWidget* parent) {
  auto* b = new QPushButton(ui::bitmapIcon(bitmap), QString::fromUtf8(text), parent);
  b->setToolTip(QString::fromUtf8(tip));
  b->setObjectName(QString::fromLatin1(name));
  b->setCursor(Qt::PointingHandCursor);
  b->setAutoDefault(false);
  return b;
}

// Tool buttons show only their 32×32 bitmap and the tooltip, raised under the mouse.
QToolButton* toolButton(std::string_view bitmap, const char* tip, const char* name, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setIcon(ui::bitmapIcon(bitmap));
  b->setIconSize(QSize(32, 32));
  b->setToolTip(QString::fromUtf8(tip));
  b->setObjectName(QString::fromLatin1(name));
  b->setCursor(Qt::PointingHandCursor);
  b->setAutoRaise(true);
  return b;
}

}  // namespace

// previous_ keeps the alias that was current on entry so the destructor can select it again.
// GASTOS stays the selected area while the screen is open. The group and concept lists are loaded
// once here and passed to every entry dialog.
GastosBrowser::GastosBrowser(ui::UiPort& ui, store::Workspace& ws, int year, QWidget* parent)
    : QDialog(parent), ui_(ui), ws_(ws), gastos_(ws.area("GASTOS")), previous_(ws.currentAlias()) {
  ws_.select("GASTOS");
  // The community name is stored in CP1252 in the configuration record. It is converted to UTF-8
  // and trimmed before it goes into the title.
  const std::string community =
      output::ALLTRIM(output::utf8FromCp1252(config::configurationRecord(ws).getText("CoNombre")));
  setWindowTitle(ui::toQt("Gastos/Ingresos de " + community));
  groups_ = CARGACODIGOS(ws);
  concepts_ = CARGACONCEPTOS(ws);
  // FILTROANO scopes GASTOS to the key of `year` and goes to its first entry. key_ is then the key
  // given to new entries and to the printouts.
  FILTROANO(gastos_, year);
  key_ = ledgerKey(year);

  auto* exitTool = toolButton("SALIDA", " Salir a Pantalla Anterior ", "exitTool", this);
  auto* conceptsTool = toolButton("CONCEP", " Acceso a Conceptos de Gastos/Ingresos ", "conceptsTool", this);
  auto* groupsTool = toolButton("CODIGO", " Acceso a Datos de Grupos de Gastos/Ingresos ", "groupsTool", this);
  auto* calculatorTool = toolButton("CALCULA", " Calculadora ", "calculatorTool", this);
  auto* heading = new QLabel(QStringLiteral("GASTOS / INGRESOS"), this);
  QFont bold = heading->font();
  bold.setBold(true);
  bold.setPointSizeF(bold.pointSizeF() * 1.4);
  heading->setFont(bold);
  year_ = new QSpinBox(this);
  year_->setObjectName(QStringLiteral("yearField"));
  // The range keeps the year to four digits, which ledgerKey's "%04d" and the printouts' substr(0,
  // 4) rely on.
  year_->setRange(1900, 2100);
  // Without this the year would show with a thousands separator in some locales, such as "2.024".
  year_->setGroupSeparatorShown(false);
  year_->setValue(year);
  // The year is taken when a spin button steps it or when the field is left
  // after typing, never at each digit typed.
  year_->setKeyboardTracking(false);
  year_->setToolTip(QStringLiteral(" Año de los apuntes "));
  counter_ = new QLabel(this);
  counter_->setObjectName(QStringLiteral("counterLabel"));
  counter_->setToolTip(QStringLiteral(" Número total de apuntes "));
  counter_->setFrameShape(QFrame::Panel);
  counter_->setFrameShadow(QFrame::Sunken);
  counter_->setMinimumWidth(60);
  counter_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

  auto* top = new QHBoxLayout;
  for (QToolButton* t : {exitTool, conceptsTool, groupsTool, calculatorTool}) top->addWidget(t);
  top->addSpacing(16);
  top->addWidget(heading, 1);
  top->addWidget(new QLabel(QStringLiteral("Año:"), this));
  top->addWidget(year_);
  top->addSpacing(12);
  top->addWidget(new QLabel(QStringLiteral("Apuntes:"), this));
  top->addWidget(counter_);

  list_ = new ui::BrowseList(gastos_, ledgerColumns(), this);
  list_->setIncrementalSearch(false);
  list_->setRowColours([](store::WorkArea& g) {
    // Tipo 2 rows take the income colour and any other value the expense colour. The second slot
    // of RowColours is left empty.
    const int colour = int(g.getNumber("Tipo")) == 2 ? kIncomeColour : kExpenseColour;
    return ui::RowColours{ui::windowsColour(colour), std::nullopt};
  });
  // Only Return and Enter are handled here, by editing the current entry. Returning false hands
  // every other key to the list's own handling.
  list_->setKeyHandler([this](QKeyEvent& e) {
    if (e.key() != Qt::Key_Return && e.key() != Qt::Key_Enter) return false;
    editEntry();
    return true;
  });
  connect(list_, &ui::BrowseList::recordDoubleClicked, this, &GastosBrowser::editEntry);

  auto* add = pushButton("Nuevo", " Añadir Apunte ", "NUEVO", "newButton", this);
  auto* edit = pushButton("Modificar", " Modificar Apunte ", "MODIFICAR", "editButton", this);
  auto* remove = pushButton("Borrar", " Eliminar Apunte ", "BORRAR", "deleteButton", this);
  auto* print = pushButton("Imprimir", " Imprimir Listados ", "PRINT", "printButton", this);
  auto* exit = pushButton("Salir", " Salir a Pantalla Anterior ", "SALIDA", "exitButton", this);
  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {add, edit, remove, print}) buttons->addWidget(b);
  buttons->addStretch(1);
  buttons->addWidget(exit);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(list_, 1);
  layout->addLayout(buttons);
  resize(1000, 520);

  connect(add, &QPushButton::clicked, this, &GastosBrowser::newEntry);
  connect(edit, &QPushButton::clicked, this, &GastosBrowser::editEntry);
  connect(remove, &QPushButton::clicked, this, &GastosBrowser::deleteEntry);
  connect(print, &QPushButton::clicked, this, &GastosBrowser::printLedger);
  connect(exit, &QPushButton::clicked, this, &QDialog::reject);
  connect(exitTool, &QToolButton::clicked, this, &QDialog::reject);
  // Because keyboard tracking is off, valueChanged and so showYear run once per step or once per
  // finished edit.
  connect(year_, &QSpinBox::valueChanged, this, &GastosBrowser::showYear);
  // After CONCEPTO has been browsed, GASTOS is selected again and the concept list reloaded, so
  // concepts added or removed there reach the next entry dialog.
  connect(conceptsTool, &QToolButton::clicked, this, [this] {
    BRWDATO(this, ui_, ws_, "CONCEPTO");
    ws_.select("GASTOS");
    concepts_ = CARGACONCEPTOS(ws_);
  });
  // Groups are reloaded the same way after CODIGOS has been browsed, and the list is repainted.
  connect(groupsTool, &QToolButton::clicked, this, [this] {
    BRWDATO(this, ui_, ws_, "CODIGOS");
    ws_.select("GASTOS");
    groups_ = CARGACODIGOS(ws_);
    list_->refresh();
  });
  connect(calculatorTool, &QToolButton::clicked, this, [this] { config::CALCULADOR(this); });
  // This fills the counter and the list for the starting year before the dialog is first shown.
  afterChange();
  list_->setFocus();
}

// The alias is selected again only when one was recorded and the workspace still has it open.
GastosBrowser::~GastosBrowser() {
  if (!previous_.empty() && ws_.used(previous_)) ws_.select(previous_);
}

void GastosBrowser::showYear(int year) {
  FILTROANO(gastos_, year);
  key_ = ledgerKey(year);
  afterChange();
}

// ORDKEYCOUNT counts the keys inside the current scopes, which is the number of entries of the
// shown year. "%5u" right-aligns the count in five places, and 16 bytes holds any unsigned value.
void GastosBrowser::afterChange() {
  char count[16];
  std::snprintf(count, sizeof count, "%5u", unsigned(gastos_.ORDKEYCOUNT()));
  counter_->setText(QString::fromLatin1(count));
  list_->refresh();
}

// The counter and list are refreshed whether or not the dialog saved anything.
void GastosBrowser::newEntry() {
  CONTROLGASTOS(this, ui_, ws_, ui::toQt(kNewEntryTitle), true, key_, groups_, concepts_);
  afterChange();
}

void GastosBrowser::editEntry() {
  // At Eof the year has no entries, so there is nothing to edit.
  if (gastos_.Eof()) return;
  CONTROLGASTOS(this, ui_, ws_, ui::toQt(kEditEntryTitle), false, key_, groups_, concepts_);
  afterChange();
}

// The row is taken before deleting. After a deletion the list goes back to that row number, which
// now shows the entry that followed, instead of jumping to the top.
void GastosBrowser::deleteEntry() {
  if (gastos_.Eof()) return;
  const int row = list_->currentIndex().row();
  // The concept is trimmed in CP1252 and then converted to UTF-8 for the confirmation text.
  const std::string concept_text = output::utf8FromCp1252(output::ALLTRIM(gastos_.getText("Concepto")));
  const bool deleted = BORRAREGISTRO(ui_, ws_, gastos_, "GASTOS", concept_text);
  afterChange();
  if (deleted) list_->goToRow(row);
}

void GastosBrowser::printLedger() {
  // The record number is taken first so the browse can return to the same entry after printing.
  const uint32_t at = gastos_.RECNO();
  // key_ starts with the four-digit year, for example "2024   1", so substr(0, 4) gives "2024" and
  // stoi gives 2024 for the refilter below.
  LISTAGASTOS(this, ui_, ws_, key_);
  // The browse back on its year and record.
  FILTROANO(gastos_, std::stoi(key_.substr(0, 4)));
  gastos_.DBGOTO(at);
  afterChange();
}

// The dialog is modal. When exec returns, the destructor selects the previous alias again.
void CREAGASTOS(QWidget* parent, ui::UiPort& ui, store::Workspace& ws, int year) {
  GastosBrowser browser(ui, ws, year, parent);
  browser.exec();
}

}  // namespace canalix::accounting
