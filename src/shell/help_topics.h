// The help manual: an HTML page per topic of the screens ("01. Canalix",
// "04. Socios"...), installed with the program and looked up first in the
// data directory, then beside the program (the build folder) and in the
// installation's share folder.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace canalix::shell {

struct HelpTopic {
  std::string_view topic;  // as the screens name it
  std::string_view page;   // file name in help/es
};

// Every topic of the manual, in the order of its index.
std::span<const HelpTopic> helpTopics();
// The page of `topic`; the index page ("index.html") for an unknown or empty topic.
std::string helpPage(std::string_view topic);
// The folder of the manual: the first of `dataDir`/help/es, `programDir`/help/es
// and `programDir`/../share/canalix/help/es holding index.html; none when no
// manual is installed.
std::optional<std::filesystem::path> helpFolder(const std::filesystem::path& dataDir,
                                                const std::filesystem::path& programDir);

inline constexpr std::string_view kNoHelp =
    "No se encuentra el manual de ayuda de CANALIX. Vuelva a instalar el programa.";

}  // namespace canalix::shell
