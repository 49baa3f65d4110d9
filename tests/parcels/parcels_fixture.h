// A data directory prepared as start-up prepares it (every table created,
// indexed and open shared), with helpers that add members and parcels the
// way the tests need them and read the tables back through a second
// workspace, as another copy of the program would.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/data_dir.h"
#include "common/table_reader.h"
#include "store/table_orders.h"
#include "ui/scripted_port.h"

namespace canalix::members::testing {

class ParcelsDir : public canalix::testing::DataDirTest {
 protected:
  // Appends a member; its record number.
  uint32_t addMember(const std::string& numSocio, const std::string& nombre, int pago = 1,
                     bool inactivo = false) {
    store::WorkArea& s = ws->area("SOCIOS");
    EXPECT_TRUE(s.DBAPPEND());
    s.put("NumSocio", numSocio);
    s.put("Nombre", nombre);
    s.put("Pago", double(pago));
    s.put("Inactivo", inactivo);
    s.DBRUNLOCK();
    s.DBCOMMIT();
    return s.RECNO();
  }
  // Appends a parcel; its record number.
  uint32_t addParcel(const std::string& numparcela, const std::string& numSocio, double act = 0,
                     double ant = 0, bool noRecibo = false) {
    store::WorkArea& p = ws->area("PARCELAS");
    EXPECT_TRUE(p.DBAPPEND());
    p.put("Numparcela", numparcela);
    p.put("NumSocio", numSocio);
    p.put("ActMetros", act);
    p.put("AntMetros", ant);
    p.put("Consumo", act - ant);
    p.put("NoRecibo", noRecibo);
    p.DBRUNLOCK();
    p.DBCOMMIT();
    return p.RECNO();
  }
  // The record `recno` of `table` as another copy of the program reads it now.
  canalix::testing::TableReader read(const std::string& table, uint32_t recno) const {
    return canalix::testing::TableReader(dir, table, recno);
  }

  ui::ScriptedPort port;
};

}  // namespace canalix::members::testing
