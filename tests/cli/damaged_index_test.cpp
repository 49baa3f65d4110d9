// Damaged index files, one kind per row: check reports each; the start-up
// and canalix-cli init each put the damaged file aside byte for byte and
// build it again, after which a row is appended and check finds nothing.
// Without exclusive use of the data directory nothing is renamed and the
// error names the index file.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cli_run.h"
#include "common/child_process.h"
#include "shell/startup.h"
#include "store/cdx_file.h"
#include "store/data_dir_lock.h"
#include "store/julian.h"
#include "store/store_fixture.h"
#include "store/table_engine.h"
#include "store/table_orders.h"
#include "ui/scripted_port.h"

namespace canalix {
namespace {

namespace fs = std::filesystem;
using testing::cli;
using testing::run;

// Page size the damages use for whole pages: the zeroed directory, the appended free pages, and
// the offsets placed past the end of the file.
constexpr uint32_t kPage = 512;

// Reads four bytes little-endian. The damages use it for the words at file offsets 0 and 4, for
// the word at a tag's header offset and for the links of appended free pages.
uint32_t le32(const std::string& b, size_t at) {
  return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
         uint32_t(uint8_t(b[at + 3])) << 24;
}
void putLe32(std::string& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = char((v >> (8 * i)) & 0xFF);
}
// Big-endian counterpart. Child pointers inside interior pages are read and written in this byte
// order, unlike the little-endian words used elsewhere.
uint32_t be32(const std::string& b, size_t at) {
  return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 | uint32_t(uint8_t(b[at + 2])) << 8 |
         uint32_t(uint8_t(b[at + 3]));
}
void putBe32(std::string& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = char((v >> (8 * (3 - i))) & 0xFF);
}

// Where the pages of CAJA.CDX lie: its two tags (FECHA, FECHA2; 8-byte keys).
struct Layout {
  // File offsets of each tag's header page and of its tree's root page, filled in tag order from
  // CdxFile::tags() in makeData.
  uint32_t header[2];
  uint32_t root[2];
};
// The child pointer of entry `i` of the interior page at `page` (8-byte keys).
size_t childAt(uint32_t page, int i) { return page + 12 + size_t(i) * 16 + 12; }

// kind is the label shown through SCOPED_TRACE. apply edits a copy of the clean bytes in place and
// uses the layout to find the pages it breaks.
struct Damage {
  const char* kind;
  std::function<void(std::string& cdx, const Layout& at)> apply;
};

// Every entry must change the bytes, which the first test asserts. The order matters, because the
// second test takes entry 3 by its index.
const std::vector<Damage> kDamages = {
    {"directorio de etiquetas a cero",
     [](std::string& cdx, const Layout&) { std::fill_n(cdx.begin() + le32(cdx, 0), kPage, '\0'); }},
    {"dos etiquetas con el mismo árbol", [](std::string& cdx, const Layout& at) { putLe32(cdx, at.header[1], at.root[0]); }},
    {"dos etiquetas que comparten una hoja",
     [](std::string& cdx, const Layout& at) { putBe32(cdx, childAt(at.root[1], 0), be32(cdx, childAt(at.root[0], 0))); }},
    {"lista libre que empieza en una página viva", [](std::string& cdx, const Layout& at) { putLe32(cdx, 4, at.root[0]); }},
    {"lista libre que llega a una página viva",
     [](std::string& cdx, const Layout& at) {
       // A fresh page is appended at the old end of the file, and its first word links on to the
       // live root of the second tag. Offset 4 is pointed at the new page, so the chain reaches a
       // live page one step in.
       std::string free(kPage, '\0');
       putLe32(free, 0, at.root[1]);
       putLe32(cdx, 4, uint32_t(cdx.size()));
       cdx += free;
     }},
    {"lista libre en ciclo",
     [](std::string& cdx, const Layout&) {
       // Two pages are appended: a at the old size and b one page later. Each links to the other
       // and offset 4 starts at a, so following the links never ends. For example, with a
       // 9216-byte file, a = 9216 and b = 9728.
       const uint32_t a = uint32_t(cdx.size()), b = a + kPage;
       cdx.resize(cdx.size() + 2 * kPage, '\0');
       putLe32(cdx, a, b);
       putLe32(cdx, b, a);
       putLe32(cdx, 4, a);
     }},
    {"lista libre fuera del archivo",
     [](std::string& cdx, const Layout&) { putLe32(cdx, 4, uint32_t(cdx.size() + 8 * kPage)); }},
    {"condición FOR perdida",
     [](std::string& cdx, const Layout& at) {
       // The 16-bit little-endian value at h+504 is added to h + kPage to find a span, and as many
       // bytes as the text !DELETED() has are zeroed there.
       const uint32_t h = at.header[0];
       const size_t forAt = h + kPage + (uint8_t(cdx[h + 504]) | uint8_t(cdx[h + 505]) << 8);
       std::fill_n(cdx.begin() + long(forAt), std::string("!DELETED()").size(), '\0');
       // Bytes 506 and 507 become the 16-bit value 1 and bit 0x08 of byte h+14 is cleared.
       // Together with the blanked span, these edits make up the damage the label names.
       cdx[h + 506] = 1;
       cdx[h + 507] = 0;
       cdx[h + 14] = char(uint8_t(cdx[h + 14]) & ~0x08);
     }},
    {"dirección cambiada", [](std::string& cdx, const Layout& at) { cdx[at.header[0] + 502] = 0; }},
    {"expresión de clave errónea",
     [](std::string& cdx, const Layout& at) { cdx.replace(at.header[1] + kPage, 11, "CAJA->Fecho"); }},
    {"hoja con 0xFFFF claves",
     [](std::string& cdx, const Layout& at) {
       // The leaf is child 0 of the first tag's root, read big-endian like any child pointer. Its
       // bytes 2 and 3 both become 0xFF, the 0xFFFF the label names.
       const uint32_t leaf = be32(cdx, childAt(at.root[0], 0));
       cdx[leaf + 2] = cdx[leaf + 3] = '\xFF';
     }},
    {"bucle de páginas",
     [](std::string& cdx, const Layout& at) { putBe32(cdx, childAt(at.root[0], 1), at.root[0]); }},
};

// makeData must run before any damage is applied, because the layout depends on how its 400 rows
// were laid out in CAJA.CDX.
class DamagedIndex : public store::testing::ScratchDir {
 protected:
  // A data directory made by init whose cash book has rows enough for trees
  // of two levels; the layout of its CAJA.CDX.
  Layout makeData(const fs::path& data) {
    // init lays out every table and index empty. The rows added afterwards give CAJA.CDX trees of
    // more than one page.
    EXPECT_EQ(run(cli("init " + data.string())).exitCode, 0);
    {
      // The workspace closes at the end of this block, before the index file is opened on its own
      // below, so the tags are read from what was committed.
      store::Workspace ws(data);
      EXPECT_TRUE(ws.DBUSEAREA(true, "CAJA.DBF", "CAJA", false));
      store::WorkArea& caja = ws.area("CAJA");
      // One row per day from 1 January 2013, so the dates are distinct and ascending.
      for (int i = 0; i < 400; ++i) {
        caja.DBAPPEND();
        caja.put("Fecha", store::Date{store::julianFromYmd(2013, 1, 1) + i});
        caja.put("Concepto", "PAGO RECIBO " + std::to_string(i));
        caja.put("Importe", 10.0 + i);
        caja.put("Tipo", 1.0);
      }
      caja.DBCOMMIT();
      shell::clearFirstRunFlag(ws);  // a directory already started once
    }
    // tags().at() throws if the file comes back with fewer than two tags, which ends the test
    // there.
    store::FileLayer env;
    int rc = 0;
    const auto index = store::CdxFile::open(env, data / "CAJA.CDX", true, rc);
    Layout at{};
    for (int t = 0; t < 2; ++t) {
      at.header[t] = index->tags().at(size_t(t)).header;
      at.root[t] = index->tags().at(size_t(t)).root;
    }
    return at;
  }

