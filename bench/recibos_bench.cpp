// The engine against SQLite over the same receipts, in one run. Not a test:
// run it by hand (it prints one table and nothing is asserted),
//   build/bench_recibos [--rows N] [--runs R]     (N 20000, R 3 by default)
//
// What is compared, and how:
// - The same rows on both sides: every one of the 99 fields of RECIBOS, as
//   the catalogue declares them, with the same values (SQLite: one column per
//   field, TEXT for C and D, REAL for N, INTEGER for L). The same eleven
//   orders: the RECIBOS tags, and eleven SQLite indexes over the same columns
//   in the same directions (STR(Superficie) and STR(Consumo) sort as the
//   numbers do).
// - Both sides read whole rows: the engine loads every record it stands on
//   into its buffer (all 99 fields) and reads Nombre and ITotalyR by name;
//   SQLite steps SELECT * (all 99 columns in each result row) and reads the
//   same two columns.
// - Durability. The engine hands every record to the system when it is
//   written (at each unlock) and flushes (fsync) at DBCOMMIT and close.
//   SQLite: journal_mode=DELETE; the import in one transaction with
//   synchronous=FULL; the 10 000 appends once in autocommit with
//   synchronous=OFF (each row its own transaction, handed to the system,
//   never flushed: the engine's own rhythm) and once in one transaction.
// - Import: the engine through APPENDFROM into RECIBOS open shared with its
//   eleven tags, as `canalix-cli append` does; SQLite parses the same text
//   file and inserts into the indexed table. Each runs in a child process of
//   its own, so that its CPU time and peak memory (maxrss) are its own.
// - Times are CPU time (user + system) and wall time, the median of R paired
//   runs (the engine, then SQLite, each on fresh files). The files live in
//   /tmp and are warm in the page cache: nothing is read from the disk.
// - The members browser is opened (offscreen) over 9 999 members of whom one
//   in ten is inactive, with inactive members hidden and then shown; a file
//   layer counts the read calls on table (.DBF) and index (.CDX) files.
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "members/members_browser.h"
#include "store/catalogue.h"
#include "store/creafi.h"
#include "store/data_dir_lock.h"
#include "store/file_layer.h"
#include "store/reorganisation.h"
#include "store/table_engine.h"
#include "store/table_orders.h"
#include "store/text_transfer.h"
#include "ui/scripted_port.h"

namespace {

using namespace canalix::store;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kAppends = 10000;
constexpr int kSeeks = 20000;
constexpr int kCounts = 200;
constexpr int kMembers = 9999;

// ---- measuring ----------------------------------------------------------------

struct Sample {
  double cpu = 0, wall = 0;
};

double cpuNow() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

class Stopwatch {
 public:
  Stopwatch() : cpu_(cpuNow()), wall_(Clock::now()) {}
  Sample read() const { return {cpuNow() - cpu_, std::chrono::duration<double>(Clock::now() - wall_).count()}; }

 private:
  double cpu_;
  Clock::time_point wall_;
};

// A child process's CPU, wall time and peak memory.
struct ChildSample {
  Sample time;
  long maxrssKb = 0;
};

// The peak memory of this process since its exec (ru_maxrss would count the
// parent's pages the child had before its exec).
long peakKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

// Runs this program again with `args`; the child writes its peak memory into `args[1]`.peak.
ChildSample runChild(const std::vector<std::string>& args) {
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    std::vector<char*> argv;
    std::string self = "/proc/self/exe";
    argv.push_back(self.data());
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv("/proc/self/exe", argv.data());
    _exit(127);
  }
  int status = 0;
  rusage u{};
  wait4(pid, &status, 0, &u);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "child %s failed\n", args[0].c_str());
    std::exit(1);
  }
  ChildSample c;
  c.time.cpu = double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
  c.time.wall = std::chrono::duration<double>(Clock::now() - start).count();
  std::ifstream peak(args[1] + ".peak");
  peak >> c.maxrssKb;
  return c;
}

