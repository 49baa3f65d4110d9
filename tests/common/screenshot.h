// Pictures of screens for a person to look at. A screen test calls
// saveScreenshot() once its dialog is shown and filled; nothing is written
// unless CANALIX_SCREENSHOTS names a folder. Run the test program under Xvfb
// with the real window system to see what a user sees:
//
//   CANALIX_SCREENSHOTS=/tmp/shots QT_QPA_PLATFORM=xcb xvfb-run -a build/tests/tests_members
//       --gtest_filter='MemberDialog*'
#pragma once

#include <QApplication>
#include <QDir>
#include <QString>
#include <QWidget>

namespace canalix::testing {

// Writes `widget`, as it is drawn now, to NAME.png in the screenshots folder.
inline void saveScreenshot(QWidget& widget, const QString& name) {
  const QString folder = qEnvironmentVariable("CANALIX_SCREENSHOTS");
  if (folder.isEmpty()) return;
  QDir().mkpath(folder);
  if (!widget.isVisible()) widget.show();
  QApplication::processEvents();
  widget.grab().save(QDir(folder).filePath(name + ".png"));
}

}  // namespace canalix::testing
