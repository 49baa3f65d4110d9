// A data directory prepared as start-up prepares it (every table created,
// indexed and open shared), with a member, a parcel and a tariff in the
// configuration, helpers that add receipts, read the tables back through a
// second workspace as another copy of the program would, and a real process
// holding a record locked.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "billing/receipt_record.h"
#include "common/child_process.h"
#include "store/creafi.h"
#include "store/store_fixture.h"
#include "store/table_engine.h"
#include "store/table_orders.h"
#include "ui/scripted_port.h"

namespace canalix::billing::testing {

// Waits of the retries: none, so a refused lock fails at once.
inline void noWait(std::chrono::milliseconds) {}

class BillingDir : public store::testing::ScratchDir {
 protected:
  void SetUp() override {
    ScratchDir::SetUp();
    ws = std::make_unique<store::Workspace>(dir);
    store::CREAFI(*ws);
    store::INDEXAFI(*ws);
    store::ABREFI(*ws);
    setConfig([](store::WorkArea& f) {
      f.put("Contador", 2.0);
      f.put("ContadorSi", 1.0);
      f.put("UnidadSu", std::string("marjales"));
      f.put("Meses", 2.0);
      f.put("Mantenim", 3.10);
      f.put("Derechos", 100.0);
      f.put("PrecioC", 0.12);
      f.put("CoAB", 2.0);
      f.put("HastaxmB", 50.0);
      f.put("Porcentaje", true);
      f.put("PrecioSB1", 0.20);
      f.put("PrecioSB2", 0.35);
      f.put("Adicio1", std::string("Canon de la Confederaci\xF3n"));
      f.put("Adicio1Pr", 1.00);
      f.put("CoEnti1", std::string("CAJA RURAL"));
      f.put("CoCuen1", std::string("30580000000000000000"));
      f.put("ModiReci", true);
    });
    member = addMember("   1", "GARCIA", "LOPEZ", "JUAN", "H", 2, "21000418450200051332");
    parcel = addParcel("00001", "   1", 2.50);
  }
  void TearDown() override {
    ws.reset();
    ScratchDir::TearDown();
  }

  uint32_t addMember(const std::string& numSocio, const std::string& ape1, const std::string& ape2,
                     const std::string& nomb, const std::string& sexo, int pago, const std::string& cuenta,
                     const std::string& nombre = {}) {
    store::WorkArea& s = ws->area("SOCIOS");
    EXPECT_TRUE(s.DBAPPEND());
    s.put("NumSocio", numSocio);
    s.put("Ape1", ape1);
    s.put("Ape2", ape2);
    s.put("Nomb", nomb);
    s.put("Sexo", sexo);
    s.put("Nombre", nombre.empty() ? ape1 + " " + ape2 + " " + nomb : nombre);
    s.put("Pago", double(pago));
    s.put("Cuenta", cuenta);
    s.put("Domicilio", std::string("C/ Mayor 1"));
    s.put("Localidad", std::string("MOTRIL"));
    s.DBRUNLOCK();
    s.DBCOMMIT();
    return s.RECNO();
  }
  uint32_t addParcel(const std::string& numparcela, const std::string& numSocio, double superficie,
                     const std::string& cuenta = {}) {
    store::WorkArea& p = ws->area("PARCELAS");
    EXPECT_TRUE(p.DBAPPEND());
    p.put("Numparcela", numparcela);
    p.put("NumSocio", numSocio);
    p.put("Parcela", std::string("El Pago Alto"));
    p.put("Superficie", superficie);
    p.put("ContadorId", std::string("C-") + numparcela);
    p.put("Cuenta", cuenta);
    p.DBRUNLOCK();
    p.DBCOMMIT();
    return p.RECNO();
  }
  void setConfig(const std::function<void(store::WorkArea&)>& assign) {
    store::WorkArea& f = ws->area("FRECU2");
    f.DBGOTO(1);
    ASSERT_TRUE(f.RLOCK());
    assign(f);
    f.DBRUNLOCK();
    f.DBCOMMIT();
  }

  // A new receipt of the fixture's member and parcel.
  ReceiptValues freshReceipt(int year = 2014) {
    store::WorkArea& s = ws->area("SOCIOS");
    store::WorkArea& p = ws->area("PARCELAS");
    store::WorkArea& f = ws->area("FRECU2");
    s.DBGOTO(member);
    p.DBGOTO(parcel);
    f.DBGOTO(1);
    return newReceipt(s, p, f, year);
  }
  SurchargeSchedule schedule() {
    store::WorkArea& f = ws->area("FRECU2");
    f.DBGOTO(1);
    return readSchedule(f);
  }
  // Saves a new receipt with number, year and readings; its record number.
  uint32_t saveNew(ReceiptValues r, const std::string& number, double ant, double act) {
    r.set("NumRecibo", number);
    r.set("AntMetros", ant);
    r.set("ActMetros", act);
    EditorState st{.isNew = true, .modifiable = true, .pago = int(r.number("Pago"))};
    EXPECT_TRUE(saveReceipt(port, *ws, r, st, schedule(), noWait)) << port.dump();
    return ws->area("RECIBOS").RECNO();
  }

  // The record `recno` of `table` as another copy of the program reads it now.
  struct Reader {
    store::Workspace ws;
    store::WorkArea* area;
    Reader(const std::filesystem::path& dir, const std::string& table, uint32_t recno) : ws(dir) {
      EXPECT_TRUE(ws.DBUSEAREA(true, table + ".DBF", table, true, true));
      area = &ws.area(table);
      area->DBGOTO(recno);
    }
    store::WorkArea* operator->() { return area; }
  };
  Reader read(const std::string& table, uint32_t recno) const { return Reader(dir, table, recno); }
  uint32_t count(const std::string& table) const {
    store::Workspace other(dir);
    EXPECT_TRUE(other.DBUSEAREA(true, table + ".DBF", table, true, true));
    return other.area(table).LASTREC();
  }

  // Another copy of the program holding record `recno` of `table` locked until told to let go.
  std::unique_ptr<canalix::testing::Child> recordHolder(const std::string& table, uint32_t recno) const {
    auto child =
        std::make_unique<canalix::testing::Child>([this, table, recno](canalix::testing::Child& self) {
          store::Workspace other(dir);
          if (!other.DBUSEAREA(true, table + ".DBF", table, true)) return 1;
          store::WorkArea& area = other.area(table);
          area.DBGOTO(recno);
          if (!area.RLOCK()) return 2;
          self.signalParent();
          self.waitParent();
          return 0;
        });
    child->waitChild();
    return child;
  }

  std::unique_ptr<store::Workspace> ws;
  ui::ScriptedPort port;
  uint32_t member = 0;
  uint32_t parcel = 0;
};

}  // namespace canalix::billing::testing
