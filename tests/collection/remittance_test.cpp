// The remittance operations over a data directory: which receipts go in,
// the listing, the questions and messages, and a file that is announced only
// once it stands whole at its destination.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "collection/norma19.h"
#include "collection/sepa19.h"
#include "collection_fixture.h"
#include "store/file_layer.h"

namespace canalix::collection {
namespace {

using testing::CollectionDir;
using testing::ReceiptRow;

// Reads the whole file as bytes; a missing file yields an empty string.
std::string readAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class Remittance : public CollectionDir {
 protected:
  // Remittances go to a remesas folder under the data directory, created in SetUp for each test.
  std::filesystem::path out() const { return dir / "remesas"; }
  void SetUp() override {
    CollectionDir::SetUp();
    std::filesystem::create_directory(out());
  }
  Norma19Options n19() {
    // RECIBOS is placed on record 1 before the defaults are read, so they start from a known
    // receipt.
    ws->area("RECIBOS").DBGOTO(1);
    Norma19Options o = norma19Defaults(*ws, 2014);
    o.folder = out().string();
    return o;
  }
  SepaOptions sepaOptions() {
    ws->area("RECIBOS").DBGOTO(1);
    SepaOptions o = sepaDefaults(*ws, store::makeDate(2014, 3, 5));
    o.folder = out().string();
    // A fixed creation time keeps the SEPA header bytes the same on every run.
    o.creationTime = "101010";
    return o;
  }
  Announcement shown;
  RemittanceRun run() {
    // The announcer keeps the last announcement in shown. askOverwrite makes an existing file
    // raise a question, and sleep is set to noWait.
    return {.announcer = [this](const Announcement& a) { shown = a; }, .askOverwrite = true, .sleep = testing::noWait};
  }
  // Splits on CRLF and drops the separators; a text ending in CRLF yields no empty last line.
  std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    for (size_t at = 0; at < text.size();) {
      const size_t end = text.find("\r\n", at);
      out.push_back(text.substr(at, end - at));
      at = end + 2;
    }
    return out;
  }
};

TEST_F(Remittance, Norma19LeavesOutReceiptsNotDebitedAndListsWhy) {
  // Only UNO is debited: DOS has payment form 1, TRES form 2 but no account, and CUATRO form 3.
  const std::vector<uint32_t> sel = {addReceipt({"00001", "   1", "UNO"}), addReceipt({"00002", "   2", "DOS", 1}),
                                     addReceipt({"00003", "   3", "TRES", 2, ""}), addReceipt({"00004", "   4", "CUATRO", 3})};
  Norma19Options o = n19();
  o.showListing = true;
  EXPECT_EQ(o.fileName, "R05A2014");
  EXPECT_EQ(NORMA19(port, *ws, sel, o, run()), RemittanceResult::kWritten) << port.dump();
  const std::string file = readAll(out() / "R05A2014.N19");
  // One debited receipt gives two headers, its record and two totals: 164 × 5 + 1 = 821 bytes.
  ASSERT_EQ(file.size(), 164u * 5 + 1);
  EXPECT_EQ(file.substr(2 * 164, 4), "5680");
  // The party total counts one receipt and three records in its party.
  EXPECT_EQ(file.substr(3 * 164 + 104, 20), "00000000010000000003");
  EXPECT_EQ(shown.fileName, "R05A2014.N19");
  EXPECT_EQ(lines(shown.listing), (std::vector<std::string>{
                                      std::string(90, '-'), "  COMUNIDAD DE REGANTES DE PRUEBA", std::string(90, '-'),
                                      "  UNO - 45.20", "  DOS - No incluido - Revisar forma de pago",
                                      "  TRES - No incluido - Revisar forma de pago",
                                      "  CUATRO - No incluido - Revisar forma de pago", std::string(90, '-'),
                                      " Importe total :  45.20", std::string(90, '-')}));
  // The dialog's options are the next run's defaults; no work file is left behind.
  store::WorkArea& f = ws->area("FRECU2");
  f.DBGOTO(1);
  EXPECT_TRUE(f.getLogical("VerFi19"));
  EXPECT_EQ(f.getText("Abono19"), "30230001120123456789");
  // The folder holds exactly one entry, the remittance itself.
  EXPECT_EQ(std::filesystem::directory_iterator(out()) == std::filesystem::directory_iterator(), false);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out()), {}), 1);
}

