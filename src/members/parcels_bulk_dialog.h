// PARCELASVARIAS: the dialog (template PARCELASVAR) that sets the reading of
// several selected parcels at once: the last reading date, the previous
// index for parcels still without a last one, the last reading's remark,
// each behind a check box. Aceptar applies them through
// updateSelectedParcels, which asks first; Cancelar writes nothing.
#pragma once

#include <QDialog>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "members/parcel_record.h"
#include "store/table_engine.h"
#include "ui/ui_port.h"

class QCheckBox;

namespace canalix::ui {
class EditField;
}

namespace canalix::members {

inline constexpr std::string_view kBulkDialogTitle = "Modificar lecturas de parcelas seleccionadas";
inline constexpr std::string_view kBulkHelpTopic = "05. Parcelas";

class ParcelsBulkDialog : public QDialog {
  Q_OBJECT

 public:
  // `texts` are the lines that list the selected parcels (UTF-8), `records`
  // their record numbers in PARCELAS, in the order of selection.
  ParcelsBulkDialog(ui::UiPort& ui, store::WorkArea& parcelas, std::vector<std::string> texts,
                    std::vector<uint32_t> records, QWidget* parent = nullptr);
  ~ParcelsBulkDialog() override;
  ParcelsBulkDialog(const ParcelsBulkDialog&) = delete;
  ParcelsBulkDialog& operator=(const ParcelsBulkDialog&) = delete;

  // The changes as the boxes and fields stand now.
  BulkReadings changes() const;
  // The parcels written by Aceptar; nullopt until then.
  std::optional<int> written() const { return written_; }

 public slots:
  // Aceptar: asks (more than one parcel), then writes; "No" keeps the dialog open.
  void accept() override;

 private:
  ui::UiPort& ui_;
  store::WorkArea& parcelas_;
  std::vector<uint32_t> records_;
  std::optional<int> written_;
  QCheckBox* dateBox_ = nullptr;
  QCheckBox* sameBox_ = nullptr;
  QCheckBox* remarkBox_ = nullptr;
  ui::EditField* date_ = nullptr;
  ui::EditField* remark_ = nullptr;
};

// Opens the dialog over `parent`; the parcels written, or nullopt when it
// was cancelled.
std::optional<int> PARCELASVARIAS(QWidget* parent, ui::UiPort& ui, store::WorkArea& parcelas,
                                  const std::vector<std::string>& texts,
                                  const std::vector<uint32_t>& records);

}  // namespace canalix::members
