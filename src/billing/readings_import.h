// The reading import of the parcels browser (IMPORTARLECTURAS) and the
// writing of the imported readings into the parcels (GRABARLECTURAS), with
// the readings work table LECTURAS they share and the move to the next
// parcel without a reading (SALTAREGISTRO).
//
// A reading file is either the reading terminal's fixed-column text (.PRN)
// or a spreadsheet's CSV. The fixed columns of a line (from 1; only the first
// 127 characters count):
//
//   1-10 date (day-month-year)   11-19 hydrant   20-29 meter identification
//   30-44 consumption (shown)    45-53 index in litres   59-85 name (shown)
//   111-116 reading number
//
// Commas are read as decimal points. The file the user chose is only read,
// never written. A CSV has a header row; its columns are found by name (see
// readCsvReadings) and each row becomes a line of the same layout, so both
// sources give the same work table.
//
// Plain C++ over the work areas; texts of the tables are Windows-1252 bytes.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/backups.h"
#include "store/retry_locks.h"
#include "store/table_engine.h"
#include "ui/ui_port.h"

namespace canalix::billing {

inline constexpr std::string_view kNoReadingFile = "Debe elegir un fichero .PRN de lecturas";
inline constexpr std::string_view kNoReadingFileTitle = "¡¡¡ Atención  !!!";
inline constexpr std::string_view kFolderChooserTitle =
    "Selecionar carpeta de ubicación del fichero .PRN de lecturas a importar";
inline constexpr std::string_view kPrnHelpTitle = "Generar archivo CONVERSOR.PRN";
inline constexpr std::string_view kPrnHelpText =
    "Una vez volcadas las lecturas en el archivo CONVERSOR.XLS, se abre el citado archivo y nos posicionamos "
    "en la vista Lecturas, después se pica en la opción Archivo - Guardar como y se selecciona el tipo texto "
    "con formato delimitado por espacios (*.prn) y se pulsa en Guardar";
inline constexpr std::string_view kSaveReadingsTitle = "Anotar lecturas en parcelas";
inline constexpr std::string_view kReviseReadings =
    "Por favor, antes de generar los recibos, revise los datos de lectura y consumo por si hubiera alguna "
    "incoherencia.";
inline constexpr std::string_view kWaitTitle = "Por favor, espere......";

// One imported reading: the line and its fields, as LECTURAS holds them.
struct ReadingRow {
  std::string campo0;    // the line, at most 127 characters
  std::string fecha;     // columns 1-10
  std::string hidrante;  // 11-19
  std::string contador;  // 20-29, trimmed
  std::string consumo;   // 30-44
  std::string lectura;   // 45-53, litres
  std::string nombre;    // 59-85
  std::string numeroL;   // 111-116
  double lecturaM3 = 0;  // litres / 1000, rounded half away from zero
};

// A line of the fixed layout split into its fields. Commas are points;
// control characters are blanks; a short line gives blank fields.
ReadingRow readingFromLine(std::string_view line);
// The whole cubic metres of an index in litres given as text.
double cubicMetres(std::string_view litres);
// The reading number a row carries; 0 when it carries none.
int readingNumber(const ReadingRow& row);
// The reading date of a row: day, month and year; the empty date when it
// cannot be read.
store::Date readingDate(std::string_view fecha);

// What a reading file holds, before the reading-number rule.
struct ReadingFile {
  std::vector<ReadingRow> rows;
  bool csv = false;
  std::string problem;  // why a CSV could not be read (UTF-8); empty otherwise
};
// Reads `file`: a CSV when its name ends in ".csv" (any case), the fixed
// layout otherwise. A missing or unreadable file gives no rows. `meterOf`
// gives the meter identification of a parcel number, for CSV files that
// name parcels instead of meters.
using MeterOfParcel = std::function<std::optional<std::string>(const std::string& numparcela)>;
ReadingFile readReadingFile(const std::filesystem::path& file, const MeterOfParcel& meterOf = {});

// A spreadsheet's CSV: the separator (";", "," or tab) is the one the header
// row uses most; fields may be quoted; UTF-8 (with or without its mark) or
// Windows-1252. Columns by header (any case, accents ignored): the meter
// ("Contador", "Ident.Contador", "ContadorId") or the parcel ("Parcela",
// "Numparcela", "Núm.", "Número"), the reading in cubic metres ("Lectura",
// "Lectura m3") or in litres ("Lectura Litros", "Litros"), and optionally
// "Fecha", "Hidrante", "Consumo", "Nombre" and the reading number
// ("Núm.Lectura", "Número lectura", "NumeroL"); without a reading-number
// column every row takes `number`. Numbers may use a decimal comma or point.
ReadingFile readCsvReadings(std::string_view bytes, int number, const MeterOfParcel& meterOf = {});

// The readings work table of one import: created anew in a private folder of
// this process, open exclusively under the alias LECTURAS with its order
// CONTADOR, closed and removed when the object goes.
class ReadingsTable {
 public:
  // Creates the table over `rows` in `ws`. Throws EngineError when it cannot.
  ReadingsTable(store::Workspace& ws, const std::vector<ReadingRow>& rows);
  ReadingsTable(const ReadingsTable&) = delete;
  ReadingsTable& operator=(const ReadingsTable&) = delete;
  ~ReadingsTable();
  // The work area (looked up each time: an automatic backup reopens it).
  store::WorkArea& area() const;
  size_t count() const { return count_; }

