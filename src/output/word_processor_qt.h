// The word processor and the viewers of the desktop as the screens use them:
// letters printed on the printer chosen in the printer set-up, documents
// opened with the desktop's program for their kind.
#pragma once

#include <filesystem>

#include "output/word_processor.h"

namespace canalix::output {

// Opens `file` with the desktop's program for it (xdg-open); false when none.
bool openInDesktop(const std::filesystem::path& file);

// The setup of a run of letters: the process's work folder, the default
// printer of the page printer, and letters shown with the desktop's program.
WordProcessorSetup desktopWordProcessor();

}  // namespace canalix::output
