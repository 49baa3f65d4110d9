// The building of tags (ORDCREATE, the batch of createTags, the rebuild of a
// pack) must write the very bytes the former builder wrote: leaves packed full
// one after another, then the interior levels. The expected files are known by
// their size and FNV-1a hash, taken from the builder as it stood before the
// build was made a one-pass, externally sorted one, over the same rows.
#include <gtest/gtest.h>

#include <random>

#include "store/entry_sorter.h"
#include "store/file_layer.h"
#include "store/julian.h"
#include "store/work_folder.h"
#include "store_fixture.h"

namespace canalix::store {
namespace {

using testing::ScratchDir;

struct BuildTag {
  const char* name;
  const char* key;
  bool descending;
};
// Every kind of key: text with blanks and shared prefixes, descending, STR,
// dates (0 as fill), numbers with negatives, a long key of 240, logicals.
const BuildTag kBuildTags[] = {
    {"NOMBRE", "Nombre", false},     {"NUMSOCIO", "NumSocio", true}, {"SUP", "str(Superfi,7,2)", true},
    {"FECHA", "Fecha", false},       {"NUM", "Superfi", false},      {"MIX", "NumSocio+Nombre", false},
    {"LARGO", "Texto", false},       {"ACTIVO", "Activo", true},
};

// T.DBF with `rows` records of std::mt19937 values taken raw (the same on
// every platform).
void fillBuildTable(Workspace& ws, int rows) {
  ws.DBCREATE("T.DBF", {{"Nombre", 'C', 45, 0}, {"NumSocio", 'C', 4, 0}, {"Superfi", 'N', 7, 2},
                        {"Fecha", 'D', 8, 0},   {"Activo", 'L', 1, 0},   {"Texto", 'C', 240, 0}});
  ws.DBUSEAREA(true, "T.DBF", "", false, false, OpenIndex::kNone);
  WorkArea& t = ws.current();
  std::mt19937 rng(7);
  const char* words[] = {"", "GARCIA", "GARCIA LOPEZ", "GARCIA LOPEZ JUAN", "PEREZ", "PEREZ  ", "Z", "ZZZZ ZZZZ"};
  for (int i = 0; i < rows; ++i) {
    t.DBAPPEND();
    std::string name = words[rng() % 8];
    if (rng() % 3 == 0) name += " " + std::to_string(rng() % 50);
    t.put("Nombre", name);
    t.put("NumSocio", rng() % 5 == 0 ? std::string() : std::to_string(rng() % 9999));
    t.put("Superfi", double(int(rng() % 200000) - 100000) / 100);
    t.put("Fecha", rng() % 6 == 0 ? Date{} : makeDate(1990 + int(rng() % 40), 1 + int(rng() % 12), 1 + int(rng() % 28)));
    t.put("Activo", rng() % 2 == 0);
    t.put("Texto", std::string(size_t(rng() % 230), 'A') + std::to_string(rng() % 1000));
  }
  ws.DBCLOSEALL();
}

// Deletes every seventh record and packs: every tag rebuilt.
void packBuildTable(Workspace& ws) {
  ws.DBUSEAREA(true, "T.DBF", "", false);
  WorkArea& t = ws.current();
  t.DBSETORDER(0);
  for (uint32_t n = 1; n <= t.LASTREC(); n += 7) {
    t.DBGOTO(n);
    t.DBDELETE();
  }
  t.DBPACK();
  ws.DBCLOSEALL();
}

uint64_t fnv1a(const std::string& bytes) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ull;
  return h;
}

struct Expected {
  int rows;
  uint64_t built;
  size_t builtSize;
  uint64_t packed;
  size_t packedSize;
};
// From the former builder. 6000 rows pass 4096, where the record numbers of
// the 45- and 240-byte keys need a wider entry.
const Expected kExpected[] = {
    {0, 0x698cad765c6cd4daull, 13824, 0x62b40af7975904d2ull, 13824},
    {1, 0x099918c91338651bull, 13824, 0xfc513a62f3a36911ull, 13824},
    {300, 0xe4ba9cafe7e1f866ull, 34304, 0x50ea46decbebfc1bull, 34304},
    {6000, 0x5e6add5471df1830ull, 391680, 0xddc3369b0039327dull, 391680},
};

class CdxBuildTest : public ScratchDir {
 protected:
  void TearDown() override {
    setTagBuildMemory(24u << 20);
    ScratchDir::TearDown();
  }
  // Builds the tags one ORDCREATE at a time, or all through createTags.
  void build(int rows, bool batch) {
    std::filesystem::remove(dir / "T.DBF");
    std::filesystem::remove(dir / "T.CDX");
    Workspace ws(dir);
    fillBuildTable(ws, rows);
    ws.DBUSEAREA(true, "T.DBF", "", false, false, OpenIndex::kNone);
    WorkArea& t = ws.current();
    std::vector<NewTag> wanted;
    for (const BuildTag& tag : kBuildTags) {
      if (batch) {
        wanted.push_back({tag.name, tag.key, "!DELETED()", tag.descending});
        continue;
      }
      t.ORDCONDSET("!DELETED()", tag.descending);
      t.ORDCREATE("T", tag.name, tag.key);
    }
    if (batch) t.createTags("T", wanted);
    EXPECT_EQ(t.INDEXORD(), int(std::size(kBuildTags)));
    ws.DBCLOSEALL();
  }
  void expectFormerBytes(bool batch) {
    for (const Expected& e : kExpected) {
      SCOPED_TRACE(e.rows);
      build(e.rows, batch);
      EXPECT_EQ(bytes("T.CDX").size(), e.builtSize);
      EXPECT_EQ(fnv1a(bytes("T.CDX")), e.built);
      Workspace ws(dir);
      packBuildTable(ws);
      EXPECT_EQ(bytes("T.CDX").size(), e.packedSize);
      EXPECT_EQ(fnv1a(bytes("T.CDX")), e.packed);
    }
  }
};

TEST_F(CdxBuildTest, EachTagBuiltAloneWritesTheFormerBytes) { expectFormerBytes(false); }

TEST_F(CdxBuildTest, TagsBuiltTogetherWriteTheFormerBytes) { expectFormerBytes(true); }

TEST_F(CdxBuildTest, KeysSortedThroughRunsOnDiskWriteTheFormerBytesAndLeaveNoRun) {
  auto runFiles = [] {
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(privateWorkFolder()))
      n += entry.path().filename().string().starts_with("ORDEN") ? 1 : 0;
    return n;
  };
  const int before = runFiles();
  setTagBuildMemory(64 * 1024);  // some twenty runs per tag over 6000 rows
  expectFormerBytes(true);
  expectFormerBytes(false);
  EXPECT_EQ(runFiles(), before);
}

