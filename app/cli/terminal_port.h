// The UI port of a verb run from a terminal: boxes and progress texts on
// stderr, no file choices. A question takes its default answer, as Enter
// would, unless the verb asks the terminal or was told to answer yes.
#pragma once

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/ui_port.h"

namespace canalix::cli {

// A box text for a terminal: its CR LF line breaks as plain line feeds.
inline std::string terminalText(std::string_view text) {
  std::string out(text);
  for (size_t at; (at = out.find("\r\n")) != std::string::npos;) out.replace(at, 2, "\n");
  return out;
}

class TerminalPort : public ui::UiPort {
 public:
  enum class Questions { kDefault, kAsk, kYes };
  explicit TerminalPort(Questions questions = Questions::kDefault) : questions_(questions) {}

  void info(std::string_view text, std::string_view) override { say(text); }
  void stop(std::string_view text, std::string_view) override { say(text); }
  void alert(std::string_view text, std::string_view) override { say(text); }
  bool yesNo(std::string_view text, std::string_view, ui::DefaultAnswer answer) override {
    const bool byDefault = answer == ui::DefaultAnswer::kYes;
    switch (questions_) {
      case Questions::kDefault:
        say(std::string(text) + (byDefault ? " Sí" : " No"));
        return byDefault;
      case Questions::kYes:
        say(std::string(text) + " Sí");
        return true;
      case Questions::kAsk:
        break;
    }
    std::fprintf(stderr, "%s\n%s ", terminalText(text).c_str(), byDefault ? "[S/n]" : "[s/N]");
    std::fflush(stderr);
    std::string line;
    if (!std::getline(std::cin, line) || line.empty()) return byDefault;
    return line[0] == 's' || line[0] == 'S' || line[0] == 'y' || line[0] == 'Y';
  }
  void tone(int, int) override {}
  void notice(std::string_view text) override { say(text); }
  void progressBegin(std::string_view, std::string_view, int) override {}
  void progressStep(int, std::string_view text) override {
    if (!text.empty()) say(text);
  }
  void progressEnd() override {}
  std::optional<std::filesystem::path> openFile(std::string_view, const std::filesystem::path&,
                                                const std::vector<ui::FileFilter>&) override {
    return std::nullopt;
  }
  std::optional<std::filesystem::path> saveFile(std::string_view, const std::filesystem::path&,
                                                const std::vector<ui::FileFilter>&) override {
    return std::nullopt;
  }
  std::optional<std::filesystem::path> chooseFolder(std::string_view, const std::filesystem::path&) override {
    return std::nullopt;
  }

 private:
  static void say(std::string_view text) { std::fprintf(stderr, "%s\n", terminalText(text).c_str()); }
  Questions questions_;
};

}  // namespace canalix::cli
