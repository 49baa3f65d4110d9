/*
 * Shows the manual's HTML pages in a browser window and finds where the manual is installed.
 * HelpWindow's browser searches the manual's folder, so relative links and pictures in a page load
 * from there, and it keeps the history that the back and forward buttons follow. showHelp looks
 * for the folder under the current working directory and then beside the program, and warns
 * through the port when there is none. Over a modal screen it runs a modal window of its own until
 * closed; otherwise it reuses one modeless window for the whole program. helpTopicOf picks the
 * topic by walking up a widget's parents.
 */
#include "shell/help_window.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "shell/help_topics.h"
#include "ui/qt/bitmap_icons.h"
#include "ui/qt/qt_text.h"

namespace canalix::shell {

// Links outside the manual open in the system's browser, while pages and pictures named relatively
// are looked up in `folder`.
HelpWindow::HelpWindow(const std::filesystem::path& folder, QWidget* parent) : QDialog(parent), folder_(folder) {
  setWindowTitle("Ayuda de CANALIX");
  setWindowFlag(Qt::WindowMinMaxButtonsHint);
  browser_ = new QTextBrowser(this);
  browser_->setOpenExternalLinks(true);
  browser_->setSearchPaths({QString::fromStdString(folder.string())});
  auto* index = new QPushButton(ui::bitmapIcon("AYUDA"), "Í&ndice", this);
  auto* back = new QPushButton("< &Atrás", this);
  auto* forward = new QPushButton("A&delante >", this);
  auto* close = new QPushButton(ui::bitmapIcon("SALIR"), "&Salir", this);
  for (QPushButton* b : {index, back, forward, close}) b->setAutoDefault(false);
  // An empty topic matches no entry, so helpPage returns the index page.
  connect(index, &QPushButton::clicked, this, [this] { showTopic({}); });
  connect(back, &QPushButton::clicked, browser_, &QTextBrowser::backward);
  connect(forward, &QPushButton::clicked, browser_, &QTextBrowser::forward);
  // The browser reports whenever its history changes, so each button is enabled only while there
  // is a page to go to; both start disabled because the history starts empty.
  connect(browser_, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
  connect(browser_, &QTextBrowser::forwardAvailable, forward, &QPushButton::setEnabled);
  connect(close, &QPushButton::clicked, this, &QDialog::close);
  back->setEnabled(false);
  forward->setEnabled(false);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(index);
  buttons->addWidget(back);
  buttons->addWidget(forward);
  buttons->addStretch();
  buttons->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(buttons);
  layout->addWidget(browser_);
  resize(900, 680);
}

void HelpWindow::showTopic(std::string_view topic) {
  // An unknown topic still gives a page here, the index, so the browser always gets a file inside
  // the manual's folder.
  const std::filesystem::path page = folder_ / helpPage(topic);
  browser_->setSource(QUrl::fromLocalFile(QString::fromStdString(page.string())));
}

std::string helpTopicOf(const QWidget* w) {
  // Goes from the widget up through its parents and stops at the first one whose "helpTopic"
  // property is a non-empty text; a null widget goes straight to the default.
  for (; w; w = w->parentWidget()) {
    const QString topic = w->property("helpTopic").toString();
    if (!topic.isEmpty()) return ui::fromQt(topic);
  }
  return "01. Canalix";
}

void showHelp(ui::UiPort& ui, std::string_view topic) {
  // The current working directory comes first in the search, then the folder of the running
  // executable.
  const auto folder =
      helpFolder(std::filesystem::current_path(), ui::fromQt(QCoreApplication::applicationDirPath()));
  if (!folder) {
    ui.alert(kNoHelp, "Ayuda");
    return;
  }
  // Over a modal screen (a dialog, the first-run box) a window of its own
  // would take no input: the help is then modal too, until it is closed.
  if (QWidget* modal = QApplication::activeModalWidget()) {
    HelpWindow help(*folder, modal);
    help.showTopic(topic);
    help.exec();
    return;
  }
  // The pointer becomes null once the window deletes itself on close, so the next call builds a
  // new window; while it is open it is reused, moved to the topic and brought to the front.
  static QPointer<HelpWindow> window;
  if (!window) {
    window = new HelpWindow(*folder);
    window->setAttribute(Qt::WA_DeleteOnClose);
  }
  window->showTopic(topic);
  window->show();
  window->raise();
  window->activateWindow();
}

}  // namespace canalix::shell
