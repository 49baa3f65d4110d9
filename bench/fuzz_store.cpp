// fuzz_store: the table and index readers over damaged copies of real files.
//
// Takes a data directory written by `canalix-cli demo` (or any prepared one),
// copies it once into a work folder, and for each case damages a copy of one
// table's .DBF or .CDX (random bytes, a page zeroed, two pages swapped, a
// page copied over another, a header field set to an extreme, the file cut
// short), then does what a start of the program and its first minutes do:
// the index files judged and the damaged ones set aside and built again
// (INDEXAFI), every table opened (ABREFI), the index checked, every order
// walked both ways and sought, a row appended and the index checked again.
// Engine errors are expected answers to damage; anything else is a finding:
// another exception, a case that takes too long (a hang), or, in the
// sanitized build, any report of AddressSanitizer or UBSan (which end the
// program). A table whose index was built again must check clean.
//
// Built only with -DCANALIX_FUZZ=ON (sanitizers on); see README.md.
//   fuzz_store --from DIR [--cases N] [--start F] [--seconds S] [--seed K] [--case C] [--verbose]
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "store/engine_error.h"
#include "store/index_check.h"
#include "store/julian.h"
#include "store/table_engine.h"
#include "store/table_orders.h"

namespace fs = std::filesystem;
using namespace canalix::store;

