// canalix-cli reorganize DIR: the reorganisation in its automatic mode,
// without a window. The progress goes to stderr, one line per change of the
// percentage or the text; a refusal prints its message and exits 1.
#include <cstdio>
#include <filesystem>

#include "cli_verbs.h"
#include "store/reorganisation.h"
#include "terminal_port.h"
#include "verb_directory.h"

namespace canalix::cli {

int reorganizeVerb(const Args& args) {
  const std::unique_ptr<VerbDirectory> d = openVerbDirectory(args, "reorganize DIRECTORIO");
  if (!d) return 1;
  store::ReorgOptions options;
  options.today = store::today();
  options.progress = [](const store::ReorgProgress& p) {
    std::fprintf(stderr, "%3d%% %s\n", p.percent, p.text.c_str());
  };
  const store::ReorgResult result = store::INDEXAYA(d->ws, d->lock, options);
  if (!result.done) return fail(terminalText(store::refusalMessage(result)));
  return 0;
}

}  // namespace canalix::cli