TEST_F(CdxBuildTest, TheSorterHandsOutEveryEntryInIndexOrder) {
  FileLayer env;
  std::mt19937 rng(11);
  for (const size_t spillEvery : {size_t(0), size_t(1), size_t(97), size_t(1000)}) {
    SCOPED_TRACE(spillEvery);
    EntrySorter sorter(env, 3);
    std::vector<IndexEntry> expected;
    for (size_t i = 0; i < 2500; ++i) {
      // Few distinct keys, so that record numbers decide, some above 2^24.
      IndexEntry e{std::string(1, char('A' + rng() % 3)) + char(rng() % 256) + char(0xFF), uint32_t(rng())};
      sorter.add(e.key, e.recno);
      expected.push_back(e);
      if (spillEvery && i % spillEvery == 0) sorter.spill();
    }
    std::sort(expected.begin(), expected.end(), entryLess);
    std::vector<IndexEntry> got;
    EntrySource next = sorter.sorted();
    for (IndexEntry e; next(e);) got.push_back(e);
    EXPECT_EQ(got, expected);
  }
}

TEST_F(CdxBuildTest, ARunThatCannotBeWrittenStopsTheBuildWithTheIndexAsItWas) {
  struct FailingRuns : FileLayer {
    int write(int fd, uint64_t offset, const void* buf, size_t n) override {
      char path[64];
      std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
      const std::string target = std::filesystem::read_symlink(path).filename().string();
      if (target.starts_with("ORDEN")) return ENOSPC;
      return FileLayer::write(fd, offset, buf, n);
    }
  } env;
  build(300, true);
  const std::string before = bytes("T.CDX");
  setTagBuildMemory(1024);
  Workspace ws(dir, &env);
  ws.DBUSEAREA(true, "T.DBF", "", false);
  expectError([&] { ws.current().ORDCREATE("T", "NOMBRE", "Nombre"); }, err::kWrite, err::kWriteSub);
  ws.DBCLOSEALL();
  EXPECT_EQ(bytes("T.CDX"), before);
}

}  // namespace
}  // namespace canalix::store

