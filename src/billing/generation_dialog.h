// GENERAREC's dialog: the templates GENERARE1 (without meters), GENERARE2
// (meters, model A) and GENERARE3 (meters, model B), the tariff shown
// read-only and the period's values typed, then the generation itself with a
// progress meter the user can stop between parcels.
#pragma once

#include <QDialog>
#include <map>
#include <string>

#include "billing/receipt_generation.h"

namespace canalix::ui {
class EditField;
}

namespace canalix::billing {

// The template for `Contador` and `CoAB`.
std::string generationTemplate(int contador, int coAB);

class GenerationDialog : public QDialog {
  Q_OBJECT

 public:
  // Requires: FRECU2 and RECIBOS open in `ws`.
  GenerationDialog(ui::UiPort& ui, store::Workspace& ws, int year, QWidget* parent = nullptr);
  // The values typed, after the checks of their fields.
  GenerationChoice choice() const;
  const std::string& templateName() const { return template_; }
  // The editable fields by name ("NumRecibo", "Ano", "FEmision", "FCargo",
  // "FLimite", "Concepto", "FeRe1", "FeRe2", "FeRe3", "ConsumoG", "ImporteL").
  ui::EditField* field(const std::string& name) const { return fields_.at(name); }
  bool hasField(const std::string& name) const { return fields_.count(name) > 0; }

 public slots:
  void accept() override;

 private:
  ui::UiPort& ui_;
  store::Workspace& ws_;
  std::string template_;
  int meses_ = 0;
  int sinRConR_ = 0;
  std::map<std::string, ui::EditField*> fields_;
};

// FECHAIGUAL, the notice of `ACero`, the dialog and, when accepted, the
// generation; `parcelNumber` scopes the receipts at the end.
void GENERARECDIALOG(QWidget* parent, ui::UiPort& ui, store::Workspace& ws, int year, std::string_view parcelNumber);

}  // namespace canalix::billing
