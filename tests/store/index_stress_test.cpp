// The index under load and under damage: long random runs of appends, key
// changes and deletes checked against the records and a plain model; two
// processes changing one indexed table; index files damaged at random.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>

#include "common/child_process.h"
#include "common/counting_file_layer.h"
#include "store/index_check.h"
#include "store_fixture.h"

namespace canalix::store {
namespace {

using testing::ScratchDir;
using testing::byteLocked;
using canalix::testing::Child;

class IndexStressTest : public ScratchDir {
 protected:
  // PARCELAS-like: a wide name (long shared prefixes), a descending number
  // as text, and a date; every tag with "!DELETED()".
  void createTable(Workspace& ws) {
    ws.DBCREATE("P.DBF", {{"Nombre", 'C', 30, 0}, {"Consumo", 'N', 8, 0}, {"Fecha", 'D', 8, 0}});
    ASSERT_TRUE(ws.DBUSEAREA(true, "P.DBF", "", false));
    WorkArea& t = ws.current();
    t.ORDCONDSET("!DELETED()", false);
    t.ORDCREATE("P", "NOMBRE", "P->Nombre");
    t.ORDCONDSET("!DELETED()", true);
    t.ORDCREATE("P", "CONSUMO", "str(P->Consumo,8)");
    t.ORDCONDSET("!DELETED()", false);
    t.ORDCREATE("P", "FECHA", "DTOS(P->Fecha)+P->Nombre");
    ws.DBCLOSEALL();
  }
  static std::string name(std::mt19937& rng) {
    static const char* kFirst[] = {"GARCIA LOPEZ ", "GARCIA MARTIN ", "LOPEZ ", "MARTINEZ RUIZ ", "PEREZ "};
    return kFirst[rng() % 5] + std::to_string(rng() % 4000);
  }
  static void fill(WorkArea& t, std::mt19937& rng) {
    t.put("Nombre", name(rng));
    t.put("Consumo", double(rng() % 100000));
    t.put("Fecha", makeDate(2010 + int(rng() % 5), 1 + int(rng() % 12), 1 + int(rng() % 28)));
  }
  static std::string problems(WorkArea& t) {
    std::string all;
    for (const std::string& p : checkIndex(t)) all += p + "\n";
    return all;
  }
};

TEST_F(IndexStressTest, RandomChangesKeepEveryTagSound) {
  Workspace ws(dir);
  createTable(ws);
  ASSERT_TRUE(ws.DBUSEAREA(true, "P.DBF", "", false));
  WorkArea& t = ws.current();
  std::mt19937 rng(2014);
  // The model: the name of every live record (for the NOMBRE order), and the
  // live records as a list to pick from.
  std::map<uint32_t, std::string> live;
  std::vector<uint32_t> pick;
  auto drop = [&](size_t i) {
    live.erase(pick[i]);
    pick[i] = pick.back();
    pick.pop_back();
  };
  constexpr int kBatches = 10, kPerBatch = 20000;
  for (int batch = 0; batch < kBatches; ++batch) {
    for (int i = 0; i < kPerBatch; ++i) {
      const unsigned op = rng() % 10;
      if (op < 5 || pick.size() < 100) {
        t.DBAPPEND();
        fill(t, rng);
        live[t.RECNO()] = t.getText("Nombre");
        pick.push_back(t.RECNO());
        continue;
      }
      const size_t at = rng() % pick.size();
      t.DBGOTO(pick[at]);
      if (op < 8) {
        fill(t, rng);
        live[pick[at]] = t.getText("Nombre");
      } else {
        t.DBDELETE();
        drop(at);
      }
    }
    // The last batches delete nearly everything, so pages empty out at every level.
    if (batch >= kBatches - 2) {
      for (size_t i = 0; i < pick.size();) {
        if (rng() % 20 == 0) {
          ++i;
          continue;
        }
        t.DBGOTO(pick[i]);
        t.DBDELETE();
        drop(i);
      }
    }
    SCOPED_TRACE("batch " + std::to_string(batch));
    ASSERT_EQ(problems(t), "");
    t.DBSETORDER(1);
    std::multimap<std::string, uint32_t> expected;
    for (const auto& [recno, n] : live) expected.insert({n, recno});
    auto want = expected.begin();
    size_t seen = 0;
    for (t.DBGOTOP(); !t.Eof(); t.DBSKIP(), ++want, ++seen) {
      ASSERT_NE(want, expected.end());
      ASSERT_EQ(t.RECNO(), want->second);
    }
    EXPECT_EQ(seen, live.size());
    EXPECT_EQ(t.ORDKEYCOUNT(), live.size());
    t.DBSETORDER(0);
  }
}

// An index grown by appends has its pages anywhere in the file; a check of
// it (the one start-up makes) reads the index whole in large reads and the
// table in large reads, not a page or a record at a time (each read is a
// round trip when the files are on the network).
TEST_F(IndexStressTest, ACheckReadsTheFilesInLargeReads) {
  constexpr int kRows = 6000;
  {
    Workspace ws(dir);
    createTable(ws);
    ASSERT_TRUE(ws.DBUSEAREA(true, "P.DBF", "", false));
    WorkArea& t = ws.current();
    std::mt19937 rng(7);
    for (int i = 0; i < kRows; ++i) {
      t.DBAPPEND();
      fill(t, rng);
    }
    ws.DBCLOSEALL();
  }
  const auto megabytes = [&](const char* file) { return long(std::filesystem::file_size(dir / file) >> 20) + 1; };
  canalix::testing::CountingFileLayer env;
  Workspace ws(dir, &env);
  ASSERT_TRUE(ws.DBUSEAREA(true, "P.DBF", "", true));
  WorkArea& t = ws.current();
  env.reset();
  EXPECT_EQ(problems(t), "");
  // The index: once whole, in reads of a megabyte. The table: once per tag, in reads of up to two.
  EXPECT_LE(env.indexReads, megabytes("P.CDX") + 4);
  EXPECT_LE(env.tableReads, 3 * megabytes("P.DBF") + 4);
}

TEST_F(IndexStressTest, TwoProcessesChangingOneIndexedTable) {
  {
    Workspace ws(dir);
    createTable(ws);
  }
  constexpr int kOps = 1500;
  auto worker = [&](unsigned seed) -> int {
    Workspace ws(dir);
    if (!ws.DBUSEAREA(true, "P.DBF", "", true)) return 1;
    WorkArea& t = ws.current();
    std::mt19937 rng(seed);
    for (int i = 0; i < kOps; ++i) {
      if (rng() % 3 != 0 || t.LASTREC() == 0) {
        if (!t.DBAPPEND()) return 2;
        fill(t, rng);
        t.put("Consumo", double(seed));  // which copy appended it
        t.DBRUNLOCK();
        continue;
      }
      t.DBGOTO(1 + uint32_t(rng() % t.LASTREC()));
      if (!t.RLOCK()) continue;  // the other copy holds it: try another
      if (rng() % 4 == 0)
        t.DBDELETE();
      else
        t.put("Nombre", name(rng));
      t.DBRUNLOCK();
    }
    ws.DBCLOSEALL();
    return 0;
  };
  pid_t pids[2];
  for (int c = 0; c < 2; ++c) {
    pids[c] = fork();
    if (pids[c] == 0) {
      int rc = 3;
      try {
        rc = worker(unsigned(c + 1));
      } catch (const std::exception& e) {
        // Said on stderr, so that a failure of this worker can be told apart.
        std::fprintf(stderr, "copia %d: %s\n", c + 1, e.what());
      } catch (...) {
      }
      if (rc != 0) std::fprintf(stderr, "copia %d termina con %d\n", c + 1, rc);
      _exit(rc);
    }
  }
  for (pid_t pid : pids) {
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
  }
  Workspace ws(dir);
  ASSERT_TRUE(ws.DBUSEAREA(true, "P.DBF", "", true));
  WorkArea& t = ws.current();
  EXPECT_EQ(problems(t), "");
  EXPECT_GT(t.LASTREC(), uint32_t(kOps));  // both copies' appends are there
  // Each copy sees the other's changes: the CONSUMO order holds keys of both.
  t.DBSETORDER(2);
  EXPECT_TRUE(t.DBSEEK(std::string("       2")));
  EXPECT_TRUE(t.DBSEEK(std::string("       1")));
}

// A copy appending in a burst of writes keeps the index lock for a few
// milliseconds at a time: another copy reads the index and appends in the
// meantime, sees the burst's records batch after batch, and once the burst
// ends the lock is free and every record is in every order.
TEST_F(IndexStressTest, ACopyWritingInABurstLetsTheOthersInAndShowsThemItsRecords) {
  {
    Workspace ws(dir);
    createTable(ws);
  }
  const auto stop = dir / "parar";
  Child writer([&](Child& self) -> int {
    Workspace ws(dir);
    if (!ws.DBUSEAREA(true, "P.DBF", "", true)) return 1;
    WorkArea& t = ws.current();
    std::mt19937 rng(7);
    int appended = 0;
    {
      WriteBurst burst(t);
      while (!std::filesystem::exists(stop)) {
        if (!t.DBAPPEND()) return 2;
        fill(t, rng);
        t.put("Consumo", 7.0);  // the burst's records
        t.DBRUNLOCK();
        if (++appended % 10 == 0) t.DBCOMMIT();
        if (appended == 1) self.signalParent();
      }
      burst.finish();
    }
    self.signalParent();  // the burst is over
    self.waitParent();
    ws.DBCLOSEALL();
    return 0;
  });
  writer.waitChild();
  Workspace ws(dir);
  ASSERT_TRUE(ws.DBUSEAREA(true, "P.DBF", "", true));
  WorkArea& t = ws.current();
  t.DBSETORDER(2);  // CONSUMO, descending
  t.ORDSCOPE(0, std::string("       7"));
  t.ORDSCOPE(1, std::string("       7"));
  std::mt19937 rng(8);
  uint32_t seen = 0;
  int rounds = 0;
  // Each round waits at most for one batch of the burst.
  for (; seen < 300 && rounds < 100000; ++rounds) {
    const uint32_t now = t.ORDKEYCOUNT();
    EXPECT_GE(now, seen) << "a record of the burst went out of the order";
    seen = now;
    if (rounds % 50 == 0) {
      ASSERT_TRUE(t.DBAPPEND());
      fill(t, rng);
      t.put("Consumo", 3.0);
      t.DBRUNLOCK();
    }
  }
  EXPECT_GE(seen, 300u) << "the burst's records did not reach the order while it went on";
  std::ofstream(stop) << "x";
  writer.waitChild();
  EXPECT_FALSE(byteLocked(dir / "P.CDX", 0x7FFFFFFE)) << "the burst kept the index lock after its end";
  EXPECT_EQ(problems(t), "");
  t.ORDSCOPE(0, std::nullopt);
  t.ORDSCOPE(1, std::nullopt);
  EXPECT_EQ(t.ORDKEYCOUNT(), t.LASTREC());  // every record, the burst's and this copy's, in the order
  writer.signalChild();
  EXPECT_EQ(writer.wait(), 0);
}

// A copy killed while it appends in a burst of writes leaves every record
// it wrote; the next start (bringing the orders up to their records) puts
// each in every order, and the index is sound.
TEST_F(IndexStressTest, ACopyKilledInABurstLeavesNothingTheNextStartDoesNotMend) {
  {
    Workspace ws(dir);
    createTable(ws);
  }
  uint32_t seed = 20140314;
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      Workspace ws(dir);
      if (!ws.DBUSEAREA(true, "P.DBF", "", true)) _exit(1);
      WorkArea& t = ws.current();
      std::mt19937 rng{unsigned(round)};
      WriteBurst burst(t);
      for (int n = 0;; ++n) {
        if (!t.DBAPPEND()) _exit(2);
        fill(t, rng);
        t.DBRUNLOCK();
        if (n % 7 == 0) t.DBCOMMIT();
      }
    }
    seed = seed * 1103515245u + 12345u;
    usleep(useconds_t(1000 * (20 + (seed >> 16) % 60)));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself: " << status;

