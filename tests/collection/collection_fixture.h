// A data directory prepared as start-up prepares it, with the community's
// data in the configuration, members with their mandate data, and helpers
// that add receipts as the billing writes them.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "common/data_dir.h"
#include "common/table_reader.h"
#include "store/table_engine.h"
#include "ui/scripted_port.h"

namespace canalix::collection::testing {

inline void noWait(std::chrono::milliseconds) {}

struct ReceiptRow {
  std::string numparcela, numSocio, nombre;
  int pago = 2;
  std::string cuenta = "21000418450200051332";
  double total = 45.20;
  store::Date fPago = {};
  std::string bic = {};
  std::string numRecibo = "05";
  std::string ano = "2014";
};

class CollectionDir : public canalix::testing::DataDirTest {
 protected:
  void SetUp() override {
    DataDirTest::SetUp();
    setConfig([](store::WorkArea& f) {
      f.put("CoNombre", std::string("COMUNIDAD DE REGANTES DE PRUEBA"));
      f.put("CoCif", std::string("G18412536"));
      f.put("CoCuen1", std::string("30230001120123456789"));
    });
    append("BIC", [](store::WorkArea& b) {
      b.put("Codigo", std::string("2100"));
      b.put("Bic", std::string("CAIXESBBXXX"));
    });
  }

  void append(const std::string& table, const std::function<void(store::WorkArea&)>& assign) {
    store::WorkArea& a = ws->area(table);
    ASSERT_TRUE(a.DBAPPEND());
    assign(a);
    a.DBRUNLOCK();
    a.DBCOMMIT();
  }

  uint32_t addReceipt(const ReceiptRow& r) {
    append("RECIBOS", [&](store::WorkArea& a) {
      a.put("Ano", r.ano);
      a.put("NumRecibo", r.numRecibo);
      a.put("Numparcela", r.numparcela);
      a.put("Parcela", std::string("El Pago"));
      a.put("NumSocio", r.numSocio);
      a.put("Nombre", r.nombre);
      a.put("Nif", std::string("012345678Z"));
      a.put("Pago", double(r.pago));
      a.put("Cuenta", r.cuenta);
      a.put("Concepto", std::string("Riego"));
      a.put("ITotal", r.total);
      a.put("ITotalyR", r.total);
      a.put("FPago", r.fPago);
      a.put("BICBanco", r.bic);
      a.put("FCargo", store::makeDate(2014, 3, 5));
      a.put("FEmision", store::makeDate(2014, 3, 1));
    });
    return ws->area("RECIBOS").RECNO();
  }

  // The record `recno` of `table` as another copy of the program reads it now.
  canalix::testing::TableReader read(const std::string& table, uint32_t recno) const {
    return canalix::testing::TableReader(dir, table, recno);
  }

  ui::ScriptedPort port;
};

}  // namespace canalix::collection::testing
