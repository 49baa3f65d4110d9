// The cash and summary printouts of canalix-cli: the cash book listing of a
// year, the newest cash count and the two yearly receipt summaries, written
// to PDF files exactly as the preview shows them.
#pragma once

#include "cli_verbs.h"

namespace canalix::cli {

// cash-book DIR --year Y OUT.pdf [--kind todos|entradas|salidas] [--daily]
int cashBookVerb(const Args& args);
// cash-count DIR OUT.pdf [--date DD-MM-AAAA]: the newest count, or that day's.
int cashCountVerb(const Args& args);
// summaries DIR --year Y OUT.pdf: "RESUMEN  ANUAL" and its breakdown by
// concept, one landscape page each.
int summariesVerb(const Args& args);

}  // namespace canalix::cli