TEST_F(Remittance, NothingDebitedWritesNoFile) {
  const std::vector<uint32_t> sel = {addReceipt({"00002", "   2", "DOS", 1})};
  EXPECT_EQ(NORMA19(port, *ws, sel, n19(), run()), RemittanceResult::kNothingDebited);
  // The run ends with this message and writes no file.
  EXPECT_EQ(port.calls().back().text, "El fichero R05A2014.N19 no ha sido generado. Debe señalar, al menos, un recibo.");
  EXPECT_FALSE(std::filesystem::exists(out() / "R05A2014.N19"));
}

TEST_F(Remittance, RefusalsBeforeAnythingIsWritten) {
  const uint32_t one = addReceipt({"00001", "   1", "UNO"});
  struct Case {
    std::vector<uint32_t> selection;
    std::string folder, account, message;
  };
  // A run stops at its first refusal. An empty selection is refused before the folder x is looked
  // at, and a blank folder before the account.
  for (const Case& c : std::vector<Case>{
           {{}, "x", "30230001120123456789", std::string(kNoSelection)},
           {{one}, "  ", "30230001120123456789", std::string(kNoFolder)},
           {{one}, out().string(), std::string(20, ' '), std::string(kNorma19NoAccount)}}) {
    // A fresh port for each case, so each run's single message can be counted.
    ui::ScriptedPort p;
    Norma19Options o = n19();
    o.folder = c.folder;
    o.account = c.account;
    EXPECT_EQ(NORMA19(p, *ws, c.selection, o, run()), RemittanceResult::kRefused);
    ASSERT_EQ(p.calls().size(), 1u);
    EXPECT_EQ(p.calls()[0].text, c.message);
    EXPECT_EQ(p.calls()[0].title, "¡¡¡ Atención  !!!");
  }
  EXPECT_FALSE(std::filesystem::exists(out() / "R05A2014.N19"));
}

TEST_F(Remittance, PaidReceiptsAreDebitedAgainOnlyWhenTheUserSaysSo) {
  // DOS carries a payment date, so the run first asks whether to debit paid receipts again.
  const std::vector<uint32_t> sel = {addReceipt({"00001", "   1", "UNO"}),
                                     addReceipt({"00002", "   2", "DOS", 2, "21000418450200051332", 10.00,
                                                 store::makeDate(2014, 4, 2)})};
  struct Case {
    bool answer;
    size_t records;
    std::string dosLine;
  };
  // Answering no keeps DOS out, five records. Answering yes adds it, six records, and lists its
  // 10.00.
  for (const Case& c : std::vector<Case>{{false, 5, "  DOS - No incluido - Recibo ya pagado el 02-04-2014"},
                                         {true, 6, "  DOS - 10.00"}}) {
    port.answer(c.answer);
    Norma19Options o = n19();
    o.showListing = true;
    // askOverwrite is off, so the file left by the first case is replaced without a question and
    // the paid-receipt question stays the first call.
    EXPECT_EQ(NORMA19(port, *ws, sel, o, {.announcer = run().announcer, .askOverwrite = false}),
              RemittanceResult::kWritten);
    const ui::PortCall& q = port.calls().front();
    EXPECT_EQ(q.kind, ui::CallKind::kQuestion);
    EXPECT_EQ(q.defaultAnswer, ui::DefaultAnswer::kNo);
    EXPECT_EQ(readAll(out() / "R05A2014.N19").size(), 164 * c.records + 1);
    EXPECT_EQ(lines(shown.listing)[4], c.dosLine);
    port.clear();
  }
}

TEST_F(Remittance, ExistingFileKeptWhenTheUserSaysNo) {
  const std::vector<uint32_t> sel = {addReceipt({"00001", "   1", "UNO"})};
  std::ofstream(out() / "R05A2014.N19") << "anterior";
  port.answer(false);
  // Declining the overwrite cancels the run and leaves the old bytes untouched.
  EXPECT_EQ(NORMA19(port, *ws, sel, n19(), run()), RemittanceResult::kCancelled);
  EXPECT_EQ(port.calls()[0].text,
            "Atención:\r\nEl fichero R05A2014.N19 ya existe en la\r\ncarpeta " + out().string() +
                "\r\n\r\n¿ Quiere sobreescribirlo con los recibos seleccionados?");
  EXPECT_EQ(readAll(out() / "R05A2014.N19"), "anterior");
}