 private:
  store::Workspace& ws_;
  std::filesystem::path folder_;
  size_t count_ = 0;
};

// The import dialog's values.
struct ImportChoice {
  std::filesystem::path folder;  // RutaPRN
  std::string fileName;          // NombrePRN
  int number = 0;                // the reading number chosen
};
// What the dialog offers: the stored folder and file, and NLectura plus one.
ImportChoice proposedImport(store::Workspace& ws);
// The reading number as the dialog shows it, right-aligned in four.
std::string readingNumberText(int number);

// IMPORTARLECTURAS after the dialog's Aceptar: refuses an empty folder with
// its message (nullptr); stores folder, number and file name in FRECU2 (a
// refused lock is reported and the import goes on); reads the file and
// builds the work table with the rows of the chosen number.
std::unique_ptr<ReadingsTable> importReadings(ui::UiPort& ui, store::Workspace& ws, const ImportChoice& choice,
                                              const store::Sleeper& sleep = {});

// The imported-readings dialog's texts.
std::string importedTitle(int number);
std::string importedCount(size_t count, int number);

// GRABARLECTURAS: asks (default No), offers the automatic backup "AL" +
// number, then gives every visible parcel of PARCELAS (its filter in force),
// in parcel-number order, the reading of its meter: the date of the first
// imported reading, the index and the consumption. Parcels without a
// reading, and those whose index or consumption would not fit, are named in
// a message each; a parcel that cannot be locked is skipped. Ends with the
// count and the reminder; PARCELAS keeps its order and goes to its top. The
// parcels written, or nullopt when the user said no.
std::optional<int> GRABARLECTURAS(ui::UiPort& ui, store::Workspace& ws, const ReadingsTable& readings, int number,
                                  const config::AutoQuestion& question, const store::Sleeper& sleep = {});

// The parcels browser's choice of showing inactive parcels (`NoRecibo` of
// FRECU2), and its filter: hidden, only parcels whose `NoRecibo` is false.
bool showsInactiveParcels(store::Workspace& ws);
void applyParcelFilter(store::WorkArea& parcelas, bool showInactive);
// VALIDANORECIBO: applies the choice, stores it (a refused lock is reported)
// and goes to the top.
void VALIDANORECIBO(ui::UiPort& ui, store::Workspace& ws, bool show, const store::Sleeper& sleep = {});

// SALTAREGISTRO: from the record after the current one, the first visible
// parcel of the area's order whose last index is 0; at end of file when
// there is none.
void SALTAREGISTRO(store::WorkArea& parcelas);

}  // namespace canalix::billing
