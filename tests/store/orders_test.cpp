// Orders of a work area over a real compound index file: key order, seeks,
// scopes, key counts, upkeep on every write, pack, and a second process
// changing the index while this one reads it.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "store/work_area_state.h"
#include "common/counting_file_layer.h"
#include "store_fixture.h"

namespace canalix::store {
namespace {

using testing::ScratchDir;

std::string hex(const std::string& b) {
  static const char* d = "0123456789abcdef";
  std::string out;
  for (unsigned char c : b) out += d[c >> 4], out += d[c & 15];
  return out;
}

class OrdersTest : public ScratchDir {
 protected:
  // SOCIOS-like members: number, name, payment method; and the three orders.
  WorkArea& members(Workspace& ws, bool shared = false) {
    ws.DBCREATE("SOCIOS.DBF", {{"NumSocio", 'C', 4, 0}, {"Nombre", 'C', 10, 0}, {"Pago", 'N', 1, 0}});
    EXPECT_TRUE(ws.DBUSEAREA(true, "SOCIOS.DBF", "", false));
    WorkArea& t = ws.current();
    const struct {
      const char* num;
      const char* name;
      int pago;
    } rows[] = {{"0003", "PEREZ", 1}, {"0010", "ALONSO", 2}, {"0002", "PEREZ", 1}, {"0005", "GARCIA", 0},
                {"0007", "ZAFRA", 2}};
    for (const auto& r : rows) {
      t.DBAPPEND();
      t.put("NumSocio", std::string(r.num));
      t.put("Nombre", std::string(r.name));
      t.put("Pago", double(r.pago));
    }
    t.ORDCONDSET("!DELETED()", false);
    t.ORDCREATE("SOCIOS", "NOMBRE", "SOCIOS->Nombre");
    t.ORDCONDSET("!DELETED()", false);
    t.ORDCREATE("SOCIOS", "NUMSOCIO", "SOCIOS->NumSocio");
    t.ORDCONDSET("!DELETED()", true);
    t.ORDCREATE("SOCIOS", "PAGO", "str(SOCIOS->Pago,1)");
    if (!shared) return t;
    ws.DBCLOSEALL();
    EXPECT_TRUE(ws.DBUSEAREA(true, "SOCIOS.DBF", "", true));
    return ws.current();
  }
  static std::string walk(WorkArea& t, bool backwards = false) {
    std::string seen;
    if (backwards) {
      for (t.DBGOBOTTOM(); !t.Bof(); t.DBSKIP(-1)) seen += std::to_string(t.RECNO());
    } else {
      for (t.DBGOTOP(); !t.Eof(); t.DBSKIP()) seen += std::to_string(t.RECNO());
    }
    return seen;
  }
};

TEST_F(OrdersTest, RecordsAreVisitedInKeyOrderBothWays) {
  Workspace ws(dir);
  WorkArea& t = members(ws);
  EXPECT_EQ(t.orderCount(), 3);
  EXPECT_EQ(t.INDEXORD(), 3);  // the last tag built is controlling
  EXPECT_EQ(t.orderNumber("numsocio"), 2);
  struct Case {
    int order;
    const char* forward;
  } cases[] = {
      {0, "12345"},
      {1, "24135"},  // ALONSO, GARCIA, PEREZ (1), PEREZ (3), ZAFRA: equal keys by record number
      {2, "31452"},
      {3, "52314"},  // descending on Pago: equal keys reversed too
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.order);
    t.DBSETORDER(c.order);
    EXPECT_EQ(walk(t), c.forward);
    std::string back = c.forward;
    std::reverse(back.begin(), back.end());
    EXPECT_EQ(walk(t, true), back);
  }
  t.DBSETORDER(9);
  EXPECT_EQ(t.INDEXORD(), 0);
}

TEST_F(OrdersTest, SeekFindsPrefixesAndSoftSeekStandsOnTheNextKey) {
  Workspace ws(dir);
  WorkArea& t = members(ws);
  t.DBSETORDER(2);
  EXPECT_TRUE(t.DBSEEK(std::string("0005")));
  EXPECT_EQ(t.RECNO(), 4u);
  EXPECT_TRUE(t.Found());
  EXPECT_FALSE(t.DBSEEK(std::string("0001")));
  EXPECT_TRUE(t.Eof());
  EXPECT_FALSE(t.Found());
  EXPECT_FALSE(t.DBSEEK(std::string("0001"), true));
  EXPECT_EQ(t.RECNO(), 3u);  // 0002, the next member number
  ws.setSoftSeek(true);
  EXPECT_FALSE(t.DBSEEK(std::string("0004")));
  EXPECT_EQ(t.RECNO(), 4u);
  EXPECT_FALSE(t.DBSEEK(std::string("9")));
  EXPECT_TRUE(t.Eof());
  ws.setSoftSeek(false);
  t.DBSETORDER(1);
  EXPECT_TRUE(t.DBSEEK(std::string("PER")));
  EXPECT_EQ(t.RECNO(), 1u);  // the first of the two PEREZ
  t.DBSKIP();
  EXPECT_EQ(t.RECNO(), 3u);
  t.DBSETORDER(3);  // descending: "first" follows the descending sequence
  EXPECT_TRUE(t.DBSEEK(std::string("1")));
  EXPECT_EQ(t.RECNO(), 3u);
  EXPECT_FALSE(t.DBSEEK(std::string("3"), true));
  EXPECT_EQ(t.RECNO(), 5u);  // after "3" in descending order comes the first "2"
}

TEST_F(OrdersTest, DescendingCompoundKeyFindsTheLatestYearOfAParcel) {
  Workspace ws(dir);
  ws.DBCREATE("RECIBOS.DBF", {{"NumParcela", 'C', 5, 0}, {"Ano", 'C', 4, 0}, {"NumRecibo", 'C', 2, 0}});
  ASSERT_TRUE(ws.DBUSEAREA(true, "RECIBOS.DBF", "", false));
  WorkArea& t = ws.current();
  const char* rows[][3] = {{"00012", "2012", "01"}, {"00012", "2014", "01"}, {"00012", "2014", "02"},
                           {"00013", "2015", "01"}, {"00012", "2013", "05"}};
  for (auto& r : rows) {
    t.DBAPPEND();
    t.put("NumParcela", std::string(r[0]));
    t.put("Ano", std::string(r[1]));
    t.put("NumRecibo", std::string(r[2]));
  }
  t.ORDCONDSET("!DELETED()", true);
  t.ORDCREATE("RECIBOS", "NUMPARCELA", "RECIBOS->NumParcela+RECIBOS->Ano+RECIBOS->NumRecibo");
  EXPECT_TRUE(t.DBSEEK(std::string("00012")));
  EXPECT_EQ(t.RECNO(), 3u);  // 2014, receipt 02
  t.DBSKIP();
  EXPECT_EQ(t.RECNO(), 2u);
  // Both scopes on one prefix limit the order to it, in a descending order too.
  t.ORDSCOPE(0, std::string("00012"));
  t.ORDSCOPE(1, std::string("00012"));
  EXPECT_EQ(walk(t), "3251");
  EXPECT_EQ(t.ORDKEYCOUNT(), 4u);
  t.ORDSCOPE(0, std::string("000122013"));  // the top of a descending order hides the keys above it
  EXPECT_EQ(walk(t), "51");
  t.ORDSCOPE(0, std::nullopt);
  t.ORDSCOPE(1, std::nullopt);
  EXPECT_EQ(t.ORDKEYCOUNT(), 5u);
}

TEST_F(OrdersTest, ScopesInAnAscendingOrder) {
  Workspace ws(dir);
  WorkArea& t = members(ws);
  t.DBSETORDER(2);
  t.ORDSCOPE(0, std::string("0003"));
  t.ORDSCOPE(1, std::string("0007"));
  EXPECT_EQ(walk(t), "145");
  EXPECT_EQ(walk(t, true), "541");
  EXPECT_EQ(t.ORDKEYCOUNT(), 3u);
  t.DBGOTOP();
  t.DBSKIP();
  EXPECT_EQ(t.ORDKEYNO(), 2u);
  t.DBSETFILTER([](WorkArea& a) { return a.getNumber("Pago") != 0; }, "Pago <> 0");
  EXPECT_EQ(t.ORDKEYCOUNT(), 2u);
  EXPECT_FALSE(t.DBSEEK(std::string("0002")));  // outside the scope
}

TEST_F(OrdersTest, EveryWriteKeepsEveryOrderUpToDate) {
  {
    Workspace ws(dir);
    WorkArea& t = members(ws, /*shared=*/true);
    t.DBSETORDER(2);
    ASSERT_TRUE(t.DBSEEK(std::string("0010")));
    ASSERT_TRUE(t.RLOCK());
    t.put("NumSocio", std::string("0001"));  // moves to the front
    t.put("Nombre", std::string("BAEZ"));
    t.DBRUNLOCK();
    ASSERT_TRUE(t.DBAPPEND());
    t.put("NumSocio", std::string("0004"));
    t.put("Nombre", std::string("ABAD"));
    ASSERT_TRUE(t.DBAPPEND());  // a blank record, keyed as blanks
    t.DBRUNLOCK();
    t.DBGOTO(4);
    ASSERT_TRUE(t.RLOCK());
    t.DBDELETE();
    t.DBRUNLOCK();
    EXPECT_EQ(walk(t), "723165");  // the blank number sorts first
  }
  Workspace ws(dir);  // from the files alone
  ASSERT_TRUE(ws.DBUSEAREA(true, "SOCIOS.DBF", "", true));
  WorkArea& t = ws.current();
  EXPECT_TRUE(t.indexAttached());
  EXPECT_EQ(t.INDEXORD(), 0);
  t.DBSETINDEX("SOCIOS");
  EXPECT_EQ(t.INDEXORD(), 1);
  EXPECT_EQ(walk(t), "762135");  // blank name first, then ABAD, BAEZ, PEREZ, PEREZ, ZAFRA
  t.DBSETORDER(2);
  EXPECT_EQ(walk(t), "723165");
  for (int order = 1; order <= 3; ++order) {
    t.DBSETORDER(order);
    EXPECT_EQ(t.ORDKEYCOUNT(), 6u) << order;
  }
  t.DBGOTO(4);
  EXPECT_TRUE(t.DELETED());
  EXPECT_EQ(t.getText("NumSocio"), "0005");
}

TEST_F(OrdersTest, PackRebuildsEveryTag) {
  Workspace ws(dir);
  WorkArea& t = members(ws);
  t.DBGOTO(1);
  t.DBDELETE();
  t.DBGOTO(4);
  t.DBDELETE();
  t.DBPACK();
  t.DBSETORDER(1);
  EXPECT_EQ(walk(t), "123");  // ALONSO (was 2), PEREZ (was 3), ZAFRA (was 5)
  t.DBSETORDER(2);
  EXPECT_EQ(walk(t), "231");
  EXPECT_TRUE(t.DBSEEK(std::string("0007")));
  EXPECT_EQ(t.RECNO(), 3u);
}

TEST(IndexKeys, NumbersAndDatesSortAsBytes) {
  const KeyType n{'N', 8}, d{'D', 8};
  EXPECT_EQ(hex(indexKey(makeDate(2014, 3, 14), d, false)), "c142be4d80000000");  // day 2456731
  EXPECT_EQ(hex(indexKey(-2.5, n, false)), "3ffbffffffffffff");
  EXPECT_EQ(hex(indexKey(0.0, n, false)), "8000000000000000");
  EXPECT_EQ(indexKey(-0.0, n, false), indexKey(0.0, n, false));
  const double values[] = {-1e9, -2.5, -1, -0.001, 0, 0.001, 1, 2.5, 1e9};
  for (size_t i = 1; i < std::size(values); ++i)
    EXPECT_LT(indexKey(values[i - 1], n, false), indexKey(values[i], n, false)) << values[i];
  EXPECT_EQ(indexKey(std::string("AB"), KeyType{'C', 4}, false), "AB  ");
  EXPECT_EQ(indexKey(true, KeyType{'L', 1}, false), "T");
}

TEST_F(OrdersTest, DateOrderDescendingLikeTheCashBook) {
  Workspace ws(dir);
  ws.DBCREATE("CAJA.DBF", {{"Fecha", 'D', 8, 0}, {"Importe", 'N', 8, 2}});
  ASSERT_TRUE(ws.DBUSEAREA(true, "CAJA.DBF", "", false));
  WorkArea& t = ws.current();
  for (Date day : {makeDate(2014, 3, 14), makeDate(2013, 12, 31), makeDate(2014, 1, 2)}) {
    t.DBAPPEND();
    t.put("Fecha", day);
  }
  t.ORDCONDSET("!DELETED()", true);
  t.ORDCREATE("CAJA", "FECHA", "CAJA->Fecha");
  EXPECT_EQ(walk(t), "132");
  EXPECT_TRUE(t.DBSEEK(makeDate(2014, 1, 2)));
  EXPECT_EQ(t.RECNO(), 3u);
}

TEST_F(OrdersTest, ATagThatDoesNotMatchItsExpressionFailsTheOpen) {
  {
    Workspace ws(dir);
    members(ws);
  }
  // Make the NUMSOCIO tag claim 5-byte keys for a 4-character expression.
  std::string b = bytes("SOCIOS.CDX");
  int rc = 0;
  FileLayer env;
  const uint32_t header = CdxFile::open(env, dir / "SOCIOS.CDX", true, rc)->tags()[1].header;
  b[header + 12] = 5;
  writeBytes("SOCIOS.CDX", b);
  Workspace ws(dir);
  try {
    ws.DBUSEAREA(true, "SOCIOS.DBF", "", true);
    FAIL() << "opened";
  } catch (const EngineError& e) {
    EXPECT_EQ(e.genCode(), 32);
    EXPECT_EQ(e.subCode(), 1012);
    EXPECT_NE(e.detail().find("NUMSOCIO"), std::string::npos) << e.detail();
  }
  EXPECT_FALSE(ws.used("SOCIOS"));
  EXPECT_EQ(bytes("SOCIOS.CDX"), b);
}

TEST_F(OrdersTest, AnotherProcessAppendingIsSeenInKeyOrder) {
  {
    Workspace ws(dir);
    members(ws);
  }
  Workspace ws(dir);
  ASSERT_TRUE(ws.DBUSEAREA(true, "SOCIOS.DBF", "", true));
  WorkArea& t = ws.current();
  t.DBSETORDER(2);
  EXPECT_EQ(walk(t), "31452");
  const pid_t pid = fork();
  if (pid == 0) {
    int rc = 1;
    try {
      Workspace other(dir);
      if (other.DBUSEAREA(true, "SOCIOS.DBF", "", true)) {
        for (const char* num : {"0001", "0006", "0099"}) {
          if (!other.current().DBAPPEND()) _exit(2);
          other.current().put("NumSocio", std::string(num));
        }
        other.DBCLOSEALL();
        rc = 0;
      }
    } catch (...) {
      rc = 3;
    }
    _exit(rc);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(walk(t), "63147528");
  EXPECT_EQ(t.ORDKEYCOUNT(), 8u);
}

}  // namespace
}  // namespace canalix::store