// A file layer whose writes in one folder stop short, as on a full disk.
class ShortWrites : public store::FileLayer {
 public:
  explicit ShortWrites(std::filesystem::path folder) : folder_(std::move(folder)) {}
  int open(const std::filesystem::path& path, bool writable, bool create, int& fd) override {
    const int rc = FileLayer::open(path, writable, create, fd);
    // Only the last file opened directly in folder_ is marked; files elsewhere are written whole.
    if (rc == 0 && path.parent_path() == folder_) short_ = fd;
    return rc;
  }
  int write(int fd, uint64_t offset, const void* buf, size_t n) override {
    // The marked descriptor receives half of each write's bytes, rounded down.
    return FileLayer::write(fd, offset, buf, fd == short_ ? n / 2 : n);
  }

 private:
  std::filesystem::path folder_;
  int short_ = -1;
};

TEST_F(Remittance, AFileThatCannotBeWrittenWholeIsNeverAnnouncedAndTheOldOneStays) {
  std::ofstream(out() / "R05A2014.N19") << "anterior";
  ShortWrites env(out());
  const std::string bytes(164 * 5 + 1, 'x');
  // 821 bytes halved give 410, a short file that placeRemittance reports by its size instead of
  // putting it in place.
  const Placed placed = placeRemittance(env, out() / "R05A2014.N19", bytes);
  EXPECT_FALSE(placed.ok);
  EXPECT_NE(placed.error.find("tiene 410 bytes en lugar de 821"), std::string::npos) << placed.error;
  EXPECT_EQ(readAll(out() / "R05A2014.N19"), "anterior");
  // The old file is the only entry left in the folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out()), {}), 1);

  // A folder that cannot be written: the user is told plainly, nothing is announced.
  const std::vector<uint32_t> sel = {addReceipt({"00001", "   1", "UNO"})};
  Norma19Options o = n19();
  // A folder that does not exist makes the write itself fail.
  o.folder = (dir / "no-existe").string();
  EXPECT_EQ(NORMA19(port, *ws, sel, o, run()), RemittanceResult::kNotWritten);
  EXPECT_EQ(port.calls().back().kind, ui::CallKind::kStop);
  EXPECT_NE(port.calls().back().text.find("no ha podido grabarse"), std::string::npos);
  // The announcer was never called, so shown keeps its empty file name.
  EXPECT_TRUE(shown.fileName.empty());
}

TEST_F(Remittance, TheDataFolderAsDestinationKeepsTheFile) {
  const std::vector<uint32_t> sel = {addReceipt({"00001", "   1", "UNO"})};
  Norma19Options o = n19();
  o.folder = dir.string();
  // No announcer is given, so the closing message comes through the port, with the folder indented
  // by 20 blanks.
  EXPECT_EQ(NORMA19(port, *ws, sel, o, {.askOverwrite = false}), RemittanceResult::kWritten);
  EXPECT_EQ(readAll(dir / "R05A2014.N19").size(), 164u * 5 + 1);
  EXPECT_EQ(port.calls().back().text, "El fichero R05A2014.N19 ha sido generado y grabado en la carpeta:\r\n" +
                                          std::string(20, ' ') + dir.string());
}

