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

namespace canalix::cli {
namespace {

struct Parsed {
  Args positional;
  int year = 0;
  std::string kind;
  std::string date;
  bool daily = false;
  std::string error;
};

Parsed parse(const Args& args) {
  Parsed p;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--year" || a == "--kind" || a == "--date") {
      if (i + 1 == args.size()) {
        p.error = "falta el valor de " + a;
        return p;
      }
      const std::string& v = args[++i];
      if (a == "--year") {
        const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), p.year);
        if (ec != std::errc() || end != v.data() + v.size() || p.year < 1900 || p.year > 2999) {
          p.error = "año no válido: " + v;
          return p;
        }
      } else {
        (a == "--kind" ? p.kind : p.date) = v;
      }
    } else if (a == "--daily") {
      p.daily = true;
    } else if (a.starts_with("--")) {
      p.error = "opción desconocida: " + a;
      return p;
    } else {
      p.positional.push_back(a);
    }
  }
  return p;
}

// The directory opened as a running copy opens it; null after saying why.
std::unique_ptr<VerbDirectory> openData(const std::string& dir, const std::string& usage) {
  std::unique_ptr<VerbDirectory> d = openVerbDirectory({dir}, usage);
  if (!d || !prepareAsStartUp(*d)) return nullptr;
  store::ABREFI(d->ws);
  return d;
}

}  // namespace

int cashBookVerb(const Args& args) {
  const std::string usage = "cash-book DIRECTORIO --year AÑO PDF [--kind todos|entradas|salidas] [--daily]";
  const Parsed p = parse(args);
  if (!p.error.empty()) return fail(p.error);
  if (p.positional.size() != 2 || p.year == 0 || !p.date.empty()) return fail("uso: canalix-cli " + usage);
  accounting::CashListingOptions options;
  options.first = store::makeDate(p.year, 1, 1);
  options.last = store::makeDate(p.year, 12, 31);
  options.dailySubtotals = p.daily;
  if (p.kind == "entradas") {
    options.kind = accounting::CashKind::kIn;
  } else if (p.kind == "salidas") {
    options.kind = accounting::CashKind::kOut;
  } else if (!p.kind.empty() && p.kind != "todos") {
    return fail("el tipo de movimientos es todos, entradas o salidas");
  }
  std::error_code ec;
  const std::filesystem::path pdf = std::filesystem::absolute(p.positional[1], ec);
  std::unique_ptr<VerbDirectory> d = openData(p.positional[0], usage);
  if (!d) return 1;
  store::WorkArea& caja = d->ws.area("CAJA");
  return printToPdf(std::string(accounting::kCashBookDocument), [&](output::PageCanvas& job, ui::UiPort& ui) {
    accounting::IMPRIMECAJA(job, ui, caja, options);
  }, pdf);
}

int cashCountVerb(const Args& args) {
  const std::string usage = "cash-count DIRECTORIO PDF [--date DD-MM-AAAA]";
  const Parsed p = parse(args);
  if (!p.error.empty()) return fail(p.error);
  if (p.positional.size() != 2 || p.year != 0 || !p.kind.empty() || p.daily) return fail("uso: canalix-cli " + usage);
  store::Date wanted;
  if (!p.date.empty()) {
    wanted = output::CTOD(p.date);
    if (wanted.empty()) return fail("fecha no válida: " + p.date);
  }
  std::error_code ec;
  const std::filesystem::path pdf = std::filesystem::absolute(p.positional[1], ec);
  std::unique_ptr<VerbDirectory> d = openData(p.positional[0], usage);
  if (!d) return 1;
  store::WorkArea& arqueo = d->ws.area("ARQUEO");
  arqueo.DBSETORDER(1);
  arqueo.DBGOTOP();  // newest first
  while (!wanted.empty() && !arqueo.Eof() && arqueo.getDate("Fecha") != wanted) arqueo.DBSKIP();
  if (arqueo.Eof()) return fail(wanted.empty() ? "no hay ningún arqueo de caja" : "no hay arqueo de caja del día " + p.date);
  const accounting::CashCount count = accounting::readCashCount(arqueo, false, {});
  return printToPdf(accounting::cashCountTitle(count.fecha),
                    [&](output::PageCanvas& job) { accounting::IMPRIMEARQUEO(job, count); }, pdf);
}

int summariesVerb(const Args& args) {
  const std::string usage = "summaries DIRECTORIO --year AÑO PDF";
  const Parsed p = parse(args);
  if (!p.error.empty()) return fail(p.error);
  if (p.positional.size() != 2 || p.year == 0 || !p.kind.empty() || !p.date.empty() || p.daily)
    return fail("uso: canalix-cli " + usage);
  std::error_code ec;
  const std::filesystem::path pdf = std::filesystem::absolute(p.positional[1], ec);
  std::unique_ptr<VerbDirectory> d = openData(p.positional[0], usage);
  if (!d) return 1;
  const collection::YearSummary summary = collection::summariseYear(d->ws.area("RECIBOS"), p.year);
  const std::string community = collection::communityName(d->ws);
  return printToPdf(std::string(collection::kSummaryDocument) + std::to_string(p.year), [&](output::PageCanvas& job) {
    collection::IMPRIMECUADRO1(job, summary, community, output::DATE());
    collection::IMPRIMECUADRO2(job, summary, community, output::DATE());
  }, pdf);
}

}  // namespace canalix::cli
