// The printing verbs of canalix-cli: printouts written to PDF files, laid out
// exactly as the preview shows them, without a display.
#pragma once

#include <filesystem>
#include <cstdio>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>
#include <string>

#include "cli_verbs.h"
#include "terminal_port.h"
#include "output/print_job_qt.h"
#include "ui/ui_port.h"

namespace canalix::cli {

// Runs the print job `draw`, named `document`, and writes its pages to `pdf`
// on the A4 sheets of the virtual printer, whatever printer the machine has.
// Makes the offscreen graphics session the drawing needs; messages of the job
// go to stderr, the file written to stdout. Returns the exit code: 0 written,
// 1 on failure or when the job drew no page.
int printToPdf(const std::string& document, const output::PrintJobFunction& draw,
               const std::filesystem::path& pdf);
// The same for a job that also speaks to the user (lock refusals, questions):
// `draw` gets the terminal's port, whose questions take their default answer.
int printToPdf(const std::string& document,
               const std::function<void(output::PageCanvas& job, ui::UiPort& ui)>& draw,
               const std::filesystem::path& pdf);

// print-map DIR OUT.pdf: the options map of "Mapa de CANALIX", drawn in DIR
// (where the program looks for its pictures) and written to OUT.pdf.
int printMapVerb(const Args& args);

// print-receipts DIR --year Y --number NN OUT.pdf: the receipt form of every
// receipt of year Y and period NN of DIR, in parcel order, one page each.
int printReceiptsVerb(const Args& args);

}  // namespace canalix::cli
