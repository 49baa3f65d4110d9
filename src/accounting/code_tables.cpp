/*
 * Backs the two code tables. VALIDACODIGO keeps group codes unique, saveCodigo and saveConcepto
 * write the edited fields under the record-lock idiom, and IMPRIMIR builds a one-column or
 * two-column report. Validation searches a separate read-only work area on the same file, so the
 * screen's area keeps its order, scopes and position. The listing, by contrast, walks the screen's
 * own area and then puts it back on its record.
 */
#include "accounting/code_tables.h"

#include "members/member_own_area.h"
#include "output/report.h"
#include "store/names.h"
#include "ui/record_lock_idiom.h"

namespace canalix::accounting {

bool VALIDACODIGO(ui::UiPort& ui, store::WorkArea& codigos, const std::string& code, bool isNew) {
  // An existing group whose stored code equals the typed one is accepted at once; without this,
  // the search below would find the group itself and refuse it.
  if (!isNew && !codigos.Eof() && codigos.getText("Codigo") == code) return true;
  // A work area of its own searches every live group: the screen's order,
  // scopes and filter could hide the one that holds the code.
  members::OwnArea own(codigos.workspace(), codigos.path(), "CODIGOS_VALIDA", /*readOnly=*/true);
  store::WorkArea* all = own.get();
  if (!all) return true;  // cannot happen while the screen's area is open on the same file
  all->DBSETORDER(all->orderNumber("CODIGO"));
  bool taken = false;
  // With the CODIGO order set, a single seek decides. An INDEXORD() of 0 means no order could be
  // set, so the code falls back to scanning every record for an exact Codigo match.
  if (all->INDEXORD() != 0) {
    taken = all->DBSEEK(code);
  } else {
    for (all->DBGOTOP(); !all->Eof() && !taken; all->DBSKIP()) taken = all->getText("Codigo") == code;
  }
  if (taken) ui.alert(kDuplicateCode, kAttentionTitle);
  return !taken;
}

namespace {

ui::LockRequest saveRequest(bool isNew) {
  // A new record is appended and gets the append message, while an existing one is overwritten in
  // place and gets the lock message.
  return {.append = isNew, .message = isNew ? ui::kAppendMessage : ui::kLockMessage};
}

}  // namespace

bool saveCodigo(ui::UiPort& ui, store::WorkArea& codigos, bool isNew, const std::string& code,
                const std::string& name) {
  return ui::writeRecord(
      ui, codigos,
      [&](store::WorkArea& a) {
        a.put("Codigo", code);
        a.put("NomCodigo", name);
      },
      saveRequest(isNew));
}

bool saveConcepto(ui::UiPort& ui, store::WorkArea& concepto, bool isNew, const std::string& conceptText) {
  return ui::writeRecord(
      ui, concepto, [&](store::WorkArea& a) { a.put("Concepto", conceptText); }, saveRequest(isNew));
}

std::string codeListingName(std::string_view table) {
  // Any name that store::sameName does not match to CODIGOS gets the concept listing's name.
  return store::sameName(table, "CODIGOS") ? "Grupos de Gastos/Ingresos" : "Conceptos de Ingresos/Gastos";
}

bool IMPRIMIR(output::PageCanvas& job, ui::UiPort& ui, store::WorkArea& area, std::string_view table) {
  const bool groups = store::sameName(table, "CODIGOS");
  const std::string name = codeListingName(table);
  output::ReportHeading heading;
  heading.titleLines = {output::text(name)};
  heading.documentName = name;
  heading.titleAlign = "LEFT";
  auto report = output::RPTBEGIN(job, ui, std::move(heading));
  output::TReport* r = report.get();
  // The footer reads r->nPage each time it is drawn, so every page shows its own number, formatted
  // by STR to width 3.
  r->footerLines = {[r] { return "Página: " + output::STR(r->nPage, 3); }};
  auto column = [&](const char* title, const char* field) {
    output::TRColumn c;
    c.titles = {output::text(title)};
    c.data = {output::field(area, field)};
    output::RPTADDCOLUMN(*r, std::move(c));
  };
  if (groups) {
    column("Código", "Codigo");
    column("  Denominación", "NomCodigo");
  } else {
    column("Descripción del Concepto", "Concepto");
  }
  output::RPTEND(*r);
  r->CellView();
  // The position is saved before DBGOTOP so the report can start from the first record. If the
  // area was at end of file, it is sent to LASTREC() + 1 so that it ends past the last record
  // again rather than on one.
  const uint32_t recno = area.RECNO();
  const bool eof = area.Eof();
  area.DBGOTOP();
  const bool drawn = r->Activate(area);
  area.DBGOTO(eof ? area.LASTREC() + 1 : recno);
  return drawn;
}

}  // namespace canalix::accounting
