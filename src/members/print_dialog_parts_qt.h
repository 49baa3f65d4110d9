// Pieces the print and listing dialogs share: the count and list of the
// chosen records, a listing's heading fields, and the closing "Salir".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "output/page_canvas.h"
#include "store/julian.h"

class QCheckBox;
class QDialog;
class QHBoxLayout;
class QVBoxLayout;

namespace canalix::ui {
class EditField;
}

namespace canalix::members {

// Adds to `layout` the count (" socios seleccionados", in bold, named
// "count") and the list of `entries` (table text, named "selection") of the
// chosen members; `stretch` is the list's share of the height.
void addSelection(QVBoxLayout* layout, const std::vector<std::string>& entries, QDialog* dialog, int stretch,
                  int maximumHeight = 0);

// What a listing's heading holds: its title (table text, 40 characters),
// date, and the double spacing, row lines and preview boxes.
struct ListingHeadValues {
  std::string title;
  store::Date date;
  bool doubleSpacing = false;
  bool rowLines = false;
  bool preview = true;
};

// The heading fields of a listing dialog, added to `layout`: "Título del
// listado" and "Fecha", then "Doble espacio", the row lines box (captioned
// `rowLinesCaption`) and "Previsualizar" in one row. The fields are named
// "LTitu", "date", "LDoble", "LFila" and "PrevisuC", each followed by
// `suffix`, as the configuration record names the options they show.
class ListingHead {
 public:
  ListingHead(QVBoxLayout* layout, QDialog* dialog, const ListingHeadValues& values, const char* rowLinesCaption,
              const std::string& suffix);
  ListingHeadValues values() const;

 private:
  ui::EditField* title_;
  ui::EditField* date_;
  QCheckBox* doubleSpacing_;
  QCheckBox* rowLines_;
  QCheckBox* preview_;
};

// Adds to `layout` a row with "Salir" (named "exit") at its right, closing `dialog`.
void addExitRow(QVBoxLayout* layout, QDialog* dialog);

// The printer set-up and font tool buttons of a listing dialog, added to
// `row`: after the set-up the dialog is titled after the chosen printer (or
// `title` when none is named); the font button lets the user replace `*font`,
// which must outlive the dialog's buttons. With a null `font` only the
// set-up button is added.
void addPrinterAndFontButtons(QHBoxLayout* row, QDialog* dialog, std::string_view title, output::PrintFont* font);

}  // namespace canalix::members