TEST_F(Remittance, SepaMandateAndBicFromReceiptMemberOrDefaults) {
  // Member 7 has its own mandate reference, sequence type and mandate date, which the receipt of
  // parcel 00004 takes up.
  append("SOCIOS", [](store::WorkArea& s) {
    s.put("NumSocio", std::string("   7"));
    s.put("RMandato", std::string("MANDATO-7"));
    s.put("TAdeudo", std::string("FRST"));
    s.put("FMandato", store::makeDate(2015, 6, 1));
  });
  const std::vector<uint32_t> sel = {
      addReceipt({"00001", "  12", "SIN DATOS"}),
      addReceipt({"00002", "   2", "BIC GUARDADO", 2, "00490001120123456789", 1.00, {}, "BSCHESMMXXX"}),
      addReceipt({"00003", "   3", "NO ENCUENTRO", 2, "21000418450200051332", 2.00, {}, "No encuentr"}),
      addReceipt({"00004", "   7", "DEL SOCIO"}),
      // Cash without account or BIC: not debited, so its BIC is never looked for.
      addReceipt({"00005", "   5", "EN EFECTIVO", 3, ""}),
  };
  EXPECT_EQ(NORMA19SEPA(port, *ws, sel, sepaOptions(), {.askOverwrite = false}), RemittanceResult::kWritten)
      << port.dump();
  const std::string file = readAll(out() / "2100_05-03-2014.Q19");
  // Four debited receipts give five fixed records plus one per debit, nine in all, each 602 bytes.
  ASSERT_EQ(file.size(), 602u * 9);
  const auto rec = [&](int n) { return file.substr(size_t(n) * 602, 600); };
  // Member 12 has no SOCIOS record, so its mandate is built from the member number, ADSEPA and the
  // NIF, with the default sequence and date.
  EXPECT_EQ(rec(2).substr(45, 35), "  12ADSEPA012345678Z               ");
  EXPECT_EQ(rec(2).substr(80, 38), "RCUR    0000000452020091031CAIXESBBXXX");
  EXPECT_EQ(rec(3).substr(107, 11), "BSCHESMMXXX");  // stored: the BIC table has no 0049
  EXPECT_EQ(rec(4).substr(107, 11), "CAIXESBBXXX");  // "No encuentr" is no BIC
  EXPECT_EQ(rec(5).substr(45, 35), "MANDATO-7" + std::string(26, ' '));
  EXPECT_EQ(rec(5).substr(80, 27), "FRST    0000000452020150601");
  EXPECT_EQ(rec(5).substr(441, 27), "Recibo n\xFAm.: 00004/05/2014 ");
  // The total is 4520 + 100 + 200 + 4520 = 9340 cents; the cash receipt is not counted.
  EXPECT_EQ(rec(6).substr(45, 17), "00000000000009340");
  // Unlike the Norma 19 file, the SEPA file ends without a 0x1A byte.
  EXPECT_EQ(file.find('\x1A'), std::string::npos);
}

TEST_F(Remittance, SepaStopsOnADebitedReceiptWithoutBic) {
  const std::vector<uint32_t> sel = {addReceipt({"00001", "   1", "UNO"}),
                                     addReceipt({"00002", "   2", "GARCIA PEREZ ", 2, "99990001120123456789"})};
  // Bank 9999 has no BIC, so the run stops; the message drops the name's trailing blank.
  EXPECT_EQ(NORMA19SEPA(port, *ws, sel, sepaOptions(), {.askOverwrite = false}), RemittanceResult::kRefused);
  EXPECT_EQ(port.calls().back().text,
            "No se puede continuar. No se encuentra el BIC-SWIFT de la entidad 9999 de GARCIA PEREZ");
  EXPECT_FALSE(std::filesystem::exists(out() / "2100_05-03-2014.Q19"));
}

TEST_F(Remittance, SepaCreditorDataAndAccountChoice) {
  addReceipt({"00001", "   1", "UNO"});
  SepaOptions o = sepaOptions();
  EXPECT_EQ(o.accounts[0], "30230001120123456789");  // the community's first account when none is set
  EXPECT_EQ(o.suffixes, (std::array<std::string, 3>{"000", "000", "000"}));
  EXPECT_EQ(o.creditorName.substr(0, 31), "COMUNIDAD DE REGANTES DE PRUEBA");
  o.accounts[1] = "21000418450200051332";
  o.chosen = 2;
  o.suffixes[1] = "002";
  // With choice 2 and suffix 002, the creditor identifier carries 002 after ES21, and bank and
  // branch are the first eight digits of the second account.
  const SepaRemittance s = sepaCreditor(o);
  EXPECT_EQ(s.creditorIban, "ES9121000418450200051332");
  EXPECT_EQ(s.creditorId.substr(0, 16), "ES21002G18412536");
  EXPECT_EQ(s.bank + s.branch, "21000418");
}

}  // namespace
}  // namespace canalix::collection
