// canalix-cli dump DIR TABLE [--order N|TAG] [--scope TOP BOTTOM]: the
// records of a table as delimited text on stdout.
//
// Without --order every record, deleted ones included, in record order; with
// it the visible records in that order (a number as the screens count them,
// or a tag name), limited by --scope to the keys from TOP to BOTTOM as the
// order's scopes take them: the leading characters of a text key, a number,
// a date as YYYYMMDD, T or F.
//
// First line: "*" and the field names as the file stores them, joined by ",".
// Then one line per record: "*" for a deleted record or a blank for a live one,
// then the fields in declaration order: character values in double quotes with
// trailing blanks removed (a quote inside is doubled), numbers without leading
// blanks at the field's decimals, dates as YYYYMMDD (nothing when empty),
// logicals T or F. Table text is Windows-1252 and is written as UTF-8, the
// text of a Linux terminal; a TOP or BOTTOM typed there is read as UTF-8.
// The table is opened shared and read-only, so other copies may keep using it.
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "cli_verbs.h"
#include "output/cp1252.h"
#include "store/table_engine.h"
#include "verb_directory.h"

namespace canalix::cli {
namespace {

constexpr const char* kUsage = "uso: canalix-cli dump DIRECTORIO TABLA [--order N|ETIQUETA] [--scope DESDE HASTA]";

std::string quoted(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  std::string out = "\"";
  for (char c : text) {
    out += c;
    if (c == '"') out += c;
  }
  return out + "\"";
}

// The number at the field's decimals; a value no field of its width could
// hold (a damaged record, "1e300") is shown as the record stores it.
std::string number(const store::WorkArea& area, const store::FieldSpec& f) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, area.getNumber(f.name), std::chars_format::fixed, f.decimals);
  if (r.ec == std::errc() && r.ptr - buf <= f.width) return std::string(buf, r.ptr);
  std::string stored = area.storedText(f.name);
  stored.erase(0, stored.find_first_not_of(' '));
  return stored;
}

std::string date(store::Date d) {
  if (d.empty()) return {};
  int y, m, day;
  store::ymdFromJulian(d.julian, y, m, day);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, day);
  return buf;
}

std::string field(const store::WorkArea& area, const store::FieldSpec& f) {
  switch (f.type) {
    case 'C': return quoted(area.getText(f.name));
    case 'N': return number(area, f);
    case 'D': return date(area.getDate(f.name));
    case 'L': return area.getLogical(f.name) ? "T" : "F";
  }
  return {};
}

void printLine(const std::string& cp1252) {
  const std::string text = output::utf8FromCp1252(cp1252) + "\n";
  std::fwrite(text.data(), 1, text.size(), stdout);
}

struct DumpOptions {
  std::string dir, table;
  std::optional<std::string> order;
  std::optional<std::pair<std::string, std::string>> scope;
};

std::optional<DumpOptions> parse(const Args& args) {
  if (args.size() < 2) return std::nullopt;
  DumpOptions o{args[0], args[1], {}, {}};
  for (size_t i = 2; i < args.size(); ++i) {
    if (args[i] == "--order" && i + 1 < args.size() && !o.order) {
      o.order = args[++i];
    } else if (args[i] == "--scope" && i + 2 < args.size() && !o.scope) {
      o.scope = {args[i + 1], args[i + 2]};
      i += 2;
    } else {
      return std::nullopt;
    }
  }
  return o;
}

// Order `given` of `area`, by number or tag name; 0 after printing the error.
int orderOf(const store::WorkArea& area, const std::string& given, const std::string& table) {
  if (!area.indexAttached()) {
    fail("la tabla " + table + " no tiene índice");
    return 0;
  }
  int n = 0;
  const auto [end, ec] = std::from_chars(given.data(), given.data() + given.size(), n);
  if (ec != std::errc() || end != given.data() + given.size()) n = area.orderNumber(output::cp1252FromUtf8(given));
  if (n >= 1 && n <= area.orderCount()) return n;
  fail("la tabla " + table + " no tiene el orden " + given + "; sus órdenes van del 1 al " +
       std::to_string(area.orderCount()));
  return 0;
}

// A scope bound typed for keys of `type`; none after printing the error.
std::optional<store::Value> scopeValue(const std::string& text, char type) {
  switch (type) {
    case 'N': {
      double v = 0;
      const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
      if (ec == std::errc() && end == text.data() + text.size()) return v;
      fail("el ámbito " + text + " no es un número, y la clave del orden es numérica");
      return std::nullopt;
    }
    case 'D': {
      int y = 0, m = 0, d = 0;
      if (text.size() == 8 && std::sscanf(text.c_str(), "%4d%2d%2d", &y, &m, &d) == 3 && store::validYmd(y, m, d))
        return store::makeDate(y, m, d);
      fail("el ámbito " + text + " no es una fecha AAAAMMDD, y la clave del orden es una fecha");
      return std::nullopt;
    }
    case 'L':
      return !text.empty() && (text[0] == 'T' || text[0] == 't' || text[0] == 'Y' || text[0] == 'y');
    default:
      return output::cp1252FromUtf8(text);
  }
}

}  // namespace

int dumpVerb(const Args& args) {
  const std::optional<DumpOptions> o = parse(args);
  if (!o) return fail(kUsage);
  if (o->scope && !o->order) return fail("--scope limita un orden: indique también --order");
  const std::optional<std::filesystem::path> dir = existingDirectory(o->dir);
  if (!dir) return 1;
  store::Workspace ws(*dir);
  if (!openVerbTable(ws, o->table, true)) return 1;
  store::WorkArea& area = ws.current();
  const std::string fileName = tableFileName(o->table);
  if (o->order) {
    const int order = orderOf(area, *o->order, fileName);
    if (order == 0) return 1;
    area.DBSETORDER(order);
    if (o->scope) {
      const char type = area.orderKeyType(order);
      const std::optional<store::Value> top = scopeValue(o->scope->first, type);
      const std::optional<store::Value> bottom = top ? scopeValue(o->scope->second, type) : std::nullopt;
      if (!bottom) return 1;
      area.ORDSCOPE(0, top);
      area.ORDSCOPE(1, bottom);
    }
  }
  std::string line = "*";
  for (const store::FieldSpec& f : area.structure()) line += "," + f.name;
  printLine(line);
  const auto record = [&] {
    line = area.DELETED() ? "*" : " ";
    for (const store::FieldSpec& f : area.structure()) line += "," + field(area, f);
    printLine(line);
  };
  if (o->order) {
    for (area.DBGOTOP(); !area.Eof(); area.DBSKIP()) record();
  } else {
    const uint32_t count = area.LASTREC();
    for (uint32_t n = 1; n <= count; ++n) {
      area.DBGOTO(n);
      record();
    }
  }
  ws.DBCLOSEALL();
  return 0;
}

}  // namespace canalix::cli
