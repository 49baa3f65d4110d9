// Benchmark of the bulk generation of a period's receipts: a community of N
// active parcels (one member for every six), its readings taken, the whole
// generation run as the screen runs it (locks, index upkeep of the eleven
// RECIBOS orders and the PARCELAS orders, period totals, ledger posting).
// The port shows nothing, so the progress meter's own cost is not in the
// figures. Prints wall and CPU time (user and system), in all and per
// receipt. Not a test: run it by hand,
//   build/bench_generation [PARCELS...]     (default 5000 50000)
// With CANALIX_BENCH_KEEP set, the tables of each run are kept and named.
#include <stdlib.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "billing/readings_import.h"
#include "billing/receipt_generation.h"
#include "store/creafi.h"
#include "store/table_orders.h"
#include "ui/ui_port.h"

namespace {

using namespace canalix;

// A port that answers yes and shows nothing.
class SilentPort : public ui::UiPort {
 public:
  void info(std::string_view, std::string_view) override {}
  void stop(std::string_view, std::string_view) override {}
  void alert(std::string_view, std::string_view) override {}
  bool yesNo(std::string_view, std::string_view, ui::DefaultAnswer) override { return true; }
  void tone(int, int) override {}
  void notice(std::string_view) override {}
  void progressBegin(std::string_view, std::string_view, int) override {}
  void progressStep(int, std::string_view) override {}
  void progressEnd() override {}
  std::optional<std::filesystem::path> openFile(std::string_view, const std::filesystem::path&,
                                                const std::vector<ui::FileFilter>&) override {
    return std::nullopt;
  }
  std::optional<std::filesystem::path> saveFile(std::string_view, const std::filesystem::path&,
                                                const std::vector<ui::FileFilter>&) override {
    return std::nullopt;
  }
  std::optional<std::filesystem::path> chooseFolder(std::string_view, const std::filesystem::path&) override {
    return std::nullopt;
  }
};

// User and system CPU seconds of this process so far.
struct Cpu {
  double user = 0, system = 0;
};
Cpu cpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return {double(u.ru_utime.tv_sec) + double(u.ru_utime.tv_usec) / 1e6,
          double(u.ru_stime.tv_sec) + double(u.ru_stime.tv_usec) / 1e6};
}

std::string padLeft(const std::string& s, size_t w, char c) { return std::string(w - s.size(), c) + s; }

void community(store::Workspace& ws, int parcels) {
  store::WorkArea& f = ws.area("FRECU2");
  f.DBGOTO(1);
  f.RLOCK();
  f.put("Contador", 2.0);
  f.put("Meses", 2.0);
  f.put("Mantenim", 3.10);
  f.put("Derechos", 100.0);
  f.put("PrecioC", 0.12);
  f.put("CoAB", 2.0);
  f.put("HastaxmB", 50.0);
  f.put("Porcentaje", true);
  f.put("PrecioSB1", 0.20);
  f.put("PrecioSB2", 0.35);
  f.put("Adicio1Pr", 1.00);
  f.DBRUNLOCK();
  f.DBCOMMIT();
  store::WorkArea& s = ws.area("SOCIOS");
  store::WorkArea& p = ws.area("PARCELAS");
  for (int i = 0; i < parcels; ++i) {
    const std::string socio = padLeft(std::to_string(i / 6 + 1), 4, ' ');  // at most 9999 members
    if (i % 6 == 0) {
      s.DBAPPEND();
      s.put("NumSocio", socio);
      s.put("Nombre", "SOCIO " + std::to_string(i / 6 + 1));
      s.put("Pago", 2.0);
      s.put("Cuenta", std::string("21000418450200051332"));
      s.DBRUNLOCK();
    }
    p.DBAPPEND();
    p.put("Numparcela", padLeft(std::to_string(i + 1), 5, '0'));
    p.put("NumSocio", socio);
    p.put("Nombre", "SOCIO " + std::to_string(i / 6 + 1));
    p.put("Parcela", std::string("EL PAGO"));
    p.put("Superficie", 1.0 + (i % 20) / 4.0);
    p.put("ContadorId", "CZ" + padLeft(std::to_string(i + 1), 8, '0'));
    p.put("AntMetros", double(i % 1000));
    p.put("ActMetros", double(i % 1000 + 50 + i % 300));
    p.put("Consumo", double(50 + i % 300));
    p.put("AntFecha", store::makeDate(2014, 1, 1));
    p.put("ActFecha", store::makeDate(2014, 3, 1));
    p.DBRUNLOCK();
  }
  s.DBCOMMIT();
  p.DBCOMMIT();
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
  if (sizes.empty()) sizes = {5000, 50000};
  for (const int n : sizes) {
    char tmpl[] = "/tmp/canalix-bench-gen-XXXXXX";
    const std::filesystem::path dir = mkdtemp(tmpl);
    {
      store::Workspace ws(dir);
      store::CREAFI(ws);
      store::INDEXAFI(ws);
      store::ABREFI(ws);
      community(ws, n);
      store::WorkArea& p = ws.area("PARCELAS");
      p.DBSETORDER(p.orderNumber("NUMPARCELA"));
      billing::applyParcelFilter(p, false);
      billing::GenerationChoice choice;
      choice.number = "01";
      choice.year = 2014;
      choice.fEmision = store::makeDate(2014, 4, 1);
      choice.concepto = "Enero-Febrero/2014";
      choice.generalMeter = 1000;
      choice.electricityBill = 500;
      SilentPort port;
      const Cpu cpu0 = cpuSeconds();
      const auto wall0 = std::chrono::steady_clock::now();
      const billing::GenerationResult r = billing::GENERAREC(port, ws, choice, "", {});
      const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
      const Cpu cpu1 = cpuSeconds();
      const double user = cpu1.user - cpu0.user, system = cpu1.system - cpu0.system, cpu = user + system;
      std::printf("%6d parcels: %6d receipts, %d ledger entries; wall %7.2f s (%6.3f ms/receipt), "
                  "CPU %7.2f s (%6.3f ms/receipt; user %.2f s, system %.2f s)\n",
                  n, r.generated, r.ledgerEntries, wall, wall * 1000 / std::max(r.generated, 1), cpu,
                  cpu * 1000 / std::max(r.generated, 1), user, system);
    }
    if (std::getenv("CANALIX_BENCH_KEEP")) {
      std::printf("  tables kept in %s\n", dir.c_str());
    } else {
      std::filesystem::remove_all(dir);
    }
  }
  return 0;
}
