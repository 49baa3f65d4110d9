// The results of a payments file (VERARCHIVO): one row per payment record,
// coloured by its result, with the results report and the choice to delete
// the processed file on leaving; and FICHEROPAGOS, which chooses the file,
// processes it and shows this dialog.
#pragma once

#include <QDialog>
#include <QStringList>
#include <filesystem>
#include <vector>

#include "collection/payments_file.h"
#include "store/table_engine.h"
#include "ui/ui_port.h"

class QCheckBox;
class QTableWidget;

namespace canalix::collection {

class PaymentsDialog : public QDialog {
 public:
  PaymentsDialog(ui::UiPort& ui, store::Workspace& ws, const PaymentsRun& run, std::filesystem::path file,
                 QWidget* parent = nullptr);
  QTableWidget* table() const { return table_; }
  QCheckBox* deleteBox() const { return delete_; }

 private:
  void print();
  void leave();
  ui::UiPort& ui_;
  store::Workspace& ws_;
  const PaymentsRun& run_;
  std::filesystem::path file_;
  QTableWidget* table_;
  QCheckBox* delete_;
};

// The read-only results table of the payments and returns dialogs: `rows`
// rows under `titles`, each column `widths[i]` wide, whole rows selected.
QTableWidget* resultsTable(const QStringList& titles, const std::vector<int>& widths, int rows, QWidget* parent);

// FICHEROPAGOS: asks for the payments file (starting at the last one), reads
// it and shows its results. Scope and records of RECIBOS are kept.
void FICHEROPAGOS(QWidget* parent, ui::UiPort& ui, store::Workspace& ws);

}  // namespace canalix::collection
