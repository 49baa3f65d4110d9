// Print jobs run whole; see print_job_qt.h.
#include "output/print_job_qt.h"

#include <optional>

#include "output/page_printer_qt.h"

namespace canalix::output {

void previewJob(ui::UiPort& ui, const std::string& document, const PrintJobFunction& draw, bool modal) {
  TPrinter job(ui);
  // A job whose start fails draws nothing and opens nothing.
  if (!job.PRINTBEGIN(document, false, true, {}, modal)) return;
  draw(job);
  job.PRINTEND();
}

PdfJobResult printJobToPdf(ui::UiPort& ui, const std::string& document, const PrintJobFunction& draw,
                           const std::filesystem::path& pdf) {
  std::optional<RecordedJob> recorded;
  TPrinter job(ui);
  // The job records on the virtual device. The sink set here keeps the pages it is handed in
  // `recorded` instead of opening a preview.
  job.useVirtualDevice();
  job.setPreviewSink([&recorded](RecordedJob&& pages, bool) { recorded.emplace(std::move(pages)); });
  if (!job.PRINTBEGIN(document, false, true)) return PdfJobResult::kNotWritten;
  draw(job);
  job.PRINTEND();
  // If no pages were handed over, or there are none in them, no file is written.
  if (!recorded || recorded->empty()) return PdfJobResult::kNoPages;
  return writePdf(*recorded, pdf) ? PdfJobResult::kWritten : PdfJobResult::kNotWritten;
}

}  // namespace canalix::output
