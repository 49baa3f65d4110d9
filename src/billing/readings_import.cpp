// Reading import and the writing of readings into the parcels.
#include "billing/readings_import.h"

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "config/configuration.h"
#include "output/cp1252.h"
#include "output/number_format.h"
#include "output/text_format.h"
#include "store/catalogue.h"
#include "ui/record_lock_idiom.h"

namespace canalix::billing {

namespace fs = std::filesystem;
using output::ALLTRIM;
using output::PADL;
using output::PADR;

namespace {

// Each of the two tones in twoTones lasts this many milliseconds.
constexpr int kToneMs = 100;
// Only the first 127 characters of a line count. readingFromLine cuts longer lines to this length,
// and readCsvReadings builds each CSV row as a blank line of exactly this length, so the largest
// column end used here (116) always lies inside it.
constexpr size_t kLineLength = 127;

// A falling pair of tones, 400 then 200. GRABARLECTURAS sounds it before each parcel warning and
// before its closing reminder.
void twoTones(ui::UiPort& ui) {
  ui.tone(400, kToneMs);
  ui.tone(200, kToneMs);
}

// Columns are counted from 1 and both ends are included. A line shorter than `from` gives an empty
// string. A line that ends inside the range gives only what it has, because substr clamps: for
// "01/02/2024HY", columns 11 to 19 give "HY".
std::string columns(std::string_view line, size_t from, size_t to) {
  if (line.size() < from) return {};
  return std::string(line.substr(from - 1, to - from + 1));
}

// Only trailing spaces are removed. Tabs and control characters were already turned into blanks by
// readingFromLine.
std::string rtrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The file is read in binary mode, so CR bytes survive and are removed later by `lines`. A file
// that cannot be opened gives an empty string, which yields no rows.
std::string readAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The lines of `bytes`, without their line ends.
std::vector<std::string> lines(std::string_view bytes) {
  // The text is split at each '\n', and one trailing '\r' is dropped, so LF and CRLF files split
  // alike. A final line end adds no empty line, but blank lines in the middle are kept as empty
  // strings. For example, "a\r\n\r\nb\n" gives {"a", "", "b"}.
  std::vector<std::string> out;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    if (end == std::string_view::npos) end = bytes.size();
    std::string line(bytes.substr(start, end - start));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(std::move(line));
    start = end + 1;
  }
  return out;
}

// Only the byte pattern is checked. The high bits of the lead byte give the number of continuation
// bytes (0 to 3), and each continuation byte must start with the bits 10. A lone continuation byte
// or any other lead byte sets n to 4 and fails.
bool validUtf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const size_t n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 4;
    // The last byte of the sequence, at i + n, must still be inside the text. A multibyte lead
    // byte at the very end therefore fails.
    if (n == 4 || i + n >= s.size()) return false;
    for (size_t k = 1; k <= n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
    i += n + 1;
  }
  return true;
}

// Lower case without accents, for matching header names.
std::string headerKey(std::string_view cp1252) {
  // The result is compared against the fixed names in readCsvReadings. For example, "Núm.Lectura"
  // becomes "numlectura" and "Lectura m3" becomes "lecturam3".
  std::string out;
  for (char ch : cp1252) {
    unsigned char c = static_cast<unsigned char>(ch);
    switch (c) {
      case 0xE1: case 0xC1: c = 'a'; break;
      case 0xE9: case 0xC9: c = 'e'; break;
      case 0xED: case 0xCD: c = 'i'; break;
      case 0xF3: case 0xD3: c = 'o'; break;
      case 0xFA: case 0xDA: case 0xFC: case 0xDC: c = 'u'; break;
      case 0xF1: case 0xD1: c = 'n'; break;
      default: break;
    }
    if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
    if (c == ' ' || c == '.' || c == '_' || c == '-' || c == '"') continue;
    out.push_back(static_cast<char>(c));
  }
  return out;
}

