// The compound index file: tag headers byte for byte, leaf compression, and
// the tree kept right through many inserts and removals (checked against a
// plain sorted model, and read back by a second open of the file).
#include "store/cdx_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>

#include "store_fixture.h"

namespace canalix::store {
namespace {

using testing::ScratchDir;

class CdxFileTest : public ScratchDir {
 protected:
  std::unique_ptr<CdxFile> openIndex(bool readOnly = false) {
    int rc = 0;
    auto f = CdxFile::open(env, dir / "T.CDX", readOnly, rc);
    EXPECT_TRUE(f) << rc;
    return f;
  }
  static std::string key(int n, int width) {
    std::string k = std::to_string(n);
    k.resize(size_t(width), ' ');
    return k;
  }
  uint16_t u16(const std::string& b, size_t at) const { return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8); }
  uint32_t u32(const std::string& b, size_t at) const { return u16(b, at) | uint32_t(u16(b, at + 2)) << 16; }
  FileLayer env;
};

TEST_F(CdxFileTest, TagHeadersFollowTheLayout) {
  CdxFile::create(env, dir / "T.CDX");
  {
    auto f = openIndex();
    EXPECT_EQ(f->createTag("nombre", "SOCIOS->Nombre", "!DELETED()", 45, ' ', false, {{key(1, 45), 1}}), 1);
    EXPECT_EQ(f->createTag("PAGO", "str(SOCIOS->Pago,1)", "!DELETED()", 1, ' ', true, {}), 2);
    EXPECT_EQ(f->createTag("AAA", "SOCIOS->Nif", "", 10, ' ', false, {}), 3);  // numbered by creation, not by name
  }
  const std::string b = bytes("T.CDX");
  ASSERT_EQ(b.size() % 512, 0u);
  EXPECT_EQ(uint8_t(b[14]), 0xE0);  // the directory
  EXPECT_EQ(u16(b, 12), 10);
  auto f = openIndex(true);
  const auto& tags = f->tags();
  ASSERT_EQ(tags.size(), 3u);
  EXPECT_EQ(tags[0].name, "NOMBRE");
  EXPECT_EQ(tags[1].name, "PAGO");
  EXPECT_EQ(tags[2].name, "AAA");
  EXPECT_LT(tags[0].header, tags[1].header);
  EXPECT_EQ(f->tagNumber("pago"), 2);
  EXPECT_EQ(f->tagNumber("NADA"), 0);

  const std::string h = b.substr(tags[0].header, 1024);
  EXPECT_EQ(u32(h, 0) % 512, 0u);
  EXPECT_EQ(u16(h, 12), 45);
  EXPECT_EQ(uint8_t(h[14]), 0x68);  // compact, compound, FOR condition
  EXPECT_EQ(uint8_t(h[15]), 1);
  EXPECT_EQ(u16(h, 502), 0);
  EXPECT_EQ(u16(h, 504), 15);  // FOR text after the key text and its 0x00
  EXPECT_EQ(u16(h, 506), 11);
  EXPECT_EQ(u16(h, 508), 0);
  EXPECT_EQ(u16(h, 510), 15);
  EXPECT_EQ(h.substr(512, 26), std::string("SOCIOS->Nombre\0!DELETED()\0", 26));
  EXPECT_EQ(h.substr(16, 486), std::string(486, '\0'));
  const std::string d = b.substr(tags[1].header, 1024);
  EXPECT_EQ(u16(d, 502), 1);
  EXPECT_EQ(uint8_t(b[tags[2].header + 14]), 0x60);
  EXPECT_EQ(tags[0].keyExpression, "SOCIOS->Nombre");
  EXPECT_EQ(tags[0].forExpression, "!DELETED()");

  // The one-key leaf of NOMBRE: entry of 3 bytes, 6 bits for each count, the
  // key "1" stored alone at the end of the page with 44 trailing blanks dropped.
  const std::string leaf = b.substr(u32(h, 0), 512);
  EXPECT_EQ(u16(leaf, 0), 3);  // root and leaf
  EXPECT_EQ(u16(leaf, 2), 1);
  EXPECT_EQ(u32(leaf, 4), 0xFFFFFFFFu);
  EXPECT_EQ(u16(leaf, 12), 488 - 3 - 1);
  EXPECT_EQ(uint8_t(leaf[20]), 12);
  EXPECT_EQ(uint8_t(leaf[21]), 6);
  EXPECT_EQ(uint8_t(leaf[22]), 6);
  EXPECT_EQ(uint8_t(leaf[23]), 3);
  const uint32_t entry = uint8_t(leaf[24]) | uint8_t(leaf[25]) << 8 | uint8_t(leaf[26]) << 16;
  EXPECT_EQ(entry & 0xFFF, 1u);          // record number
  EXPECT_EQ((entry >> 12) & 63, 0u);     // duplicate count
  EXPECT_EQ((entry >> 18) & 63, 44u);    // trailing blanks
  EXPECT_EQ(leaf[511], '1');
}

// A leaf entry takes from the previous key only bytes the page stores: never
// the previous key's trailing blanks, which a reader rebuilding keys from
// the stored bytes alone would take for zero bytes.
TEST_F(CdxFileTest, DuplicateCountsStayWithinThePreviousKeysStoredBytes) {
  CdxFile::create(env, dir / "T.CDX");
  const std::vector<IndexEntry> keys = {{"A     ", 1}, {"A  B  ", 2}, {"AB    ", 3}, {"ABC   ", 4}};
  {
    auto f = openIndex();
    f->createTag("T", "T->K", "", 6, ' ', false, keys);
  }
  auto f = openIndex(true);
  const std::string b = bytes("T.CDX");
  const std::string leaf = b.substr(u32(b, f->tags()[0].header), 512);
  ASSERT_EQ(u16(leaf, 2), 4);
  // Six-byte keys: 3 bits for each count, 18 for the record number.
  ASSERT_EQ(uint8_t(leaf[20]), 18);
  ASSERT_EQ(uint8_t(leaf[21]), 3);
  ASSERT_EQ(uint8_t(leaf[23]), 3);
  struct Entry {
    uint32_t recno;
    int dup, trail;
  } expected[] = {
      {1, 0, 5},  // "A"
      {2, 1, 2},  // "  B": the blanks after A are stored here, not taken from "A"'s dropped ones
      {3, 1, 4},  // "B"
      {4, 2, 3},  // "C"
  };
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const uint32_t e = uint8_t(leaf[24 + 3 * i]) | uint8_t(leaf[25 + 3 * i]) << 8 | uint8_t(leaf[26 + 3 * i]) << 16;
    EXPECT_EQ(e & 0x3FFFF, expected[i].recno);
    EXPECT_EQ(int((e >> 18) & 7), expected[i].dup);
    EXPECT_EQ(int((e >> 21) & 7), expected[i].trail);
  }
  EXPECT_EQ(leaf.substr(506), "CB  BA");
  EXPECT_EQ(u16(leaf, 12), 488 - 4 * 3 - 6);
  f->setFill(1, ' ');
  EXPECT_EQ(f->entries(1), keys);
}

