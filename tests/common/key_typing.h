// Typing into a widget as a user does, key by key.
#pragma once

#include <QApplication>
#include <QLineEdit>
#include <QString>
#include <QTest>
#include <QWidget>

namespace canalix::testing {

// Types UTF-8 text key by key; letters beyond ASCII come as a key with its
// text, as a Spanish keyboard sends them.
inline void typeKeys(QWidget* w, const char* utf8) {
  for (QChar ch : QString::fromUtf8(utf8)) {
    if (ch.unicode() < 0x80) {
      QTest::keyClick(w, static_cast<char>(ch.unicode()));
    } else {
      QTest::sendKeyEvent(QTest::Press, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
      QTest::sendKeyEvent(QTest::Release, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
  }
}

// Enters `field` as Tab enters it (its value selected), types `utf8` key by
// key and leaves it with Tab, the events of leaving processed.
inline void typeIntoField(QWidget* field, const char* utf8) {
  field->setFocus(Qt::TabFocusReason);
  typeKeys(field, utf8);
  QTest::keyClick(field, Qt::Key_Tab);
  QApplication::processEvents();
}

// Clicks into the blank right-hand end of `field`, past anything it shows.
inline void clickRightEnd(QLineEdit* field) {
  QTest::mouseClick(field, Qt::LeftButton, Qt::NoModifier, QPoint(field->width() - 6, field->height() / 2));
  QApplication::processEvents();
}

// Clicks `field` just before its `position`-th shown character, as a user
// aims between two letters.
inline void clickBefore(QLineEdit* field, int position) {
  const int kept = field->cursorPosition();
  field->setCursorPosition(position);
  const QRect caret = field->inputMethodQuery(Qt::ImCursorRectangle).toRect();
  field->setCursorPosition(kept);
  QTest::mouseClick(field, Qt::LeftButton, Qt::NoModifier, QPoint(caret.center().x() + 1, field->height() / 2));
  QApplication::processEvents();
}

}  // namespace canalix::testing
