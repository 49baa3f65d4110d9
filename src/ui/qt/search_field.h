// The incremental search field of the browsers (LOCATOR): at most 25
// characters, shown in capitals as the keys hold them, emptied each time it
// gets the focus. As the user types, the screen's seek is asked with the text
// typed so far; when it moved the list's area, found() tells the screen to
// follow it. Backspace shortens the text and seeks again.
#pragma once

#include <QLineEdit>
#include <functional>
#include <string>

namespace canalix::ui {

class SearchField : public QLineEdit {
  Q_OBJECT

 public:
  // `seek` receives the typed text in capitals as table text (Windows-1252)
  // and returns true when it moved the area to a record beginning with it.
  explicit SearchField(std::function<bool(const std::string&)> seek, QWidget* parent = nullptr);
  SearchField(const SearchField&) = delete;
  SearchField& operator=(const SearchField&) = delete;

 signals:
  // The area now stands on the first record whose key begins with the text.
  void found();

 protected:
  void focusInEvent(QFocusEvent* event) override;

 private:
  void typed(const QString& text);
  std::function<bool(const std::string&)> seek_;
};

}  // namespace canalix::ui