// Counts the read calls on table and index files.
class CountingLayer : public FileLayer {
 public:
  int open(const fs::path& path, bool writable, bool create, int& fd) override {
    const int rc = FileLayer::open(path, writable, create, fd);
    std::string ext = path.extension().string();
    for (char& c : ext) c = char(std::toupper((unsigned char)c));
    if (rc == 0) kinds_[fd] = ext;
    return rc;
  }
  void close(int fd) override {
    kinds_.erase(fd);
    FileLayer::close(fd);
  }
  int read(int fd, uint64_t offset, void* buf, size_t n, size_t& got) override {
    const auto k = kinds_.find(fd);
    if (k != kinds_.end() && k->second == ".DBF") ++tableReads;
    if (k != kinds_.end() && k->second == ".CDX") ++indexReads;
    return FileLayer::read(fd, offset, buf, n, got);
  }
  long tableReads = 0, indexReads = 0;

 private:
  std::map<int, std::string> kinds_;
};

// ---- the rows ---------------------------------------------------------------------

std::string digits(unsigned v, int width) {
  std::string s = std::to_string(v);
  return std::string(size_t(std::max(0, width - int(s.size()))), '0') + s;
}

// One receipt as the text of each field in the delimited form: C without
// trailing blanks, N with its decimals, D as YYYYMMDD or empty, L as T or F.
using Row = std::vector<std::string>;

