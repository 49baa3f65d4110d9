// BORRAREGISTRO: the question and its default, the guards of members,
// parcels, receipts and the last user, which look at every record of the
// other table whatever a screen left on it, and the record lock held by
// another copy of the program.
#include "accounting/deletion.h"

#include <gtest/gtest.h>

#include "accounting_fixture.h"
#include "common/child_process.h"
#include "store/julian.h"

namespace canalix::accounting {
namespace {

using canalix::testing::Child;
using ui::CallKind;

// Checks BORRAREGISTRO on a fresh data directory. It asks first, then refuses to delete a member
// with parcels, a parcel with receipts, a paid or owing receipt and the last user, and it gives up
// on a record another process has locked. Helpers append members, parcels and receipts linked by
// their number fields; erase positions the area and scripts the answer to the question. Every
// deletion is confirmed through deletedOnDisk, which opens the table in a workspace of its own, so
// only what was written counts.
class Deletion : public testing::AccountingDir {
 protected:
  uint32_t addMember(const std::string& num) {
    return add("SOCIOS", [&](store::WorkArea& a) {
      a.put("NumSocio", num);
      a.put("Nombre", std::string("SOCIO ") + num);
    });
  }
  uint32_t addParcel(const std::string& parcel, const std::string& member) {
    return add("PARCELAS", [&](store::WorkArea& a) {
      a.put("Numparcela", parcel);
      a.put("NumSocio", member);
    });
  }
  uint32_t addReceipt(const std::string& parcel, store::Date paid, double total) {
    return add("RECIBOS", [&](store::WorkArea& a) {
      a.put("Numparcela", parcel);
      a.put("Ano", std::string("2014"));
      a.put("NumRecibo", std::string("01"));
      a.put("FPago", paid);
      a.put("ITotalyR", total);
    });
  }
  bool erase(const std::string& table, uint32_t n, bool yes = true) {
    store::WorkArea& a = ws->area(table);
    a.DBGOTO(n);
    // Scripts the answer to the confirmation question before it is asked.
    port.answer(yes);
    return BORRAREGISTRO(port, *ws, a, table, "Descripción");
  }
};

TEST_F(Deletion, AsksWithNoAsDefaultAndNoKeepsTheRecord) {
  const uint32_t group = addGroup("A01", "AGUA");
  EXPECT_FALSE(erase("CODIGOS", group, /*yes=*/false));
  EXPECT_FALSE(deletedOnDisk("CODIGOS", group));
  const auto questions = port.callsOf(CallKind::kQuestion);
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0].title, "Eliminar registro");
  // The question adds the description passed in after a blank line, and its lines end in CR LF.
  EXPECT_EQ(questions[0].text, "Atención:\r\n¿ Seguro que quiere borrar este registro ?\r\n\r\nDescripción");
  EXPECT_EQ(questions[0].defaultAnswer, ui::DefaultAnswer::kNo);

  EXPECT_TRUE(erase("CODIGOS", group));
  EXPECT_TRUE(deletedOnDisk("CODIGOS", group));
}

