// canalix-cli init DIR: prepares a data directory as start-up does, without a
// window: every missing table is created (CREAFI) and every missing or damaged
// index file built (INDEXAFI), under the data directory's lock. A directory
// that does not exist is made first. Prints each file created.
#include <cstdio>
#include <filesystem>

#include "cli_verbs.h"
#include "verb_directory.h"

namespace canalix::cli {

int initVerb(const Args& args) {
  const std::unique_ptr<VerbDirectory> d = openVerbDirectory(args, "init DIRECTORIO", MissingDirectory::kCreate);
  if (!d) return 1;
  const std::optional<Preparation> done = prepareAsStartUp(*d);
  if (!done) return 1;
  for (const std::string& file : done->created) std::printf("Tabla creada: %s\n", file.c_str());
  for (const std::string& kept : done->indexes.setAside)
    std::printf("Índice dañado apartado: %s\n", kept.c_str());
  for (const std::string& table : done->indexes.built) std::printf("Índice creado: %s.CDX\n", table.c_str());
  for (const std::string& table : done->mended) std::printf("Índice puesto al día: %s.CDX\n", table.c_str());
  return 0;
}

}  // namespace canalix::cli