  // A row appended to the cash book as a running copy appends it.
  static void appendRow(store::WorkArea& caja) {
    // Only three fields are set here. Tipo stays blank, unlike in the rows makeData writes.
    ASSERT_TRUE(caja.DBAPPEND());
    caja.put("Fecha", store::makeDate(2014, 3, 14));
    caja.put("Concepto", std::string("ARQUEO"));
    caja.put("Importe", 5.0);
    // The later check must count 401 rows, so this row has to be committed to the file.
    caja.DBRUNLOCK();
    caja.DBCOMMIT();
  }

  static std::string fileBytes(const fs::path& p) { return testing::readFile(p); }
  static void putBytes(const fs::path& p, const std::string& b) {
    // Truncating in binary mode leaves the file holding exactly the given bytes, with no newline
    // translation.
    std::ofstream(p, std::ios::binary | std::ios::trunc) << b;
  }
};

TEST_F(DamagedIndex, EachKindIsReportedByCheckAndSetAsideAndBuiltAgainByStartUpAndByInit) {
  const fs::path pristine = dir / "limpio";
  const Layout at = makeData(pristine);
  // The clean directory must pass check before any damage, or the failures below would say nothing
  // about the damage.
  ASSERT_EQ(run(cli("check " + pristine.string())).exitCode, 0);
  // Distinct roots are needed, because the shared-tree and shared-leaf damages copy one tag's
  // pointer into the other and would otherwise change nothing.
  ASSERT_NE(at.root[0], at.root[1]);
  // Both trees have an interior root with two children at least.
  const std::string clean = fileBytes(pristine / "CAJA.CDX");
  // A root whose first byte has bit 2 set fails here. Several damages read child entries 0 and 1
  // of a root, which only an interior page has.
  for (int t = 0; t < 2; ++t) ASSERT_EQ(uint8_t(clean[at.root[t]]) & 2, 0) << "a tag of one leaf";

  for (const Damage& d : kDamages) {
    SCOPED_TRACE(d.kind);
    std::string damaged = clean;
    d.apply(damaged, at);
    // A damage that left the bytes as they were would let every later expectation pass for the
    // wrong reason.
    ASSERT_NE(damaged, clean);

    // Each damage is tried twice, once repaired by the start-up and once by init, each time on a
    // fresh copy of the clean directory.
    for (const bool byInit : {false, true}) {
      SCOPED_TRACE(byInit ? "init" : "arranque");
      const fs::path data = dir / (byInit ? "init" : "arranque");
      // Removing the directory first clears the set-aside file and rebuilt index of the previous
      // round, so CAJA.CDX.dañado below can only come from this one.
      fs::remove_all(data);
      fs::copy(pristine, data);
      putBytes(data / "CAJA.CDX", damaged);

      // check limited to CAJA must fail, and its output must not contain the line it prints for a
      // sound index.
      const auto before = run(cli("check " + data.string() + " CAJA"));
      EXPECT_EQ(before.exitCode, 1) << before.out;
      EXPECT_EQ(before.out.find("índice CAJA.CDX correcto"), std::string::npos) << before.out;

      if (byInit) {
        const auto init = run(cli("init " + data.string()));
        EXPECT_EQ(init.exitCode, 0) << init.err;
        // init must report both the set-aside name and the rebuilt index.
        EXPECT_NE(init.out.find("Índice dañado apartado: CAJA.CDX.dañado\n"), std::string::npos) << init.out;
        EXPECT_NE(init.out.find("Índice creado: CAJA.CDX\n"), std::string::npos) << init.out;
        store::Workspace ws(data);
        // The table is opened again after init and written to, to show that the rebuilt index
        // takes a new row.
        ASSERT_TRUE(ws.DBUSEAREA(true, "CAJA.DBF", "CAJA", true));
        appendRow(ws.area("CAJA"));
      } else {
        store::Workspace ws(data);
        store::DataDirLock lock(data);
        ui::ScriptedPort port;
        // The start-up must come back ready and report exactly once, through an info message, the
        // name the damaged file was set aside under.
        ASSERT_TRUE(shell::prepareDataDirectory(ws, lock, port).ready);
        const auto infos = port.callsOf(ui::CallKind::kInfo);
        ASSERT_EQ(infos.size(), 1u);
        EXPECT_EQ(infos[0].text, store::setAsideNotice("CAJA.CDX.dañado"));
        // Both tags are rebuilt and all 400 rows are still there before the new row is appended.
        EXPECT_EQ(ws.area("CAJA").orderCount(), 2);
        EXPECT_EQ(ws.area("CAJA").LASTREC(), 400u);
        appendRow(ws.area("CAJA"));
      }
      // Compared whole with the damaged bytes: the file was renamed, not rewritten.
      EXPECT_TRUE(fileBytes(data / "CAJA.CDX.dañado") == damaged) << "the damaged file kept as it was";
      const auto after = run(cli("check " + data.string()));
      // The 400 rows from makeData plus the one from appendRow give 401, and both tags are found
      // again.
      EXPECT_EQ(after.exitCode, 0) << after.out << after.err;
      EXPECT_NE(after.out.find("CAJA.DBF: correcta, 401 registros; índice CAJA.CDX correcto, 2 etiquetas"),
                std::string::npos)
          << after.out;
    }
  }
}

// Another copy works in the directory with the damaged file open: neither
// its start-up nor init renames it; both name CAJA.CDX. Once that copy
// closes, init puts it aside.
TEST_F(DamagedIndex, WhileAnotherCopyWorksTheDamagedFileIsNamedAndNotRenamed) {
  const fs::path data = dir / "datos";
  const Layout at = makeData(data);
  std::string damaged = fileBytes(data / "CAJA.CDX");
  kDamages[3].apply(damaged, at);  // the free list on a live page
  // The child takes a shared lock on the directory and keeps CAJA open until the parent signals. A
  // failed lock or open returns 1, which other.wait() below would show.
  canalix::testing::Child other([&data](canalix::testing::Child& self) {
    store::DataDirLock lock(data);
    store::Workspace ws(data);
    if (lock.share() != store::LockResult::kGranted || !ws.DBUSEAREA(true, "CAJA.DBF", "CAJA", true)) return 1;
    self.signalParent();
    self.waitParent();
    return 0;
  });
  // The damage is written only after the child holds CAJA, so the damaged index is a file another
  // copy already has open.
  other.waitChild();
  putBytes(data / "CAJA.CDX", damaged);
  // Called after each refused attempt: the index must still hold the damaged bytes, and no
  // set-aside copy may exist.
  const auto untouched = [&] {
    EXPECT_TRUE(fileBytes(data / "CAJA.CDX") == damaged);
    EXPECT_FALSE(fs::exists(data / "CAJA.CDX.dañado"));
  };

  {
    store::Workspace ws(data);
    store::DataDirLock lock(data);
    ui::ScriptedPort port;
    // prepareDataDirectory must throw rather than return, so reaching the next line is a failure.
    try {
      shell::prepareDataDirectory(ws, lock, port);
      ADD_FAILURE() << "started with a damaged index another copy has open";
    } catch (const store::EngineError& e) {
      // Error 32/1012, the same pair dump gives for a damaged table, with the file set to CAJA.CDX
      // and the detail text containing otros puestos.
      EXPECT_EQ(e.genCode(), 32);
      EXPECT_EQ(e.subCode(), 1012);
      EXPECT_EQ(fs::path(e.file()).filename(), "CAJA.CDX");
      EXPECT_NE(e.detail().find("otros puestos"), std::string::npos) << e.detail();
    }
    // After the refusal no table is left open, and the directory lock is held but not exclusive.
    EXPECT_TRUE(ws.aliases().empty());
    EXPECT_TRUE(lock.held() && !lock.exclusive());  // still a running copy's lock
  }
  untouched();
  // init refuses as well, exiting with 1 and naming the index file on stderr.
  const auto refused = run(cli("init " + data.string()));
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(refused.err.find("CAJA.CDX"), std::string::npos) << refused.err;
  untouched();

  // Signalling the child lets the other copy finish; only then is init expected to set the damaged
  // file aside and succeed.
  other.signalChild();
  EXPECT_EQ(other.wait(), 0);
  const auto init = run(cli("init " + data.string()));
  EXPECT_EQ(init.exitCode, 0) << init.err;
  EXPECT_TRUE(fileBytes(data / "CAJA.CDX.dañado") == damaged);
  EXPECT_EQ(run(cli("check " + data.string())).exitCode, 0);
}

}  // namespace
}  // namespace canalix