// A spreadsheet number: a decimal comma or point; with both, the last one
// is the decimal mark and the other groups thousands.
std::optional<double> spreadsheetNumber(std::string text) {
  // With only one kind of mark, that mark is always the decimal one, so "1.234" reads as 1.234,
  // not 1234. "1.234,5" and "1,234.5" both give 1234.5. Spaces and the grouping mark are dropped.
  text = ALLTRIM(text);
  if (text.empty()) return std::nullopt;
  const size_t comma = text.rfind(','), point = text.rfind('.');
  // When neither mark appears, decimal stays 0 and no character of the text matches it.
  char decimal = 0;
  if (comma != std::string::npos && point != std::string::npos) {
    decimal = comma > point ? ',' : '.';
  } else if (comma != std::string::npos) {
    decimal = ',';
  } else if (point != std::string::npos) {
    decimal = '.';
  }
  std::string clean;
  for (char c : text) {
    if (c == decimal) {
      clean.push_back('.');
    } else if (c == ',' || c == '.' || c == ' ') {
      continue;
    } else if ((c >= '0' && c <= '9') || ((c == '-' || c == '+') && clean.empty())) {
      clean.push_back(c);
    } else {
      return std::nullopt;
    }
  }
  char* end = nullptr;
  const double v = std::strtod(clean.c_str(), &end);
  // strtod must consume the whole cleaned text. So "", "-" and "1.2.3" give nullopt, since every
  // point is kept and strtod stops at the second one. A digit string too long for a double gives
  // infinity, which is also refused.
  if (clean.empty() || end != clean.c_str() + clean.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// The result starts with one empty field, so an empty line gives {""}. A quote anywhere outside
// quotes opens quoting, separators inside quotes are kept, and a doubled quote inside quotes
// yields one quote. With ';', the line `a;"b;c";"d""e"` gives {a, b;c, d"e}. An unclosed quote
// takes the rest of the line.
std::vector<std::string> splitCsv(std::string_view line, char separator) {
  std::vector<std::string> out(1);
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        out.back().push_back('"');
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        out.back().push_back(c);
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == separator) {
      out.emplace_back();
    } else {
      out.back().push_back(c);
    }
  }
  return out;
}

// `text` placed in columns from..to of `line` (cut or padded).
void place(std::string& line, size_t from, size_t to, std::string_view text, bool right = false) {
  // Exactly `width` characters are replaced, so the line keeps its length as long as it is at
  // least `to` characters long, which the 127-character line guarantees.
  const int width = int(to - from + 1);
  const std::string cell = right ? PADL(text, width) : PADR(text, width);
  line.replace(from - 1, cell.size(), cell);
}

// The value is written with no decimals through STR at width 15, then trimmed. It fills the
// consumption and index columns.
std::string wholeText(double v) { return ALLTRIM(output::STR(v, 15, 0)); }

}  // namespace

// ---- Lines ------------------------------------------------------------------

ReadingRow readingFromLine(std::string_view raw) {
  // Commas become points and control characters become blanks before the columns are cut. This
  // affects every field, the name included, and tabs become single blanks.
  std::string line(raw.substr(0, std::min(raw.size(), kLineLength)));
  for (char& c : line) {
    if (c == ',') c = '.';
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  }
  ReadingRow r;
  r.campo0 = line;
  r.fecha = columns(line, 1, 10);
  r.hidrante = columns(line, 11, 19);
  // Only the meter is trimmed; every other field keeps the padding of its columns.
  r.contador = ALLTRIM(columns(line, 20, 29));
  r.consumo = columns(line, 30, 44);
  r.lectura = columns(line, 45, 53);
  r.nombre = columns(line, 59, 85);
  r.numeroL = columns(line, 111, 116);
  // The index in cubic metres is derived from the litres column. It is what GRABARLECTURAS writes
  // into the parcels.
  r.lecturaM3 = cubicMetres(r.lectura);
  return r;
}

double cubicMetres(std::string_view litres) {
  // For example, "    12345" litres give 12.345, which ROUND makes 12. An index that does not fit
  // eight whole digits gives 0.
  const double m3 = output::ROUND(output::VAL(litres).value / 1000.0, 0);
  return output::fitsWidth(m3, 8, 0) ? m3 : 0;
}

int readingNumber(const ReadingRow& row) {
  // The range matches the six columns 111-116. A blank, zero or out-of-range value gives 0,
  // meaning no number. A fraction is truncated by the int cast.
  const double v = output::VAL(row.numeroL).value;
  return v >= 1 && v <= 999999 ? int(v) : 0;
}

