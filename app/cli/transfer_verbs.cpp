// canalix-cli append and copy: a table's records to and from text files, in
// the fixed-width form (--sdf) or the delimited one (--delimited, with an
// optional delimiter: BLANK, PIPE, TAB, or a character that becomes the
// quote). The files hold the table's own bytes (Windows-1252), so that what
// copy writes, append reads back unchanged.
//
// Both work as a running copy of the program does, so that they may run while
// the program is open: the table is opened shared with its index file; append
// holds the data directory's lock shared and adds the lines one record at a
// time, each through the append lock and kept in every order. Before anything
// is added every line is read and checked, so that a line that cannot be
// stored (a number too wide for its field) stops the append with nothing added.
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "cli_verbs.h"
#include "store/engine_error.h"
#include "store/names.h"
#include "store/table_file.h"
#include "store/table_orders.h"
#include "store/text_transfer.h"
#include "verb_directory.h"

namespace canalix::cli {
namespace {

namespace fs = std::filesystem;

struct TransferArgs {
  std::string dir, table;
  fs::path file;
  store::TransferFormat format;
};

std::optional<TransferArgs> parse(const Args& args) {
  if (args.size() < 4 || args.size() > 5) return std::nullopt;
  TransferArgs t{args[0], args[1], args[2], {}};
  if (args[3] == "--sdf" && args.size() == 4) {
    t.format = store::TransferFormat::fixed();
  } else if (args[3] == "--delimited") {
    if (args.size() == 5 && args[4].empty()) return std::nullopt;
    t.format = store::TransferFormat::delimited(args.size() == 5 ? args[4] : std::string());
  } else {
    return std::nullopt;
  }
  return t;
}

std::string usage(const char* verb) {
  return std::string("uso: canalix-cli ") + verb + " DIRECTORIO TABLA ARCHIVO --sdf|--delimited [DELIMITADOR]";
}

// Reads every line of `from` as the append will, and tells the first that
// cannot be stored in `into`; adds nothing. Empty when every line fits.
std::string firstLineThatDoesNotFit(store::WorkArea& into, const fs::path& from, const store::TransferFormat& format) {
  std::string problem;
  uint32_t line = 0;
  store::APPENDFROM(into, from, format, [&](const store::IncomingRecord& incoming) {
    ++line;
    if (!problem.empty()) return false;
    for (const store::FieldSpec& f : into.structure()) {
      std::string text;
      if (f.type != 'N' || !incoming.has(f.name)) continue;
      const double v = std::get<double>(incoming.get(f.name));
      if (store::encodeNumber(v, f.width, f.decimals, text)) continue;
      char number[64];
      const auto written = std::to_chars(number, number + sizeof number, v, std::chars_format::fixed, f.decimals);
      problem = "línea " + std::to_string(line) + ": el número " + std::string(number, written.ptr) +
                " no cabe en el campo " + f.name + " (" + std::to_string(f.width) + " caracteres)";
      break;
    }
    return false;
  });
  return problem;
}

}  // namespace

int appendVerb(const Args& args) {
  const std::optional<TransferArgs> t = parse(args);
  if (!t) return fail(usage("append"));
  const std::optional<fs::path> dir = existingDirectory(t->dir);
  if (!dir) return 1;
  std::error_code ec;
  const fs::path source = fs::absolute(t->file, ec);
  if (!fs::is_regular_file(source, ec)) return fail("no existe el archivo " + t->file.string());
  VerbDirectory d(*dir);
  if (!shareAsARunningCopy(d) || !openVerbTable(d.ws, t->table, false)) return 1;
  store::WorkArea& area = d.ws.current();
  const std::string fileName = area.path().filename().string();
  // Shared without its index it would lock at other offsets than the program.
  if (!store::tableOrders(area.alias()).empty() && !area.indexAttached())
    return fail("falta el índice de la tabla " + fileName + "; canalix-cli init " + t->dir + " lo construye");
  const std::string problem = firstLineThatDoesNotFit(area, source, t->format);
  if (!problem.empty())
    return fail(t->file.string() + ", " + problem + "; no se ha añadido ningún registro");
  const uint32_t added = store::APPENDFROM(area, source, t->format);
  d.ws.DBCLOSEALL();
  std::printf("%u %s a %s\n", added, added == 1 ? "registro añadido" : "registros añadidos", fileName.c_str());
  return 0;
}

int copyVerb(const Args& args) {
  const std::optional<TransferArgs> t = parse(args);
  if (!t) return fail(usage("copy"));
  const std::optional<fs::path> dir = existingDirectory(t->dir);
  if (!dir) return 1;
  // A text file never takes the name of a table or an index file: a slip
  // here would put text in place of data.
  const std::string extension = store::upperAscii(t->file.extension().string());
  if (extension == ".DBF" || extension == ".CDX")
    return fail("el archivo de texto " + t->file.string() + " no puede llamarse como una tabla o un índice");
  std::error_code ec;
  const fs::path target = fs::absolute(t->file, ec);
  if (!fs::is_directory(target.parent_path(), ec))
    return fail("no existe el directorio " + target.parent_path().string());
  store::Workspace ws(*dir);
  if (!openVerbTable(ws, t->table, true)) return 1;
  store::WorkArea& area = ws.current();
  const std::string fileName = area.path().filename().string();
  uint32_t copied = 0;
  store::COPYTO(area, target, t->format, [&copied](store::WorkArea&) {
    ++copied;
    return true;
  });
  ws.DBCLOSEALL();
  std::printf("%u %s de %s\n", copied, copied == 1 ? "registro copiado" : "registros copiados", fileName.c_str());
  return 0;
}

}  // namespace canalix::cli
