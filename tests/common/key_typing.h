// Typing into a widget as a user does, key by key.
#pragma once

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

}  // namespace canalix::testing
