// The cash and summary printouts of canalix-cli; see cash_verbs.h.
#include "cash_verbs.h"

#include <charconv>

#include "accounting/cash_book.h"
#include "collection/yearly_summaries.h"
#include "output/date_format.h"
#include "print_verbs.h"
#include "store/julian.h"
#include "store/table_orders.h"
#include "verb_directory.h"
#include "verb_options.h"

namespace canalix::cli {
namespace {

// The year of "--year", 1900 to 2999; 0 after saying why.
int yearOption(const VerbOptions& p) {
  // from_chars must consume the whole text, so "2013x" and "" fail. A value of 0 is the failure
  // signal because fail has already printed the reason and 0 lies outside 1900–2999.
  const std::string v = p.value("--year");
  int year = 0;
  const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), year);
  if (ec != std::errc() || end != v.data() + v.size() || year < 1900 || year > 2999) {
    fail("año no válido: " + v);
    return 0;
  }
  return year;
}

// The directory opened as a running copy opens it; null after saying why.
std::unique_ptr<VerbDirectory> openData(const std::string& dir, const std::string& usage) {
  // The directory is prepared as openPrepared does in the billing verbs, but without setting up
  // PARCELAS.
  std::unique_ptr<VerbDirectory> d = openVerbDirectory({dir}, usage);
  if (!d || !prepareAsStartUp(*d)) return nullptr;
  store::ABREFI(d->ws);
  return d;
}

}  // namespace

int cashBookVerb(const Args& args) {
  const std::string usage = "cash-book DIRECTORIO --year AÑO PDF [--kind todos|entradas|salidas] [--daily]";
  // --year and --kind take values, and --daily is a bare flag.
  const VerbOptions p = parseVerbOptions(args, {"--year", "--kind"}, {"--daily"});
  if (!p.error.empty()) return fail(p.error);
  if (p.positional.size() != 2 || !p.has("--year")) return fail("uso: canalix-cli " + usage);
  const int year = yearOption(p);
  if (year == 0) return 1;
  accounting::CashListingOptions options;
  // The listing covers the whole calendar year, from 1 January to 31 December.
  options.first = store::makeDate(year, 1, 1);
  options.last = store::makeDate(year, 12, 31);
  options.dailySubtotals = p.has("--daily");
  const std::string kind = p.value("--kind", "todos");
  if (kind == "entradas") {
    options.kind = accounting::CashKind::kIn;
  } else if (kind == "salidas") {
    options.kind = accounting::CashKind::kOut;
  } else if (kind != "todos") {
    return fail("el tipo de movimientos es todos, entradas o salidas");
  }
  std::error_code ec;
  const std::filesystem::path pdf = std::filesystem::absolute(p.positional[1], ec);
  std::unique_ptr<VerbDirectory> d = openData(p.positional[0], usage);
  if (!d) return 1;
  store::WorkArea& caja = d->ws.area("CAJA");
  // printToPdf receives the document name and a callback that draws the listing on its canvas.
  return printToPdf(std::string(accounting::kCashBookDocument), [&](output::PageCanvas& job, ui::UiPort& ui) {
    accounting::IMPRIMECAJA(job, ui, caja, options);
  }, pdf);
}

int cashCountVerb(const Args& args) {
  const std::string usage = "cash-count DIRECTORIO PDF [--date DD-MM-AAAA]";
  const VerbOptions p = parseVerbOptions(args, {"--date"});
  if (!p.error.empty()) return fail(p.error);
  if (p.positional.size() != 2) return fail("uso: canalix-cli " + usage);
  const std::string date = p.value("--date");
  store::Date wanted;
  if (!date.empty()) {
    // An empty Date from CTOD means the text was not a valid date.
    wanted = output::CTOD(date);
    if (wanted.empty()) return fail("fecha no válida: " + date);
  }
  std::error_code ec;
  const std::filesystem::path pdf = std::filesystem::absolute(p.positional[1], ec);
  std::unique_ptr<VerbDirectory> d = openData(p.positional[0], usage);
  if (!d) return 1;
  store::WorkArea& arqueo = d->ws.area("ARQUEO");
  // Without --date the top record of order 1, the newest, is printed. With --date the scan moves
  // forward until Fecha equals the wanted day.
  arqueo.DBSETORDER(1);
  arqueo.DBGOTOP();  // newest first
  while (!wanted.empty() && !arqueo.Eof() && arqueo.getDate("Fecha") != wanted) arqueo.DBSKIP();
  // Eof here covers both an empty ARQUEO and a date with no count.
  if (arqueo.Eof()) return fail(wanted.empty() ? "no hay ningún arqueo de caja" : "no hay arqueo de caja del día " + date);
  const accounting::CashCount count = accounting::readCashCount(arqueo, false, {});
  return printToPdf(accounting::cashCountTitle(count.fecha),
                    [&](output::PageCanvas& job) { accounting::IMPRIMEARQUEO(job, count); }, pdf);
}

int summariesVerb(const Args& args) {
  const std::string usage = "summaries DIRECTORIO --year AÑO PDF";
  const VerbOptions p = parseVerbOptions(args, {"--year"});
  if (!p.error.empty()) return fail(p.error);
  if (p.positional.size() != 2 || !p.has("--year")) return fail("uso: canalix-cli " + usage);
  const int year = yearOption(p);
  if (year == 0) return 1;
  std::error_code ec;
  const std::filesystem::path pdf = std::filesystem::absolute(p.positional[1], ec);
  std::unique_ptr<VerbDirectory> d = openData(p.positional[0], usage);
  if (!d) return 1;
  // The summary is computed once, and both pages are drawn from it. The document name is
  // kSummaryDocument with the year appended, so 2013 adds "2013".
  const collection::YearSummary summary = collection::summariseYear(d->ws.area("RECIBOS"), year);
  const std::string community = collection::communityName(d->ws);
  return printToPdf(std::string(collection::kSummaryDocument) + std::to_string(year), [&](output::PageCanvas& job) {
    // output::DATE() is called separately for each page.
    collection::IMPRIMECUADRO1(job, summary, community, output::DATE());
    collection::IMPRIMECUADRO2(job, summary, community, output::DATE());
  }, pdf);
}

}  // namespace canalix::cli
