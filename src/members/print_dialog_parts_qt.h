// Pieces the print dialogs of the members browser share: the count and list
// of the chosen members, and the closing "Salir".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "output/page_canvas.h"

class QDialog;
class QHBoxLayout;
class QVBoxLayout;

namespace canalix::members {

// Adds to `layout` the count (" socios seleccionados", in bold, named
// "count") and the list of `entries` (table text, named "selection") of the
// chosen members; `stretch` is the list's share of the height.
void addSelection(QVBoxLayout* layout, const std::vector<std::string>& entries, QDialog* dialog, int stretch,
                  int maximumHeight = 0);

// Adds to `layout` a row with "Salir" (named "exit") at its right, closing `dialog`.
void addExitRow(QVBoxLayout* layout, QDialog* dialog);

// The printer set-up and font tool buttons of a listing dialog, added to
// `row`: after the set-up the dialog is titled after the chosen printer (or
// `title` when none is named); the font button lets the user replace `*font`,
// which must outlive the dialog's buttons.
void addPrinterAndFontButtons(QHBoxLayout* row, QDialog* dialog, std::string_view title, output::PrintFont* font);

}  // namespace canalix::members