namespace canalix::store {
namespace {

// A file layer that refuses access to index files, as a share that another
// user's rights close would.
class NoIndexAccess : public FileLayer {
 public:
  int open(const std::filesystem::path& path, bool writable, bool create, int& fd) override {
    if (path.extension() == ".CDX") return EACCES;
    return FileLayer::open(path, writable, create, fd);
  }
};

TEST_F(OrdersTest, AnIndexRefusedByTheSystemFailsTheOpenQuietly) {
  {
    Workspace ws(dir);
    members(ws);
  }
  NoIndexAccess env;
  Workspace ws(dir, &env);
  EXPECT_FALSE(ws.DBUSEAREA(true, "SOCIOS.DBF", "", true));
  EXPECT_TRUE(ws.NETERR());
  EXPECT_FALSE(ws.used("SOCIOS"));
}

}  // namespace
}  // namespace canalix::store

namespace canalix::store {
namespace {

// ORDKEYGOTO stands where walking the order would, under every view of it,
// and reads the table only for the record it stands on when no filter asks.
TEST_F(OrdersTest, KeyGotoStandsWhereTheWalkWould) {
  struct Case {
    const char* why;
    int order;
    const char* top;     // scope, or null
    const char* bottom;  // scope, or null
    bool filter;
  };
  const std::vector<Case> cases = {
      {"name order", 1, nullptr, nullptr, false},
      {"number order within scopes", 2, "0003", "0007", false},
      {"descending order", 3, nullptr, nullptr, false},
      {"descending order within scopes", 3, "2", "1", false},
      {"scopes that leave nothing between them", 2, "0007", "0003", false},
      {"filter over the name order", 1, nullptr, nullptr, true},
      {"filter within scopes", 2, "0003", "0007", true},
      {"record order", 0, nullptr, nullptr, false},
  };
  Workspace ws(dir);
  WorkArea& t = members(ws);
  t.DBGOTO(4);
  t.DBDELETE();  // a deleted record has no key and is never stood on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    t.DBCLEARFILTER();
    t.DBSETORDER(c.order);
    if (c.top) t.ORDSCOPE(0, std::string(c.top));
    if (c.bottom) t.ORDSCOPE(1, std::string(c.bottom));
    if (c.filter) t.DBSETFILTER([](WorkArea& a) { return a.getNumber("Pago") != 1; }, "Pago <> 1");
    std::vector<uint32_t> walked;
    for (t.DBGOTOP(); !t.Eof(); t.DBSKIP()) walked.push_back(t.RECNO());
    if (c.order) {
      EXPECT_EQ(t.ORDKEYCOUNT(), walked.size());
    }
    // The same records from the index and bulk reads, and a further condition on top.
    t.DBGOTO(2);
    EXPECT_EQ(t.visibleRecords(), walked);
    std::vector<uint32_t> odd;
    std::copy_if(walked.begin(), walked.end(), std::back_inserter(odd), [](uint32_t r) { return r % 2 == 1; });
    EXPECT_EQ(t.visibleRecords([](WorkArea& a) { return a.RECNO() % 2 == 1; }), odd);
    EXPECT_EQ(t.RECNO(), 2u);
    for (uint32_t n = 1; n <= walked.size(); ++n) {
      ASSERT_TRUE(t.ORDKEYGOTO(n)) << n;
      EXPECT_EQ(t.RECNO(), walked[n - 1]) << n;
      if (c.order) {
        EXPECT_EQ(t.ORDKEYNO(), n);
      }
    }
    EXPECT_FALSE(t.ORDKEYGOTO(uint32_t(walked.size() + 1)));
    EXPECT_TRUE(t.Eof());
    EXPECT_FALSE(t.ORDKEYGOTO(0));
  }
}

// forRecords stands on each record asked for that exists, once, in record
// order, deleted or not, and leaves the area where it was.
TEST_F(OrdersTest, ForRecordsVisitsTheRecordsAskedForInRecordOrder) {
  Workspace ws(dir);
  WorkArea& t = members(ws);
  t.DBGOTO(4);
  t.DBDELETE();
  t.DBSETORDER(1);
  t.DBGOTO(2);
  std::vector<std::pair<uint32_t, std::string>> seen;
  t.forRecords({5, 4, 1, 99, 0, 4}, [&](WorkArea& a) { seen.emplace_back(a.RECNO(), a.getText("NumSocio")); });
  const std::vector<std::pair<uint32_t, std::string>> expected = {{1, "0003"}, {4, "0005"}, {5, "0007"}};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(t.RECNO(), 2u);
  EXPECT_EQ(t.getText("NumSocio"), "0010");
}

TEST_F(OrdersTest, KeyGotoReadsOnlyTheRecordItStandsOn) {
  canalix::testing::CountingFileLayer env;
  {
    Workspace ws(dir);
    members(ws);
  }
  Workspace ws(dir, &env);
  ASSERT_TRUE(ws.DBUSEAREA(true, "SOCIOS.DBF", "", true));
  WorkArea& t = ws.current();
  t.DBSETORDER(2);
  env.tableReads = 0;
  ASSERT_TRUE(t.ORDKEYGOTO(5));
  EXPECT_EQ(t.getText("NumSocio"), "0010");
  EXPECT_EQ(env.tableReads, 1);
}

// 10 000 members, one in ten inactive, in order of a name that does not
// follow the record numbers; built exclusively, then the files are shared.
class ManyMembersTest : public OrdersTest {
 protected:
  static constexpr uint32_t kMembers = 10000;
  void SetUp() override {
    OrdersTest::SetUp();
    Workspace ws(dir);
    ws.DBCREATE("SOCIOS.DBF", {{"NumSocio", 'C', 5, 0}, {"Nombre", 'C', 30, 0}, {"Inactivo", 'L', 1, 0},
                               {"Domicilio", 'C', 200, 0}});
    ASSERT_TRUE(ws.DBUSEAREA(true, "SOCIOS.DBF", "", false));
    WorkArea& t = ws.current();
    for (uint32_t n = 1; n <= kMembers; ++n) {
      t.DBAPPEND();
      t.put("NumSocio", std::to_string(100000 - n).substr(1));
      t.put("Nombre", "SOCIO " + std::to_string((n * 7919) % kMembers));
      t.put("Inactivo", n % 10 == 0);
    }
    t.ORDCONDSET("!DELETED()", false);
    t.ORDCREATE("SOCIOS", "NOMBRE", "SOCIOS->Nombre");
    t.ORDCONDSET("!DELETED()", false);
    t.ORDCREATE("SOCIOS", "NUMSOCIO", "SOCIOS->NumSocio");
  }
  static void hideInactive(WorkArea& t) {
    t.DBSETFILTER([](WorkArea& a) { return !a.getLogical("Inactivo"); }, "!SOCIOS->Inactivo");
  }
};

TEST_F(ManyMembersTest, AWalkReadsEachRecordOnceAndTheIndexAndTheFileSizeSeldom) {
  canalix::testing::CountingFileLayer env;
  Workspace ws(dir, &env);
  ASSERT_TRUE(ws.DBUSEAREA(true, "SOCIOS.DBF", "", true));
  WorkArea& t = ws.current();
  t.DBSETORDER(1);
  env.reset();
  std::string previous;
  uint32_t walked = 0;
  {
    const ReadBurst burst(t);
    for (t.DBGOTOP(); !t.Eof(); t.DBSKIP()) {
      ASSERT_LE(previous, t.getText("Nombre"));
      previous = t.getText("Nombre");
      ++walked;
    }
  }
  EXPECT_EQ(walked, kMembers);
  std::printf("walk of %u records: %ld table reads, %ld index reads, %ld looks at the table's size\n", walked,
              env.tableReads, env.indexReads, env.tableSizes);
  RecordProperty("walk_table_reads", int(env.tableReads));
  RecordProperty("walk_index_reads", int(env.indexReads));
  // One read per record; the index read leaf by leaf (a leaf holds dozens of
  // keys) with the change counter read again only every few milliseconds;
  // the file's size looked at when the walk starts and ends, not per step.
  EXPECT_EQ(env.tableReads, long(kMembers));
  EXPECT_LT(env.indexReads, long(kMembers) / 10);
  EXPECT_LE(env.tableSizes, 4);

  // Without a burst every step reads the change counter, and still no size.
  env.reset();
  walked = 0;
  for (t.DBGOTOP(); !t.Eof(); t.DBSKIP()) ++walked;
  EXPECT_EQ(walked, kMembers);
  EXPECT_LE(env.tableSizes, 4);
}

// A walk holds the shared index lock across its steps, but lets it go now
// and then: another copy appending (which changes the index) gets in while
// the walk goes on, and the walk's next counts see its record.
TEST_F(ManyMembersTest, ABurstOfReadsLetsAWritingCopyIn) {
  Workspace ws(dir);
  ASSERT_TRUE(ws.DBUSEAREA(true, "SOCIOS.DBF", "", true));
  WorkArea& t = ws.current();
  t.DBSETORDER(2);
  const ReadBurst burst(t);
  t.DBGOTOP();
  EXPECT_EQ(t.ORDKEYCOUNT(), kMembers);  // the burst holds the lock from here
  const pid_t pid = fork();
  if (pid == 0) {
    int rc = 1;
    try {
      Workspace other(dir);
      if (other.DBUSEAREA(true, "SOCIOS.DBF", "", true) && other.current().DBAPPEND()) {
        other.current().put("NumSocio", std::string("0000A"));
        other.DBCLOSEALL();
        rc = 0;
      }
    } catch (...) {
      rc = 3;
    }
    _exit(rc);
  }
  // Walk round the order until the other copy is done.
  int status = 0;
  long steps = 0;
  while (waitpid(pid, &status, WNOHANG) == 0 && steps < 50000000) {
    t.DBSKIP();
    if (t.Eof()) t.DBGOTOP();
    ++steps;
  }
  ASSERT_TRUE(WIFEXITED(status)) << "the other copy never got the index lock in " << steps << " steps";
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(t.ORDKEYCOUNT(), kMembers + 1);
  t.DBGOTOP();
  EXPECT_EQ(t.getText("NumSocio"), "0000 ");
  t.DBSKIP();
  EXPECT_EQ(t.getText("NumSocio"), "0000A");
}

TEST_F(ManyMembersTest, FilteredCountsReadTheTableInBulkAndAgreeWithTheWalk) {
  canalix::testing::CountingFileLayer env;
  Workspace ws(dir, &env);
  ASSERT_TRUE(ws.DBUSEAREA(true, "SOCIOS.DBF", "", true));
  WorkArea& t = ws.current();
  for (int order : {1, 2}) {
    SCOPED_TRACE(order);
    t.DBSETORDER(order);
    hideInactive(t);
    std::vector<uint32_t> walked;
    for (t.DBGOTOP(); !t.Eof(); t.DBSKIP()) walked.push_back(t.RECNO());
    ASSERT_EQ(walked.size(), kMembers - kMembers / 10);

    env.reset();
    EXPECT_EQ(t.ORDKEYCOUNT(), walked.size());
    // The table is 10 000 records of 237 bytes: a few reads of up to two megabytes.
    EXPECT_LE(env.tableReads, 4);

    // Positions far down the order, and the number of the record stood on.
    for (uint32_t n : {1u, 64u, 65u, 500u, 8999u, 9000u}) {
      SCOPED_TRACE(n);
      env.reset();
      ASSERT_TRUE(t.ORDKEYGOTO(n));
      EXPECT_EQ(t.RECNO(), walked[n - 1]);
      EXPECT_FALSE(t.getLogical("Inactivo"));
      EXPECT_LE(env.tableReads, 80);  // stepping record by record as far as 64 visible keys
      env.reset();
      EXPECT_EQ(t.ORDKEYNO(), n);
      EXPECT_LE(env.tableReads, 4);
    }
    EXPECT_FALSE(t.ORDKEYGOTO(9001));
    EXPECT_TRUE(t.Eof());

    // An inactive member stood on has no place among the visible ones.
    t.DBGOTO(10);
    EXPECT_EQ(t.ORDKEYNO(), 0u);
    // A scope narrows the bulk read to the records of its keys.
    if (order == 2) {
      t.ORDSCOPE(0, std::string("0000"));
      t.ORDSCOPE(1, std::string("0009"));
      env.reset();
      EXPECT_EQ(t.ORDKEYCOUNT(), 9u);  // "0000" to "0009", less "0000" (record 10000, inactive)
      EXPECT_LE(env.tableReads, 1);
    }
    t.DBCLEARFILTER();
  }
  // In record order the filter is applied to the whole table, in bulk too.
  t.DBSETORDER(0);
  hideInactive(t);
  t.DBGOTO(77);
  env.reset();
  EXPECT_EQ(t.visibleCount(), kMembers - kMembers / 10);
  EXPECT_LE(env.tableReads, 4);
  EXPECT_EQ(t.RECNO(), 77u);
  EXPECT_EQ(t.getText("Nombre"), "SOCIO " + std::to_string((77 * 7919) % kMembers) + std::string(30 - 10, ' '));
}

}  // namespace
}  // namespace canalix::store
