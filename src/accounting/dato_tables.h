// The per-table configuration of the generic table browser (BRWDATO), as
// data: titles, heading, help topic, list columns, editor titles, the
// description shown when deleting, the print action and row colours of the
// six small tables it maintains.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "store/table_engine.h"

namespace canalix::accounting {

// Which editor "Nuevo" and "Modificar" open.
enum class DatoEditor { kNone, kCodigo, kConcepto, kApunte, kArqueo, kUsuario };
// What "Imprimir" does.
enum class DatoPrint { kNone, kCodeListing, kCashBook, kCashCount };

struct DatoColumn {
  std::string title;                                   // UTF-8, blanks included
  int width;                                           // pixels; 0 takes the list's default
  bool right;                                          // numbers are right-aligned
  std::function<std::string(store::WorkArea&)> value;  // Windows-1252 text of the current record
};

struct DatoTable {
  std::string_view name;  // alias of the table
  std::string_view windowTitle;
  std::string_view heading;
  std::string_view helpTopic;  // empty: none
  std::vector<DatoColumn> columns;
  DatoEditor editor;
  std::string_view newTitle;
  std::function<std::string(store::WorkArea&)> existingTitle;  // UTF-8; empty for the access log
  std::function<std::string(store::WorkArea&)> description;    // UTF-8, shown when deleting
  DatoPrint print;
  bool readOnly;  // the access log: nothing can be added, changed, deleted or printed
  std::function<int(store::WorkArea&)> rowColour;  // Windows colour of a row's background; empty: none
};

// The configuration of `table` (any case); null for a table the browser does not keep.
const DatoTable* datoTable(std::string_view table);

// The cash book's row colours: money out (Tipo 2) light red, the rest light blue.
inline constexpr int kCashOutColour = 9608949;
inline constexpr int kCashInColour = 16443277;

}  // namespace canalix::accounting
