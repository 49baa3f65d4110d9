// Shared main() of every test program: an offscreen QApplication exists for the
// whole run so that screen tests can build real dialogs.
#include <gtest/gtest.h>

#include <QApplication>

#include "ui/qt/spanish_locale.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  canalix::ui::useSpanish();  // Qt's own dialogs as the user sees them
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
