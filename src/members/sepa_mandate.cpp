// The SEPA mandate; see sepa_mandate.h.
#include "members/sepa_mandate.h"

#include <fstream>

#include "output/cp1252.h"
#include "output/date_format.h"
#include "output/external_program.h"
#include "output/text_format.h"

namespace canalix::members {
namespace {

using output::ALLTRIM;
using output::escapeXml;
using output::utf8FromCp1252;

// The file is truncated and written in binary, so the bytes reach it unchanged. The result is the
// stream state after close, so a failed open, write or flush all give false.
bool writeFile(const std::filesystem::path& file, std::string_view data) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(data.data(), std::streamsize(data.size()));
  out.close();
  return bool(out);
}

// The first bytes of a PDF file.
bool looksLikePdf(const std::filesystem::path& file) {
  // A file shorter than five bytes fails the read and does not count as a PDF.
  std::ifstream in(file, std::ios::binary);
  char head[5] = {};
  in.read(head, 5);
  return in && std::string_view(head, 5) == "%PDF-";
}

}  // namespace

// Fills the form by index. Index 0 holds the mandate reference and 1 to 6 the creditor data, with
// 7 and 13 the country and 8 to 12 the member's name and address. Indices 14 to 24 and 25 to 48
// hold one BIC and one IBAN character each, and 59 and 60 hold the date and creditor[4]. Unset
// indices, among them 49 to 58, stay empty.
std::array<std::string, kMandateFields> mandateFields(const SepaData& sepa, const std::array<std::string, 6>& creditor,
                                                      const store::WorkArea& member, store::Date today) {
  std::array<std::string, kMandateFields> f;
  const auto text = [&member](const char* field) { return utf8FromCp1252(ALLTRIM(member.getText(field))); };
  f[0] = utf8FromCp1252(ALLTRIM(sepa.mandate));
  // The first two creditor entries change places in the form: f[1] takes creditor[1] and f[2]
  // takes creditor[0].
  f[1] = creditor[1];
  f[2] = creditor[0];
  for (size_t i = 2; i < 6; ++i) f[i + 1] = creditor[i];
  f[7] = "ESPAÑA";
  f[8] = text("Nombre");
  f[9] = text("Domicilio");
  f[10] = text("Cpostal");
  f[11] = text("Localidad");
  f[12] = text("Provincia");
  f[13] = "ESPAÑA";
  // A BIC that isNoBic rejects leaves all 11 boxes blank. An 8-character BIC fills boxes 14 to 21,
  // leaves a single space in 22 to 24, and loses any characters past the eleventh.
  const std::string bic = isNoBic(sepa.bic) ? std::string() : output::RTRIM(sepa.bic);
  for (size_t i = 0; i < 11; ++i) f[14 + i] = i < bic.size() ? std::string(1, bic[i]) : " ";
  // Padding to 24 keeps the loop inside the string; only the first 24 characters reach the form.
  const std::string iban = output::PADR(sepa.iban, 24);
  for (size_t i = 0; i < 24; ++i) f[25 + i] = std::string(1, iban[i]);
  f[59] = output::DTOC(today);
  f[60] = creditor[4];
  return f;
}

// Form fields are named c1, c2 and so on after the index plus one, so f[0] fills c1. Values and
// the form name are XML-escaped.
std::string mandateXfdf(const std::array<std::string, kMandateFields>& fields, std::string_view formName) {
  std::string x = "<?xml version='1.0' encoding='UTF-8' ?>\n"
                  "<xfdf xmlns='http://ns.adobe.com/xfdf/' xml:space='preserve'>\n"
                  "<fields>\n";
  for (size_t i = 0; i < fields.size(); ++i) {
    x += "<field name='c" + std::to_string(i + 1) + "'>\n";
    x += "<value>" + escapeXml(fields[i]) + "</value>\n";
    x += "</field>\n";
  }
  x += "</fields>\n<f href='" + escapeXml(formName) + "'/>\n</xfdf>\n";
  return x;
}

