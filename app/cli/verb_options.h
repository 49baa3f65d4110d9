// The options of a verb's command line: the ones that take a value
// ("--year 2024"), the switches ("--daily"), and the positional arguments
// left in their order.
#pragma once

#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cli_verbs.h"

namespace canalix::cli {

struct VerbOptions {
  std::vector<std::string> positional;
  std::map<std::string, std::string> values;  // by option, the last one given
  std::set<std::string> switches;
  std::string error;  // in Spanish; empty when the line was understood

  bool has(const std::string& option) const { return values.count(option) || switches.count(option); }
  // The value given to `option`, or `fallback` when it was not given.
  std::string value(const std::string& option, const std::string& fallback = {}) const;
};

// Sorts `args` into options taking a value (`withValue`), switches and
// positional arguments. Any other word beginning with "--", or an option
// whose value is missing, is an error.
VerbOptions parseVerbOptions(const Args& args, std::initializer_list<const char*> withValue,
                             std::initializer_list<const char*> switches = {});

}  // namespace canalix::cli
