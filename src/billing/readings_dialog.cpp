// The reading import dialogs.
#include "billing/readings_dialog.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "config/copias_a_dialog.h"
#include "output/text_format.h"
#include "ui/qt/bitmap_icons.h"
#include "ui/qt/browse_columns.h"
#include "ui/qt/browse_list.h"
#include "ui/qt/qt_text.h"

namespace canalix::billing {

namespace {

// Builds an icon push button with a caption and a tooltip, both taken as UTF-8.
QPushButton* captioned(QWidget* parent, const char* caption, const char* tip, std::string_view bitmap) {
  auto* b = new QPushButton(ui::bitmapIcon(bitmap), QString::fromUtf8(caption), parent);
  b->setToolTip(QString::fromUtf8(tip));
  return b;
}

}  // namespace

ImportDialog::ImportDialog(ui::UiPort& ui, const ImportChoice& proposed, QWidget* parent) : QDialog(parent), ui_(ui) {
  setWindowTitle(QStringLiteral("Importar lecturas de contadores"));
  auto* form = new QFormLayout;
  form->setLabelAlignment(Qt::AlignRight);
  file_ = new QLineEdit(ui::toQt(proposed.fileName), this);
  file_->setMaxLength(15);
  // `textEdited` fires only on user edits, so the `setText` here does not recurse; the cursor is
  // put back because `setText` moves it to the end.
  connect(file_, &QLineEdit::textEdited, this, [this](const QString& t) {
    const int at = file_->cursorPosition();
    file_->setText(t.toUpper());
    file_->setCursorPosition(at);
  });
  // The mask admits up to four digits; the field is sized to five zeros plus a margin.
  number_ = new QLineEdit(ui::toQt(readingNumberText(proposed.number)), this);
  number_->setInputMask(QStringLiteral("9999"));
  number_->setMaximumWidth(number_->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 16);
  folder_ = new QLineEdit(ui::pathToQt(proposed.folder), this);
  // The folder is read-only and changes only through the chooser; a cancelled chooser leaves it as
  // it was.
  folder_->setReadOnly(true);
  folder_->setStyleSheet(QStringLiteral("background: rgb(255, 200, 120);"));
  auto* choose = new QToolButton(this);
  choose->setIcon(ui::bitmapIcon("CARPETA"));
  choose->setToolTip(QStringLiteral("Seleccionar unidad/carpeta de ubicación del fichero"));
  connect(choose, &QToolButton::clicked, this, [this] {
    if (auto folder = ui_.chooseFolder(kFolderChooserTitle, ui::pathFromQt(folder_->text())))
      folder_->setText(ui::pathToQt(*folder));
  });
  auto* help = new QToolButton(this);
  help->setIcon(ui::bitmapIcon("AYUDA"));
  help->setToolTip(QStringLiteral("Instrucciones para generar archivo PRN "));
  connect(help, &QToolButton::clicked, this, [this] { ui_.info(kPrnHelpText, kPrnHelpTitle); });
  auto* folderRow = new QHBoxLayout;
  folderRow->addWidget(folder_, 1);
  folderRow->addWidget(choose);
  form->addRow(QStringLiteral("Fichero de lecturas:"), file_);
  form->addRow(QStringLiteral("Número de lectura:"), number_);
  form->addRow(QStringLiteral("Carpeta:"), folderRow);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(help);
  buttons->addStretch(1);
  auto* ok = captioned(this, "    Aceptar", " Leer datos del fichero de lecturas ", "ACEPTAR");
  auto* cancel = captioned(this, "    Cancelar", " Cancelar proceso ", "CANCELAR");
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(buttons);
  resize(560, sizeHint().height());
}

ImportChoice ImportDialog::choice() const {
  // Blank or non-numeric number text gives 0 through `toInt`.
  return {ui::pathFromQt(folder_->text()), ui::fromQt(file_->text().trimmed()),
          number_->text().trimmed().toInt()};
}

// The save handler captures `ui`, `ws` and `table` by reference, so they must outlive the dialog;
// `IMPORTARLECTURAS` keeps the table alive across `exec`.
ImportedDialog::ImportedDialog(ui::UiPort& ui, store::Workspace& ws, const ReadingsTable& table, int number,
                               QWidget* parent)
    : QDialog(parent) {
  using namespace ui::browse;
  setWindowTitle(ui::toQt(importedTitle(number)));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(ui::toQt(importedCount(table.count(), number)), this));
  std::vector<ui::BrowseColumn> columns = {
      text("Fecha", 65, "FECHA"),
      text("Hidrante", 60, "HIDRANTE"),
      text("Contador", 65, "CONTADOR"),
      {QStringLiteral("Consumo"), fitted(70, "Consumo", 15), kRight,
       [](store::WorkArea& a) { return " " + output::ALLTRIM(a.getText("CONSUMO")) + " "; }},
      text("Lectura Litros", 70, "LECTURA", kRight),
      ui::browse::number("Lectura m3", 60, "LECTURAM3", 8, 0),
      text("Nombre", 170, "NOMBRE"),
      text("Núm.Lectura", 55, "NUMEROL", kRight),
  };
  list_ = new ui::BrowseList(table.area(), std::move(columns), this);
  layout->addWidget(list_, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  save_ = captioned(this, "    Grabar lecturas en parcelas", " Grabar lecturas en parcelas ", "GRABAR");
  auto* cancel = captioned(this, "    Cancelar", " Cancelar proceso ", "CANCELAR");
  buttons->addWidget(save_);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(save_, &QPushButton::clicked, this, [this, &ui, &ws, &table, number] {
    // The overwrite question is asked on every click; the dialog closes only when the writing
    // succeeds, otherwise it stays open.
    if (GRABARLECTURAS(ui, ws, table, number, config::askOver(this, ui))) accept();
  });
  resize(1000, 520);
}

void IMPORTARLECTURAS(QWidget* parent, ui::UiPort& ui, store::Workspace& ws) {
  ImportDialog dialog(ui, proposedImport(ws), parent);
  // Cancelling the file dialog, or an import that returns no table, ends the process with nothing
  // written.
  if (dialog.exec() != QDialog::Accepted) return;
  const ImportChoice choice = dialog.choice();
  const std::unique_ptr<ReadingsTable> table = importReadings(ui, ws, choice);
  if (!table) return;
  // The readings dialog opens over the caller's parent, not over the closed import dialog.
  ImportedDialog imported(ui, ws, *table, choice.number, parent);
  imported.exec();
}

}  // namespace canalix::billing
