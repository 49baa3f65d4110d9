// The print dialog's selection, title and flags; see receipt_printing.h.
#include "collection/receipt_printing.h"

#include "config/configuration.h"
#include "output/cp1252.h"
#include "output/text_format.h"
#include "ui/record_lock_idiom.h"

namespace canalix::collection {

PrintFlags readPrintFlags(store::Workspace& ws) {
  const store::WorkArea& f = config::configurationRecord(ws);
  // The values are taken in the order of PrintFlags' members: receipts, summaries, labels, sender;
  // reordering either side maps flags to the wrong fields.
  return {f.getLogical("PreviRe"), f.getLogical("PreviCu"), f.getLogical("PrevisuC"), f.getLogical("Remite")};
}

bool savePrintFlags(ui::UiPort& ui, store::Workspace& ws, const PrintFlags& flags, const store::Sleeper& sleep) {
  store::WorkArea& f = config::configurationRecord(ws);
  ui::LockRequest request;
  request.sleep = sleep;
  return ui::writeRecord(
      ui, f,
      [&flags](store::WorkArea& a) {
        a.put("PreviRe", flags.receipts);
        a.put("PreviCu", flags.summaries);
        a.put("PrevisuC", flags.labels);
        a.put("Remite", flags.sender);
      },
      request);
}

std::vector<SelectedReceipt> selectionToPrint(const std::vector<SelectedReceipt>& selection,
                                              const store::WorkArea& recibos) {
  if (!selection.empty()) return selection;
  // A record number of 0 or beyond LASTREC means no real record, handled like end of file: an
  // empty selection.
  if (recibos.Eof() || recibos.RECNO() == 0 || recibos.RECNO() > recibos.LASTREC()) return {};
  // Numparcela is trimmed but Parcela is not; the key is converted to UTF-8 like the browser's
  // keys.
  const std::string key = output::ALLTRIM(recibos.getText("Numparcela")) + " - " + recibos.getText("Parcela");
  return {{output::utf8FromCp1252(key), recibos.RECNO()}};
}

std::string printDialogTitle(std::string_view filter, const store::WorkArea& recibos) {
  const std::string year = output::utf8FromCp1252(recibos.getText("Ano"));
  if (filter == "Todos") return "Recibos del año " + year;
  return "Recibo " + output::utf8FromCp1252(recibos.getText("NumRecibo")) + "/" + year;
}

std::string selectedCountText(std::size_t count) { return std::to_string(count) + " recibos seleccionados"; }

std::vector<uint32_t> selectionRecords(const std::vector<SelectedReceipt>& selection) {
  std::vector<uint32_t> records;
  records.reserve(selection.size());
  for (const SelectedReceipt& s : selection) records.push_back(s.record);
  return records;
}

}  // namespace canalix::collection
