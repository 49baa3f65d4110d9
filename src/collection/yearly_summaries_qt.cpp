/*
 * Reads the year's figures and the community's name before opening the print job, then prints one
 * of the two summaries dated today. If PRINTBEGIN is refused, nothing is printed, but
 * summariseYear has already moved `recibos` and put it back.
 */
#include "collection/yearly_summaries_qt.h"

#include <string>

#include "collection/yearly_summaries.h"
#include "output/date_format.h"

namespace canalix::collection {

void printYearlySummary(ui::UiPort& ui, store::Workspace& ws, store::WorkArea& recibos, int year, bool breakdown,
                        bool preview, const output::TPrinter::PreviewSink& sink) {
  const YearSummary summary = summariseYear(recibos, year);
  const std::string community = communityName(ws);
  output::TPrinter printer(ui);
  if (sink) printer.setPreviewSink(sink);
  if (!printer.PRINTBEGIN(std::string(kSummaryDocument) + std::to_string(year), false, preview)) return;
  if (breakdown) {
    IMPRIMECUADRO2(printer, summary, community, output::DATE());
  } else {
    IMPRIMECUADRO1(printer, summary, community, output::DATE());
  }
  printer.PRINTEND();
}

}  // namespace canalix::collection
