/*
 * Sorts a verb's arguments in one left-to-right pass into options with a value, switches and
 * positional words. It stops at the first error and returns whatever it had sorted so far, with
 * `error` set.
 */
#include "verb_options.h"

#include <algorithm>

namespace canalix::cli {

std::string VerbOptions::value(const std::string& option, const std::string& fallback) const {
  const auto it = values.find(option);
  return it == values.end() ? fallback : it->second;
}

VerbOptions parseVerbOptions(const Args& args, std::initializer_list<const char*> withValue,
                             std::initializer_list<const char*> switches) {
  auto listed = [](std::initializer_list<const char*> list, const std::string& a) {
    return std::any_of(list.begin(), list.end(), [&a](const char* o) { return a == o; });
  };
  VerbOptions p;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // The next word is always taken as the value, even when it begins with "--". A repeated option
    // keeps its last value: "--year 2024 --year 2025" gives 2025.
    if (listed(withValue, a)) {
      if (i + 1 == args.size()) {
        p.error = "falta el valor de " + a;
        return p;
      }
      p.values[a] = args[++i];
    } else if (listed(switches, a)) {
      p.switches.insert(a);
    } else if (a.starts_with("--")) {
      p.error = "opción desconocida: " + a;
      return p;
    } else {
      p.positional.push_back(a);
    }
  }
  return p;
}

}  // namespace canalix::cli