// Digit groups are split at any run of non-digits, and text before the first digit is ignored.
// Examples: "5/3/24" gives 5 March 2024, "05-03-99" gives 1999, and a fourth group gives the empty
// date.
store::Date readingDate(std::string_view fecha) {
  int parts[3] = {0, 0, 0};
  int part = 0;
  bool inDigits = false;
  for (char c : fecha) {
    if (c >= '0' && c <= '9') {
      if (part > 2) return {};
      // A group stops before it can overflow, so a group of six or more digits gives the empty
      // date.
      if (parts[part] > 9999) return {};
      parts[part] = parts[part] * 10 + (c - '0');
      inDigits = true;
    } else if (inDigits) {
      ++part;
      inDigits = false;
    }
  }
  // This counts the last group when the text ends in a digit.
  if (inDigits) ++part;
  if (part != 3) return {};
  int year = parts[2];
  // Two-digit years 00 to 49 become 20xx and 50 to 99 become 19xx. A three-digit year is left as
  // it is and is then refused as below 1000.
  if (year < 100) year += year < 50 ? 2000 : 1900;
  const int month = parts[1], day = parts[0];
  if (year < 1000 || year > 9999 || !store::validYmd(year, month, day)) return {};
  return store::makeDate(year, month, day);
}

// ---- Files ------------------------------------------------------------------