namespace {

constexpr size_t kPage = 512;
constexpr unsigned kCaseSeconds = 30;  // far beyond any sound case: a hang

// The indexed tables, the damage falls on one of them per case.
const char* const kTables[] = {"SOCIOS", "PARCELAS", "RECIBOS", "USUARIOS", "ACCESOS", "BIC",
                               "GASTOS", "CODIGOS",  "CONCEPTO", "CAJA",    "ARQUEO"};

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
void writeAll(const fs::path& p, const std::string& b) { std::ofstream(p, std::ios::binary | std::ios::trunc) << b; }

// What the case being run is, for the hang report.
char gCase[256];
void onAlarm(int) {
  const char msg[] = "fuzz_store: CASO COLGADO: ";
  (void)!write(2, msg, sizeof msg - 1);
  (void)!write(2, gCase, strlen(gCase));
  (void)!write(2, "\n", 1);
  _exit(3);
}

struct Mutation {
  std::string file;  // "SOCIOS.CDX"
  std::string what;  // described for the report
};

// Damages `b` in one of several ways, described in the returned text.
std::string mutate(std::string& b, std::mt19937& rng, bool index) {
  auto pick = [&](size_t n) { return n == 0 ? size_t(0) : size_t(rng() % n); };
  const size_t pages = b.size() / kPage;
  std::string what;
  switch (rng() % (index ? 8 : 6)) {
    case 0: {  // random bytes
      const int n = 1 + int(rng() % 16);
      for (int i = 0; i < n && !b.empty(); ++i) b[pick(b.size())] = char(rng());
      what = std::to_string(n) + " bytes al azar";
      break;
    }
    case 1: {  // a run of bytes
      const size_t at = pick(b.size()), len = std::min(b.size() - at, size_t(1 + rng() % 64));
      for (size_t i = 0; i < len; ++i) b[at + i] = char(rng());
      what = std::to_string(len) + " bytes seguidos en " + std::to_string(at);
      break;
    }
    case 2: {  // truncation
      const size_t at = rng() % 2 ? pick(b.size()) : pick(pages + 1) * kPage;
      b.resize(at);
      what = "cortado en " + std::to_string(at);
      break;
    }
    case 3: {  // an extreme value in a header field
      const size_t base = index ? pick(pages) * kPage : 0;
      const size_t at = base + (index ? pick(24) : pick(32));
      const uint8_t v = rng() % 2 ? 0xFF : 0x00;
      for (size_t i = at; i < std::min(b.size(), at + 1 + rng() % 4); ++i) b[i] = char(v);
      what = "campo de cabecera en " + std::to_string(at) + " a " + std::to_string(v);
      break;
    }
    case 4: {  // a field descriptor or a record flag changed
      const size_t at = index ? pick(b.size()) : 32 + pick(std::min(b.size(), size_t(640)));
      if (at < b.size()) b[at] = char(b[at] ^ (1 << (rng() % 8)));
      what = "un bit en " + std::to_string(at);
      break;
    }
    case 5: {  // a whole page zeroed (a block of the table)
      const size_t p = pick(pages);
      if (p * kPage < b.size()) std::fill_n(b.begin() + long(p * kPage), std::min(kPage, b.size() - p * kPage), '\0');
      what = "página " + std::to_string(p) + " a cero";
      break;
    }
    case 6: {  // two pages swapped
      const size_t p = pick(pages), q = pick(pages);
      if (pages > 0) std::swap_ranges(b.begin() + long(p * kPage), b.begin() + long(p * kPage + kPage), b.begin() + long(q * kPage));
      what = "páginas " + std::to_string(p) + " y " + std::to_string(q) + " cambiadas";
      break;
    }
    default: {  // one page copied over another
      const size_t p = pick(pages), q = pick(pages);
      if (pages > 0 && p != q) std::copy_n(b.begin() + long(p * kPage), kPage, b.begin() + long(q * kPage));
      what = "página " + std::to_string(p) + " copiada sobre la " + std::to_string(q);
      break;
    }
  }
  return what;
}

// Walks every order of `a` both ways, bounded, and seeks in it.
void walkOrders(WorkArea& a) {
  const uint32_t bound = a.LASTREC() + 10;
  for (int order = 0; order <= a.orderCount(); ++order) {
    a.DBSETORDER(order);
    a.DBGOTOP();
    for (uint32_t n = 0; !a.Eof() && n < bound; ++n) a.DBSKIP(1);
    a.DBGOBOTTOM();
    for (uint32_t n = 0; !a.Bof() && !a.Eof() && n < bound; ++n) a.DBSKIP(-1);
    if (order > 0) {
      a.ORDKEYCOUNT();
      const char type = a.orderKeyType(order);
      if (type == 'C') a.DBSEEK(std::string("1"), true);
      if (type == 'N') a.DBSEEK(1.0, true);
      if (type == 'D') a.DBSEEK(makeDate(2013, 6, 1), true);
    }
  }
}

// A row appended as a running copy appends it, its first field given a value.
void appendRow(WorkArea& a) {
  if (!a.DBAPPEND()) return;
  const FieldSpec& f = a.structure().front();
  if (f.type == 'C') a.put(f.name, std::string("FUZZ"));
  if (f.type == 'N') a.put(f.name, 1.0);
  if (f.type == 'D') a.put(f.name, makeDate(2014, 3, 14));
  if (f.type == 'L') a.put(f.name, true);
  a.DBRUNLOCK();
  a.DBCOMMIT();
}

struct Outcome {
  int engineErrors = 0;
  int rebuilt = 0;
  int findings = 0;
};

// One case on the work folder `work`; the target's files are put back after.
void runCase(const fs::path& pristine, const fs::path& work, uint64_t seed, long number, bool verbose,
             Outcome& out) {
  std::mt19937 rng(uint32_t(seed * 1000003u + uint64_t(number)));
  const std::string table = kTables[rng() % std::size(kTables)];
  const bool index = rng() % 4 != 0;
  Mutation m{table + (index ? ".CDX" : ".DBF"), ""};
  std::string bytes = readAll(pristine / m.file);
  const int times = 1 + int(rng() % 3);
  for (int i = 0; i < times; ++i) m.what += (i ? "; " : "") + mutate(bytes, rng, index);
  writeAll(work / m.file, bytes);
  std::snprintf(gCase, sizeof gCase, "caso %ld (semilla %llu): %s: %s", number, (unsigned long long)seed,
                m.file.c_str(), m.what.c_str());
  if (verbose) std::fprintf(stderr, "%s\n", gCase);

  alarm(kCaseSeconds);
  std::string stage = "INDEXAFI";
  try {
    Workspace ws(work);
    const IndexReport report = INDEXAFI(ws);
    const bool wasRebuilt = !report.setAside.empty();
    out.rebuilt += wasRebuilt;
    stage = "ABREFI";
    ABREFI(ws);
    WorkArea& a = ws.area(table);
    stage = "check";
    checkIndex(a);
    stage = "recorrido";
    walkOrders(a);
    stage = "alta";
    appendRow(a);
    stage = "check tras el alta";
    const std::vector<std::string> problems = checkIndex(a);
    if (wasRebuilt && index && !problems.empty()) {
      // Built again from these very records: it must be sound.
      std::fprintf(stderr, "fuzz_store: HALLAZGO: %s: índice reconstruido con problemas: %s\n", gCase,
                   problems.front().c_str());
      ++out.findings;
    }
    ws.DBCLOSEALL();
  } catch (const EngineError& e) {
    ++out.engineErrors;
    if (verbose) std::fprintf(stderr, "  %s: error %d/%d %s\n", stage.c_str(), e.genCode(), e.subCode(), e.detail().c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "fuzz_store: HALLAZGO: %s: en %s, excepción %s\n", gCase, stage.c_str(), e.what());
    ++out.findings;
  }
  alarm(0);

  // Back to the real files for the next case.
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(work, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.find(".dañado") != std::string::npos || name.find(".antiguo") != std::string::npos ||
        name.ends_with(".tmp"))
      fs::remove(entry.path(), ec);
  }
  for (const char* ext : {".DBF", ".CDX"}) fs::copy_file(pristine / (table + ext), work / (table + ext), fs::copy_options::overwrite_existing, ec);
}

