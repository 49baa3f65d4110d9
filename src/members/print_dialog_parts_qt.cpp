#include "members/print_dialog_parts_qt.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "members/member_listings.h"
#include "output/cp1252.h"
#include "ui/qt/bitmap_icons.h"
#include "ui/qt/qt_text.h"

namespace canalix::members {

void addSelection(QVBoxLayout* layout, const std::vector<std::string>& entries, QDialog* dialog, int stretch,
                  int maximumHeight) {
  auto* count = new QLabel(ui::toQt(selectedCountText(entries.size())), dialog);
  count->setObjectName("count");
  QFont bold = count->font();
  bold.setBold(true);
  count->setFont(bold);
  auto* list = new QListWidget(dialog);
  list->setObjectName("selection");
  for (const std::string& e : entries) list->addItem(ui::toQt(output::utf8FromCp1252(e)));
  if (maximumHeight > 0) list->setMaximumHeight(maximumHeight);
  layout->addWidget(count);
  layout->addWidget(list, stretch);
}

void addExitRow(QVBoxLayout* layout, QDialog* dialog) {
  auto* exit = new QPushButton(ui::bitmapIcon("SALIDA"), "Salir", dialog);
  exit->setObjectName("exit");
  exit->setToolTip(" Salir ");
  QObject::connect(exit, &QPushButton::clicked, dialog, &QDialog::reject);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  bottom->addWidget(exit);
  layout->addLayout(bottom);
}

}  // namespace canalix::members