// Debian's libdbd-xbase-perl (XBase::Index), a CDX reader written without
// any of our code, reads back every key and record number of a tag whose
// keys share blanks with keys that end in them, as RECIBOS keys do.
TEST_F(CdxFileTest, AnIndependentReaderReadsEveryKeyBack) {
  if (std::system("perl -MXBase::Index -e 1 2>/dev/null") != 0) GTEST_SKIP() << "libdbd-xbase-perl is not installed";
  std::vector<IndexEntry> keys;
  uint32_t recno = 0;
  for (int a = 1; a <= 40; ++a)
    for (const char* tail : {"", "  B", " C", "   2013 01"}) keys.push_back({std::to_string(a) + tail, ++recno});
  for (IndexEntry& e : keys) e.key.resize(14, ' ');
  std::sort(keys.begin(), keys.end(), entryLess);
  CdxFile::create(env, dir / "T.CDX");
  openIndex()->createTag("CLAVE", "T->Clave", "", 14, ' ', false, keys);

  writeBytes("read.pl", R"PL(
use XBase::Index;
my $i = XBase::Index->new($ARGV[0], 'tag' => 'CLAVE', 'type' => 'C') or die XBase::Index->errstr;
$i->prepare_select;
while (my ($k, $r) = $i->fetch) { $k =~ s/ +$//; print $r, ':', unpack('H*', $k), "\n"; }
)PL");
  const std::string command = "perl " + (dir / "read.pl").string() + " " + (dir / "T.CDX").string();
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buffer[4096];
  while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  ASSERT_EQ(::pclose(pipe), 0) << out;

  std::string expected;
  for (const IndexEntry& e : keys) {
    std::string hex;
    for (unsigned char c : e.key.substr(0, e.key.find_last_not_of(' ') + 1)) {
      static const char kDigits[] = "0123456789abcdef";
      hex += kDigits[c >> 4];
      hex += kDigits[c & 15];
    }
    expected += std::to_string(e.recno) + ":" + hex + "\n";
  }
  EXPECT_EQ(out, expected);
}

TEST_F(CdxFileTest, RandomInsertsAndRemovalsKeepTheTreeInOrder) {
  CdxFile::create(env, dir / "T.CDX");
  auto f = openIndex();
  std::mt19937 rng(7);
  std::vector<IndexEntry> initial;
  std::set<std::pair<std::string, uint32_t>> model;
  // Wide keys sharing prefixes, and record numbers past 16 bits so leaves widen.
  auto makeKey = [&](uint32_t n) { return "CLAVE" + key(int(n % 977), 40); };
  for (uint32_t r = 1; r <= 3000; ++r) {
    initial.push_back({makeKey(r * 7919), r});
    model.insert({initial.back().key, r});
  }
  std::sort(initial.begin(), initial.end(), entryLess);
  const int order = f->createTag("K", "K", "", 45, ' ', false, initial);
  std::vector<std::pair<std::string, uint32_t>> live(model.begin(), model.end());
  for (int step = 0; step < 4000; ++step) {
    if (rng() % 3 != 0 || live.empty()) {
      const uint32_t r = 70000 + uint32_t(step);
      const IndexEntry e{makeKey(rng()), r};
      f->insert(order, e);
      model.insert({e.key, e.recno});
      live.push_back({e.key, e.recno});
    } else {
      const size_t i = rng() % live.size();
      f->remove(order, {live[i].first, live[i].second});
      model.erase(live[i]);
      live[i] = live.back();
      live.pop_back();
    }
  }
  std::vector<IndexEntry> expected;
  for (const auto& [k, r] : model) expected.push_back({k, r});
  EXPECT_EQ(f->entries(order), expected);
  auto again = openIndex(true);  // a second copy reads the pages from disk
  EXPECT_EQ(again->entries(again->tagNumber("K")), expected);
  EXPECT_EQ(bytes("T.CDX").size() % 512, 0u);
}

TEST_F(CdxFileTest, RemovingEveryKeyLeavesAnEmptyTagThatGrowsAgain) {
  CdxFile::create(env, dir / "T.CDX");
  auto f = openIndex();
  std::vector<IndexEntry> all;
  for (uint32_t r = 1; r <= 500; ++r) all.push_back({key(int(r), 10), r});
  std::sort(all.begin(), all.end(), entryLess);
  const int order = f->createTag("K", "K", "", 10, ' ', false, all);
  for (const IndexEntry& e : all) f->remove(order, e);
  EXPECT_TRUE(f->entries(order).empty());
  const std::string emptied = bytes("T.CDX");
  EXPECT_NE(u32(emptied, 4), 0u) << "emptied pages go to the free list";
  for (const IndexEntry& e : all) f->insert(order, e);
  EXPECT_EQ(f->entries(order), all);
  const std::string regrown = bytes("T.CDX");
  EXPECT_EQ(u32(regrown, 4), 0u) << "freed pages are taken before the file grows";
  // Pages split on insert are half full, so a few more than the packed build.
  EXPECT_LE(regrown.size(), emptied.size() + 4 * 512);
}

TEST_F(CdxFileTest, ChangesOfAnotherCopyAreSeenThroughTheCounter) {
  CdxFile::create(env, dir / "T.CDX");
  auto a = openIndex();
  const int order = a->createTag("K", "K", "", 4, ' ', false, {{"0001", 1}});
  auto b = openIndex();
  EXPECT_EQ(b->entries(order).size(), 1u);
  const std::string before = bytes("T.CDX").substr(8, 4);
  a->insert(order, {"0002", 2});
  EXPECT_NE(bytes("T.CDX").substr(8, 4), before);
  EXPECT_EQ(b->entries(order), (std::vector<IndexEntry>{{"0001", 1}, {"0002", 2}}));
}

TEST_F(CdxFileTest, DamagedIndexFilesAreRefused) {
  CdxFile::create(env, dir / "T.CDX");
  {
    auto f = openIndex();
    f->createTag("K", "K", "", 4, ' ', false, {});
  }
  const std::string good = bytes("T.CDX");
  // The directory takes pages 0 to 2; the one tag's header starts at 1536.
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
  } cases[] = {
      {"1024 bytes only", [](std::string& b) { b.resize(1024); }},
      {"root not on a page", [](std::string& b) { b[0] = 7; }},
      {"key length over 240", [&](std::string& b) { b[1536 + 12] = char(241); }},
      {"expression outside the header", [&](std::string& b) { b[1536 + 509] = 2; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string b = good;
    c.damage(b);
    writeBytes("T.CDX", b);
    int rc = 0;
    try {
      CdxFile::open(env, dir / "T.CDX", true, rc);
      ADD_FAILURE() << "opened";
    } catch (const EngineError& e) {
      EXPECT_EQ(e.genCode(), 32);
      EXPECT_EQ(e.subCode(), 1012);
    }
    EXPECT_EQ(bytes("T.CDX"), b);
  }
}

// A leaf header whose field widths fill the whole entry with a field of no
// bits at all is damage, refused as such rather than decoded.
TEST_F(CdxFileTest, LeafHeadersWithAnEmptyFieldAreRefused) {
  CdxFile::create(env, dir / "T.CDX");
  openIndex()->createTag("K", "K", "", 4, ' ', false, {{"0001", 1}});
  const std::string good = bytes("T.CDX");
  const uint32_t leaf = u32(good, 1536);  // the one tag's root, a leaf
  struct Case {
    int recBits, dupBits, trailBits;
  } cases[] = {{40, 24, 0}, {32, 32, 0}, {64, 0, 0}, {0, 32, 32}, {62, 0, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.recBits) + "/" + std::to_string(c.dupBits) + "/" + std::to_string(c.trailBits));
    std::string b = good;
    b[leaf + 20] = char(c.recBits);
    b[leaf + 21] = char(c.dupBits);
    b[leaf + 22] = char(c.trailBits);
    b[leaf + 23] = 8;
    writeBytes("T.CDX", b);
    auto f = openIndex(true);
    try {
      f->entries(1);
      ADD_FAILURE() << "read";
    } catch (const EngineError& e) {
      EXPECT_EQ(e.genCode(), 32);
      EXPECT_EQ(e.subCode(), 1012);
      EXPECT_EQ(e.file(), (dir / "T.CDX").string());
    }
  }
}

// Two interior pages pointing at each other: re-creating the tag and
// rebuilding it, which free the old tree, refuse the file and leave it as it was.
TEST_F(CdxFileTest, FreeingATreeWithACycleIsRefused) {
  CdxFile::create(env, dir / "T.CDX");
  std::vector<IndexEntry> all;
  for (uint32_t r = 1; r <= 500; ++r) all.push_back({key(int(r), 10), r});
  std::sort(all.begin(), all.end(), entryLess);
  openIndex()->createTag("K", "K", "", 10, ' ', false, all);
  std::string b = bytes("T.CDX");
  const uint32_t root = u32(b, 1536);
  ASSERT_EQ(u16(b, root), 1) << "an interior root";
  ASSERT_GE(u16(b, root + 2), 2);
  const size_t firstChild = 12 + 10 + 4;  // after the first key and its record number, big-endian
  const uint32_t child = uint32_t(uint8_t(b[root + firstChild])) << 24 | uint32_t(uint8_t(b[root + firstChild + 1])) << 16 |
                         uint32_t(uint8_t(b[root + firstChild + 2])) << 8 | uint8_t(b[root + firstChild + 3]);
  // The first child becomes an interior page with the root's keys, whose first child is the root.
  std::string page = b.substr(root, 512);
  page[0] = 0;
  for (int i = 0; i < 4; ++i) page[firstChild + size_t(i)] = char(root >> (8 * (3 - i)));
  b.replace(child, 512, page);
  writeBytes("T.CDX", b);
  for (const char* how : {"re-created", "rebuilt"}) {
    SCOPED_TRACE(how);
    auto f = openIndex();
    try {
      if (std::string(how) == "rebuilt")
        f->rebuild(1, all);
      else
        f->createTag("K", "K", "", 10, ' ', false, all);
      ADD_FAILURE() << "freed";
    } catch (const EngineError& e) {
      EXPECT_EQ(e.genCode(), 32);
      EXPECT_EQ(e.subCode(), 1012);
      EXPECT_EQ(e.file(), (dir / "T.CDX").string());
    }
    f.reset();
    EXPECT_EQ(bytes("T.CDX"), b);
  }
}

}  // namespace
}  // namespace canalix::store
