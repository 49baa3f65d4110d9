// The word processor of the letters; see word_processor.h.
#include "output/word_processor.h"

#include <vector>

#include "output/external_program.h"

namespace canalix::output {

WordProcessor::WordProcessor(ui::UiPort& ui, WordProcessorSetup setup) : ui_(ui), setup_(std::move(setup)) {}

// `installed_` stays unset until the first call. From then on the answer is cached, so the search
// on PATH and the `kNoWordProcessor` message happen once per `WordProcessor`.
bool WordProcessor::available() {
  if (!installed_) {
    // A program found here is kept in the setup; when none is found the path stays empty and
    // `installed_` becomes false.
    if (setup_.program.empty()) setup_.program = findProgram({"soffice", "libreoffice"});
    std::error_code ec;
    // The `error_code` form makes a missing or unreadable path yield false instead of throwing.
    installed_ = !setup_.program.empty() && std::filesystem::is_regular_file(setup_.program, ec);
    if (!*installed_) ui_.stop(kNoWordProcessor);
  }
  return *installed_;
}

namespace {

// The arguments that make LibreOffice a private, headless instance with its
// profile in `workFolder`: it neither joins the user's LibreOffice nor closes it.
std::vector<std::string> privateInstance(const std::filesystem::path& workFolder) {
  return {"--headless", "--invisible", "--norestore", "--nolockcheck",
          "-env:UserInstallation=file://" + (workFolder / "perfil-libreoffice").string()};
}

// Only A to Z change, every other byte is kept; for example ".RTF" becomes ".rtf" for the
// comparison below.
std::string lowerAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

}  // namespace

// One template and its result are cached. Asking again for the same template returns the earlier
// .docx without running LibreOffice, and a different template replaces the cache. For example,
// "Carta.RTF" becomes work folder/plantillas/Carta.docx.
std::filesystem::path WordProcessor::readable(const std::filesystem::path& templateFile) {
  const std::string ext = lowerAscii(templateFile.extension().string());
  if (ext != ".doc" && ext != ".rtf") return templateFile;
  if (converted_[0] == templateFile) return converted_[1];
  if (!available()) return {};
  const std::filesystem::path folder = setup_.workFolder / "plantillas";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  std::vector<std::string> args = privateInstance(setup_.workFolder);
  for (const char* a : {"--convert-to", "docx", "--outdir"}) args.push_back(a);
  args.push_back(folder.string());
  args.push_back(templateFile.string());
  // LibreOffice names its output after the input's stem with the new extension, inside the output
  // folder.
  const std::filesystem::path docx = folder / (templateFile.stem().string() + ".docx");
  // A .docx left from an earlier run is removed first, so the check after the run proves this run
  // wrote it.
  std::filesystem::remove(docx, ec);
  const ProgramRun run = runProgram(setup_.program, args, setup_.workFolder, setup_.timeoutSeconds);
  // Both conditions are required: a run that reports success but leaves no .docx counts as a
  // failure.
  if (!run.succeeded() || !std::filesystem::is_regular_file(docx, ec)) {
    std::string said = run.output;
    while (!said.empty() && (said.back() == '\n' || said.back() == '\r')) said.pop_back();
    ui_.stop("LibreOffice no pudo leer el documento " + templateFile.filename().string() +
             (said.empty() ? std::string() : ":\r\n" + said));
    return {};
  }
  // The cache is filled only on success, so a failed conversion is tried again on the next call.
  converted_[0] = templateFile;
  converted_[1] = docx;
  return docx;
}

bool WordProcessor::print(const std::filesystem::path& document) {
  if (!available()) return false;
  // `noPrinterSaid_` limits the message to the first letter; later letters fail without a word.
  if (!setup_.printerInstalled) {
    if (!noPrinterSaid_) ui_.stop(kNoPrinterForLetters);
    noPrinterSaid_ = true;
    return false;
  }
  std::vector<std::string> args = privateInstance(setup_.workFolder);
  // "-p" prints on the system's default printer, and "--pt" prints on the named one.
  if (setup_.printer.empty()) {
    args.push_back("-p");
  } else {
    args.push_back("--pt");
    args.push_back(setup_.printer);
  }
  args.push_back(document.string());
  const ProgramRun run = runProgram(setup_.program, args, setup_.workFolder, setup_.timeoutSeconds);
  if (run.succeeded()) return true;
  // The reasons are tried in this order: the program did not start, it timed out, or it ended with
  // an exit code. For example, exit code 1 gives "LibreOffice terminó con el código 1".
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

// The counter is raised before use, so the first letter from "carta.odt" is "carta-1.odt", and no
// letter of the run overwrites another.
std::filesystem::path WordProcessor::letterFile(const std::filesystem::path& templateFile) {
  return setup_.workFolder /
         (templateFile.stem().string() + "-" + std::to_string(++letters_) + templateFile.extension().string());
}

bool TWord::New() {
  usable_ = wp_.available();
  return usable_;
}

// `template_` keeps the file as given, not its converted .docx, so letter names follow the
// template's own name.
bool TWord::OpenDoc(const std::filesystem::path& file) {
  if (!usable_) return false;
  const std::filesystem::path readable = wp_.readable(file);
  if (readable.empty()) return false;
  try {
    doc_ = OfficeDocument::open(readable);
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

// The letter takes the open document's extension, so a .doc template read as .docx gives
// "carta-1.docx". A save failure stops before printing. The letter is shown whether or not it
// printed, and only the print result is returned.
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

// Clearing `usable_` means `New` must be called again before the next `OpenDoc`.
void TWord::End(bool) {
  doc_.reset();
  usable_ = false;
}

}  // namespace canalix::output