std::string numberText(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

std::vector<Row> receipts(size_t n) {
  const CatalogueTable& t = *findTable("RECIBOS");
  std::mt19937 rng(1);
  std::vector<Row> rows;
  rows.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    const unsigned parcel = unsigned(rng() % 20000) + 1;
    Row row;
    for (const CatalogueField& f : t.fields) {
      const std::string name(f.name);
      std::string v;
      if (name == "Numparcela") v = digits(parcel, 5);
      else if (name == "Ano") v = digits(2000 + unsigned(rng() % 15), 4);
      else if (name == "NumRecibo") v = digits(unsigned(rng() % 12) + 1, 2);
      else if (name == "NumSocio") v = std::string(4 - std::to_string(parcel / 4 + 1).size(), ' ') + std::to_string(parcel / 4 + 1);
      else if (name == "Nombre") v = "SOCIO " + std::to_string(parcel / 4);
      else if (name == "Parcela") v = "FINCA " + std::to_string(parcel);
      else if (f.type == 'C') {
        const int len = std::min(f.width, 1 + int(rng() % 12));
        for (int k = 0; k < len; ++k) v += char('A' + rng() % 26);
      } else if (f.type == 'N') {
        double most = 1;
        for (int k = 0; k < f.width - (f.decimals ? f.decimals + 1 : 0) - 1; ++k) most *= 10;
        v = numberText(double(rng() % uint64_t(std::min(most, 1e9))) + (f.decimals ? double(rng() % 100) / 100 : 0),
                       f.decimals);
      } else if (f.type == 'D') {
        if (rng() % 4) v = digits(2000 + unsigned(rng() % 15), 4) + digits(unsigned(rng() % 12) + 1, 2) +
                           digits(unsigned(rng() % 28) + 1, 2);
      } else {
        v = rng() % 2 ? "T" : "F";
      }
      row.push_back(v);
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

void writeImportFile(const fs::path& file, const std::vector<Row>& rows) {
  const CatalogueTable& t = *findTable("RECIBOS");
  std::ofstream out(file, std::ios::binary);
  for (const Row& r : rows) {
    for (size_t i = 0; i < r.size(); ++i) {
      if (i) out << ',';
      if (t.fields[i].type == 'C') out << '"' << r[i] << '"';
      else out << r[i];
    }
    out << "\r\n";
  }
  out << '\x1a';
}

// The line's values, as writeImportFile wrote them (no quote or comma inside).
Row parseLine(const std::string& line) {
  Row row;
  size_t at = 0;
  while (at <= line.size()) {
    size_t end = line.find(',', at);
    if (end == std::string::npos) end = line.size();
    std::string v = line.substr(at, end - at);
    if (v.size() >= 2 && v.front() == '"') v = v.substr(1, v.size() - 2);
    row.push_back(v);
    at = end + 1;
  }
  return row;
}

Value valueOf(const CatalogueField& f, const std::string& text) {
  switch (f.type) {
    case 'C': return text;
    case 'N': return std::strtod(text.c_str(), nullptr);
    case 'D':
      if (text.size() != 8) return Date{};
      return makeDate(std::stoi(text.substr(0, 4)), std::stoi(text.substr(4, 2)), std::stoi(text.substr(6, 2)));
    default: return text == "T";
  }
}

// ---- the engine -------------------------------------------------------------------

// RECIBOS open shared with its tags, as every copy of the program holds it.
struct SharedRecibos {
  explicit SharedRecibos(const fs::path& dir) : lock(dir), ws(dir) {
    lock.share();
    ws.DBUSEAREA(true, "RECIBOS.DBF", "", true);
  }
  WorkArea& area() { return ws.current(); }
  DataDirLock lock;
  Workspace ws;
};

void readRow(WorkArea& t, double& sink) {
  sink += double(t.getText("Nombre").size()) + t.getNumber("ITotalyR");
}

void engineImportChild(const fs::path& dir, const fs::path& file) {
  SharedRecibos r(dir);
  APPENDFROM(r.area(), file, TransferFormat::delimited());
  r.ws.DBCLOSEALL();
}

struct Figures {
  std::map<std::string, Sample> time;
  long importRssKb = 0;
};

const char* const kWork[] = {"import", "tags", "reorg", "seeks", "count", "walk", "appends", "appendsTx"};

Figures engine(const fs::path& dir, const fs::path& importFile, const std::vector<Row>& rows,
               const std::vector<std::string>& probes, const std::vector<std::string>& years) {
  fs::create_directories(dir);
  {
    Workspace ws(dir);
    CREAFI(ws);
    INDEXAFI(ws);
    ws.DBCLOSEALL();
  }
  Figures f;
  const ChildSample imported = runChild({"--child-import", dir.string(), importFile.string()});
  f.time["import"] = imported.time;
  f.importRssKb = imported.maxrssKb;

  {  // The eleven tags built afresh over the imported rows.
    fs::remove(dir / "RECIBOS.CDX");
    Workspace ws(dir);
    ws.DBUSEAREA(true, "RECIBOS.DBF", "", false);
    Stopwatch w;
    createOrders(ws.current(), "RECIBOS");
    ws.DBCLOSEALL();
    f.time["tags"] = w.read();
  }
  double sink = 0;
  size_t hits = 0, keys = 0, walked = 0;
  {
    SharedRecibos r(dir);
    WorkArea& t = r.area();
    t.DBSETORDER(1);
    Stopwatch w;
    for (const std::string& p : probes)
      if (t.DBSEEK(p)) {
        ++hits;
        readRow(t, sink);
      }
    f.time["seeks"] = w.read();
    t.DBSETORDER(3);
    w = Stopwatch();
    for (const std::string& y : years) {
      t.ORDSCOPE(0, y);
      t.ORDSCOPE(1, y);
      keys += t.ORDKEYCOUNT();
    }
    f.time["count"] = w.read();
    t.DBSETORDER(11);
    w = Stopwatch();
    {
      // A walk is a burst of reads, as DBEVAL and the copies make it.
      const ReadBurst burst(t);
      for (t.DBGOTOP(); !t.Eof(); t.DBSKIP()) {
        ++walked;
        readRow(t, sink);
      }
    }
    f.time["walk"] = w.read();

    const CatalogueTable& cat = *findTable("RECIBOS");
    std::vector<std::string> names;
    for (const CatalogueField& fd : cat.fields) names.emplace_back(fd.name);
    w = Stopwatch();
    for (int i = 0; i < kAppends; ++i) {
      const Row& row = rows[size_t(i) % rows.size()];
      if (!t.DBAPPEND()) std::exit(2);
      for (size_t k = 0; k < names.size(); ++k) t.put(names[k], valueOf(cat.fields[k], row[k]));
      t.DBRUNLOCK();
    }
    t.DBCOMMIT();
    f.time["appends"] = w.read();
    f.time["appendsTx"] = f.time["appends"];
    r.ws.DBCLOSEALL();
  }
  {
    DataDirLock lock(dir);
    lock.share();
    Workspace ws(dir);
    ABREFI(ws);
    Stopwatch w;
    const ReorgResult done = INDEXAYA(ws, lock, {today(), {}});
    f.time["reorg"] = w.read();
    if (!done.done) std::fprintf(stderr, "the reorganisation was refused\n");
    ws.DBCLOSEALL();
  }
  std::printf("  engine: %zu seeks found, %zu keys counted, %zu walked (%.0f)\n", hits, keys, walked, sink > 0 ? 1.0 : 0.0);
  return f;
}

// ---- SQLite -------------------------------------------------------------------------

void exec(sqlite3* db, const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    std::fprintf(stderr, "sqlite: %s\n  in %s\n", error, sql.c_str());
    std::exit(1);
  }
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = char(std::tolower((unsigned char)c));
  return out;
}

// The SQLite index of each RECIBOS tag: its columns, descending with the tag.
std::vector<std::string> sqlIndexes() {
  std::vector<std::string> out;
  for (const TagDef& tag : tableOrders("RECIBOS")) {
    std::string cols, key(tag.keyExpression);
    size_t at = 0;
    while ((at = key.find("RECIBOS->", at)) != std::string::npos) {
      at += 9;
      size_t end = at;
      while (end < key.size() && std::isalnum((unsigned char)key[end])) ++end;
      if (!cols.empty()) cols += ", ";
      cols += lower(key.substr(at, end - at)) + (tag.descending ? " DESC" : "");
      at = end;
    }
    out.push_back("(" + cols + ")");
  }
  return out;
}

void createIndexes(sqlite3* db) {
  const std::vector<std::string> idx = sqlIndexes();
  for (size_t i = 0; i < idx.size(); ++i) exec(db, "CREATE INDEX i" + std::to_string(i) + " ON r" + idx[i]);
}

std::string insertSql() {
  std::string sql = "INSERT INTO r VALUES(";
  for (size_t i = 0; i < findTable("RECIBOS")->fields.size(); ++i) sql += i ? ",?" : "?";
  return sql + ")";
}

void bindRow(sqlite3_stmt* ins, const Row& row) {
  const CatalogueTable& t = *findTable("RECIBOS");
  for (size_t i = 0; i < row.size(); ++i) {
    const int at = int(i) + 1;
    switch (t.fields[i].type) {
      case 'N': sqlite3_bind_double(ins, at, std::strtod(row[i].c_str(), nullptr)); break;
      case 'L': sqlite3_bind_int(ins, at, row[i] == "T"); break;
      default: sqlite3_bind_text(ins, at, row[i].c_str(), int(row[i].size()), SQLITE_TRANSIENT);
    }
  }
}

void sqliteImportChild(const fs::path& db, const fs::path& file) {
  sqlite3* d = nullptr;
  sqlite3_open(db.c_str(), &d);
  exec(d, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL; BEGIN");
  sqlite3_stmt* ins = nullptr;
  sqlite3_prepare_v2(d, insertSql().c_str(), -1, &ins, nullptr);
  std::ifstream in(file, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line == "\x1a") continue;
    bindRow(ins, parseLine(line));
    sqlite3_step(ins);
    sqlite3_reset(ins);
  }
  sqlite3_finalize(ins);
  exec(d, "COMMIT");
  sqlite3_close(d);
}

void readSqlRow(sqlite3_stmt* s, double& sink) {
  sink += double(sqlite3_column_bytes(s, 6)) + sqlite3_column_double(s, 90);
}

Figures sqlite(const fs::path& dir, const fs::path& importFile, const std::vector<Row>& rows,
               const std::vector<std::string>& probes, const std::vector<std::string>& years) {
  fs::create_directories(dir);
  const fs::path file = dir / "recibos.db";
  sqlite3* db = nullptr;
  sqlite3_open(file.c_str(), &db);
  std::string create = "CREATE TABLE r(";
  const CatalogueTable& t = *findTable("RECIBOS");
  for (size_t i = 0; i < t.fields.size(); ++i) {
    const char* type = t.fields[i].type == 'N' ? "REAL" : t.fields[i].type == 'L' ? "INTEGER" : "TEXT";
    create += (i ? ", " : "") + lower(t.fields[i].name) + " " + type;
  }
  exec(db, "PRAGMA journal_mode=DELETE; " + create + ")");
  createIndexes(db);
  sqlite3_close(db);
  Figures f;
  const ChildSample imported = runChild({"--child-sqlite-import", file.string(), importFile.string()});
  f.time["import"] = imported.time;
  f.importRssKb = imported.maxrssKb;

  sqlite3_open(file.c_str(), &db);
  exec(db, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL");
  for (size_t i = 0; i < 11; ++i) exec(db, "DROP INDEX i" + std::to_string(i));
  {
    Stopwatch w;
    createIndexes(db);
    f.time["tags"] = w.read();
  }
  double sink = 0;
  size_t hits = 0, keys = 0, walked = 0;
  sqlite3_stmt* seek = nullptr;
  sqlite3_prepare_v2(db,
                     "SELECT * FROM r WHERE numparcela = ? ORDER BY numparcela DESC, ano DESC, numrecibo DESC "
                     "LIMIT 1",
                     -1, &seek, nullptr);
  Stopwatch w;
  for (const std::string& p : probes) {
    sqlite3_bind_text(seek, 1, p.c_str(), -1, SQLITE_STATIC);
    if (sqlite3_step(seek) == SQLITE_ROW) {
      ++hits;
      readSqlRow(seek, sink);
    }
    sqlite3_reset(seek);
  }
  f.time["seeks"] = w.read();
  sqlite3_finalize(seek);
  sqlite3_stmt* count = nullptr;
  sqlite3_prepare_v2(db, "SELECT count(*) FROM r INDEXED BY i2 WHERE ano = ?", -1, &count, nullptr);
  w = Stopwatch();
  for (const std::string& y : years) {
    sqlite3_bind_text(count, 1, y.c_str(), -1, SQLITE_STATIC);
    if (sqlite3_step(count) == SQLITE_ROW) keys += size_t(sqlite3_column_int64(count, 0));
    sqlite3_reset(count);
  }
  f.time["count"] = w.read();
  sqlite3_finalize(count);
  sqlite3_stmt* walk = nullptr;
  sqlite3_prepare_v2(db, "SELECT * FROM r INDEXED BY i10 ORDER BY numsocio, numparcela, ano, numrecibo", -1, &walk,
                     nullptr);
  w = Stopwatch();
  while (sqlite3_step(walk) == SQLITE_ROW) {
    ++walked;
    readSqlRow(walk, sink);
  }
  f.time["walk"] = w.read();
  sqlite3_finalize(walk);

  sqlite3_stmt* ins = nullptr;
  sqlite3_prepare_v2(db, insertSql().c_str(), -1, &ins, nullptr);
  exec(db, "PRAGMA synchronous=OFF");
  w = Stopwatch();
  for (int i = 0; i < kAppends; ++i) {
    bindRow(ins, rows[size_t(i) % rows.size()]);
    sqlite3_step(ins);
    sqlite3_reset(ins);
  }
  f.time["appends"] = w.read();
  exec(db, "PRAGMA synchronous=FULL");
  w = Stopwatch();
  exec(db, "BEGIN");
  for (int i = 0; i < kAppends; ++i) {
    bindRow(ins, rows[size_t(i) % rows.size()]);
    sqlite3_step(ins);
    sqlite3_reset(ins);
  }
  exec(db, "COMMIT");
  f.time["appendsTx"] = w.read();
  sqlite3_finalize(ins);
  w = Stopwatch();
  exec(db, "VACUUM; REINDEX");
  f.time["reorg"] = w.read();
  sqlite3_close(db);
  std::printf("  sqlite: %zu seeks found, %zu keys counted, %zu walked (%.0f)\n", hits, keys, walked, sink > 0 ? 1.0 : 0.0);
  return f;
}

// ---- the members browser ---------------------------------------------------------------

void fillMembers(const fs::path& dir) {
  fs::create_directories(dir);
  Workspace ws(dir);
  CREAFI(ws);
  ws.DBUSEAREA(true, "SOCIOS.DBF", "", false, false, OpenIndex::kNone);
  WorkArea& s = ws.current();
  std::mt19937 rng(3);
  for (int i = 1; i <= kMembers; ++i) {
    s.DBAPPEND();
    const std::string n = std::to_string(i);
    s.put("NumSocio", std::string(4 - n.size(), ' ') + n);
    std::string name;
    for (int k = 0; k < 14; ++k) name += char('A' + rng() % 26);
    s.put("Nombre", name);
    s.put("Nif", digits(unsigned(rng() % 100000000), 8) + "Z");
    s.put("Localidad", std::string("VILLA ") + char('A' + rng() % 26));
    s.put("Domicilio", "CALLE " + std::to_string(rng() % 300));
    s.put("Pago", double(1 + rng() % 3));
    s.put("IS", 1.0);
    s.put("Inactivo", i % 10 == 0);
  }
  ws.DBCLOSEALL();
  INDEXAFI(ws);
}

void setShowInactive(const fs::path& dir, bool show) {
  Workspace ws(dir);
  ws.DBUSEAREA(true, "FRECU2.DBF", "", false);
  ws.current().DBGOTOP();
  ws.current().put("Inactivo", show);
  ws.DBCLOSEALL();
}

struct BrowserFigures {
  Sample time;
  long tableReads = 0, indexReads = 0;
  std::string counter;
};

BrowserFigures openBrowser(const fs::path& dir, bool showInactive) {
  setShowInactive(dir, showInactive);
  CountingLayer env;
  Workspace ws(dir, &env);
  ABREFI(ws);
  canalix::ui::ScriptedPort port;
  env.tableReads = env.indexReads = 0;
  BrowserFigures f;
  Stopwatch w;
  {
    canalix::members::MembersBrowser b(port, ws, 2014, " Gestión de Comunidad de Regantes");
    b.show();
    QApplication::processEvents();
    f.time = w.read();
    f.tableReads = env.tableReads;
    f.indexReads = env.indexReads;
    f.counter = b.counter()->text().toStdString();
  }
  ws.DBCLOSEALL();
  return f;
}

// SQLite doing what the browser needs: the count of active members and the first rows in name order.
Sample sqliteBrowser(const fs::path& dir, bool showInactive) {
  const fs::path file = dir / "socios.db";
  sqlite3* db = nullptr;
  const bool fresh = !fs::exists(file);
  sqlite3_open(file.c_str(), &db);
  if (fresh) {
    exec(db, "CREATE TABLE s(numsocio TEXT, nombre TEXT, nif TEXT, localidad TEXT, domicilio TEXT, pago REAL, "
             "inactivo INTEGER, resto TEXT)");
    exec(db, "CREATE INDEX s1 ON s(nombre); CREATE INDEX s2 ON s(numsocio); BEGIN");
    std::mt19937 rng(3);
    for (int i = 1; i <= kMembers; ++i) {
      std::string name;
      for (int k = 0; k < 14; ++k) name += char('A' + rng() % 26);
      exec(db, "INSERT INTO s VALUES('" + std::to_string(i) + "','" + name + "','X','Y','Z',1," +
                   (i % 10 == 0 ? "1" : "0") + ",'" + std::string(300, ' ') + "')");
    }
    exec(db, "COMMIT");
  }
  double sink = 0;
  Stopwatch w;
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db, showInactive ? "SELECT count(*) FROM s" : "SELECT count(*) FROM s WHERE inactivo = 0", -1, &s,
                     nullptr);
  if (sqlite3_step(s) == SQLITE_ROW) sink += double(sqlite3_column_int(s, 0));
  sqlite3_finalize(s);
  sqlite3_prepare_v2(db,
                     showInactive ? "SELECT * FROM s ORDER BY nombre LIMIT 64"
                                  : "SELECT * FROM s WHERE inactivo = 0 ORDER BY nombre LIMIT 64",
                     -1, &s, nullptr);
  while (sqlite3_step(s) == SQLITE_ROW) sink += double(sqlite3_column_bytes(s, 1));
  sqlite3_finalize(s);
  const Sample t = w.read();
  sqlite3_close(db);
  return t;
}

// ---- the table ----------------------------------------------------------------------------

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

struct Line {
  const char* key;
  std::string work;
  std::string goal;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strncmp(argv[1], "--child-", 8) == 0) {
    if (std::strcmp(argv[1], "--child-import") == 0) engineImportChild(argv[2], argv[3]);
    else sqliteImportChild(argv[2], argv[3]);
    std::ofstream(std::string(argv[2]) + ".peak") << peakKb();
    return 0;
  }
  size_t n = 20000;
  int runs = 3;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--rows") == 0) n = size_t(std::atol(argv[i + 1]));
    else if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);

  char tmpl[] = "/tmp/canalix-bench-XXXXXX";
  const fs::path root = mkdtemp(tmpl);
  const std::vector<Row> rows = receipts(n);
  const fs::path importFile = root / "RECIBOS.TXT";
  writeImportFile(importFile, rows);
  std::mt19937 rng(2);
  std::vector<std::string> probes, years;
  for (int i = 0; i < kSeeks; ++i) probes.push_back(digits(unsigned(rng() % 20000) + 1, 5));
  for (int i = 0; i < kCounts; ++i) years.push_back(digits(2000 + unsigned(rng() % 15), 4));
  std::printf("%zu receipts of 99 fields, eleven orders; %d runs, files in %s (warm page cache)\n", n, runs,
              root.c_str());

  std::map<std::string, std::vector<double>> cpu[2], wall[2];
  std::vector<double> rss[2];
  const fs::path members = root / "members";
  fillMembers(members);
  std::vector<double> bcpu[2], bsql[2];
  std::vector<BrowserFigures> bfig[2];
  // One opening first, not measured: the first window of the process pays for
  // Qt's fonts and styles, which would fall on whichever case came first.
  openBrowser(members, false);
  for (int r = 0; r < runs; ++r) {
    std::printf("run %d\n", r + 1);
    const Figures a = engine(root / ("engine" + std::to_string(r)), importFile, rows, probes, years);
    const Figures b = sqlite(root / ("sqlite" + std::to_string(r)), importFile, rows, probes, years);
    for (const auto& [k, s] : a.time) cpu[0][k].push_back(s.cpu), wall[0][k].push_back(s.wall);
    for (const auto& [k, s] : b.time) cpu[1][k].push_back(s.cpu), wall[1][k].push_back(s.wall);
    rss[0].push_back(double(a.importRssKb));
    rss[1].push_back(double(b.importRssKb));
    fs::remove_all(root / ("engine" + std::to_string(r)));
    fs::remove_all(root / ("sqlite" + std::to_string(r)));
    for (int show = 0; show < 2; ++show) {
      bfig[show].push_back(openBrowser(members, show == 1));
      bcpu[show].push_back(bfig[show].back().time.cpu);
      bsql[show].push_back(sqliteBrowser(members, show == 1).cpu);
    }
  }

  const std::string thousands = std::to_string(n);
  const Line lines[] = {
      {"import", "Import of " + thousands + " rows (append from text)", "<= 2x; memory < 64 MB"},
      {"tags", "Build the eleven RECIBOS tags", "<= 1.5x"},
      {"reorg", "Reorganisation (SQLite: VACUUM, REINDEX)", "<= 10 s CPU at 200000"},
      {"seeks", std::to_string(kSeeks) + " random seeks, row read", "<= 1.0x"},
      {"count", std::to_string(kCounts) + " scoped key counts (a year of ANO2)", "<= 1.0x"},
      {"walk", "Walk in key order (RECIPEN), rows read", "<= 1.5x"},
      {"appends", "10000 appends, shared, tags kept (SQLite autocommit)", "< 1 s CPU"},
      {"appendsTx", "the same (SQLite one transaction)", "< 1 s CPU"},
  };
  std::printf("\n| Work | Canalix CPU s | SQLite CPU s | Canalix / SQLite | Canalix wall s | SQLite wall s | Goal |\n");
  std::printf("|---|---:|---:|---:|---:|---:|---|\n");
  for (const Line& l : lines) {
    const double a = median(cpu[0][l.key]), b = median(cpu[1][l.key]);
    std::printf("| %s | %.3f | %.3f | %.2fx | %.3f | %.3f | %s |\n", l.work.c_str(), a, b, b > 0 ? a / b : 0.0,
                median(wall[0][l.key]), median(wall[1][l.key]), l.goal.c_str());
  }
  for (int show = 0; show < 2; ++show) {
    const BrowserFigures& f = bfig[show].back();
    const double a = median(bcpu[show]), b = median(bsql[show]);
    std::printf("| Members browser opening, 9 999 members, inactive %s (counter %s): %ld table + %ld index read calls "
                "| %.3f | %.3f | %.2fx | | | %s |\n",
                show ? "shown" : "hidden", f.counter.c_str(), f.tableReads, f.indexReads, a, b, b > 0 ? a / b : 0.0,
                show ? "" : "< 100 read calls; no slower than shown");
  }
  std::printf("\nPeak memory of the import (VmHWM of its process): Canalix %.1f MB, SQLite %.1f MB\n", median(rss[0]) / 1024,
              median(rss[1]) / 1024);
  std::printf("Durability: Canalix writes each record at its unlock, fsync at commit and close; SQLite "
              "journal_mode=DELETE, import in one transaction (synchronous=FULL), appends in autocommit "
              "(synchronous=OFF) and in one transaction (synchronous=FULL).\n");
  fs::remove_all(root);
  return 0;
}
