// Form, row, caption and button-row helpers shared by the record dialogs.
#include "ui/qt/form_layout.h"

#include <QToolButton>

#include "ui/qt/bitmap_icons.h"
#include "ui/qt/qt_text.h"

namespace canalix::ui {

// The layout is created without a parent, so the caller must install it on a widget or nest it in
// another layout, which then owns it.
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
  // The trailing stretch absorbs any extra width, so the widgets stay packed at the left however
  // wide the holder grows.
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
  // With auto-default off, focusing this button does not make it the default, so Enter reaches it
  // only after an explicit setDefault.
  button->setAutoDefault(false);
  return button;
}

QAbstractButton* browserButton(std::string_view bitmap, std::string_view caption, std::string_view tooltip,
                               QWidget* parent) {
  QAbstractButton* b;
  if (!caption.empty()) {
    auto* p = new QPushButton(bitmapIcon(bitmap), toQt(caption), parent);
    p->setAutoDefault(false);
    b = p;
  } else {
    auto* t = new QToolButton(parent);
    t->setIcon(bitmapIcon(bitmap));
    // Only the picture-only tool button gets a fixed 24×24 icon; the captioned push button keeps
    // the style's icon size.
    t->setIconSize(QSize(24, 24));
    t->setAutoRaise(true);
    b = t;
  }
  b->setToolTip(toQt(tooltip));
  b->setCursor(Qt::PointingHandCursor);
  return b;
}

QHBoxLayout* buttonRow(std::initializer_list<QWidget*> buttons) {
  auto* layout = new QHBoxLayout;
  // The stretch comes before the buttons, so the empty space sits on the left.
  layout->addStretch();
  for (QWidget* b : buttons) layout->addWidget(b);
  return layout;
}

}  // namespace canalix::ui