ReadingFile readCsvReadings(std::string_view rawBytes, int number, const MeterOfParcel& meterOf) {
  ReadingFile file;
  file.csv = true;
  std::string bytes(rawBytes);
  if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) bytes.erase(0, 3);
  // The text is converted only when it passes validUtf8 as a whole. Otherwise the bytes are kept
  // as Windows-1252.
  if (validUtf8(bytes)) bytes = output::cp1252FromUtf8(bytes);
  const std::vector<std::string> all = lines(bytes);
  size_t headerAt = 0;
  while (headerAt < all.size() && ALLTRIM(all[headerAt]).empty()) ++headerAt;
  if (headerAt == all.size()) return file;
  const std::string& header = all[headerAt];
  char separator = ',';
  size_t best = 0;
  // The mark that occurs most often in the header wins. On a tie the earlier mark in this list is
  // kept, because the comparison is strict. With none of them present, ',' stays. For example,
  // "Contador;Lectura,m3" picks ';'.
  for (char c : {';', ',', '\t'}) {
    const size_t n = size_t(std::count(header.begin(), header.end(), c));
    if (n > best) best = n, separator = c;
  }
  // kColumns is both the number of known columns and the value meaning "no match".
  enum Column { kMeter, kParcel, kM3, kLitres, kDate, kHydrant, kConsumption, kName, kNumber, kColumns };
  int at[kColumns];
  std::fill(std::begin(at), std::end(at), -1);
  const std::vector<std::string> titles = splitCsv(header, separator);
  for (size_t i = 0; i < titles.size(); ++i) {
    const std::string k = headerKey(titles[i]);
    Column c = kColumns;
    if (k == "contador" || k == "identcontador" || k == "contadorid" || k == "idcontador") c = kMeter;
    else if (k == "parcela" || k == "numparcela" || k == "num" || k == "numero" || k == "numeroparcela") c = kParcel;
    else if (k == "lectura" || k == "lecturam3" || k == "lecturaultima" || k == "lecultima") c = kM3;
    else if (k == "lecturalitros" || k == "litros") c = kLitres;
    else if (k == "fecha" || k == "fechalectura") c = kDate;
    else if (k == "hidrante") c = kHydrant;
    else if (k == "consumo") c = kConsumption;
    else if (k == "nombre" || k == "nombresocio") c = kName;
    else if (k == "numlectura" || k == "numerolectura" || k == "numerol" || k == "lecturanumero") c = kNumber;
    // The first header that matches a column wins; later duplicates of it are ignored.
    if (c != kColumns && at[c] < 0) at[c] = int(i);
  }
  // A row needs a meter or a parcel column, and a litres or cubic-metres column. Without them the
  // problem text is set and no rows are read.
  if ((at[kMeter] < 0 && at[kParcel] < 0) || (at[kM3] < 0 && at[kLitres] < 0)) {
    file.problem =
        "El fichero CSV no tiene en su primera fila las columnas del contador (o la parcela) y de la lectura.";
    return file;
  }
  for (size_t n = headerAt + 1; n < all.size(); ++n) {
    if (ALLTRIM(all[n]).empty()) continue;
    const std::vector<std::string> cells = splitCsv(all[n], separator);
    // An absent column, or a row shorter than the header, gives an empty cell.
    const auto cell = [&](Column c) { return at[c] >= 0 && size_t(at[c]) < cells.size() ? cells[size_t(at[c])] : ""; };
    std::string meter = ALLTRIM(cell(kMeter));
    // A meter column takes precedence over a parcel column; parcels are looked up only when there
    // is no meter column.
    if (at[kMeter] < 0) {
      std::string parcel = ALLTRIM(cell(kParcel));
      // Parcel numbers made only of digits and shorter than five are zero-filled, so "42" becomes
      // "00042". A row is skipped when meterOf is empty or does not know the parcel.
      if (!parcel.empty() && parcel.size() < 5 && std::all_of(parcel.begin(), parcel.end(), ::isdigit))
        parcel = PADL(parcel, 5, '0');
      const std::optional<std::string> found = meterOf ? meterOf(parcel) : std::nullopt;
      if (!found) continue;
      meter = ALLTRIM(*found);
    }
    std::optional<double> litres;
    // A litres column takes precedence over cubic metres. A cubic-metres cell of "12,5" becomes
    // 12500 litres.
    if (at[kLitres] >= 0) {
      litres = spreadsheetNumber(cell(kLitres));
    } else if (const std::optional<double> m3 = spreadsheetNumber(cell(kM3))) {
      litres = output::ROUND(*m3 * 1000.0, 0);
    }
    // An unreadable index, or one wider than the nine columns 45-53, drops the row.
    if (!litres || !output::fitsWidth(*litres, 9, 0)) continue;
    int rowNumber = number;
    if (at[kNumber] >= 0) {
      const std::optional<double> v = spreadsheetNumber(cell(kNumber));
      // An invalid number cell gives 0, which leaves the columns blank. importReadings then treats
      // that row like a row with no number column.
      rowNumber = v && *v >= 1 && *v <= 999999 ? int(*v) : 0;
    }
    const std::optional<double> consumption = spreadsheetNumber(cell(kConsumption));
    // The row is written into the fixed layout and read back through readingFromLine. CSV rows
    // therefore get the same cleaning and fields as .PRN lines.
    std::string line(kLineLength, ' ');
    place(line, 1, 10, ALLTRIM(cell(kDate)));
    place(line, 11, 19, ALLTRIM(cell(kHydrant)));
    place(line, 20, 29, meter);
    if (consumption) place(line, 30, 44, wholeText(*consumption), true);
    place(line, 45, 53, wholeText(*litres), true);
    place(line, 59, 85, ALLTRIM(cell(kName)));
    if (rowNumber > 0) place(line, 111, 116, std::to_string(rowNumber), true);
    ReadingRow row = readingFromLine(line);
    row.campo0 = rtrim(row.campo0);
    // A meter longer than ten characters is cut by `place` in the line. Here the field takes up to
    // its first 20 characters instead.
    if (meter.size() > 10) row.contador = meter.substr(0, 20);  // longer than the fixed column: kept whole
    file.rows.push_back(std::move(row));
  }
  return file;
}

ReadingFile readReadingFile(const fs::path& file, const MeterOfParcel& meterOf) {
  std::error_code ec;
  // A missing path, a folder, or any other non-regular file gives an empty ReadingFile with csv
  // false.
  if (!fs::is_regular_file(file, ec)) return {};
  const std::string bytes = readAll(file);
  std::string ext = file.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  // The number passed is 0, so CSV rows without a reading-number column carry none; importReadings
  // assigns the chosen number later.
  if (ext == ".csv") return readCsvReadings(bytes, 0, meterOf);
  ReadingFile out;
  // Every line becomes a row, blank lines included. Their blank reading number usually drops them
  // in importReadings.
  for (const std::string& line : lines(bytes)) out.rows.push_back(readingFromLine(line));
  return out;
}

// ---- The work table ---------------------------------------------------------

