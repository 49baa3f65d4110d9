// The help manual: every topic a screen names has its page, every page's
// links and pictures exist, and F1 opens the page of the screen in front.
#include <gtest/gtest.h>

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QApplication>
#include <QTextBrowser>
#include <QTimer>

#include "common/screenshot.h"
#include "shell/help_topics.h"
#include "shell/help_window.h"
#include "ui/scripted_port.h"

namespace canalix::shell {
namespace {

const std::filesystem::path kManual = std::filesystem::path(CANALIX_SOURCE_DIR) / "help" / "es";

TEST(HelpManual, EveryTopicHasAPageAndEveryLinkAndPictureExists) {
  std::vector<std::string> pages = {"index.html"};
  for (const HelpTopic& t : helpTopics()) pages.emplace_back(t.page);
  for (const std::string& page : pages) {
    SCOPED_TRACE(page);
    QFile f(QString::fromStdString((kManual / page).string()));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(html.contains("lang=\"es\""));
    const QRegularExpression ref("(?:href|src)=\"([^\"#:]+)[\"#]");
    for (auto m = ref.globalMatch(html); m.hasNext();) {
      const QString target = m.next().captured(1);
      EXPECT_TRUE(QFile::exists(QString::fromStdString(kManual.string()) + "/" + target)) << target.toStdString();
    }
  }
  for (const char* topic : {"01. Canalix", "03. Datos", "04. Socios", "05. Parcelas", "06. Recibos",
                            "07. Contabilidad", "08. Usuarios"})
    EXPECT_NE(helpPage(topic), "index.html") << topic;
  EXPECT_EQ(helpPage("no existe"), "index.html");
}

TEST(HelpManual, FoundInTheDataDirectoryFirstThenBesideTheProgram) {
  const auto none = helpFolder("/nonexistent-data", "/nonexistent-bin");
  EXPECT_FALSE(none);
  const auto source = helpFolder("/nonexistent-data", CANALIX_SOURCE_DIR);
  ASSERT_TRUE(source);
  EXPECT_EQ(*source, std::filesystem::weakly_canonical(kManual));
}

TEST(HelpWindow, ShowsTheTopicOfTheScreenInFront) {
  QDialog screen;
  screen.setProperty("helpTopic", "04. Socios");
  QWidget child(&screen);
  EXPECT_EQ(helpTopicOf(&child), "04. Socios");
  EXPECT_EQ(helpTopicOf(nullptr), "01. Canalix");

  HelpWindow w(kManual);
  w.showTopic("09. Libro de Caja");
  w.show();
  EXPECT_TRUE(w.browser()->source().toString().endsWith("09-libro-de-caja.html"));
  EXPECT_TRUE(w.browser()->toPlainText().contains("Libro de Caja"));
  canalix::testing::saveScreenshot(w, "help-window");
}

// Over a modal box (the first-run box, any dialog) the help opens modal
// over it, so that it can be read and scrolled, and closes back to the box.
TEST(HelpWindow, OverAModalBoxTheHelpIsModalToo) {
  const auto kept = std::filesystem::current_path();
  std::filesystem::current_path(CANALIX_SOURCE_DIR);  // the manual in the data directory's help/es
  ui::ScriptedPort port;
  QDialog box;
  QString shownTopic;
  bool helpWasModal = false;
  QTimer::singleShot(0, [&] {
    showHelp(port, "01. Canalix");
  });
  QTimer::singleShot(0, [&] {
    QTimer::singleShot(50, [&] {
      auto* help = qobject_cast<HelpWindow*>(QApplication::activeModalWidget());
      if (help) {
        helpWasModal = true;
        shownTopic = help->browser()->source().fileName();
        help->close();
      }
      box.close();
    });
  });
  box.open();  // window-modal
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
  std::filesystem::current_path(kept);
  EXPECT_TRUE(helpWasModal);
  EXPECT_EQ(shownTopic, "01-canalix.html");
  EXPECT_TRUE(port.calls().empty());
}

}  // namespace
}  // namespace canalix::shell
