// The browsers' incremental search field.
#include "ui/qt/search_field.h"

#include <QFocusEvent>

#include "output/cp1252.h"
#include "output/text_format.h"
#include "ui/qt/qt_text.h"

namespace canalix::ui {

SearchField::SearchField(std::function<bool(const std::string&)> seek, QWidget* parent)
    : QLineEdit(parent), seek_(std::move(seek)) {
  setMaxLength(25);
  setMinimumWidth(fontMetrics().horizontalAdvance(QString(25, 'W')) / 2 + 16);
  setToolTip(QStringLiteral("Escriba el principio de lo que busca"));
  connect(this, &QLineEdit::textEdited, this, &SearchField::typed);
}

void SearchField::typed(const QString& text) {
  // Capitals as the keys hold them: only a to z are upper-cased.
  const std::string key = output::UPPER(output::cp1252FromUtf8(fromQt(text)));
  const QString upper = toQt(output::utf8FromCp1252(key));
  if (upper != text) {
    const int at = cursorPosition();
    setText(upper);
    setCursorPosition(at);
  }
  if (seek_(key)) emit found();
}

void SearchField::focusInEvent(QFocusEvent* event) {
  // The search starts afresh each time the field is entered.
  clear();
  QLineEdit::focusInEvent(event);
}

}  // namespace canalix::ui