ReadingsTable::ReadingsTable(store::Workspace& ws, const std::vector<ReadingRow>& rows) : ws_(ws) {
  // mkdtemp creates a unique directory and writes its name into `pattern`. On failure the
  // constructor throws before the workspace is touched.
  char pattern[] = "/tmp/canalix-lecturas-XXXXXX";
  if (!mkdtemp(pattern))
    throw store::EngineError(store::err::kCreate, store::err::kCreateSub, "DBCREATE", "LECTURAS.DBF",
                             "no se puede crear la carpeta de trabajo");
  folder_ = pattern;
  const fs::path table = folder_ / "LECTURAS.DBF";
  // The selected alias is remembered so that it can be selected again at the end.
  const std::string current = ws.currentAlias();
  // A LECTURAS left open by an earlier import is closed, which frees the alias for the new table.
  if (ws.used("LECTURAS")) ws.area("LECTURAS").DBCLOSEAREA();
  ws.DBCREATE(table.string(), store::findWorkTable("LECTURAS", store::WorkUse::kReadings)->structure());
  ws.DBUSEAREA(true, table.string(), "LECTURAS", false);
  store::WorkArea& a = ws.area("LECTURAS");
  for (const ReadingRow& r : rows) {
    a.DBAPPEND();
    a.put("CAMPO0", r.campo0);
    a.put("FECHA", r.fecha);
    a.put("HIDRANTE", r.hidrante);
    a.put("CONTADOR", r.contador);
    a.put("CONSUMO", r.consumo);
    a.put("LECTURA", r.lectura);
    a.put("NOMBRE", r.nombre);
    a.put("NUMEROL", r.numeroL);
    a.put("LECTURAM3", r.lecturaM3);
  }
  // The condition applies to the order created next: CONTADOR indexes only undeleted records. It
  // is kept in the private folder, and GRABARLECTURAS selects it by name.
  a.ORDCONDSET("!DELETED()", false);
  a.ORDCREATE((folder_ / "LECTURAS.CDX").string(), "CONTADOR", "LECTURAS->Contador");
  a.DBGOTOP();
  // Every row was appended, so the count is the number of rows given.
  count_ = rows.size();
  if (!current.empty() && ws.used(current)) ws.select(current);
}

ReadingsTable::~ReadingsTable() {
  // Only our own table: a newer import may have opened its own under the alias.
  if (ws_.used("LECTURAS") && ws_.area("LECTURAS").path().parent_path() == folder_) ws_.area("LECTURAS").DBCLOSEAREA();
  std::error_code ec;
  // The error_code overload keeps the destructor from throwing; a failed removal is ignored.
  fs::remove_all(folder_, ec);
}

store::WorkArea& ReadingsTable::area() const { return ws_.area("LECTURAS"); }

// ---- The import ---------------------------------------------------------------

ImportChoice proposedImport(store::Workspace& ws) {
  // The stored texts are converted to UTF-8 for the dialog. A blank NLectura reads as 0, so the
  // number offered is 1.
  store::WorkArea& f = config::configurationRecord(ws);
  ImportChoice c;
  c.folder = output::utf8FromCp1252(ALLTRIM(f.getText("RutaPRN")));
  c.fileName = output::utf8FromCp1252(ALLTRIM(f.getText("NombrePRN")));
  c.number = int(output::VAL(f.getText("NLectura")).value) + 1;
  return c;
}

// For example, 7 is shown as "   7".
std::string readingNumberText(int number) { return PADL(std::to_string(number), 4); }

