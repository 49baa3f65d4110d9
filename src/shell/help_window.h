// The help window: the manual's page of a topic in a browser of its own,
// with its links, pictures, an index button and back and forward.
#pragma once

#include <QDialog>
#include <filesystem>
#include <string_view>

#include "ui/ui_port.h"

class QTextBrowser;

namespace canalix::shell {

class HelpWindow : public QDialog {
  Q_OBJECT

 public:
  HelpWindow(const std::filesystem::path& folder, QWidget* parent = nullptr);
  HelpWindow(const HelpWindow&) = delete;
  HelpWindow& operator=(const HelpWindow&) = delete;

  void showTopic(std::string_view topic);
  QTextBrowser* browser() const { return browser_; }

 private:
  std::filesystem::path folder_;
  QTextBrowser* browser_ = nullptr;
};

// The topic of the screen `w` belongs to: the "helpTopic" of the nearest
// window up its parents that names one; "01. Canalix" when none does.
std::string helpTopicOf(const QWidget* w);
// Opens the help window (one for the program) at `topic`; the message
// kNoHelp when no manual is installed.
void showHelp(ui::UiPort& ui, std::string_view topic);

}  // namespace canalix::shell