std::optional<std::filesystem::path> FUSIONPDF(ui::UiPort& ui, const MandateSetup& setup,
                                               const std::array<std::string, kMandateFields>& fields) {
  std::error_code ec;
  const std::filesystem::path form = setup.dataDir / kMandateForm;
  if (!std::filesystem::is_regular_file(form, ec)) {
    ui.stop("No se encuentra el formulario del mandato " + std::string(kMandateForm) + " en la carpeta de datos " +
            setup.dataDir.string() + ".\r\nNo se ha hecho el mandato.");
    return std::nullopt;
  }
  // An empty configured filler means searching for pdftk; either way the path must be an existing
  // regular file.
  const std::filesystem::path filler = setup.filler.empty() ? output::findProgram({"pdftk"}) : setup.filler;
  if (filler.empty() || !std::filesystem::is_regular_file(filler, ec)) {
    ui.stop("No se puede rellenar el mandato: el programa pdftk no está instalado (paquete pdftk-java).");
    return std::nullopt;
  }
  const std::filesystem::path& work = setup.workFolder;
  const std::filesystem::path xml = work / "SEPA.XML";
  // The XFDF is written as SEPA.XML, copied to the fixed name datos.xml beside the form copy
  // entrada.pdf, and then removed, so pdftk runs on relative names inside the work folder.
  if (!writeFile(xml, mandateXfdf(fields, kMandateForm))) {
    ui.stop("No se puede escribir " + xml.string() + ". No se ha hecho el mandato.");
    return std::nullopt;
  }
  std::filesystem::copy_file(form, work / "entrada.pdf", std::filesystem::copy_options::overwrite_existing, ec);
  // The second copy runs only after the first succeeds, so ec reports the first failure.
  if (!ec) std::filesystem::copy_file(xml, work / "datos.xml", std::filesystem::copy_options::overwrite_existing, ec);
  std::error_code removed;
  // SEPA.XML is removed whether or not the copies worked, with its own error code so a failed
  // removal cannot mask ec.
  std::filesystem::remove(xml, removed);
  if (ec) {
    ui.stop("No se pueden preparar los ficheros del mandato en " + work.string() + ": " + ec.message());
    return std::nullopt;
  }
  // Colons are dropped from setup.time to name the output, e.g. "10:25:03" gives salida102503.pdf.
  std::string hhmmss;
  for (char c : setup.time)
    if (c != ':') hhmmss += c;
  const std::string output = "salida" + hhmmss + ".pdf";
  const std::filesystem::path result = work / output;
  // An old file of that name is removed first, so a stale PDF cannot pass looksLikePdf after a
  // failed run.
  std::filesystem::remove(result, ec);
  const output::ProgramRun run = output::runProgram(
      filler, {"entrada.pdf", "fill_form", "datos.xml", "output", output}, work, setup.timeoutSeconds);
  // Both input copies are removed whatever the outcome of the run.
  std::filesystem::remove(work / "entrada.pdf", ec);
  std::filesystem::remove(work / "datos.xml", ec);
  // Success needs both a successful run and a result file that starts with %PDF-.
  if (run.succeeded() && looksLikePdf(result)) return result;
  // The reason follows the first check that fails: not started, timed out, non-zero exit, then a
  // zero exit with no valid PDF.
  std::string why = !run.started   ? "no se pudo poner en marcha " + filler.string()
                    : run.timedOut ? "pdftk no terminó en " + std::to_string(setup.timeoutSeconds) + " segundos"
                    : run.exitCode != 0 ? "pdftk terminó con el código " + std::to_string(run.exitCode)
                                        : "pdftk no escribió el mandato";
  std::string said = run.output;
  while (!said.empty() && (said.back() == '\n' || said.back() == '\r' || said.back() == ' ')) said.pop_back();
  if (!said.empty()) why += ":\r\n" + said;
  // A partial or invalid output file is removed so it cannot be taken for a mandate.
  std::filesystem::remove(result, ec);
  ui.stop("No se ha podido hacer el mandato SEPA: " + why);
  return std::nullopt;
}

std::optional<std::filesystem::path> IMPRIMIRMANDATO(ui::UiPort& ui, store::Workspace& ws,
                                                     const store::WorkArea& member, const SepaData& sepa,
                                                     store::Date today, const MandateSetup& setup,
                                                     const std::function<bool(const std::filesystem::path&)>& open) {
  const std::array<std::string, 6> creditor = creditorFields(ws);
  // The first two entries then become the alert's two sentences and no PDF is made.
  if (creditor[2].empty()) {
    // creditorFields blanks the address when any creditor datum is missing.
    ui.alert(creditor[0] + ".\r\n" + creditor[1] + ".", "¡¡¡ Atención !!!");
    return std::nullopt;
  }
  // FUSIONPDF has already reported any failure to the user, so its nullopt is passed straight
  // back.
  const std::optional<std::filesystem::path> mandate = FUSIONPDF(ui, setup, mandateFields(sepa, creditor, member, today));
  // `open` is optional. When it is given and returns false, a notice tells where the mandate is
  // and the path is still returned.
  if (mandate && open && !open(*mandate))
    ui.info("El mandato está en " + mandate->string() + ", pero no hay un programa para abrirlo.");
  return mandate;
}

}  // namespace canalix::members