std::unique_ptr<ReadingsTable> importReadings(ui::UiPort& ui, store::Workspace& ws, const ImportChoice& choice,
                                              const store::Sleeper& sleep) {
  // A folder that is empty or only blanks is refused before anything is stored.
  if (ALLTRIM(choice.folder.string()).empty()) {
    ui.alert(kNoReadingFile, kNoReadingFileTitle);
    return nullptr;
  }
  // Folder and file name go back to Windows-1252 for the configuration record. They are stored
  // before the file is read, so they stay stored even when the file gives no rows.
  const std::string folder = output::cp1252FromUtf8(choice.folder.string());
  const std::string name = output::cp1252FromUtf8(choice.fileName);
  ui::writeRecord(
      ui, config::configurationRecord(ws),
      [&](store::WorkArea& f) {
        f.put("RutaPRN", folder.substr(0, 50));
        f.put("NLectura", readingNumberText(choice.number).substr(0, 4));
        f.put("NombrePRN", name.substr(0, 15));
      },
      {.sleep = sleep});

  // Parcel numbers of a CSV are read through an area of our own.
  std::map<std::string, std::string> meters;
  // PARCELAS is scanned only at the first lookup, so a .PRN file or a CSV with a meter column
  // never scans it.
  bool metersRead = false;
  const MeterOfParcel meterOf = [&](const std::string& numparcela) -> std::optional<std::string> {
    if (!metersRead) {
      metersRead = true;
      store::WorkArea& p = ws.area("PARCELAS");
      const uint32_t recno = p.RECNO();
      const bool eof = p.Eof();
      // Deleted parcels are skipped. For a duplicate parcel number the first record wins, because
      // emplace keeps the existing entry.
      for (uint32_t n = 1; n <= p.LASTREC(); ++n) {
        p.DBGOTO(n);
        if (!p.DELETED()) meters.emplace(p.getText("Numparcela"), p.getText("ContadorId"));
      }
      // Scanning moves the record pointer, so the earlier record, or end of file through LASTREC()
      // + 1, is restored.
      p.DBGOTO(eof ? p.LASTREC() + 1 : recno);
    }
    // The key is padded to five characters to match the stored text.
    const auto it = meters.find(PADR(numparcela, 5));
    if (it == meters.end()) return std::nullopt;
    return it->second;
  };
  // An empty file name makes this path the folder itself, which is not a regular file, so the
  // table is created with no rows.
  ReadingFile file = readReadingFile(choice.folder / choice.fileName, meterOf);
  // After a CSV problem the import still goes on, and the table is created empty.
  if (!file.problem.empty()) ui.alert(file.problem, kNoReadingFileTitle);
  std::vector<ReadingRow> kept;
  for (ReadingRow& r : file.rows) {
    if (file.csv && readingNumber(r) == 0 && r.numeroL.find_first_not_of(' ') == std::string::npos)
      r.numeroL = PADL(std::to_string(choice.number), 6);  // a CSV without reading numbers: all of this one
    // Only rows carrying the chosen reading number are kept.
    if (readingNumber(r) == choice.number) kept.push_back(std::move(r));
  }
  // The constructor may throw EngineError.
  return std::make_unique<ReadingsTable>(ws, kept);
}

std::string importedTitle(int number) {
  return "Relación de registros de la lectura número " + readingNumberText(number);
}

std::string importedCount(size_t count, int number) {
  return "Hay " + std::to_string(count) + " registros de la lectura número " + readingNumberText(number);
}

// ---- Writing the readings ---------------------------------------------------------

