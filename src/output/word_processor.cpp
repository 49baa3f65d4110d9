// The word processor of the letters; see word_processor.h.
#include "output/word_processor.h"

#include "output/external_program.h"

namespace canalix::output {

WordProcessor::WordProcessor(ui::UiPort& ui, WordProcessorSetup setup) : ui_(ui), setup_(std::move(setup)) {}

bool WordProcessor::available() {
  if (!installed_) {
    if (setup_.program.empty()) setup_.program = findProgram({"soffice", "libreoffice"});
    std::error_code ec;
    installed_ = !setup_.program.empty() && std::filesystem::is_regular_file(setup_.program, ec);
    if (!*installed_) ui_.stop(kNoWordProcessor);
  }
  return *installed_;
}

bool WordProcessor::print(const std::filesystem::path& document) {
  if (!available()) return false;
  if (!setup_.printerInstalled) {
    if (!noPrinterSaid_) ui_.stop(kNoPrinterForLetters);
    noPrinterSaid_ = true;
    return false;
  }
  // A profile of its own makes this a separate instance: it neither joins
  // the user's LibreOffice nor closes it when done.
  const std::filesystem::path profile = setup_.workFolder / "perfil-libreoffice";
  std::vector<std::string> args{"--headless", "--invisible", "--norestore", "--nolockcheck",
                                "-env:UserInstallation=file://" + profile.string()};
  if (setup_.printer.empty()) {
    args.push_back("-p");
  } else {
    args.push_back("--pt");
    args.push_back(setup_.printer);
  }
  args.push_back(document.string());
  const ProgramRun run = runProgram(setup_.program, args, setup_.workFolder, setup_.timeoutSeconds);
  if (run.succeeded()) return true;
  std::string why = !run.started  ? "no se pudo poner en marcha " + setup_.program.string()
                    : run.timedOut ? "LibreOffice no terminó en " + std::to_string(setup_.timeoutSeconds) + " segundos"
                                   : "LibreOffice terminó con el código " + std::to_string(run.exitCode);
  std::string said = run.output;
  while (!said.empty() && (said.back() == '\n' || said.back() == '\r')) said.pop_back();
  if (!said.empty()) why += ":\r\n" + said;
  ui_.stop("No se pudo imprimir el documento " + document.filename().string() + ": " + why);
  return false;
}

bool WordProcessor::show(const std::filesystem::path& document) {
  return setup_.show && setup_.show(document);
}

std::filesystem::path WordProcessor::letterFile(const std::filesystem::path& templateFile) {
  return setup_.workFolder /
         (templateFile.stem().string() + "-" + std::to_string(++letters_) + templateFile.extension().string());
}

bool TWord::New() {
  usable_ = wp_.available();
  return usable_;
}

bool TWord::OpenDoc(const std::filesystem::path& file) {
  if (!usable_) return false;
  try {
    doc_ = OfficeDocument::open(file);
  } catch (const DocumentError& e) {
    wp_.ui().stop(e.what());
    return false;
  }
  template_ = file;
  return true;
}

void TWord::Replace(std::string_view placeholder, std::string_view text) {
  if (doc_) doc_->replace(placeholder, text);
}

bool TWord::PrintDoc() {
  if (!doc_) return false;
  std::filesystem::path letter = wp_.letterFile(template_);
  letter.replace_extension(doc_->extension());
  try {
    doc_->save(letter);
  } catch (const DocumentError& e) {
    wp_.ui().stop(e.what());
    return false;
  }
  const bool printed = wp_.print(letter);
  if (visible_) wp_.show(letter);
  return printed;
}

void TWord::End(bool) {
  doc_.reset();
  usable_ = false;
}

}  // namespace canalix::output
