// IMPRIMIR for members (template IMPRIMIRSO): what the members browser prints
// for its chosen members. The member listing (IMPRECLI), the address pages
// for window envelopes (IMPRESENAS) and the letters of the mail merge
// (FUSIONWORD) with the template chosen here; the preview of the addresses,
// the sender on them and the showing of the letters are kept in the
// configuration when the dialog closes.
#pragma once

#include <QDialog>
#include <cstdint>
#include <string>
#include <vector>

#include "members/member_listings.h"
#include "output/page_printer_qt.h"
#include "store/table_engine.h"
#include "ui/ui_port.h"

class QCheckBox;
class QLineEdit;

namespace canalix::members {

inline constexpr std::string_view kMemberPrintTitle = "Imprimir socios seleccionados";
inline constexpr std::string_view kChooseDocumentTitle = "Seleccionar fichero de texto WORD a fusionar";

class MemberPrintDialog : public QDialog {
  Q_OBJECT

 public:
  // Requires: SOCIOS and FRECU2 open in `ws`. `entries` and `records` are the
  // selection's texts (table text) and record numbers.
  MemberPrintDialog(ui::UiPort& ui, store::Workspace& ws, std::vector<std::string> entries,
                    std::vector<uint32_t> records, QWidget* parent = nullptr);
  ~MemberPrintDialog() override;
  MemberPrintDialog(const MemberPrintDialog&) = delete;
  MemberPrintDialog& operator=(const MemberPrintDialog&) = delete;

  MemberPrintOptions options() const;
  // Where previewed printouts go instead of the preview window (tests).
  void setPreviewSink(output::TPrinter::PreviewSink sink) { previewSink_ = std::move(sink); }

 public slots:
  void listing();
  void addresses();
  void merge();
  void chooseDocument();
  void done(int result) override;

 private:
  ui::UiPort& ui_;
  store::Workspace& ws_;
  std::vector<std::string> entries_;
  std::vector<uint32_t> records_;
  output::TPrinter::PreviewSink previewSink_;
  QLineEdit* document_ = nullptr;
  QCheckBox* preview_ = nullptr;
  QCheckBox* sender_ = nullptr;
  QCheckBox* showWord_ = nullptr;
};

// Opens the dialog over `parent` and returns when it is closed.
void IMPRIMIR(QWidget* parent, ui::UiPort& ui, store::Workspace& ws, const std::vector<std::string>& entries,
              const std::vector<uint32_t>& records);

}  // namespace canalix::members
