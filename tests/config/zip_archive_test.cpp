// The ZIP container: archives written here are read back by Debian's unzip
// and Python's zipfile, and archives written by those tools (deflated and
// stored entries, folders, data descriptors, ZIP64 records) are read here.
#include "config/zip_archive.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <string>

#include "store/store_fixture.h"

namespace canalix::zip {
namespace {

using store::testing::ScratchDir;

// Runs the command in a subshell with all its output discarded and returns the raw std::system
// status, so callers compare it with 0 for success; a tool that is not installed also gives a
// nonzero status.
int run(const std::string& command) { return std::system(("(" + command + ") >/dev/null 2>&1").c_str()); }

// Builds n bytes that are the same for the same seed. About six in seven are 'A' to 'C' and the
// rest are arbitrary bytes, so deflate can shrink the data but still has real work to do.
std::string noisy(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (char& c : s) c = char(gen() % 7 == 0 ? gen() : 'A' + gen() % 3);
  return s;
}

class ZipArchiveTest : public ScratchDir {
 protected:
  // Every non-folder entry of `archive` with its bytes, read by our reader.
  std::map<std::string, std::string> contents(const std::filesystem::path& archive) {
    std::map<std::string, std::string> all;
    // Folder entries are left out, so an archive made with folder entries and one made without
    // them both compare equal to the same map of files.
    for (const ZipEntry& e : listEntries(archive))
      if (!e.isDirectory) all[e.name] = readEntry(archive, e);
    return all;
  }
  void python(const std::string& script) {
    // Writes the script into the scratch folder and runs it from there, so names in the script
    // such as 'out.zip' refer to this test's files. A failing script fails the test and prints its
    // text, but the ASSERT only returns from this helper.
    const std::filesystem::path py = dir / "script.py";
    std::ofstream(py) << script;
    ASSERT_EQ(run("cd " + dir.string() + " && python3 " + py.string()), 0) << script;
  }
};

TEST_F(ZipArchiveTest, WrittenArchivesPassUnzipAndPythonAndReadBack) {
  const std::map<std::string, std::string> wanted = {
      {"SOCIOS.DBF", noisy(300000, 1)},          // several deflate blocks
      {"mimetype", "application/vnd.oasis.opendocument.text"},
      {"EMPTY.DBF", ""},
      {"carpeta/   1.DBI", "nota del socio 1\r\n"},
      {"año/señas.dbt", "\xc3\xb1 en UTF-8"},  // non-ASCII name: UTF-8 flag
  };
  const std::filesystem::path archive = dir / "out.zip";
  std::vector<std::pair<std::string, int>> progress;
  {
    // finish() is called before the writer leaves this block; AnUnfinishedArchiveIsRemoved shows
    // that a writer destroyed without it deletes its file.
    ZipWriter w(archive);
    w.setProgress([&](const std::string& name, int n) { progress.emplace_back(name, n); });
    w.addBytes("mimetype", wanted.at("mimetype"), /*stored=*/true);
    w.addBytes("SOCIOS.DBF", wanted.at("SOCIOS.DBF"));
    w.addBytes("EMPTY.DBF", "");
    // The folder is given without a slash; the progress record below shows it reported as
    // 'carpeta/'.
    w.addDirectory("carpeta");
    w.addBytes("carpeta/   1.DBI", wanted.at("carpeta/   1.DBI"));
    w.addBytes("año/señas.dbt", wanted.at("año/señas.dbt"));
    w.finish();
  }
  EXPECT_EQ(run("unzip -t " + archive.string()), 0);
  EXPECT_EQ(contents(archive), wanted);
  // Six progress calls, one for each of the five files and the folder, in the order they were
  // added, so index 3 is the folder and its count is 4.
  ASSERT_EQ(progress.size(), 6u);
  EXPECT_EQ(progress[3], std::make_pair(std::string("carpeta/"), 4));

  const std::vector<ZipEntry> entries = listEntries(archive);
  ASSERT_EQ(entries.size(), 6u);
  EXPECT_EQ(entries[0].method, 0);  // the ODF "mimetype" entry must be stored
  EXPECT_EQ(entries[1].method, 8);
  // Deflate must really have shrunk the 300000 noisy bytes.
  EXPECT_LT(entries[1].compressedSize, entries[1].size);
  EXPECT_TRUE(entries[3].isDirectory);
  // The entry carries a modification year of 2024 or later, not a zero or a fixed old date.
  EXPECT_GE(entries[1].year, 2024);

  // Python's zipfile checks every CRC and agrees on names and bytes.
  python("import zipfile\n"
         "z = zipfile.ZipFile('out.zip')\n"
         "assert z.testzip() is None\n"
         "assert z.read('carpeta/   1.DBI') == b'nota del socio 1\\r\\n'\n"
         "assert z.read('año/señas.dbt') == 'ñ en UTF-8'.encode()\n"
         "assert z.getinfo('SOCIOS.DBF').compress_type == zipfile.ZIP_DEFLATED\n");
}

TEST_F(ZipArchiveTest, FilesAreStreamedWithTheirFoldersOrBare) {
  std::filesystem::create_directories(dir / "datos");
  writeBytes("datos/SOCIOS.DBF", noisy(200000, 2));
  writeBytes("datos/   7.DBI", "nota");
  const std::vector<std::filesystem::path> files = {dir / "datos/SOCIOS.DBF", dir / "datos/   7.DBI"};

  // With false, each entry is named by its file name alone.
  createArchive(dir / "bare.zip", files, false);
  EXPECT_EQ(contents(dir / "bare.zip"),
            (std::map<std::string, std::string>{{"SOCIOS.DBF", bytes("datos/SOCIOS.DBF")}, {"   7.DBI", "nota"}}));

  createArchive(dir / "folders.zip", files, true);
  // relative_path drops the root, so the absolute scratch path becomes a relative folder inside
  // the archive. generic_string uses '/' as the separator, which is how ZIP names are spelled.
  const std::string folder = (dir / "datos").relative_path().generic_string();
  EXPECT_EQ(contents(dir / "folders.zip"),
            (std::map<std::string, std::string>{{folder + "/SOCIOS.DBF", bytes("datos/SOCIOS.DBF")},
                                                {folder + "/   7.DBI", "nota"}}));
  EXPECT_EQ(run("unzip -t " + (dir / "folders.zip").string()), 0);
}

// Archives written by the standard tools, each in a form that exercises a
// different path of the reader.
TEST_F(ZipArchiveTest, ArchivesOfStandardToolsAreRead) {
  std::filesystem::create_directories(dir / "src/sub");
  writeBytes("src/A.DBF", noisy(100000, 3));
  writeBytes("src/sub/B.DBT", "memo");
  const std::map<std::string, std::string> tree = {{"src/A.DBF", bytes("src/A.DBF")}, {"src/sub/B.DBT", "memo"}};
  // This prefix runs each tool from the scratch folder, so the entry names start at 'src'.
  const std::string d = "cd " + dir.string() + " && ";

  // zip -9 with folder entries; zip -0 stored; zip writing to a pipe puts the
  // sizes in data descriptors after the data.
  ASSERT_EQ(run(d + "zip -9 -r z9.zip src"), 0);
  EXPECT_EQ(contents(dir / "z9.zip"), tree);
  ASSERT_EQ(run(d + "zip -0 -r z0.zip src"), 0);
  EXPECT_EQ(contents(dir / "z0.zip"), tree);
  // In the stored archive, the last entry listed must use method 0, which means no compression.
  EXPECT_EQ(listEntries(dir / "z0.zip").back().method, 0);
  ASSERT_EQ(run(d + "zip -9 -r - src | cat > piped.zip"), 0);
  const std::vector<ZipEntry> piped = listEntries(dir / "piped.zip");
  // Bit 3 of the general-purpose flags marks an entry whose CRC and sizes follow its data in a
  // data descriptor. At least one entry must have it, or the reader's descriptor path was not
  // exercised.
  EXPECT_TRUE(std::any_of(piped.begin(), piped.end(), [](const ZipEntry& e) { return e.flags & 8; }));
  EXPECT_EQ(contents(dir / "piped.zip"), tree);

  // Python: data descriptors on an unseekable stream, ZIP64 extra fields
  // forced on an entry, and the ZIP64 end records of more than 65535 entries.
  python("import zipfile, io\n"
         "class Pipe(io.RawIOBase):\n"
         "    def __init__(s, f): s.f = f\n"
         "    def writable(s): return True\n"
         "    def write(s, b): return s.f.write(b)\n"
         "with open('py_stream.zip', 'wb') as f:\n"
         "    with zipfile.ZipFile(Pipe(f), 'w', zipfile.ZIP_DEFLATED, compresslevel=9) as z:\n"
         "        z.write('src/A.DBF', 'src/A.DBF')\n"
         "        z.writestr('src/sub/B.DBT', b'memo')\n"
         "with zipfile.ZipFile('py64.zip', 'w', zipfile.ZIP_DEFLATED) as z:\n"
         "    with z.open('src/A.DBF', 'w', force_zip64=True) as e: e.write(open('src/A.DBF','rb').read())\n"
         "    z.writestr(zipfile.ZipInfo('src/sub/B.DBT'), b'memo')\n"
         "with zipfile.ZipFile('many.zip', 'w', zipfile.ZIP_STORED) as z:\n"
         "    for i in range(65540): z.writestr('f%05d' % i, str(i))\n");
  EXPECT_EQ(contents(dir / "py_stream.zip"), tree);
  EXPECT_EQ(contents(dir / "py64.zip"), tree);
  // 65540 entries are more than the 65535 a classic end record can count, so the count and the
  // directory position come from the ZIP64 end records. Reading the last entry checks that its
  // offset was found correctly.
  const std::vector<ZipEntry> many = listEntries(dir / "many.zip");
  ASSERT_EQ(many.size(), 65540u);
  EXPECT_EQ(readEntry(dir / "many.zip", many[65539]), "65539");
}

TEST_F(ZipArchiveTest, DamagedArchivesAreRefusedWithAReason) {
  {
    ZipWriter w(dir / "good.zip");
    w.addBytes("SOCIOS.DBF", noisy(50000, 4));
    w.addBytes("CAJA.DBF", "caja", true);
    w.finish();
  }
  const std::string good = bytes("good.zip");
  const std::vector<ZipEntry> entries = listEntries(dir / "good.zip");
  // Start of CAJA.DBF's stored bytes: the local header's fixed 30 bytes plus the 8 bytes of the
  // name 'CAJA.DBF', taking the extra field to be empty.
  const size_t cajaData = size_t(entries[1].localHeaderOffset) + 30 + 8;

  struct Case {
    std::string why;
    std::string bytes;
    bool failsOnList;  // else the listing works and reading an entry fails
    std::string reason;
  };
  // The stored data is "caja", so XOR 0x20 turns its first byte 'c' into 'C'. The entry still
  // reads without error, and only the CRC check finds the change.
  std::string flipped = good;
  flipped[cajaData] ^= 0x20;  // a stored byte changed: only the CRC tells
  std::string deflateHit = good;
  // Byte 100 lies inside SOCIOS.DBF's deflated data, which starts at 40 (a 30-byte header plus the
  // 10-byte name) and runs far past it. The error must name that entry.
  deflateHit[100] ^= 0xFF;
  // Cutting the file in half and filling it with 4000 'x' both leave no end record to find. An
  // empty file is refused as too short.
  const std::vector<Case> cases = {
      {"cut in half", good.substr(0, good.size() / 2), true, "no se encuentra el directorio central"},
      {"not a ZIP at all", std::string(4000, 'x'), true, "no se encuentra el directorio central"},
      {"empty file", "", true, "es demasiado corto"},
      {"stored byte changed", flipped, false, "CRC"},
      {"deflated data hit", deflateHit, false, "SOCIOS.DBF"},
  };
  // Each case rewrites bad.zip. The case must either throw while listing, or list and then throw
  // in verifyArchive; reaching ADD_FAILURE means the damage went unnoticed. If a case marked
  // failsOnList lists without error, ASSERT_FALSE ends the whole test.
  for (const Case& c : cases) {
    writeBytes("bad.zip", c.bytes);
    try {
      const std::vector<ZipEntry> got = listEntries(dir / "bad.zip");
      ASSERT_FALSE(c.failsOnList) << c.why;
      verifyArchive(dir / "bad.zip");
      ADD_FAILURE() << c.why << ": accepted";
    } catch (const ZipError& e) {
      // Every error must give its reason and the archive's path.
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << c.why << ": " << e.what();
      EXPECT_NE(std::string(e.what()).find("bad.zip"), std::string::npos) << c.why;
    }
  }
  EXPECT_THROW(listEntries(dir / "missing.zip"), ZipError);
}

TEST_F(ZipArchiveTest, AnUnfinishedArchiveIsRemovedAndAMissingFolderRefused) {
  {
    // The writer leaves scope without finish(), and its destructor must delete the partial file.
    ZipWriter w(dir / "partial.zip");
    w.addBytes("A.DBF", "a");
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "partial.zip"));
  // Creating an archive inside a folder that does not exist throws at once.
  EXPECT_THROW(ZipWriter(dir / "no/such/folder.zip"), ZipError);
  ZipWriter w(dir / "x.zip");
  // Adding a source file that does not exist throws.
  EXPECT_THROW(w.addFile(dir / "nothing.DBF", "nothing.DBF"), ZipError);
}

TEST(ZipNames, BareNameTakesWhatFollowsTheLastSeparator) {
  // bareName splits on both '/' and '\\', so Windows paths work. A trailing separator gives an
  // empty name, and a name without any separator comes back whole.
  EXPECT_EQ(bareName("a/b/SOCIOS.DBF"), "SOCIOS.DBF");
  EXPECT_EQ(bareName("C:\\datos\\   1.DBI"), "   1.DBI");
  EXPECT_EQ(bareName("carpeta/"), "");
  EXPECT_EQ(bareName("PLAIN"), "PLAIN");
}

}  // namespace
}  // namespace canalix::zip
