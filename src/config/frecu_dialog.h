// FRECU: the dialog of the configuration record, five pages on a tab control
// (values for new members and parcels, the community, the tariff, warnings
// and permissions, votes). It edits a working copy of the record's fields;
// Aceptar saves them under the record-lock idiom, Cancelar writes nothing.
#pragma once

#include <QDialog>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "config/configuration.h"
#include "store/table_engine.h"
#include "ui/ui_port.h"

class QButtonGroup;
class QCheckBox;
class QFormLayout;
class QGroupBox;
class QLabel;
class QTabWidget;

namespace canalix::ui {
class EditField;
}

namespace canalix::config {

// The page labels, with their access keys.
inline constexpr std::string_view kFrecuPages[] = {"&Datos más frecuentes en Socios y Parcelas",
                                                   "D&atos de la Comunidad", "Da&tos en Recibos ", "&Otros",
                                                   "&Votos"};

inline constexpr std::string_view kUnsavedVoteRule =
    "Ha cambiado la forma de calcular los votos.\r\n"
    "Pulse Aceptar para grabarla y vuelva a esta ventana para calcular los votos de todos los socios.";

class FrecuDialog : public QDialog {
  Q_OBJECT

 public:
  // Reads the record of FRECU2 in `ws` (open, as at start-up).
  FrecuDialog(ui::UiPort& ui, store::Workspace& ws, QWidget* parent = nullptr);
  ~FrecuDialog() override;
  FrecuDialog(const FrecuDialog&) = delete;
  FrecuDialog& operator=(const FrecuDialog&) = delete;

  // The values as the dialog holds them now.
  const Settings& settings() const { return values_; }
  // True once Aceptar has written the record.
  bool saved() const { return saved_; }
  // The waits of the lock's retries (tests shorten them).
  void setLockSleeper(store::Sleeper sleep) { sleep_ = std::move(sleep); }

 public slots:
  // Aceptar: the fields typed into are checked, then the record is saved;
  // the dialog closes whether the lock was had or not.
  void accept() override;

 private:
  QWidget* buildPage1();
  QWidget* buildPage2();
  QWidget* buildPage3();
  QWidget* buildPage4();
  QWidget* buildPage5();

  // The edit field of `name`, bound to its working value.
  ui::EditField* edit(std::string_view name);
  // A caption tied to `name`: enabled and disabled with it.
  QLabel* caption(std::string_view name, std::string_view text, QWidget* buddy = nullptr);
  QCheckBox* check(std::string_view name, std::string_view text);
  // A group box of radio buttons for the choice `name`, one per text, valued 1, 2...
  QGroupBox* radio(std::string_view name, std::string_view title, const std::vector<std::string_view>& texts);
  QFormLayout* form();
  void addRow(QFormLayout* layout, std::string_view name, std::string_view text);

  void choiceChanged(std::string_view name, int value);
  // ACTIVADATOS, CAMBIALITERAL and the fields' input conditions, as the values stand.
  void applyRules();
  void enable(std::string_view name, bool on);
  bool checkTypedFields();
  // PONVOTOSATODOS offered from the votes page, with the rule as saved.
  void recomputeVotes();

  ui::UiPort& ui_;
  store::Workspace& ws_;
  Settings values_;
  QTabWidget* tabs_ = nullptr;
  std::vector<ui::EditField*> edits_;                      // in the order of the pages
  std::set<ui::EditField*> typed_;                         // typed into since the dialog opened
  std::map<std::string, std::vector<QWidget*>> controls_;  // by upper-case field name: control and captions
  QLabel* unitCaption_ = nullptr;
  QLabel* priceCaption_ = nullptr;
  QLabel* excessPriceCaption_ = nullptr;
  QLabel* excessCaption1_ = nullptr;
  QLabel* excessCaption2_ = nullptr;
  QLabel* percentCaption_ = nullptr;
  store::Sleeper sleep_;
  bool saved_ = false;
};

// Opens FRECU over `parent` on the configuration record of `ws` and saves it
// when the user accepts.
void FRECU(QWidget* parent, ui::UiPort& ui, store::Workspace& ws);

}  // namespace canalix::config
