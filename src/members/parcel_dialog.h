// ALTAPARCELA: the parcel dialog (template PARCELAS) in its two modes. Mode
// '1' edits the parcel's data and creates new parcels for the member SOCIOS
// stands on; mode '2' takes the meter readings of the parcel PARCELAS stands
// on. The dialog edits a copy of the record; Aceptar checks the parcel
// number and the account once more and saves through saveParcel, Cancelar
// writes nothing.
#pragma once

#include <QDialog>
#include <string>
#include <string_view>
#include <utility>

#include "members/parcel_record.h"
#include "store/table_engine.h"
#include "ui/ui_port.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace canalix::ui {
class EditField;
}

namespace canalix::members {

inline constexpr std::string_view kNewParcelTitle = "Alta de nueva parcela";
inline constexpr std::string_view kEditParcelTitle = "Ver/Modificar datos de parcela";
inline constexpr std::string_view kReadingTitleSuffix = " ( Lectura contador )";
inline constexpr std::string_view kParcelHelpTopic = "04. Socios";

class ParcelDialog : public QDialog {
  Q_OBJECT

 public:
  // Requires: PARCELAS, SOCIOS and FRECU2 open in `ws`; SOCIOS on the member
  // of a new parcel, PARCELAS on the parcel otherwise. `mode` is '1' or '2'.
  ParcelDialog(ui::UiPort& ui, store::Workspace& ws, char mode, bool isNew, QWidget* parent = nullptr);
  ~ParcelDialog() override;
  ParcelDialog(const ParcelDialog&) = delete;
  ParcelDialog& operator=(const ParcelDialog&) = delete;

  // The values as the dialog holds them now.
  const Parcel& parcel() const { return parcel_; }
  // True once Aceptar has written the parcel.
  bool saved() const { return saved_; }
  // The waits between the lock retries of the save (real sleeps by default).
  void setLockWait(store::Sleeper sleep) { sleep_ = std::move(sleep); }

 public slots:
  // Aceptar: the parcel number (mode '1'), the alternative account and a
  // holder typed but not yet confirmed are checked; then the parcel is
  // saved. A refused lock keeps the dialog open with what was typed.
  void accept() override;

 private:
  QWidget* buildParcelData();
  QWidget* buildHolder();
  QWidget* buildReadings();
  QWidget* buildButtons();

  ui::EditField* textField(const char* name, std::string& value, std::string_view picture = {});
  ui::EditField* numberField(const char* name, double& value, int width, int decimals,
                             std::string_view picture);
  ui::EditField* dateField(const char* name, store::Date& value);

  bool checkNumber();
  bool checkConsumption();
  bool checkHolder();
  bool checkAccount();
  void showHeader();
  void showActive();
  void refreshFields();

  ui::UiPort& ui_;
  store::Workspace& ws_;
  const char mode_;
  const bool isNew_;
  Parcel parcel_;
  std::string storedNumber_;   // the parcel number in the table, for the duplicate check
  std::string holderChecked_;  // the holder number last confirmed (or the stored one)
  int payment_ = 0;            // the holder's payment method
  ConsumptionLimits limits_;
  std::pair<double, double> checkedIndexes_;  // last and previous index the consumption was computed from
  bool previousOpen_ = false;                 // "Modificar lectura anterior" pressed
  bool holderOpen_ = false;                   // "Asignar" pressed
  bool saved_ = false;
  store::Sleeper sleep_;

  QLabel* header_ = nullptr;
  QLabel* inactiveLight_ = nullptr;
  QLabel* notActiveCaption_ = nullptr;
  QCheckBox* noRecibo_ = nullptr;
  ui::EditField* numparcela_ = nullptr;
  ui::EditField* consumo_ = nullptr;
  ui::EditField* numSocio_ = nullptr;
  ui::EditField* nombre_ = nullptr;
  ui::EditField* cuenta_ = nullptr;
};

// Opens the parcel dialog over `parent` with its title ("Alta de nueva
// parcela", "Ver/Modificar datos de parcela", in mode '2' followed by
// " ( Lectura contador )"). True when the parcel was saved.
bool ALTAPARCELA(QWidget* parent, ui::UiPort& ui, store::Workspace& ws, char mode, bool isNew);

}  // namespace canalix::members