namespace canalix::store {
namespace {

// Inserts that fit their leaf are made without decoding it key by key, and
// a leaf that overflows is split in its bytes; the file must come out as the
// decoded path writes it, through splits (of leaves, of their parents, of the
// root), removals, record numbers that widen the entries, keys sharing long
// prefixes, keys all fill and keys of digits as the receipts' tags hold. The
// in-place file takes part of its changes in bursts (changed pages written
// once per batch), which must not change a byte either.
TEST_F(CdxBuildTest, InsertsInPlaceWriteWhatTheDecodedPathWrites) {
  struct Restore {
    ~Restore() { setLeafInsertInPlace(true); }
  } restore;
  FileLayer env;
  const std::filesystem::path a = dir / "A.CDX", b = dir / "B.CDX";
  CdxFile::create(env, a);
  CdxFile::create(env, b);
  int rc = 0;
  auto fa = CdxFile::open(env, a, false, rc), fb = CdxFile::open(env, b, false, rc);
  ASSERT_TRUE(fa && fb);
  const std::vector<int> lengths = {4, 11, 45};
  std::vector<int> orders;
  for (const int keyLength : lengths) {
    orders.push_back(fa->createTag("K" + std::to_string(keyLength), "K", "", keyLength, ' ', false, {}));
    fb->createTag("K" + std::to_string(keyLength), "K", "", keyLength, ' ', false, {});
  }
  // A burst steps the change counter once per batch: the files agree in
  // everything else.
  auto same = [&] {
    std::string x = bytes("A.CDX"), y = bytes("B.CDX");
    if (x.size() < 12 || y.size() < 12) return x == y;
    x.replace(8, 4, 4, '\0');
    y.replace(8, 4, 4, '\0');
    return x == y;
  };
  std::mt19937 rng(5);
  std::vector<std::pair<int, IndexEntry>> live;
  constexpr int kSteps = 12000;
  for (int step = 0; step < kSteps; ++step) {
    // A burst over some stretches of the run, across several changes.
    if (step % 1000 == 0) fa->beginWriteBurst();
    if (step % 1000 == 700) fa->endWriteBurst();
    const size_t which = size_t(step) % lengths.size();
    const int order = orders[which], keyLength = lengths[which];
    if (rng() % 4 == 0 && !live.empty()) {
      const size_t i = rng() % live.size();
      for (bool inPlace : {true, false}) {
        setLeafInsertInPlace(inPlace);
        (inPlace ? fa : fb)->remove(live[i].first, live[i].second);
      }
      live[i] = live.back();
      live.pop_back();
      continue;
    }
    std::string key;
    if (keyLength == 11)
      key = std::to_string(20000 + rng() % 20000) + std::to_string(2000 + rng() % 15) + std::to_string(10 + rng() % 3);
    else if (rng() % 10 != 0)
      key = "GARCIA " + std::to_string(rng() % 300);
    key.resize(size_t(keyLength), ' ');
    // Record numbers past 2^12 and 2^16 widen the entries of the 45-byte keys.
    const IndexEntry e{key, step < kSteps / 2 ? uint32_t(step + 1) : uint32_t(step) * 37};
    for (bool inPlace : {true, false}) {
      setLeafInsertInPlace(inPlace);
      (inPlace ? fa : fb)->insert(order, e);
    }
    live.push_back({order, e});
    if (step % 500 == 0 && !fa->holdingChanges()) {
      ASSERT_TRUE(same()) << "paso " << step;
    }
  }
  fa->endWriteBurst();
  EXPECT_TRUE(same());
  for (int order : orders) EXPECT_TRUE(fa->verify(order).empty()) << order;
  EXPECT_TRUE(fa->audit().empty());
}

}  // namespace
}  // namespace canalix::store
