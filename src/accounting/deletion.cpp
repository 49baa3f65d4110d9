#include "accounting/deletion.h"

#include <functional>

#include "accounting/code_tables.h"
#include "members/member_own_area.h"
#include "store/names.h"
#include "ui/record_lock_idiom.h"

namespace canalix::accounting {
namespace {

void twoTones(ui::UiPort& ui) {
  ui.tone(400, 200);
  ui.tone(200, 200);
}

// Whether any live record of `table` answers `holds`, seeking `key` in the
// order `tag` of a work area of its own: the screen's area on the table, with
// whatever order, scopes and filter it has, is not touched.
bool anyRecord(store::Workspace& ws, const std::string& table, const std::string& tag, const std::string& key,
               const std::function<bool(store::WorkArea&)>& holds) {
  members::OwnArea own(ws, members::OwnArea::tableFile(ws, table), table + "_GUARDA", /*readOnly=*/true);
  store::WorkArea* all = own.get();
  if (!all) return false;
  all->DBSETORDER(all->orderNumber(tag));
  if (all->INDEXORD() != 0) return all->DBSEEK(key);
  for (all->DBGOTOP(); !all->Eof(); all->DBSKIP())
    if (holds(*all)) return true;
  return false;
}

// The count of live users, up to two (enough to know whether one is the last).
int liveUsers(store::Workspace& ws) {
  members::OwnArea own(ws, members::OwnArea::tableFile(ws, "USUARIOS"), "USUARIOS_GUARDA", /*readOnly=*/true);
  if (!own.get()) return 0;
  int n = 0;
  for (own.get()->DBGOTOP(); !own.get()->Eof() && n < 2; own.get()->DBSKIP()) ++n;
  return n;
}

// The table's guard; false (message given) when the record must stay.
bool guardAllows(ui::UiPort& ui, store::Workspace& ws, store::WorkArea& area, std::string_view table) {
  if (store::sameName(table, "SOCIOS")) {
    const std::string member = area.getText("NumSocio");
    if (!anyRecord(ws, "PARCELAS", "NUMSOCIO", member,
                   [&](store::WorkArea& p) { return p.getText("NumSocio") == member; }))
      return true;
    twoTones(ui);
    ui.alert(kMemberHasParcels, kAttentionTitle);
    return false;
  }
  if (store::sameName(table, "PARCELAS")) {
    const std::string parcel = area.getText("Numparcela");
    if (!anyRecord(ws, "RECIBOS", "NUMPARCELA", parcel,
                   [&](store::WorkArea& r) { return r.getText("Numparcela") == parcel; }))
      return true;
    twoTones(ui);
    ui.alert(kParcelHasReceipts, kAttentionTitle);
    return false;
  }
  if (store::sameName(table, "RECIBOS")) {
    if (area.getDate("FPago").julian != 0) {
      ui.alert(kReceiptPaid, kAttentionTitle);
      return false;
    }
    if (area.getNumber("ITotalyR") > 0) {
      ui.alert(kReceiptOwing, kAttentionTitle);
      return false;
    }
    return true;
  }
  if (store::sameName(table, "USUARIOS") && liveUsers(ws) < 2) {
    // Without users nobody could log in again.
    twoTones(ui);
    ui.alert(kLastUser, kAttentionTitle);
    return false;
  }
  return true;
}

}  // namespace

std::string deletionQuestion(std::string_view description) {
  return "Atención:\r\n¿ Seguro que quiere borrar este registro ?\r\n\r\n" + std::string(description);
}

bool BORRAREGISTRO(ui::UiPort& ui, store::Workspace& ws, store::WorkArea& area, std::string_view tableName,
                   std::string_view description, const store::Sleeper& sleep) {
  if (area.Eof()) return false;
  if (!ui.yesNo(deletionQuestion(description), kDeleteTitle, ui::DefaultAnswer::kNo)) return false;
  const uint32_t recno = area.RECNO();
  if (!guardAllows(ui, ws, area, tableName)) return false;
  area.DBGOTO(recno);
  return ui::writeRecord(ui, area, [](store::WorkArea& a) { a.DBDELETE(); },
                         {.message = kDeleteLockMessage, .sleep = sleep});
}

}  // namespace canalix::accounting
