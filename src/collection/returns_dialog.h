// The results of a returns file (DEVOLUCIONES): one row per return with its
// receipt, reason and what was done, coloured by the result, and the results
// report; and DEVOLUCIONES, which chooses the file, applies it and shows this
// dialog.
#pragma once

#include <QDialog>

#include "collection/returns_file.h"
#include "store/table_engine.h"
#include "ui/ui_port.h"

class QTableWidget;

namespace canalix::collection {

class ReturnsDialog : public QDialog {
 public:
  ReturnsDialog(ui::UiPort& ui, const ReturnsRun& run, QWidget* parent = nullptr);
  QTableWidget* table() const { return table_; }

 private:
  void print();
  ui::UiPort& ui_;
  const ReturnsRun& run_;
  QTableWidget* table_;
};

// The row colours (RGB): taken white, kept before cyan, refused salmon.
QColor returnRowColour(const ReturnResult& r);

// DEVOLUCIONES: asks for the bank's returns file, applies it and shows its
// results. RECIBOS keeps its order, scope and record.
void DEVOLUCIONES(QWidget* parent, ui::UiPort& ui, store::Workspace& ws);

}  // namespace canalix::collection
