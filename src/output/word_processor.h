// TWord: the word processor behind the letters to members. A letter is made
// from a template document (.odt or .docx) in one fixed sequence: New,
// OpenDoc, Visualizar when the user wants to see it, one Replace per
// placeholder, PrintDoc, End. The placeholders are replaced by our own code
// (office_document.h) in a copy kept in memory; PrintDoc writes that copy to
// the process's work folder and prints it through LibreOffice, run headless
// as a private instance with its own profile in the work folder, so that a
// LibreOffice the user has open, and the documents in it, are never touched.
// The template on disk is never written.
//
// One WordProcessor serves a whole run of letters: it looks for LibreOffice
// once and, when it is not installed, says so once, however many letters the
// run would have printed.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "output/office_document.h"
#include "ui/ui_port.h"

namespace canalix::output {

inline constexpr std::string_view kNoPrinterForLetters =
    "No hay ninguna impresora instalada en este equipo: las cartas no se pueden imprimir.";
inline constexpr std::string_view kNoWordProcessor =
    "ERROR! No hay procesador de textos instalado en este equipo.\r\n"
    "Para imprimir las cartas instale LibreOffice Writer (paquete libreoffice-writer).";

struct WordProcessorSetup {
  std::filesystem::path workFolder;  // where the letters and the private profile go
  std::string printer;               // the printer to print on; empty: the system's default
  bool printerInstalled = true;      // false: letters are not printed, and the user is told once
  // Opens a document in the desktop's program for it (the user asked to see
  // the letters); empty: letters are not shown.
  std::function<bool(const std::filesystem::path&)> show;
  // The LibreOffice program; empty: soffice or libreoffice found on PATH.
  std::filesystem::path program;
  int timeoutSeconds = 180;  // for one letter's printing
};

class WordProcessor {
 public:
  WordProcessor(ui::UiPort& ui, WordProcessorSetup setup);
  WordProcessor(const WordProcessor&) = delete;
  WordProcessor& operator=(const WordProcessor&) = delete;

  // Whether LibreOffice is installed; the first time it is found missing the
  // user is told (kNoWordProcessor), later calls say nothing.
  bool available();
  // Prints `document` once on the printer of the setup. A failure is told
  // with LibreOffice's own words. True when LibreOffice printed it.
  bool print(const std::filesystem::path& document);
  // The template as our code reads it: an .odt or .docx as it is; a .doc or
  // .rtf (the formats of older word processors) turned into a .docx in the
  // work folder by LibreOffice, once a run. Empty, with the reason told to
  // the user, when it cannot be turned.
  std::filesystem::path readable(const std::filesystem::path& templateFile);
  // Opens `document` for the user; false when there is no way to.
  bool show(const std::filesystem::path& document);
  // A new file name in the work folder for a letter from `templateFile`.
  std::filesystem::path letterFile(const std::filesystem::path& templateFile);

  ui::UiPort& ui() { return ui_; }

 private:
  ui::UiPort& ui_;
  WordProcessorSetup setup_;
  std::optional<bool> installed_;
  bool noPrinterSaid_ = false;
  std::filesystem::path converted_[2];  // the last template turned, and its .docx
  int letters_ = 0;
};

class TWord {
 public:
  explicit TWord(WordProcessor& processor) : wp_(processor) {}

  // Makes the object usable: false (and the message, once per run) when no
  // word processor is installed.
  bool New();
  // Opens the template `file` as the active document. False, with the reason
  // told to the user, when it cannot be read.
  bool OpenDoc(const std::filesystem::path& file);
  // The user will see the letter when it is printed.
  void Visualizar() { visible_ = true; }
  // Every occurrence of `placeholder` replaced by `text` (UTF-8).
  void Replace(std::string_view placeholder, std::string_view text);
  // Writes the letter to the work folder and prints it once; shows it when
  // Visualizar was called. True when printed.
  bool PrintDoc();
  // Closes the document. The template is never written: `save` is accepted
  // for the callers' sake and changes nothing.
  void End(bool save = false);

  // The active document (null before OpenDoc), for callers that keep it.
  OfficeDocument* document() { return doc_ ? &*doc_ : nullptr; }

 private:
  WordProcessor& wp_;
  bool usable_ = false;
  bool visible_ = false;
  std::filesystem::path template_;
  std::optional<OfficeDocument> doc_;
};

}  // namespace canalix::output
