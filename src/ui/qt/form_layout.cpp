// Form, row, caption and button-row helpers shared by the record dialogs.
#include "ui/qt/form_layout.h"

#include "ui/qt/bitmap_icons.h"
#include "ui/qt/qt_text.h"

namespace canalix::ui {

QFormLayout* rightAlignedForm() {
  auto* layout = new QFormLayout;
  layout->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
  layout->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
  return layout;
}

QWidget* widgetRow(std::initializer_list<QWidget*> widgets) {
  auto* holder = new QWidget;
  auto* layout = new QHBoxLayout(holder);
  layout->setContentsMargins(0, 0, 0, 0);
  for (QWidget* w : widgets) layout->addWidget(w);
  layout->addStretch();
  return holder;
}

QLabel* captionFor(std::string_view utf8, QWidget* buddy) {
  auto* label = new QLabel(toQt(utf8));
  label->setBuddy(buddy);
  return label;
}

QPushButton* dialogButton(std::string_view bitmap, std::string_view text, std::string_view tooltip,
                          const char* objectName, QWidget* parent) {
  auto* button = new QPushButton(bitmapIcon(bitmap), toQt(text), parent);
  button->setToolTip(toQt(tooltip));
  button->setObjectName(QString::fromLatin1(objectName));
  button->setCursor(Qt::PointingHandCursor);
  button->setAutoDefault(false);
  return button;
}

QHBoxLayout* buttonRow(std::initializer_list<QWidget*> buttons) {
  auto* layout = new QHBoxLayout;
  layout->addStretch();
  for (QWidget* b : buttons) layout->addWidget(b);
  return layout;
}

}  // namespace canalix::ui
