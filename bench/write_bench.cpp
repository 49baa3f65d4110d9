// Benchmark of the engine's write path over receipts of all 99 fields: the
// building of the eleven RECIBOS tags, the reorganisation, the import of a
// delimited text file into the shared table (as `canalix-cli append` does it:
// one pass that checks every line, one that appends, each record through the
// append lock and kept in every order), and appends in shared use following
// the record-lock idiom (append, assign, unlock, commit). Prints CPU and wall
// time; the import runs in a child process so that its peak memory is its own.
// Not a test: run it by hand,
//   build/bench_write [RECEIPTS] [APPENDS]     (default 200000 10000)
// or in parts, for profiling one of them over a table built once:
//   build/bench_write --prepare DIR RECEIPTS   (a community with RECIBOS and its tags)
//   build/bench_write --import DIR WORK         (DIR's receipts as text into a fresh community in WORK)
//   build/bench_write --appends DIR APPENDS [--one-commit]
//                                              (the appends alone, into DIR)
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "store/catalogue.h"
#include "store/creafi.h"
#include "store/data_dir_lock.h"
#include "store/reorganisation.h"
#include "store/table_orders.h"
#include "store/text_transfer.h"

namespace {

using namespace canalix::store;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double cpuOf(const rusage& u) {
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}
double cpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return cpuOf(u);
}

struct Timer {
  double cpu0 = cpuSeconds();
  Clock::time_point wall0 = Clock::now();
  void report(const char* what) const {
    std::printf("%-44s CPU %8.2f s   wall %8.2f s\n", what, cpuSeconds() - cpu0,
                std::chrono::duration<double>(Clock::now() - wall0).count());
  }
};

std::string digits(unsigned v, int width) {
  std::string s = std::to_string(v);
  return std::string(size_t(width) - std::min(s.size(), size_t(width)), '0') + s;
}

// Every field of receipt `i` filled: the key fields as the tags use them, the
// rest with values of their type.
void fillReceipt(WorkArea& a, std::mt19937& rng) {
  const unsigned parcel = unsigned(rng() % 20000) + 1;
  for (const FieldSpec& f : a.structure()) {
    switch (f.type) {
      case 'C':
        a.put(f.name, std::string(f.name).substr(0, 3) + std::to_string(rng() % 100000));
        break;
      case 'N': {
        double limit = 1;
        for (int k = 0; k < f.width - f.decimals - (f.decimals ? 2 : 1); ++k) limit *= 10;
        a.put(f.name, double(rng() % unsigned(std::min(limit, 1e9))));
        break;
      }
      case 'D':
        a.put(f.name, makeDate(2000 + int(rng() % 15), 1 + int(rng() % 12), 1 + int(rng() % 28)));
        break;
      case 'L':
        a.put(f.name, rng() % 2 == 0);
        break;
    }
  }
  a.put("NumParcela", digits(parcel, 5));
  a.put("Ano", digits(2000 + unsigned(rng() % 15), 4));
  a.put("NumRecibo", digits(unsigned(rng() % 12) + 1, 2));
  a.put("NumSocio", digits(parcel / 4 + 1, 4));
  a.put("Nombre", "SOCIO " + std::to_string(parcel / 4));
  a.put("Parcela", "FINCA " + std::to_string(parcel));
}

// A data directory with every table, RECIBOS holding `n` receipts and no index.
void community(const fs::path& dir, size_t n) {
  Workspace ws(dir);
  CREAFI(ws);
  ws.DBUSEAREA(true, "RECIBOS.DBF", "", false, false, OpenIndex::kNone);
  WorkArea& r = ws.current();
  std::mt19937 rng(1);
  for (size_t i = 0; i < n; ++i) {
    r.DBAPPEND();
    fillReceipt(r, rng);
  }
  ws.DBCLOSEALL();
}

