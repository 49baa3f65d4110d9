// The desktop's word processor and viewers; see word_processor_qt.h.
#include "output/word_processor_qt.h"

#include <QDesktopServices>
#include <QUrl>

#include "output/external_program.h"
#include "output/page_printer_qt.h"

namespace canalix::output {

// `openUrl` with a file URL passes the file to the desktop's handler for its type and returns
// whether that worked.
bool openInDesktop(const std::filesystem::path& file) {
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(file.string())));
}

// The program is left empty, so `available` searches PATH, and the timeout stays at 180 seconds.
WordProcessorSetup desktopWordProcessor() {
  WordProcessorSetup setup;
  setup.workFolder = processWorkFolder();
  setup.printer = defaultPrinterName().toStdString();
  setup.printerInstalled = printersInstalled();
  setup.show = openInDesktop;
  return setup;
}

}  // namespace canalix::output
