// canalix-cli demo DIR: prepares a data directory as init does (making it
// when it does not exist) and fills it
// with the demonstration community, through the operations of the screens
// with a scripted user who answers yes. Refuses a directory that already
// holds members or parcels, so real data are never mixed with invented ones.
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "billing/demo_receipts.h"
#include "cli_verbs.h"
#include "collection/remittance.h"
#include "members/demo_community.h"
#include "store/table_orders.h"
#include "ui/scripted_port.h"
#include "verb_directory.h"

namespace canalix::cli {

constexpr int kDemoReceiptsYear = 2013;

int demoVerb(const Args& args) {
  const std::unique_ptr<VerbDirectory> d = openVerbDirectory(args, "demo DIRECTORIO", MissingDirectory::kCreate);
  if (!d || !prepareAsStartUp(*d)) return 1;
  const std::filesystem::path& dir = d->dir;
  store::Workspace& ws = d->ws;
  store::ABREFI(ws);
  if (ws.area("SOCIOS").LASTREC() > 0 || ws.area("PARCELAS").LASTREC() > 0)
    return fail("el directorio " + dir.string() +
                " ya tiene socios o parcelas; la comunidad de demostración "
                "solo se crea en un directorio sin ellos");

  ui::ScriptedPort port;
  for (int i = 0; i < 8; ++i) port.answer(true);
  const auto start = std::chrono::steady_clock::now();
  const members::DemoSummary summary = members::fillDemoCommunity(port, ws);
  collection::fillDemoBics(ws);
  // The two periods of the year before the working year, already collected
  // for the most part, so that the receipts screens have a history to show.
  const billing::DemoReceipts receipts = billing::makeDemoReceipts(port, ws, kDemoReceiptsYear);
  // The next reading of the parcels, as a reading terminal would deliver it.
  const int readings = billing::writeDemoReadings(ws, dir / "LECTURAS.PRN");
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  // Every box an operation showed is a refusal or a lock it did not get.
  bool boxes = false;
  for (const ui::PortCall& call : port.calls()) {
    if (call.kind == ui::CallKind::kTone || call.kind == ui::CallKind::kQuestion) continue;
    std::fprintf(stderr, "%s: %s\n", ui::callKindName(call.kind), call.text.c_str());
    boxes = true;
  }
  std::printf(
      "Comunidad de demostración creada en %s: %d socios (%d empresas), %d parcelas, %d recibos de %d "
      "(%d pendientes de pago), %d lecturas en LECTURAS.PRN, en %.1f s\n",
      dir.string().c_str(), summary.members, summary.companies, summary.parcels, receipts.receipts,
      kDemoReceiptsYear, receipts.unpaid, readings, took.count());
  return boxes ? 1 : 0;
}

}  // namespace canalix::cli
