// Finding a dialog's controls by the names the screens give them.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QWidget>

namespace canalix::testing {

// The child of `d` named `name`, of type T; a failed expectation (and null)
// when there is none.
template <typename T = QWidget>
T* control(QWidget& d, const char* name) {
  T* w = d.findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(w, nullptr) << name;
  return w;
}

}  // namespace canalix::testing
