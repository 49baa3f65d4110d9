/*
 * Builds the shared pieces of the listing and print dialogs onto layouts that the caller passes
 * in: a selection count with its list, a listing heading, an exit row, and printer and font tool
 * buttons. The widgets are created with the dialog as their parent, so the dialog owns them.
 * ListingHead keeps pointers to its five widgets and rebuilds a ListingHeadValues from them on
 * demand, so values() must be called while the dialog still exists. The tool button lambdas
 * capture the dialog and the font pointer. A chosen font is written straight into the caller's
 * PrintFont.
 */
#include "members/print_dialog_parts_qt.h"

#include <QCheckBox>
#include <QDialog>
#include <QFormLayout>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "members/member_listings.h"
#include "output/cp1252.h"
#include "output/page_printer_qt.h"
#include "output/text_format.h"
#include "ui/qt/bitmap_icons.h"
#include "ui/qt/edit_field.h"
#include "ui/qt/form_layout.h"
#include "ui/qt/qt_text.h"

namespace canalix::members {

void addSelection(QVBoxLayout* layout, const std::vector<std::string>& entries, QDialog* dialog, int stretch,
                  int maximumHeight) {
  // The count text comes from selectedCountText of the number of entries, not from the list
  // widget, so the two always agree.
  auto* count = new QLabel(ui::toQt(selectedCountText(entries.size())), dialog);
  count->setObjectName("count");
  QFont bold = count->font();
  bold.setBold(true);
  count->setFont(bold);
  auto* list = new QListWidget(dialog);
  list->setObjectName("selection");
  // Entries arrive as CP-1252 table text and are converted to UTF-8 before display.
  for (const std::string& e : entries) list->addItem(ui::toQt(output::utf8FromCp1252(e)));
  // A maximumHeight of 0 or less leaves the list unbounded, so `stretch` alone decides its share
  // of the spare height.
  if (maximumHeight > 0) list->setMaximumHeight(maximumHeight);
  layout->addWidget(count);
  layout->addWidget(list, stretch);
}

ListingHead::ListingHead(QVBoxLayout* layout, QDialog* dialog, const ListingHeadValues& values,
                         const char* rowLinesCaption, const std::string& suffix) {
  // Each name is the base plus the suffix, e.g. "LTitu" with suffix "2" gives "LTitu2".
  auto named = [&suffix](QObject* o, const char* name) { o->setObjectName(QString::fromStdString(name + suffix)); };
  QFormLayout* form = ui::rightAlignedForm();
  title_ = new ui::EditField(dialog);
  named(title_, "LTitu");
  // The title is padded to 40 characters, so the field holds a fixed-width value of that length.
  title_->bindText(output::PADR(values.title, 40));
  date_ = new ui::EditField(dialog);
  date_->setObjectName("date");
  date_->bindDate(values.date);
  form->addRow(ui::captionFor("&Título del listado", title_), title_);
  form->addRow(ui::captionFor("&Fecha", date_), date_);
  layout->addLayout(form);

  doubleSpacing_ = new QCheckBox("Doble espacio", dialog);
  named(doubleSpacing_, "LDoble");
  doubleSpacing_->setChecked(values.doubleSpacing);
  rowLines_ = new QCheckBox(QString::fromUtf8(rowLinesCaption), dialog);
  named(rowLines_, "LFila");
  rowLines_->setChecked(values.rowLines);
  preview_ = new QCheckBox("Previsualizar", dialog);
  named(preview_, "PrevisuC");
  preview_->setChecked(values.preview);
  auto* boxes = new QHBoxLayout;
  for (QCheckBox* b : {doubleSpacing_, rowLines_, preview_}) boxes->addWidget(b);
  boxes->addStretch(1);
  layout->addLayout(boxes);
}

// Rebuilds the values in the struct's field order: title, date, double spacing, row lines,
// preview.
ListingHeadValues ListingHead::values() const {
  return {title_->textValue(), date_->dateValue(), doubleSpacing_->isChecked(), rowLines_->isChecked(),
          preview_->isChecked()};
}

void addExitRow(QVBoxLayout* layout, QDialog* dialog) {
  auto* exit = new QPushButton(ui::bitmapIcon("SALIDA"), "Salir", dialog);
  exit->setObjectName("exit");
  exit->setToolTip(" Salir ");
  // Salir rejects the dialog, so a caller testing the exec() result sees it as cancelled.
  QObject::connect(exit, &QPushButton::clicked, dialog, &QDialog::reject);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  bottom->addWidget(exit);
  layout->addLayout(bottom);
}

void addPrinterAndFontButtons(QHBoxLayout* row, QDialog* dialog, std::string_view title, output::PrintFont* font) {
  auto* printer = new QToolButton(dialog);
  printer->setObjectName("printerSetup");
  printer->setIcon(ui::bitmapIcon("PRINT"));
  printer->setIconSize(QSize(24, 24));
  printer->setToolTip(QString::fromUtf8("Configurar Impresión"));
  // The caption is copied into the lambda as a std::string because the string_view `title` need
  // not outlive the button.
  QObject::connect(printer, &QToolButton::clicked, dialog, [dialog, caption = std::string(title)] {
    output::PRINTERSETUP(dialog);
    const std::string name = output::NOMBREIMPRESORA();
    // After the set-up an empty printer name restores the caller's caption; a name such as "X"
    // gives "Imprimir en la impresora X".
    dialog->setWindowTitle(ui::toQt(name.empty() ? caption : "Imprimir en la impresora " + name));
  });
  // Without a font to choose (a dialog whose printout has its own fonts) the set-up alone.
  if (!font) return row->addWidget(printer);
  auto* choose = new QToolButton(dialog);
  choose->setObjectName("font");
  choose->setIcon(ui::bitmapIcon("FUENTE"));
  choose->setText("Aa");
  choose->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  choose->setToolTip(QString::fromUtf8("Elegir tipo de letra y tamaño"));
  // The lambda holds the raw PrintFont pointer, and the font dialog opens on its current face,
  // size, bold and italic.
  QObject::connect(choose, &QToolButton::clicked, dialog, [dialog, font] {
    QFont current(QString::fromStdString(font->face));
    current.setPointSizeF(font->points);
    current.setBold(font->bold);
    current.setItalic(font->italic);
    bool ok = false;
    const QFont chosen =
        QFontDialog::getFont(&ok, current, dialog, QString::fromUtf8("Elegir tipo de letra y tamaño"));
    // Cancelling leaves *font unchanged. Otherwise the font is replaced whole, and a point size of
    // 0 or less, which Qt reports for pixel-sized fonts, falls back to 10.
    if (!ok) return;
    *font = {chosen.family().toStdString(), chosen.pointSizeF() > 0 ? chosen.pointSizeF() : 10, chosen.bold(),
             chosen.italic()};
  });
  // The printer button goes first, so the font button sits to its right.
  row->addWidget(printer);
  row->addWidget(choose);
}

}  // namespace canalix::members