void buildTags(const fs::path& dir) {
  Workspace ws(dir);
  ws.DBUSEAREA(true, "RECIBOS.DBF", "", false, false, OpenIndex::kNone);
  Timer t;
  createOrders(ws.current(), "RECIBOS");
  t.report("build the eleven RECIBOS tags");
  ws.DBCLOSEALL();
  INDEXAFI(ws);
}

void reorganise(const fs::path& dir) {
  Workspace ws(dir);
  DataDirLock lock(dir);
  lock.share();
  ReorgOptions options;
  options.today = makeDate(2014, 6, 1);
  Timer t;
  INDEXAYA(ws, lock, options);
  t.report("reorganisation");
}

// The import in a child process: its CPU and peak memory, from wait4.
void import(const fs::path& from, const fs::path& text, const fs::path& into) {
  {
    Workspace ws(from);
    ws.DBUSEAREA(true, "RECIBOS.DBF", "", true, true);
    ws.current().DBSETORDER(0);
    COPYTO(ws.current(), text, TransferFormat::delimited());
  }
  fs::create_directories(into);
  {
    Workspace ws(into);
    CREAFI(ws);
    INDEXAFI(ws);
  }
  const auto wall0 = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    Workspace ws(into);
    ws.DBUSEAREA(true, "RECIBOS.DBF", "", true);
    WorkArea& r = ws.current();
    APPENDFROM(r, text, TransferFormat::delimited(), [](const IncomingRecord&) { return false; });
    const uint32_t added = APPENDFROM(r, text, TransferFormat::delimited());
    ws.DBCLOSEALL();
    _exit(added ? 0 : 1);
  }
  int status = 0;
  rusage u{};
  wait4(child, &status, 0, &u);
  std::printf("%-44s CPU %8.2f s   wall %8.2f s   peak memory %6ld MB%s\n", "import (append from delimited text)",
              cpuOf(u), std::chrono::duration<double>(Clock::now() - wall0).count(), u.ru_maxrss / 1024,
              status == 0 ? "" : "   FAILED");
}

// Each append committed (flushed) on its own, or one commit after them all,
// as the receipts benchmark's appends row does.
void appends(const fs::path& dir, size_t n, bool commitEach = true) {
  Workspace ws(dir);
  ABREFI(ws);
  WorkArea& r = ws.area("RECIBOS");
  std::mt19937 rng(3);
  Timer t;
  for (size_t i = 0; i < n; ++i) {
    r.DBAPPEND();
    fillReceipt(r, rng);
    r.DBRUNLOCK();
    if (commitEach) r.DBCOMMIT();
  }
  if (!commitEach) r.DBCOMMIT();
  char what[64];
  std::snprintf(what, sizeof what, "%zu appends, shared, with upkeep%s", n, commitEach ? "" : ", one commit");
  t.report(what);
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  if (argc == 4 && std::string(argv[1]) == "--prepare") {
    fs::create_directories(argv[2]);
    community(argv[2], size_t(std::atol(argv[3])));
    buildTags(argv[2]);
    return 0;
  }
  if (argc == 4 && std::string(argv[1]) == "--import") {
    import(argv[2], fs::path(argv[3]) / "recibos.txt", fs::path(argv[3]) / "import");
    return 0;
  }
  if ((argc == 4 || argc == 5) && std::string(argv[1]) == "--appends") {
    appends(argv[2], size_t(std::atol(argv[3])), argc == 4);
    return 0;
  }
  const size_t n = argc > 1 ? size_t(std::atol(argv[1])) : 200000;
  const size_t appended = argc > 2 ? size_t(std::atol(argv[2])) : 10000;
  char tmpl[] = "/tmp/canalix-bench-write-XXXXXX";
  const fs::path root = mkdtemp(tmpl);
  const fs::path dir = root / "data";
  fs::create_directories(dir);
  std::printf("%zu receipts of 99 fields; CPU time is the process's own; files in %s (page cache warm)\n", n,
              root.c_str());
  community(dir, n);
  buildTags(dir);
  reorganise(dir);
  import(dir, root / "recibos.txt", root / "import");
  appends(dir, appended);
  fs::remove_all(root);
  return 0;
}
