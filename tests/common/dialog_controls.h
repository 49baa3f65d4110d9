// A dialog shown as the user meets it, and its controls found by the names
// the screens give them.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QTest>
#include <QWidget>

namespace canalix::testing {

// Shows `w` and waits until it is the active window, so that typing and
// focus reach it as they reach a dialog the user just opened.
inline void showActive(QWidget& w) {
  w.show();
  w.activateWindow();
  EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
}

// The child of `d` named `name`, of type T; a failed expectation (and null)
// when there is none.
template <typename T = QWidget>
T* control(QWidget& d, const char* name) {
  T* w = d.findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(w, nullptr) << name;
  return w;
}

}  // namespace canalix::testing