int usage() {
  std::fprintf(stderr,
               "uso: fuzz_store --from DIRECTORIO [--cases N] [--start F] [--seconds S] [--seed K] [--case C] [--verbose]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path from;
  long cases = 1000, only = -1, first = 0;
  double seconds = 300;
  uint64_t seed = 20140314;
  bool verbose = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--from" && hasValue) from = argv[++i];
    else if (arg == "--cases" && hasValue) cases = std::atol(argv[++i]);
    else if (arg == "--seconds" && hasValue) seconds = std::atof(argv[++i]);
    else if (arg == "--seed" && hasValue) seed = std::strtoull(argv[++i], nullptr, 10);
    else if (arg == "--case" && hasValue) only = std::atol(argv[++i]);
    else if (arg == "--start" && hasValue) first = std::atol(argv[++i]);
    else if (arg == "--verbose") verbose = true;
    else return usage();
  }
  if (from.empty() || !fs::exists(from / "SOCIOS.DBF")) return usage();
  signal(SIGALRM, onAlarm);

  // The real files, prepared once as a start prepares them, kept apart from the work folder.
  const fs::path root = fs::temp_directory_path() / ("fuzz_store-" + std::to_string(getpid()));
  const fs::path pristine = root / "real", work = root / "work";
  fs::create_directories(root);
  fs::copy(from, pristine);
  {
    Workspace ws(pristine);
    INDEXAFI(ws);
  }
  fs::copy(pristine, work);

  Outcome out;
  const auto start = std::chrono::steady_clock::now();
  long ran = 0;
  for (long n = only >= 0 ? only : first; n < (only >= 0 ? only + 1 : first + cases); ++n) {
    if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > seconds) break;
    runCase(pristine, work, seed, n, verbose, out);
    ++ran;
  }
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("fuzz_store: %ld casos en %.0f s (semilla %llu): %d errores del motor, %d índices apartados y "
              "reconstruidos, %d hallazgos\n",
              ran, took, (unsigned long long)seed, out.engineErrors, out.rebuilt, out.findings);
  std::error_code ec;
  fs::remove_all(root, ec);
  return out.findings == 0 ? 0 : 1;
}