    Workspace ws(dir);
    ASSERT_TRUE(ws.DBUSEAREA(true, "P.DBF", "", true));
    bringIndexesUpToDate(ws);
    WorkArea& t = ws.area("P");
    EXPECT_EQ(problems(t), "");
    uint32_t live = 0;
    for (uint32_t n = 1; n <= t.LASTREC(); ++n) {
      t.DBGOTO(n);
      if (!t.DELETED()) ++live;
    }
    EXPECT_GT(live, 0u);
    for (int order = 1; order <= t.orderCount(); ++order) {
      t.DBSETORDER(order);
      EXPECT_EQ(t.ORDKEYCOUNT(), live) << "orden " << order;
    }
    ws.DBCLOSEALL();
  }
}

TEST_F(IndexStressTest, DamagedIndexFilesGiveTheCorruptionErrorNeverACrash) {
  {
    Workspace ws(dir);
    createTable(ws);
    ASSERT_TRUE(ws.DBUSEAREA(true, "P.DBF", "", false));
    std::mt19937 rng(5);
    for (int i = 0; i < 1000; ++i) {
      ws.current().DBAPPEND();
      fill(ws.current(), rng);
    }
  }
  const std::string good = bytes("P.CDX");
  const std::string table = bytes("P.DBF");
  std::mt19937 rng(99);
  int refused = 0;
  for (int round = 0; round < 150; ++round) {
    std::string b = good;
    if (round % 3 == 0) {  // a whole page of noise, as after a torn write
      const size_t page = 512 * (rng() % (b.size() / 512));
      for (size_t i = 0; i < 512; ++i) b[page + i] = char(rng());
    } else {
      for (unsigned n = 1 + rng() % 8; n > 0; --n) b[rng() % b.size()] = char(rng());
    }
    writeBytes("P.CDX", b);
    SCOPED_TRACE("round " + std::to_string(round));
    try {
      Workspace ws(dir);
      if (!ws.DBUSEAREA(true, "P.DBF", "", true, true)) continue;
      WorkArea& t = ws.current();
      for (int order = 1; order <= t.orderCount(); ++order) {
        t.DBSETORDER(order);
        uint32_t steps = 0;
        for (t.DBGOTOP(); !t.Eof() && steps <= 20000; t.DBSKIP()) ++steps;
        ASSERT_LE(steps, 20000u) << "navigation went round";
        for (t.DBGOBOTTOM(); !t.Bof() && steps <= 40000; t.DBSKIP(-1)) ++steps;
        ASSERT_LE(steps, 40000u) << "navigation went round";
        t.DBSEEK(std::string("PEREZ"), true);
        t.ORDKEYCOUNT();
      }
      checkIndex(t);
    } catch (const EngineError& e) {
      EXPECT_EQ(e.genCode(), 32) << e.what();
      ++refused;
    }
    ASSERT_EQ(bytes("P.CDX"), b) << "a read-only check wrote to the index";
    ASSERT_EQ(bytes("P.DBF"), table);
  }
  EXPECT_GT(refused, 25);
}

}  // namespace
}  // namespace canalix::store
