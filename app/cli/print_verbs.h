// The printing verbs of canalix-cli: printouts written to PDF files, laid out
// exactly as the preview shows them, without a display.
#pragma once

#include <filesystem>
#include <cstdio>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>
#include <string>

#include "cli_verbs.h"
#include "output/print_job_qt.h"
#include "ui/ui_port.h"

namespace canalix::cli {

// A box text for a terminal: its CR LF line breaks as plain line feeds.
inline std::string terminalText(std::string_view text) {
  std::string out(text);
  for (size_t at; (at = out.find("\r\n")) != std::string::npos;) out.replace(at, 2, "\n");
  return out;
}

// The UI port of a print job run from a terminal: boxes and the progress on
// stderr; a question takes its default answer, as Enter would; no file choices.
class TerminalPort : public ui::UiPort {
 public:
  void info(std::string_view text, std::string_view) override { say(text); }
  void stop(std::string_view text, std::string_view) override { say(text); }
  void alert(std::string_view text, std::string_view) override { say(text); }
  bool yesNo(std::string_view text, std::string_view, ui::DefaultAnswer answer) override {
    const bool yes = answer == ui::DefaultAnswer::kYes;
    say(std::string(text) + (yes ? " Sí" : " No"));
    return yes;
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
};


// Runs the print job `draw`, named `document`, and writes its pages to `pdf`
// on the A4 sheets of the virtual printer, whatever printer the machine has.
// Makes the offscreen graphics session the drawing needs; messages of the job
// go to stderr, the file written to stdout. Returns the exit code: 0 written,
// 1 on failure or when the job drew no page.
int printToPdf(const std::string& document, const output::PrintJobFunction& draw,
               const std::filesystem::path& pdf);
// The same for a job that also speaks to the user (lock refusals, questions):
// `draw` gets the terminal's port, whose questions take their default answer.
int printToPdf(const std::string& document,
               const std::function<void(output::PageCanvas& job, ui::UiPort& ui)>& draw,
               const std::filesystem::path& pdf);

// print-map DIR OUT.pdf: the options map of "Mapa de CANALIX", drawn in DIR
// (where the program looks for its pictures) and written to OUT.pdf.
int printMapVerb(const Args& args);

}  // namespace canalix::cli
