// Pieces the print dialogs of the members browser share: the count and list
// of the chosen members, and the closing "Salir".
#pragma once

#include <string>
#include <vector>

class QDialog;
class QVBoxLayout;

namespace canalix::members {

// Adds to `layout` the count (" socios seleccionados", in bold, named
// "count") and the list of `entries` (table text, named "selection") of the
// chosen members; `stretch` is the list's share of the height.
void addSelection(QVBoxLayout* layout, const std::vector<std::string>& entries, QDialog* dialog, int stretch,
                  int maximumHeight = 0);

// Adds to `layout` a row with "Salir" (named "exit") at its right, closing `dialog`.
void addExitRow(QVBoxLayout* layout, QDialog* dialog);

}  // namespace canalix::members