std::optional<int> GRABARLECTURAS(ui::UiPort& ui, store::Workspace& ws, const ReadingsTable& readings, int number,
                                  const config::AutoQuestion& question, const store::Sleeper& sleep) {
  // Answering No returns before the backup and before any parcel is touched.
  if (!ui.yesNo("Atención:\r\n\r\nLa acción de grabar lecturas en las parcelas es irreversible.\r\n\r\n"
                "¿ Quiere continuar con la acción de grabar lecturas y calcular consumos ?",
                "Seleccione una opción", ui::DefaultAnswer::kNo))
    return std::nullopt;
  // The backup is offered under "AL" followed by the reading number.
  config::backupBeforeWriting(ui, ws, "AL", ALLTRIM(std::to_string(number)), question);

  // The imported indexes by meter; the first in CONTADOR order wins.
  store::WorkArea& lecturas = readings.area();
  std::map<std::string, double> byMeter;
  store::Date date;
  lecturas.DBSETORDER(lecturas.orderNumber("CONTADOR"));
  lecturas.DBGOTOP();
  // The date comes from the first record in CONTADOR order, that is the smallest meter, not the
  // first line of the file. An empty table leaves the date empty and every parcel without a
  // reading.
  if (!lecturas.Eof()) date = readingDate(lecturas.getText("FECHA"));
  for (; !lecturas.Eof(); lecturas.DBSKIP()) byMeter.emplace(lecturas.getText("CONTADOR"), lecturas.getNumber("LECTURAM3"));
  // LECTURAS is left at its top.
  lecturas.DBGOTOP();

  store::WorkArea& parcelas = ws.area("PARCELAS");
  // The parcels' current order is saved so it can be restored after the pass in parcel-number
  // order.
  const int order = parcelas.INDEXORD();
  parcelas.DBSETORDER(parcelas.orderNumber("NUMPARCELA"));
  int written = 0;
  for (parcelas.DBGOTOP(); !parcelas.Eof(); parcelas.DBSKIP()) {
    const std::string meter = parcelas.getText("ContadorId");
    const std::string holder = ALLTRIM(parcelas.getText("Nombre"));
    // The parcel's meter is padded to 20 characters to match the CONTADOR texts used as keys.
    const auto it = byMeter.find(PADR(meter, 20));
    if (it == byMeter.end()) {
      twoTones(ui);
      ui.alert("Contador de parcela no encontrado en lecturas : " + output::utf8FromCp1252(ALLTRIM(meter)) + "  -  " +
                   output::utf8FromCp1252(holder),
               "¡¡¡ Atención !!!");
      continue;
    }
    const double index = it->second;
    // The consumption is the new index minus AntMetros. An index lower than AntMetros gives a
    // negative consumption, which is written if it fits.
    const double consumo = index - parcelas.getNumber("AntMetros");
    // Both values must fit eight whole digits; otherwise the parcel is named in a message and left
    // unchanged.
    if (!output::fitsWidth(index, 8, 0) || !output::fitsWidth(consumo, 8, 0)) {
      twoTones(ui);
      ui.alert("La lectura " + wholeText(index) + " del contador " + output::utf8FromCp1252(ALLTRIM(meter)) +
                   " no cabe en la parcela " + output::utf8FromCp1252(parcelas.getText("Numparcela")) +
                   "; la parcela no se ha modificado.",
               "¡¡¡ Atención !!!");
      continue;
    }
    ui.notice("    Procesando lectura de " + output::utf8FromCp1252(meter) + "  -  " + output::utf8FromCp1252(holder));
    // Only parcels whose record was actually written are counted; a parcel that could not be
    // locked is not.
    if (ui::writeRecord(
            ui, parcelas,
            [&](store::WorkArea& p) {
              p.put("ActFecha", date);
              p.put("ActMetros", index);
              p.put("Consumo", consumo);
            },
            {.sleep = sleep}))
      ++written;
  }
  // The saved order is restored before going to the top.
  parcelas.DBSETORDER(order);
  parcelas.DBGOTOP();
  ui.info("Se han anotado un total de " + PADL(std::to_string(written), 4) +
              " lecturas en sus parcelas correspondientes. ",
          kSaveReadingsTitle);
  twoTones(ui);
  ui.info(kReviseReadings, " ");
  // The count may be lower than the number of visible parcels.
  return written;
}

bool showsInactiveParcels(store::Workspace& ws) { return config::configurationRecord(ws).getLogical("NoRecibo"); }

void applyParcelFilter(store::WorkArea& parcelas, bool showInactive) {
  if (showInactive) {
    parcelas.DBCLEARFILTER();
  } else {
    // The lambda does the filtering; the text form of the filter is given with it.
    parcelas.DBSETFILTER([](store::WorkArea& a) { return !a.getLogical("NoRecibo"); }, "!PARCELAS->NoRecibo");
  }
}

void VALIDANORECIBO(ui::UiPort& ui, store::Workspace& ws, bool show, const store::Sleeper& sleep) {
  store::WorkArea& parcelas = ws.area("PARCELAS");
  // The filter changes even if storing the choice is refused.
  applyParcelFilter(parcelas, show);
  ui::writeRecord(ui, config::configurationRecord(ws), [&](store::WorkArea& f) { f.put("NoRecibo", show); },
                  {.sleep = sleep});
  parcelas.DBGOTOP();
}

void SALTAREGISTRO(store::WorkArea& parcelas) {
  // At end of file nothing moves. Otherwise the pointer moves at least one record and stops at the
  // first parcel whose ActMetros is 0, or at end of file when none is.
  if (parcelas.Eof()) return;
  for (parcelas.DBSKIP(); !parcelas.Eof(); parcelas.DBSKIP())
    if (parcelas.getNumber("ActMetros") == 0) return;
}

}  // namespace canalix::billing
