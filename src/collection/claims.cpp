/*
 * Prints claims for unpaid receipts. pendingReceipts picks the pending RECIBOS records, and
 * claimLines turns chosen records into lines. IMPRIMERECLA groups runs of consecutive lines that
 * share a member number. For each member it prints detail pages on a ruled grid, then a heading
 * with the count and a total, then (unless detailOnly) a word-processor letter filled from
 * template placeholders. Lines of one member must be adjacent, or that member is printed twice.
 * AreaPlace puts RECIBOS back where it stood after each read.
 */
#include "collection/claims.h"

#include "collection/area_place.h"
#include "collection/receipt_form.h"
#include "output/cp1252.h"
#include "output/number_format.h"
#include "output/picture.h"
#include "output/text_format.h"
#include "output/word_processor.h"

namespace canalix::collection {
namespace {

using output::ALLTRIM;

// Table texts are Windows-1252 bytes. The canvas and the letter get UTF-8.
std::string utf8(std::string_view tableText) { return output::utf8FromCp1252(tableText); }
// The "@E" picture swaps the decimal and thousands separators into the European style.
std::string amountText(double v) { return output::TRANSFORM(output::Number(v), "@E 999,999.99"); }

const output::PrintFont kArial8{"Arial", 8, false};
const output::PrintFont kArial10{"Arial", 10, false};
const output::PrintFont kArial10Bold{"Arial", 10, true};
const output::PrintPen kThick{7};

// Converts both centimetre points to pixels. A null pen leaves the canvas pen to choose.
void cmLine(output::PageCanvas& job, double r1, double c1, double r2, double c2, const output::PrintPen* pen = nullptr) {
  const output::PixelPoint a = job.Cmtr2Pix(r1, c1), b = job.Cmtr2Pix(r2, c2);
  job.Line(a.row, a.col, b.row, b.col, pen);
}

// The grid of a detail page (PLANTILLARECLAMACION).
void claimPageGrid(output::PageCanvas& job) {
  // Draws a thick outer box from 2 to 28.8 cm down and 1 to 20 cm across. A rule at 3 cm closes
  // the titles row, and five vertical rules run the full height.
  const output::PixelPoint a = job.Cmtr2Pix(2, 1), b = job.Cmtr2Pix(28.8, 20);
  job.Box(a.row, a.col, b.row, b.col, &kThick);
  cmLine(job, 3, 1, 3, 20);
  for (const auto& [col, title] : {std::pair{1.1, "Núm."}, {2.5, "Fecha"}, {4.8, "Recibo"}, {8.5, "Concepto"},
                                   {14.2, "Nombre Parcela"}, {18.6, "Importe"}})
    job.CmSay(2.5, col, title, &kArial8);
  for (const double col : {1.8, 4.0, 6.6, 12.2, 17.9}) cmLine(job, 2, col, 28.8, col);
}

void sayRight(output::PageCanvas& job, double row, double col, std::string_view text, const output::PrintFont& font) {
  job.CmSay(row, col, text, &font, 0, output::kBlack, output::kTransparent, 1);
}

// The member's heading and total at the end of its lines.
void memberFooter(output::PageCanvas& job, const std::string& community, const ClaimLine& line, size_t count,
                  double total, double row) {
  // Printed after the lines rather than before, because the count and total are known only then.
  job.CmSay(1, 1.2, community, &kArial10Bold);
  job.CmSay(1.5, 1.2,
            "Detalle de los " + std::to_string(count) + " recibos pendientes de pago del socio " +
                ALLTRIM(line.numSocio) + "-" + line.memberName(),
            &kArial10Bold);
  sayRight(job, row + 0.2, 17.7, "Total..........", kArial10Bold);
  sayRight(job, row + 0.2, 19.6, amountText(total), kArial10Bold);
}

void printLetter(ui::UiPort& ui, output::TWord* word, const CommunityData& community,
                 const std::vector<ClaimLine>& member, const ClaimOptions& options) {
  std::error_code ec;
  // The error_code keeps is_regular_file from throwing on a bad path. An empty or missing template
  // shows kNoTemplate and prints no letter.
  if (options.letterTemplate.empty() || !std::filesystem::is_regular_file(options.letterTemplate, ec)) {
    ui.info(kNoTemplate);
    return;
  }
  // A failure to start the word processor or open the template skips the letter without any
  // message.
  if (!word || !word->New() || !word->OpenDoc(options.letterTemplate)) return;
  if (options.preWord) word->Visualizar();
  // Each placeholder in the document is replaced by its text, then the document is printed.
  for (const auto& [placeholder, text] : letterPlaceholders(community, member, options)) word->Replace(placeholder, text);
  word->PrintDoc();
  word->End(false);
}

}  // namespace

// Pending means no payment date yet, or paid with `LRecargo` still set, so the surcharge is still
// owed.
bool isPending(const store::WorkArea& recibos) {
  return recibos.getDate("FPago").empty() || recibos.getLogical("LRecargo");
}

// An absent `year` takes every year. A given year is compared with the raw `Ano` text, padding
// included. AreaPlace restores the order that RECIPEN replaces.
std::vector<uint32_t> pendingReceipts(store::Workspace& ws, std::optional<std::string_view> year) {
  store::WorkArea& recibos = ws.area("RECIBOS");
  AreaPlace keep(recibos);
  recibos.DBSETORDER(recibos.orderNumber("RECIPEN"));
  // In RECIPEN order, the records read in bulk: on a large community a
  // record read at a time is a round trip per receipt.
  return recibos.visibleRecords(
      [&](store::WorkArea& r) { return isPending(r) && (!year || r.getText("Ano") == *year); });
}

// With no treatment text the member is named by `Nombre`; otherwise by name and both surnames.
std::string ClaimLine::memberName() const { return ALLTRIM(tratami).empty() ? ALLTRIM(nombre) : fullName; }

std::vector<ClaimLine> claimLines(store::Workspace& ws, const std::vector<uint32_t>& records) {
  store::WorkArea& r = ws.area("RECIBOS");
  AreaPlace keep(r);
  std::vector<ClaimLine> lines;
  // Records come in the caller's order. One that lands at end of file or is deleted is skipped, so
  // there can be fewer lines than records.
  for (const uint32_t recno : records) {
    r.DBGOTO(recno);
    if (r.Eof() || r.DELETED()) continue;
    auto t = [&](const char* f) { return utf8(r.getText(f)); };
    ClaimLine c;
    c.numSocio = t("NumSocio");
    c.fEmision = r.getDate("FEmision");
    // A receipt paid but with the surcharge owed is claimed for `IRecargo` only and marked "
    // (Recargo)". Any other receipt is claimed for `ITotalyR`.
    const bool surchargeOnly = !r.getDate("FPago").empty() && r.getLogical("LRecargo");
    const std::string suffix = surchargeOnly ? " (Recargo)" : "";
    // The texts are not trimmed. Parcel "12", number "03" and year "2013" give "12/03/2013"
    // followed by four spaces and the concept.
    c.recibo = t("Numparcela") + "/" + t("NumRecibo") + "/" + t("Ano") + "    " + ALLTRIM(t("Concepto")) + suffix;
    c.parcela = t("Parcela");
    c.amount = surchargeOnly ? r.getNumber("IRecargo") : r.getNumber("ITotalyR");
    c.tratami = t("Tratami");
    c.fullName = ALLTRIM(t("Nomb")) + " " + ALLTRIM(t("Ape1")) + " " + ALLTRIM(t("Ape2"));
    c.domicilio = t("Domicilio");
    c.postalLine = t("Cpostal") + "-" + ALLTRIM(t("Localidad"));
    if (!ALLTRIM(t("Provincia")).empty()) c.postalLine += " (" + ALLTRIM(t("Provincia")) + ")";
    c.concepto = ALLTRIM(t("Concepto")) + suffix;
    c.nombre = t("Nombre");
    lines.push_back(std::move(c));
  }
  return lines;
}

CommunityData communityData(const store::WorkArea& f) {
  auto t = [&](const char* name) { return utf8(f.getText(name)); };
  CommunityData c;
  c.name = ALLTRIM(t("CoNombre"));
  c.domicilio = t("CoDomi");
  c.postalLine = t("CoCpostal") + "-" + ALLTRIM(t("CoLoca"));
  if (!ALLTRIM(t("CoProvin")).empty()) c.postalLine += " (" + ALLTRIM(t("CoProvin")) + ")";
  // An empty phone or mail becomes 30 spaces rather than an empty text.
  c.telefono = ALLTRIM(t("CoTele")).empty() ? std::string(30, ' ') : t("CoTele");
  c.mail = ALLTRIM(t("CoMail")).empty() ? std::string(30, ' ') : t("CoMail");
  return c;
}

std::map<std::string, std::string> letterPlaceholders(const CommunityData& community,
                                                       const std::vector<ClaimLine>& member,
                                                       const ClaimOptions& options) {
  // `member` must not be empty, since front() is read. The total is rounded to 2 decimals.
  const ClaimLine& first = member.front();
  double total = 0;
  for (const ClaimLine& l : member) total += l.amount;
  total = output::ROUND(total, 2);
  std::map<std::string, std::string> p = {
      {"[NOMBRECOMUNIDAD]", community.name},
      {"[DOMICILIOCOMUNIDAD]", community.domicilio},
      {"[CPOSTALYLOCALIDADCOMUNIDAD]", community.postalLine},
      {"[TELEFONOCOMUNIDAD]", community.telefono},
      {"[EMAILCOMUNIDAD]", community.mail},
      {"[TRATAMIENTO]", first.tratami},
      {"[NUMEROSOCIO]", first.numSocio},
      {"[NOMBRE]", first.memberName()},
      {"[DOMICILIO]", first.domicilio},
      {"[CPOSTALYLOCALIDAD]", first.postalLine},
      {"[IMPORTE1]", amountText(total)},
      {"[IMPORTE2]", options.importe2 > 0 ? amountText(options.importe2) : std::string(5, ' ')},
      {"[IMPORTET]", options.importe2 > 0 ? amountText(total + options.importe2) : std::string(5, ' ')},
  };
  // More receipts than the letter may list: the detail page goes with it.
  const bool separate = int(member.size()) > options.cuantosR;
  for (int i = 0; i < kLetterReceipts; ++i) {
    const std::string n = std::to_string(i + 1);
    // When the letter has room, slots beyond the member's receipts get empty texts. A receipt text
    // is cut to 13 characters.
    const ClaimLine* l = size_t(i) < member.size() ? &member[size_t(i)] : nullptr;
    if (separate) {
      // With a separate detail page, every slot field becomes 10 spaces.
      for (const char* name : {"[FECHA", "[RECIBO", "[IMPORTER", "[CONCEPTO"}) p[name + n + "]"] = std::string(10, ' ');
    } else {
      p["[FECHA" + n + "]"] = l ? formDate(l->fEmision) : std::string();
      p["[RECIBO" + n + "]"] = l ? l->recibo.substr(0, 13) : std::string();
      p["[IMPORTER" + n + "]"] = l ? amountText(l->amount) : std::string();
      p["[CONCEPTO" + n + "]"] = l ? l->concepto : std::string();
    }
  }
  // This overwrites the blank `[RECIBO2]` that the loop set.
  if (separate) p["[RECIBO2]"] = std::string(kSeparateSheet);
  return p;
}

int IMPRIMERECLA(ui::UiPort& ui, output::PageCanvas& job, store::Workspace& ws, const std::vector<uint32_t>& records,
                 const ClaimOptions& options, output::TWord* word) {
  // An empty selection gets an alert, prints nothing and returns 0.
  if (records.empty()) {
    ui.alert("Debe seleccionar al menos un recibo", "¡¡¡ Atención !!!");
    return 0;
  }
  const CommunityData community = communityData(ws.area("FRECU2"));
  const std::vector<ClaimLine> lines = claimLines(ws, records);
  // When every record was skipped, no page is started and 0 is returned.
  if (lines.empty()) return 0;
  job.SetSize(2100, 2970);
  job.StartPage();
  claimPageGrid(job);
  int members = 0;
  size_t begin = 0;
  while (begin < lines.size()) {
    size_t end = begin;
    while (end < lines.size() && lines[end].numSocio == lines[begin].numSocio) ++end;
    const std::vector<ClaimLine> member(lines.begin() + long(begin), lines.begin() + long(end));
    double total = 0;
    double row = 3.2;
    int onPage = 0;
    for (size_t i = 0; i < member.size(); ++i) {
      const ClaimLine& l = member[i];
      total += l.amount;
      // Checked before printing a line. With kClaimLinesPerPage lines already on the page, line
      // kClaimLinesPerPage+1 closes it with a heading that has no count and starts a fresh grid.
      if (onPage == kClaimLinesPerPage) {
        // The page is full: its heading without the count, then a new page.
        job.CmSay(1, 1.2, community.name, &kArial10Bold);
        job.CmSay(1.5, 1.2,
                  "Detalle de los recibos pendientes de pago del socio " + ALLTRIM(l.numSocio) + "-" + l.memberName(),
                  &kArial10Bold);
        job.EndPage();
        job.StartPage();
        claimPageGrid(job);
        row = 3.2;
        onPage = 0;
      }
      ++onPage;
      char number[8];
      // Numbers run from 1 within the member, right-aligned in 3 characters, and keep counting
      // across pages.
      std::snprintf(number, sizeof number, "%3zu", i + 1);
      job.CmSay(row, 1.2, number, &kArial10);
      job.CmSay(row, 2.0, formDate(l.fEmision) + "    " + l.recibo, &kArial10);
      job.CmSay(row, 12.3, l.parcela, &kArial10);
      sayRight(job, row, 19.6, amountText(l.amount), kArial10);
      cmLine(job, row + 0.5, 1, row + 0.5, 20);
      row += 0.5;
    }
    // The heading carries the member's whole count, whatever page it ends on.
    memberFooter(job, community.name, member.front(), member.size(), output::ROUND(total, 2), row);
    ++members;
    // The letter goes to the word processor, not to `job`, once per member after its detail.
    if (!options.detailOnly) printLetter(ui, word, community, member, options);
    begin = end;
    // A new page starts only between members. The last page is closed below the loop.
    if (begin < lines.size()) {
      job.EndPage();
      job.StartPage();
      claimPageGrid(job);
    }
  }
  job.EndPage();
  // Returns how many members were printed.
  return members;
}

}  // namespace canalix::collection
