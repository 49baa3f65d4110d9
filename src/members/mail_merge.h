// FUSIONWORD: letters to the chosen members, made by merging their data into
// a word-processor template (.odt or .docx) through TWord, one letter per
// member, in the order they were chosen. The same merge can write the
// letters to files instead of printing them: one file per member, or one
// document holding every member's letter, each on its own pages.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "output/word_processor.h"
#include "store/table_engine.h"
#include "ui/ui_port.h"

namespace canalix::members {

inline constexpr std::string_view kNoMergeDocument = "Debe de elegir un documento de WORD";

// The placeholders and what replaces them (UTF-8) for the member `socios`
// stands on, in the order they are replaced.
std::vector<std::pair<std::string, std::string>> mergeFields(store::Workspace& ws, const store::WorkArea& socios);

// FUSIONWORD: prints one letter per member of `records` from `document`,
// shown to the user when `show`. A missing document says kNoMergeDocument and
// prints nothing. The members table keeps its place. Returns the letters printed.
int FUSIONWORD(ui::UiPort& ui, store::Workspace& ws, const std::vector<uint32_t>& records,
               const std::filesystem::path& document, bool show, output::WordProcessor& processor);

// The merge written to files in `folder`: with `oneDocument` a single file
// named after the template, otherwise one per member named by its number and
// the template's name ("12-carta.odt"). Returns the files written.
// Throws output::DocumentError when the template cannot be read or a file
// cannot be written.
std::vector<std::filesystem::path> mergeToFiles(store::Workspace& ws, const std::vector<uint32_t>& records,
                                                const std::filesystem::path& document,
                                                const std::filesystem::path& folder, bool oneDocument);

}  // namespace canalix::members
