// The dialogs of the remittances: NORMA19 and NORMA19SEPA, which gather the
// file's name, dates, accounts and folder and call the operations of
// norma19.h and sepa19.h; RESUMEN, the summary of the receipts in view; and
// SALIDAFI, the announcement of a remittance with its listing (VERFICHERO).
#pragma once

#include <QDialog>
#include <array>
#include <string>
#include <vector>

#include "collection/norma19.h"
#include "collection/receipts_browse.h"
#include "collection/sepa19.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QRadioButton;

namespace canalix::ui {
class EditField;
}

namespace canalix::collection {

class Norma19Dialog : public QDialog {
  Q_OBJECT

 public:
  // `keys` are the selection's keys (table text); `options` the defaults;
  // `number` and `year` the current receipt's, shown.
  Norma19Dialog(ui::UiPort& ui, const std::vector<std::string>& keys, Norma19Options options,
                const std::string& number, int year, QWidget* parent = nullptr);
  Norma19Options options() const;

 private:
  ui::UiPort& ui_;
  Norma19Options options_;
  QLabel* folder_ = nullptr;
  QCheckBox* listing_ = nullptr;
  QCheckBox* readings_ = nullptr;
  ui::EditField *name_ = nullptr, *charge_ = nullptr, *issue_ = nullptr, *account_ = nullptr, *suffix_ = nullptr;
};

class SepaDialog : public QDialog {
  Q_OBJECT

 public:
  SepaDialog(ui::UiPort& ui, const std::vector<std::string>& keys, SepaOptions options, QWidget* parent = nullptr);
  SepaOptions options() const;
  ui::EditField* account(int i) const { return accounts_[size_t(i)]; }
  QLabel* ibanPrefix(int i) const { return prefixes_[size_t(i)]; }
  QRadioButton* choice(int i) const { return choices_[size_t(i)]; }
  // The form of the file: the flat Cuaderno 19-14 or the XML.
  QComboBox* format() const { return format_; }

 private:
  ui::UiPort& ui_;
  SepaOptions options_;
  QLabel* folder_ = nullptr;
  QCheckBox* listing_ = nullptr;
  QComboBox* format_ = nullptr;
  ui::EditField *name_ = nullptr, *collection_ = nullptr, *creation_ = nullptr;
  ui::EditField *creditorName_ = nullptr, *creditorNif_ = nullptr, *presenterName_ = nullptr, *presenterNif_ = nullptr;
  std::array<ui::EditField*, 3> accounts_{}, suffixes_{};
  std::array<QLabel*, 3> prefixes_{};
  std::array<QRadioButton*, 3> choices_{};
};

// RESUMEN: the figures of `s` in three coloured columns, until "Salir".
class SummaryDialog : public QDialog {
  Q_OBJECT
 public:
  explicit SummaryDialog(const Summary& s, QWidget* parent = nullptr);
};

// VERFICHERO with the listing: the dialog SALIDAFI; its "Imprimir" previews
// the listing as a report.
void SALIDAFI(QWidget* parent, ui::UiPort& ui, const Announcement& a);

// The folder chooser of both dialogs: its answer, an empty one included.
std::string chooseRemittanceFolder(ui::UiPort& ui, const std::string& start);

}  // namespace canalix::collection