TEST_F(Deletion, GuardsOfEachTable) {
  const store::Date paid = store::makeDate(2014, 5, 2);
  const store::Date none{};
  struct Case {
    const char* why;
    std::function<uint32_t()> make;  // the record to delete, with what guards it
    const char* table;
    bool deleted;
    std::string message;  // empty: none
    bool tones;
  };
  // Each make appends the guarding record first and, through the comma operator, returns only the
  // number of the record to delete; record 1 of USUARIOS is the default user start-up leaves.
  const std::vector<Case> cases = {
      {"member with a parcel", [&] { return addParcel("00001", "0001"), addMember("0001"); }, "SOCIOS", false,
       std::string(kMemberHasParcels), true},
      {"member without parcels", [&] { return addMember("0002"); }, "SOCIOS", true, "", false},
      {"parcel with a receipt", [&] { return addReceipt("00003", none, 0), addParcel("00003", "0009"); },
       "PARCELAS", false, std::string(kParcelHasReceipts), true},
      {"parcel without receipts", [&] { return addParcel("00004", "0009"); }, "PARCELAS", true, "", false},
      {"paid receipt of amount zero", [&] { return addReceipt("00005", paid, 0); }, "RECIBOS", false,
       std::string(kReceiptPaid), false},
      {"unpaid receipt of amount zero", [&] { return addReceipt("00006", none, 0); }, "RECIBOS", true, "",
       false},
      {"unpaid receipt owing money", [&] { return addReceipt("00007", none, 12.5); }, "RECIBOS", false,
       std::string(kReceiptOwing), false},
      {"the only user", [&] { return 1u; }, "USUARIOS", false, std::string(kLastUser), true},
      {"a group", [&] { return addGroup("B02", "LUZ"); }, "CODIGOS", true, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    port.clear();
    // The cases share one directory; each uses its own parcel and member numbers, so earlier
    // records do not guard later ones.
    const uint32_t n = c.make();
    EXPECT_EQ(erase(c.table, n), c.deleted);
    EXPECT_EQ(deletedOnDisk(c.table, n), c.deleted);
    const auto alerts = port.callsOf(CallKind::kAlert);
    if (c.message.empty()) {
      EXPECT_TRUE(alerts.empty()) << port.dump();
    } else {
      ASSERT_EQ(alerts.size(), 1u) << port.dump();
      EXPECT_EQ(alerts[0].text, c.message);
      EXPECT_EQ(alerts[0].title, "¡¡¡ Atención !!!");
    }
    // Refusals for a member, a parcel and the last user sound 400 then 200; refusals for receipts
    // and successful deletions sound nothing.
    EXPECT_EQ(port.toneFrequencies(), c.tones ? std::vector<int>({400, 200}) : std::vector<int>());
  }
}

TEST_F(Deletion, TheLastLiveUserStaysButOthersGo) {
  const uint32_t second = addUser("PEPE", "JOSE", "CLAVE");
  // With PEPE present, user 1 is not the last, so it goes; then PEPE is the only live user and
  // stays.
  EXPECT_TRUE(erase("USUARIOS", 1));  // two users: the default one may go
  EXPECT_FALSE(erase("USUARIOS", second));
  EXPECT_FALSE(deletedOnDisk("USUARIOS", second));
}

// The screens leave their own order, scopes and filter on PARCELAS and
// RECIBOS; the guards still see the parcel and the receipt, and leave the
// areas as they found them.
TEST_F(Deletion, GuardsSeeRecordsTheScreensHide) {
  const uint32_t member = addMember("0001");
  addParcel("00001", "0001");
  const uint32_t other = addParcel("00002", "0002");
  const uint32_t parcel = addParcel("00009", "0003");
  addReceipt("00009", {}, 0);
  store::WorkArea& parcels = ws->area("PARCELAS");
  // Order 2, a scope and a filter that together show only parcel 00002, while the target 00009 and
  // member 0001's parcel are hidden.
  parcels.DBSETORDER(2);
  parcels.ORDSCOPE(0, std::string("00002"));
  parcels.ORDSCOPE(1, std::string("00002"));
  parcels.DBSETFILTER([](store::WorkArea& a) { return a.getText("NumSocio") == "0002"; },
                      "NumSocio = '0002'");
  parcels.DBGOTO(other);
  store::WorkArea& receipts = ws->area("RECIBOS");
  receipts.DBSETORDER(2);  // by year: a seek of the parcel number here would find nothing
  // A filter that rejects every receipt.
  receipts.DBSETFILTER([](store::WorkArea&) { return false; }, ".F.");

  EXPECT_FALSE(erase("SOCIOS", member));
  EXPECT_FALSE(erase("PARCELAS", parcel));
  EXPECT_FALSE(deletedOnDisk("SOCIOS", member));
  EXPECT_FALSE(deletedOnDisk("PARCELAS", parcel));

  EXPECT_EQ(parcels.INDEXORD(), 2);
  EXPECT_EQ(parcels.filterText(), "NumSocio = '0002'");
  // A scope from 00002 to 00002 still admits one key.
  EXPECT_EQ(parcels.ORDKEYCOUNT(), 1u) << "the scopes stay";
  EXPECT_EQ(receipts.INDEXORD(), 2);
  EXPECT_EQ(receipts.filterText(), ".F.");
  parcels.DBGOTO(other);
  // Going to the top lands on 00002 again, so the filter and scopes are still in force.
  parcels.DBGOTOP();
  EXPECT_EQ(parcels.RECNO(), other);
}

TEST_F(Deletion, RecordHeldByAnotherCopyIsNotDeleted) {
  const uint32_t group = addGroup("A01", "AGUA");
  // Committed so the child process reads the group from disk.
  ws->area("CODIGOS").DBCOMMIT();
  // The child opens CODIGOS shared on its own, locks the group and holds the lock until told to
  // finish; return codes 1 and 2 tell which step failed.
  Child holder([this, group](Child& self) {
    store::Workspace other(dir);
    if (!other.DBUSEAREA(true, "CODIGOS.DBF", "CODIGOS", true)) return 1;
    other.area("CODIGOS").DBGOTO(group);
    if (!other.area("CODIGOS").RLOCK()) return 2;
    self.signalParent();
    self.waitParent();
    return 0;
  });
  // Waits until the child reports that the lock is held.
  holder.waitChild();
  store::WorkArea& a = ws->area("CODIGOS");
  a.DBGOTO(group);
  port.answer(true);
  int waits = 0;
  // The wait callback replaces the pause between lock attempts, counting the attempts instead of
  // sleeping.
  EXPECT_FALSE(BORRAREGISTRO(port, *ws, a, "CODIGOS", "Grupo de Gastos/Ingresos A01",
                             [&](std::chrono::milliseconds) { ++waits; }));
  EXPECT_GT(waits, 0) << "the lock is tried again before giving up";
  // Releasing the child only after the refusal keeps the lock held throughout.
  holder.signalChild();
  EXPECT_EQ(holder.wait(), 0);
  EXPECT_FALSE(deletedOnDisk("CODIGOS", group));
  EXPECT_EQ(port.toneFrequencies(), std::vector<int>({400, 200}));
  const auto boxes = port.callsOf(CallKind::kInfo);
  ASSERT_EQ(boxes.size(), 1u) << port.dump();
  EXPECT_EQ(boxes[0].text, "No es posible borrar el registro;inténtelo más tarde, por favor.");
}

}  // namespace
}  // namespace canalix::accounting
