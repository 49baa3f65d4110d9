// Print jobs run whole: a function that draws pages on a page canvas, run on a
// preview job whose pages open in the preview window, or written to a PDF file.
// Every printout of the program, a listing or a drawn page, can go either way.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "output/page_canvas.h"

namespace canalix::ui {
class UiPort;
}

namespace canalix::output {

// Draws a printout's pages on `job`, from StartPage to EndPage of each.
using PrintJobFunction = std::function<void(PageCanvas& job)>;

// Runs `draw` on a preview job named `document` on the default printer's
// geometry (the virtual A4 without a printer) and opens the preview of its
// pages (RPREVIEW), `modal` or beside the application. A job that drew no page
// opens nothing.
void previewJob(ui::UiPort& ui, const std::string& document, const PrintJobFunction& draw,
                bool modal = false);

enum class PdfJobResult {
  kWritten,
  kNoPages,     // the job drew no page; no file written
  kNotWritten,  // the file could not be written
};

// Runs `draw` on a job named `document` recorded on the virtual device (the
// same sheets whatever printer the machine has) and writes its pages to `pdf`.
// Requires: a QGuiApplication.
PdfJobResult printJobToPdf(ui::UiPort& ui, const std::string& document, const PrintJobFunction& draw,
                           const std::filesystem::path& pdf);

}  // namespace canalix::output
