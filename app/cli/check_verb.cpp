// canalix-cli check DIR [TABLE]: checks a table, or every table of the
// catalogue when none is named: that it exists and opens, that its fields are
// those of the catalogue, that a table with orders has its index file with
// exactly the tags of the order table, and that every tag's tree is sound and
// holds exactly the keys its records give.
//
// One line per table that is right, one per problem, each starting with the
// table's file name; exits 1 when any problem was found. Keys, in the
// tables' Windows-1252, are written as UTF-8 like the rest. Tables are opened shared and read-only, so other copies may keep
// working.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "cli_verbs.h"
#include "output/cp1252.h"
#include "store/catalogue.h"
#include "store/engine_error.h"
#include "store/index_check.h"
#include "store/table_engine.h"
#include "store/table_orders.h"
#include "verb_directory.h"

namespace canalix::cli {
namespace {

std::string counted(uint32_t n, const std::string& one, const std::string& many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string fieldForm(const store::FieldSpec& f) {
  std::string form = std::string(1, f.type) + " " + std::to_string(f.width);
  if (f.type == 'N' && f.decimals > 0) form += "." + std::to_string(f.decimals);
  return form;
}

// The fields of `area` against the catalogue's structure of its table.
std::vector<std::string> checkFields(const store::WorkArea& area, const store::CatalogueTable& table) {
  std::vector<std::string> problems;
  const store::Structure want = table.structure();
  for (const store::FieldSpec& f : want) {
    const int i = area.fieldIndex(f.name);
    if (i < 0) {
      problems.push_back("falta el campo " + f.name);
      continue;
    }
    const store::FieldSpec& has = area.structure()[size_t(i)];
    if (has.type != f.type || has.width != f.width || (f.type == 'N' && has.decimals != f.decimals))
      problems.push_back("el campo " + f.name + " es " + fieldForm(has) + " y debe ser " + fieldForm(f));
  }
  for (const store::FieldSpec& f : area.structure())
    if (table.fieldIndex(f.name) < 0) problems.push_back("sobra el campo " + f.name);
  return problems;
}

// Checks the table `fileName` (catalogued as `table`, or not at all); prints
// its lines and returns the number of problems found.
int checkTable(store::Workspace& ws, const std::string& fileName, const store::CatalogueTable* table) {
  std::vector<std::string> problems;
  std::string verdict;
  const auto print = [&fileName](const std::string& line) {
    std::printf("%s: %s\n", fileName.c_str(), line.c_str());
  };
  std::error_code ec;
  if (!std::filesystem::exists(ws.resolve(fileName), ec)) {
    print("no existe");
    return 1;
  }
  try {
    if (!openVerbTable(ws, fileName, true)) return 1;
    store::WorkArea& area = ws.current();
    const std::string index = std::filesystem::path(fileName).stem().string() + ".CDX";
    if (table) problems = checkFields(area, *table);
    verdict = "correcta, " + counted(area.LASTREC(), "registro", "registros");
    const auto orders = store::tableOrders(table ? table->name : std::string_view());
    if (!area.indexAttached()) {
      if (!orders.empty()) problems.push_back("falta el índice " + index);
      verdict += ", sin índice";
    } else {
      // The reorganisation names the one tag of USUARIOS after the table.
      if (table)
        for (std::string& p : store::checkTagList(area, orders, table->name == "USUARIOS" ? "USUARIOS" : ""))
          problems.push_back(std::move(p));
      for (std::string& p : store::checkIndex(area, output::utf8FromCp1252)) problems.push_back(std::move(p));
      verdict += "; índice " + index + " correcto, " + counted(uint32_t(area.orderCount()), "etiqueta", "etiquetas");
    }
    area.DBCLOSEAREA();
  } catch (const store::EngineError& e) {
    ws.DBCLOSEALL();
    std::string what = "error " + std::to_string(e.genCode()) + "/" + std::to_string(e.subCode()) + ", " +
                       e.description();
    if (!e.detail().empty()) what += ": " + e.detail();
    if (!e.file().empty()) what += " (" + std::filesystem::path(e.file()).filename().string() + ")";
    problems.push_back(what);
  }
  for (const std::string& p : problems) print(p);
  if (problems.empty()) print(verdict);
  return int(problems.size());
}

}  // namespace

int checkVerb(const Args& args) {
  if (args.empty() || args.size() > 2) return fail("uso: canalix-cli check DIRECTORIO [TABLA]");
  const std::optional<std::filesystem::path> dir = existingDirectory(args[0]);
  if (!dir) return 1;
  store::Workspace ws(*dir);
  int problems = 0;
  if (args.size() == 2) {
    const std::string fileName = tableFileName(args[1]);
    problems = checkTable(ws, fileName, store::findTable(fileName));
  } else {
    for (const store::CatalogueTable* table : store::dataDirectoryTables())
      problems += checkTable(ws, table->fileName(), table);
  }
  if (problems == 0) return 0;
  return fail(problems == 1 ? "se ha encontrado un problema" : "se han encontrado " + std::to_string(problems) +
                                                                     " problemas");
}

}  // namespace canalix::cli
