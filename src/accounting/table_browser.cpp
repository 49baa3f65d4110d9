/*
 * Shows one table, as a DatoTable describes it, in a modal list screen. The constructor selects
 * that table's work area and builds the columns, row colours, search and buttons from the
 * description. New, edit, delete and print go to the editor or printout the description names.
 * Each of them ends in afterChange(), which refreshes the list and gives it focus back. The
 * destructor selects again the work area that was current before. BRWDATO finds the description by
 * table name and opens the screen only when that table is open. The cash book screen can open the
 * ARQUEO screen on top of itself.
 */
#include "accounting/table_browser.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "accounting/cash_dialog.h"
#include "accounting/cash_listing_dialog.h"
#include "accounting/code_dialog.h"
#include "accounting/code_tables.h"
#include "accounting/deletion.h"
#include "output/preview_window.h"
#include "shell/user_dialog.h"
#include "ui/qt/bitmap_icons.h"
#include "ui/qt/browse_list.h"
#include "ui/qt/qt_text.h"

namespace canalix::accounting {
namespace {

// The picture of each table, on the screen's exit tool button.
std::string_view tablePicture(std::string_view table) {
  // Maps a table name to its picture; any other table gets "SALIR".
  static constexpr std::pair<std::string_view, std::string_view> kPictures[] = {
      {"CODIGOS", "CODIGO"}, {"CONCEPTO", "CONCEP"}, {"CAJA", "LIBROC"},
      {"ARQUEO", "50EU"},    {"USUARIOS", "USUA2"},  {"ACCESOS", "ACCESOS"}};
  for (const auto& [name, picture] : kPictures)
    if (name == table) return picture;
  return "SALIR";
}

QPushButton* pushButton(const char* text, const char* tip, std::string_view bitmap, QWidget* parent) {
  auto* b = new QPushButton(ui::bitmapIcon(bitmap), QString::fromUtf8(text), parent);
  b->setToolTip(QString::fromUtf8(tip));
  b->setCursor(Qt::PointingHandCursor);
  b->setAutoDefault(false);
  return b;
}

QToolButton* toolButton(std::string_view bitmap, const char* tip, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setIcon(ui::bitmapIcon(bitmap));
  b->setIconSize(QSize(32, 32));
  b->setToolTip(QString::fromUtf8(tip));
  b->setCursor(Qt::PointingHandCursor);
  b->setAutoRaise(true);
  return b;
}

// One column per configured column: its title, its width, right or left alignment (always centred
// vertically) and its value accessor.
std::vector<ui::BrowseColumn> listColumns(const DatoTable& config) {
  std::vector<ui::BrowseColumn> columns;
  for (const DatoColumn& c : config.columns)
    columns.push_back(
        {ui::toQt(c.title), c.width, (c.right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, c.value});
  return columns;
}

}  // namespace

// previous_ is read from the workspace in the initializer list, before the body selects this
// table, so the destructor can go back to it.
TableBrowser::TableBrowser(ui::UiPort& ui, store::Workspace& ws, const DatoTable& config, QWidget* parent)
    : QDialog(parent),
      ui_(ui),
      ws_(ws),
      config_(config),
      area_(ws.area(std::string(config.name))),
      previous_(ws.currentAlias()) {
  ws_.select(std::string(config.name));
  setWindowTitle(ui::toQt(config.windowTitle));
  // The cash book and its counts have a page of their own in the manual.
  const bool cash = config.print == DatoPrint::kCashBook || config.print == DatoPrint::kCashCount;
  const std::string_view topic = cash ? std::string_view("09. Libro de Caja") : config.helpTopic;
  // Without a topic, no helpTopic property is set.
  if (!topic.empty()) setProperty("helpTopic", ui::toQt(topic));

  auto* picture = toolButton(tablePicture(config.name), " Salir ", this);
  connect(picture, &QToolButton::clicked, this, &QDialog::reject);
  heading_ = new QLabel(ui::toQt(config.heading), this);
  QFont bold = heading_->font();
  bold.setBold(true);
  bold.setPointSizeF(bold.pointSizeF() * 1.3);
  heading_->setFont(bold);
  auto* top = new QHBoxLayout;
  top->addWidget(picture);
  if (config.print == DatoPrint::kCashBook) {
    cashCount_ = toolButton("50EU", " Acceso a Arqueo de Caja ", this);
    // The nested screen selects ARQUEO while it is open. This table is selected again explicitly
    // when it returns, so the list goes on over its own work area.
    connect(cashCount_, &QToolButton::clicked, this, [this] {
      BRWDATO(this, ui_, ws_, "ARQUEO");
      ws_.select(std::string(config_.name));
      list_->setFocus();
    });
    top->addWidget(cashCount_);
  }
  top->addSpacing(12);
  top->addWidget(heading_, 1);

  list_ = new ui::BrowseList(area_, listColumns(config), this);
  if (config.rowColour) {
    // The configured function gives a colour in Windows encoding for each record, converted for
    // the list.
    list_->setRowColours([colour = config.rowColour](store::WorkArea& a) {
      return ui::RowColours{ui::windowsColour(colour(a)), std::nullopt};
    });
  }
  // Typed letters position the list only where the order is a text.
  list_->setIncrementalSearch(config.editor == DatoEditor::kCodigo ||
                              config.editor == DatoEditor::kConcepto ||
                              config.editor == DatoEditor::kUsuario);
  // Enter is handed to DOKEYCHECK; every other key returns false and is left to the list.
  list_->setKeyHandler([this](QKeyEvent& e) {
    const bool enter = e.key() == Qt::Key_Return || e.key() == Qt::Key_Enter;
    return enter && DOKEYCHECK(13);
  });
  connect(list_, &ui::BrowseList::recordDoubleClicked, this, [this] {
    if (!config_.readOnly) editRecord();
  });

  new_ = pushButton("Nuevo", " Añadir Registro ", "NUEVO", this);
  edit_ = pushButton("Modificar", " Ver/Modificar Registro ", "MODIFICAR", this);
  delete_ = pushButton("Borrar", " Eliminar Registro ", "BORRAR", this);
  print_ = pushButton("Imprimir", "", "PRINT", this);
  exit_ = pushButton("Salir", " Salir ", "SALIDA", this);
  connect(new_, &QPushButton::clicked, this, &TableBrowser::newRecord);
  connect(edit_, &QPushButton::clicked, this, &TableBrowser::editRecord);
  connect(delete_, &QPushButton::clicked, this, &TableBrowser::deleteRecord);
  connect(print_, &QPushButton::clicked, this, &TableBrowser::printTable);
  connect(exit_, &QPushButton::clicked, this, &QDialog::reject);
  // A read-only table keeps only Salir active. The handlers check readOnly as well, since Enter
  // and double-click reach them too.
  for (QPushButton* b : {new_, edit_, delete_, print_}) b->setEnabled(!config.readOnly);

  auto* buttons = new QHBoxLayout;
  for (QPushButton* b : {new_, edit_, delete_, print_}) buttons->addWidget(b);
  buttons->addStretch(1);
  buttons->addWidget(exit_);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(list_, 1);
  layout->addLayout(buttons);
  // 40 plus the column widths, kept between 560 and 1000. For example, columns of 200 and 300 give
  // 540, so the width becomes 560.
  int width = 40;
  for (int c = 0; c < list_->model()->columnCount(); ++c) width += list_->columnWidth(c);
  resize(std::clamp(width, 560, 1000), 460);
  list_->setFocus();
}

TableBrowser::~TableBrowser() {
  // The earlier area is selected again only if there was one and it is still open.
  if (!previous_.empty() && ws_.used(previous_)) ws_.select(previous_);
}

// Only 13 (Enter) is handled. It returns true even on a read-only table, so the key is used up
// without opening the editor.
bool TableBrowser::DOKEYCHECK(int key) {
  if (key != 13) return false;
  if (!config_.readOnly) editRecord();
  return true;
}

void TableBrowser::newRecord() {
  if (!config_.readOnly) openEditor(true);
}

void TableBrowser::editRecord() {
  // At Eof there is no current record to edit.
  if (config_.readOnly || area_.Eof()) return;
  openEditor(false);
}

void TableBrowser::openEditor(bool isNew) {
  // A new record gets the fixed title; an existing one gets a title built from the current record.
  const QString title = ui::toQt(isNew ? std::string(config_.newTitle) : config_.existingTitle(area_));
  switch (config_.editor) {
    case DatoEditor::kCodigo:
      CODIGOS(this, ui_, area_, title, isNew);
      break;
    case DatoEditor::kConcepto:
      CONCEPTO(this, ui_, area_, title, isNew);
      break;
    case DatoEditor::kUsuario:
      shell::USUARIOS(this, ui_, area_, title, isNew);
      break;
    case DatoEditor::kApunte:
      CONTROLCAJA(this, ui_, area_, title, isNew);
      break;
    case DatoEditor::kArqueo:
      CONTROLARQUEO(this, ui_, area_, title, isNew);
      break;
    // With no editor, the list is not refreshed.
    case DatoEditor::kNone:
      return;
  }
  afterChange();
}

void TableBrowser::deleteRecord() {
  if (config_.readOnly || area_.Eof()) return;
  // The row is taken before the deletion, while the record still stands on it.
  const int row = list_->currentIndex().row();
  const bool deleted = BORRAREGISTRO(ui_, ws_, area_, config_.name, config_.description(area_));
  afterChange();
  // The list goes on from the row where the deleted record stood.
  if (deleted) list_->goToRow(row);
}

void TableBrowser::printTable() {
  if (config_.readOnly) return;
  // The code listing always goes to preview, modal. For any other print kind nothing is printed,
  // but the list is still refreshed.
  if (config_.print == DatoPrint::kCodeListing) {
    output::TPrinter printer(ui_);
    if (previewSink_) printer.setPreviewSink(previewSink_);
    if (printer.PRINTBEGIN(codeListingName(config_.name), false, /*preview=*/true, {}, /*modal=*/true)) {
      IMPRIMIR(printer, ui_, area_, config_.name);
      printer.PRINTEND();
    }
  } else if (config_.print == DatoPrint::kCashBook) {
    cashBookListing(this, ui_, area_, previewSink_);
  } else if (config_.print == DatoPrint::kCashCount) {
    cashCountPrintout(ui_, area_, previewSink_);
  }
  afterChange();
}

void TableBrowser::afterChange() {
  list_->refresh();
  list_->setFocus();
}

void BRWDATO(QWidget* parent, ui::UiPort& ui, store::Workspace& ws, std::string_view table) {
  const DatoTable* config = datoTable(table);
  // An unknown table, or one not open in the workspace, opens nothing.
  if (!config || !ws.used(std::string(config->name))) return;
  TableBrowser screen(ui, ws, *config, parent);
  screen.exec();
}

}  // namespace canalix::accounting
