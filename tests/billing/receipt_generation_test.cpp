// Bulk generation: the completeness refusals, the proposed number, a whole
// generation (zero receipts, unlimited rights, alternative account, inactive
// member, annual distribution), a period issued twice, period totals too wide,
// the ledger posting, and a generation killed at random points in a real
// child process and run again.
#include "billing/receipt_generation.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "billing/readings_import.h"
#include "billing_fixture.h"
#include "common/child_process.h"
#include "store/index_check.h"
#include "store/table_orders.h"

namespace canalix::billing::testing {
namespace {

TEST(PeriodNumber, ProposalWrapsPastTheYearsPeriods) {
  struct Case {
    const char* last;
    int meses;
    const char* next;
  };
  const std::vector<Case> cases = {{"06", 2, "01"}, {"05", 2, "06"}, {"12", 1, "01"}, {"11", 1, "12"},
                                   {"04", 3, "01"}, {"03", 4, "01"}, {"02", 6, "01"}, {"01", 12, "01"},
                                   {"03", 5, "04"}, {"00", 2, "01"}};
  for (const Case& c : cases) EXPECT_EQ(nextPeriodNumber(c.last, c.meses), c.next) << c.last << " " << c.meses;
}

TEST(SurchargeDates, DeadlinePlusOneAndTierTwo) {
  SurchargeDates d;
  VALIDAFRECARGO(store::makeDate(2014, 3, 31), 2, d);
  EXPECT_EQ(d.feRe1, store::makeDate(2014, 4, 1));
  d = {};
  VALIDAFRECARGO(store::makeDate(2014, 3, 31), 0, d);
  EXPECT_TRUE(d.feRe1.empty());
  d.feRe2 = store::makeDate(2014, 4, 30);
  tierOneEndLeft(d);
  EXPECT_EQ(d.feRe3, store::makeDate(2014, 5, 1));
}

class Generation : public BillingDir {
 protected:
  void SetUp() override {
    BillingDir::SetUp();
    setReadings(parcel, 100, 300);
    // A company member marked inactive, with a parcel paying from another account.
    other = addMember("   2", "", "", "", "E", 2, "21000418450200051332", "RIEGOS DEL SUR SL");
    store::WorkArea& s = ws->area("SOCIOS");
    s.DBGOTO(other);
    ASSERT_TRUE(s.RLOCK());
    s.put("Inactivo", true);
    s.DBRUNLOCK();
    s.DBCOMMIT();
    alternative = addParcel("00002", "   2", 1.0, "30580000000000000000");
    setReadings(alternative, 0, 50);
    zero = addParcel("00003", "   1", 0.0);
    setReadings(zero, 40, 40);
    store::WorkArea& p = ws->area("PARCELAS");
    p.DBSETORDER(p.orderNumber("NUMPARCELA"));
    applyParcelFilter(p, false);
  }
  void setReadings(uint32_t recno, double ant, double act) {
    store::WorkArea& p = ws->area("PARCELAS");
    p.DBGOTO(recno);
    ASSERT_TRUE(p.RLOCK());
    p.put("AntMetros", ant);
    p.put("ActMetros", act);
    p.put("AntFecha", store::makeDate(2014, 1, 1));
    p.put("ActFecha", store::makeDate(2014, 3, 1));
    p.put("Consumo", act - ant);
    p.DBRUNLOCK();
    p.DBCOMMIT();
  }
  // A receipt of an earlier year with its consumption only.
  void pastReceipt(const std::string& numparcela, const std::string& year, double consumo) {
    store::WorkArea& r = ws->area("RECIBOS");
    ASSERT_TRUE(r.DBAPPEND());
    r.put("NumParcela", numparcela);
    r.put("Ano", year);
    r.put("NumRecibo", std::string("01"));
    r.put("Consumo", consumo);
    r.DBRUNLOCK();
    r.DBCOMMIT();
  }
  GenerationChoice choice(const std::string& number = "01") {
    GenerationChoice c;
    c.number = number;
    c.year = 2014;
    c.fEmision = store::makeDate(2014, 4, 1);
    c.fLimite = store::makeDate(2014, 4, 30);
    c.concepto = "Enero-Febrero/2014";
    return c;
  }
  // Receipts of the period, by parcel number.
  std::map<std::string, ReceiptValues> receipts(const std::string& period) {
    std::map<std::string, ReceiptValues> out;
    canalix::testing::TableReader r(dir, "RECIBOS");
    for (uint32_t n = 1; n <= r->LASTREC(); ++n) {
      r->DBGOTO(n);
      if (!r->DELETED() && r->getText("Ano") + r->getText("NumRecibo") == period) {
        EXPECT_EQ(out.count(r->getText("NumParcela")), 0u) << "billed twice: " << r->getText("NumParcela");
        out.emplace(r->getText("NumParcela"), readReceipt(*r.area));
      }
    }
    return out;
  }
  uint32_t other = 0, alternative = 0, zero = 0;
};

TEST_F(Generation, CompletenessRefusals) {
  setReadings(alternative, 0, 0);
  EXPECT_FALSE(FECHAIGUAL(port, *ws));
  EXPECT_NE(port.dump().find("Existe alguna lectura última a cero\\r\\nNo se pueden generar los recibos."),
            std::string::npos)
      << port.dump();
  port.clear();
  setReadings(zero, 0, 12000);
  EXPECT_FALSE(FECHAIGUAL(port, *ws)) << "a large consumption does not lift the refusal";
  EXPECT_EQ(port.callsOf(ui::CallKind::kAlert).size(), 2u) << port.dump();
  EXPECT_NE(port.dump().find("Hay algún consumo superior a 9999 m3."), std::string::npos);
  setConfig([](store::WorkArea& f) { f.put("Ultima0", true); });
  port.clear();
  EXPECT_TRUE(FECHAIGUAL(port, *ws));
  store::WorkArea& p = ws->area("PARCELAS");
  p.DBGOTO(zero);
  ASSERT_TRUE(p.RLOCK());
  p.put("ActFecha", store::makeDate(2014, 3, 2));
  p.DBRUNLOCK();
  port.clear();
  EXPECT_FALSE(FECHAIGUAL(port, *ws)) << port.dump();
  EXPECT_EQ(count("RECIBOS"), 0u);
}

TEST_F(Generation, ReceiptsAmountsClosingAndSecondRunRefused) {
  setConfig([](store::WorkArea& f) {
    f.put("Derechos", 0.0);
    f.put("Adicio3ToI", 1000.0);
    f.put("Adicio3Ano", std::string("2013"));
  });
  pastReceipt("00001", "2013", 1200);
  pastReceipt("00009", "2013", 48800);
  port.answer(true);  // ledger
  const GenerationResult g = GENERAREC(port, *ws, choice(), "00001", {}, noWait);
  ASSERT_FALSE(g.refused) << port.dump();
  EXPECT_EQ(g.generated, 2) << "the zero receipt is not counted" << port.dump();
  auto got = receipts("201401");
  ASSERT_EQ(got.size(), 2u);
  const auto& a = got.at("00001");
  EXPECT_EQ(a.number("Derechos"), 9999) << "a configured 0 is stored as 9999";
  EXPECT_EQ(a.number("IConsumo"), 24.00) << "all 200 m3 at PrecioC";
  EXPECT_EQ(a.number("Adicio3Pr"), 0.02);
  EXPECT_EQ(a.number("Adicio3M"), 1200);
  EXPECT_EQ(a.number("Adicio3ToM"), 50000);
  EXPECT_EQ(a.number("IAdicio3"), 24.00);
  EXPECT_EQ(a.number("ITotalyR"), a.number("ITotal"));
  EXPECT_EQ(a.text("Concepto"), "       Enero-Febrero/2014");
  const auto& b = got.at("00002");
  EXPECT_EQ(b.text("Cuenta"), "30580000000000000000") << "the parcel's alternative account";
  EXPECT_EQ(b.text("Nombre").substr(0, 17), "RIEGOS DEL SUR SL") << "an inactive member is billed";
  // Every period closed, the zero one included.
  EXPECT_EQ(read("PARCELAS", parcel)->getNumber("AntMetros"), 300);
  EXPECT_EQ(read("PARCELAS", parcel)->getNumber("ActMetros"), 0);
  EXPECT_EQ(read("PARCELAS", zero)->getNumber("AntMetros"), 40);
  EXPECT_TRUE(read("PARCELAS", zero)->getDate("ActFecha").empty());
  EXPECT_NE(port.dump().find("Se han generado    2 recibos del periodo Enero-Febrero/2014"), std::string::npos);
  // The ledger: one income row per component above 0.
  EXPECT_GE(g.ledgerEntries, 3);
  EXPECT_EQ(read("GASTOS", 1)->getText("Concepto").substr(0, 30), "Recibo 01/2014 - Mantenimiento");
  EXPECT_EQ(read("GASTOS", 1)->getNumber("Tipo"), 2);
  EXPECT_FALSE(std::filesystem::exists(dir / std::string(kGenerationJournal)));
  // The same period again.
  port.clear();
  EXPECT_TRUE(GENERAREC(port, *ws, choice(), "", {}, noWait).refused);
  EXPECT_NE(port.dump().find("Ese número de recibo ya existe en ese año."), std::string::npos);
  // Receipts scoped to the parcel given.
  EXPECT_EQ(ws->area("RECIBOS").getText("NumParcela"), "00001");
}

TEST_F(Generation, LedgerSumTooWideIsNamedNotPosted) {
  PeriodSums sums;
  sums.component[0] = 1046250.00;  // wider than Precio (N11.4)
  sums.component[1] = 812.40;
  int posted = 0;
  const std::vector<std::string> notPosted = postPeriodToLedger(port, *ws, choice(), sums, &posted, noWait);
  EXPECT_EQ(posted, 1);
  ASSERT_EQ(notPosted.size(), 1u);
  EXPECT_EQ(notPosted[0], "Recibo 01/2014 - Mantenimiento: 1046250.00");
  EXPECT_EQ(read("GASTOS", 1)->getNumber("Importe"), 812.40);
}

TEST_F(Generation, MissingDistributionYearAndTotalsTooWide) {
  setConfig([](store::WorkArea& f) { f.put("Adicio3ToI", 10.0); });
  EXPECT_TRUE(GENERAREC(port, *ws, choice(), "", {}, noWait).refused);
  EXPECT_NE(port.dump().find(std::string(kNoDistributionYear)), std::string::npos);
  setConfig([](store::WorkArea& f) { f.put("Adicio3ToI", 0.0); });
  GenerationChoice c = choice();
  c.generalMeter = 1e9;  // wider than ConsumoG
  c.electricityBill = 120.5;
  port.clear();
  port.answer(false);
  const GenerationResult g = GENERAREC(port, *ws, c, "", {}, noWait);
  EXPECT_TRUE(g.totalsTooWide);
  EXPECT_EQ(g.generated, 2);
  const auto got = receipts("201401");
  EXPECT_EQ(got.at("00001").number("ConsumoG"), 0) << "a figure too wide is stored as 0";
  EXPECT_EQ(got.at("00001").number("ImporteL"), 120.5);
  EXPECT_EQ(got.at("00001").number("ConsumoT"), 250);
}

TEST_F(Generation, ParcelLockedByAnotherCopyIsNamedAndNotClosedTwice) {
  auto holder = recordHolder("PARCELAS", alternative);
  port.answer(false);
  const GenerationResult g = GENERAREC(port, *ws, choice(), "", {}, noWait);
  holder->signalChild();
  holder.reset();
  ASSERT_EQ(g.notClosed.size(), 1u) << port.dump();
  EXPECT_NE(g.notClosed[0].find("00002 - 2 RIEGOS DEL SUR SL"), std::string::npos) << g.notClosed[0];
  EXPECT_NE(port.dump().find("Parcela 00002"), std::string::npos) << "the lock message names the parcel";
  EXPECT_EQ(read("PARCELAS", alternative)->getNumber("ActMetros"), 50) << "its readings stay for review";
}

TEST_F(Generation, CancelStopsBetweenParcelsAndTheSamePeriodCompletesIt) {
  port.cancelProgressAfter(2);
  const GenerationResult first = GENERAREC(port, *ws, choice(), "", {}, noWait);
  EXPECT_TRUE(first.cancelled);
  EXPECT_EQ(first.generated, 1) << port.dump();
  EXPECT_TRUE(std::filesystem::exists(dir / std::string(kGenerationJournal)));
  EXPECT_EQ(read("PARCELAS", alternative)->getNumber("ActMetros"), 50) << "not reached, still open";
  port.clear();
  port.cancelProgressAfter(-1);
  port.answer(false);
  const GenerationResult second = GENERAREC(port, *ws, choice(), "", {}, noWait);
  EXPECT_FALSE(second.refused) << port.dump();
  EXPECT_EQ(second.resumed, 1);
  EXPECT_EQ(second.generated, 1);
  EXPECT_EQ(receipts("201401").size(), 2u);
  EXPECT_FALSE(std::filesystem::exists(dir / std::string(kGenerationJournal)));
}

// The period totals: written with each receipt as the run expects them, and
// rewritten when the period comes out otherwise: a receipt another copy kept
// from being appended, a run stopped and completed with other figures.
TEST_F(Generation, PeriodTotalsOfTheReceiptsActuallyWritten) {
  // Another copy holds the record number the second receipt would take.
  const uint32_t second = ws->area("RECIBOS").LASTREC() + 2;
  canalix::testing::Child holder([&](canalix::testing::Child& self) {
    const int fd = ::open((dir / "RECIBOS.DBF").c_str(), O_RDWR);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = off_t(0x7FFFFFFE) - off_t(second);
    lock.l_len = 1;
    if (fd < 0 || ::fcntl(fd, F_SETLK, &lock) != 0) return 2;
    self.signalParent();
    self.waitParent();
    return 0;
  });
  holder.waitChild();
  GenerationChoice c = choice();
  c.generalMeter = 900;
  c.electricityBill = 100;
  port.answer(false);
  const GenerationResult g = GENERAREC(port, *ws, c, "", {}, noWait);
  holder.signalChild();
  EXPECT_EQ(holder.wait(), 0);
  ASSERT_EQ(g.notBilled.size(), 1u) << port.dump();
  auto got = receipts("201401");
  ASSERT_EQ(got.size(), 1u);
  const ReceiptValues& only = got.begin()->second;
  EXPECT_EQ(only.number("ConsumoG"), 900);
  EXPECT_EQ(only.number("ConsumoT"), only.number("Consumo")) << "the receipt not written is not counted";
  EXPECT_EQ(only.number("ImporteT"), only.number("ITotal"));
  EXPECT_EQ(only.number("ImporteL"), 100);
}

TEST_F(Generation, PeriodTotalsWrittenWithTheReceiptsOfACompleteRun) {
  setConfig([](store::WorkArea& f) {
    f.put("Adicio3ToI", 1000.0);
    f.put("Adicio3Ano", std::string("2013"));
  });
  pastReceipt("00001", "2013", 1200);
  pastReceipt("00002", "2013", 48800);
  GenerationChoice c = choice();
  c.generalMeter = 900;
  c.electricityBill = 100;
  port.answer(false);
  ASSERT_EQ(GENERAREC(port, *ws, c, "", {}, noWait).generated, 2) << port.dump();
  const auto got = receipts("201401");
  ASSERT_EQ(got.size(), 2u);
  EXPECT_GT(got.at("00001").number("IAdicio3"), 0) << "the annual distribution enters the totals";
  const double total = got.at("00001").number("ITotal") + got.at("00002").number("ITotal");
  for (const auto& [numparcela, r] : got) {
    EXPECT_EQ(r.number("ConsumoT"), got.at("00001").number("Consumo") + got.at("00002").number("Consumo"));
    EXPECT_NEAR(r.number("ImporteT"), total, 0.001) << numparcela;
  }
  EXPECT_EQ(port.dump().find("2 - Procesando recibo"), std::string::npos)
      << "the totals expected were right: no receipt written twice\n" << port.dump();
}

TEST_F(Generation, PeriodTotalsOfARunStoppedAndCompletedWithOtherFigures) {
  GenerationChoice c = choice();
  c.generalMeter = 900;
  c.electricityBill = 100;
  port.cancelProgressAfter(2);
  ASSERT_TRUE(GENERAREC(port, *ws, c, "", {}, noWait).cancelled) << port.dump();
  port.clear();
  port.cancelProgressAfter(-1);
  port.answer(false);
  c.generalMeter = 0;
  c.electricityBill = 250.75;
  const GenerationResult g = GENERAREC(port, *ws, c, "", {}, noWait);
  EXPECT_EQ(g.resumed, 1) << port.dump();
  const auto got = receipts("201401");
  ASSERT_EQ(got.size(), 2u);
  const double consumo = got.at("00001").number("Consumo") + got.at("00002").number("Consumo");
  const double total = got.at("00001").number("ITotal") + got.at("00002").number("ITotal");
  for (const auto& [numparcela, r] : got) {
    EXPECT_EQ(r.number("ConsumoG"), 0) << numparcela;
    EXPECT_EQ(r.number("ConsumoT"), consumo) << numparcela;
    EXPECT_NEAR(r.number("ImporteT"), total, 0.001) << numparcela;
    EXPECT_EQ(r.number("ImporteL"), 250.75) << numparcela;
  }
}

// The child's port: tells the parent through a pipe when the generation
// reaches the parcel `at` (the step of the progress meter that begins it).
class SignallingPort : public ui::ScriptedPort {
 public:
  SignallingPort(int fd, int at) : fd_(fd), at_(at) {}
  void progressStep(int value, std::string_view text) override {
    ScriptedPort::progressStep(value, text);
    if (value == at_ && text.empty()) {
      const char c = 1;
      (void)!::write(fd_, &c, 1);
    }
  }

 private:
  int fd_, at_;
};

// A generation over 60 parcels killed in a child process, then run again
// here: every active parcel ends with one receipt and its period closed
// exactly once. Right after each kill no parcel is closed without its
// receipt and none is billed twice. The receipts are written in batches
// whose parcels are closed after them; the kills land at random moments of a
// whole run (the backup, the journal, the batches, the totals, the ledger)
// and a while after the child reached a given parcel: inside a batch, before
// any close, and as its closes begin.
TEST_F(Generation, KilledAtRandomPointsThenCompleted) {
  for (int i = 4; i <= 60; ++i) {
    char number[6];
    std::snprintf(number, sizeof number, "%05d", i);
    setReadings(addParcel(number, "   1", 1.5), 10, 10 + i);
  }
  ws.reset();
  const std::filesystem::path pristine = dir.parent_path() / (dir.filename().string() + "-pristine");
  std::filesystem::copy(dir, pristine, std::filesystem::copy_options::recursive);
  // A child generating the period; `reached` is the read end of its pipe.
  struct Child {
    pid_t pid;
    int reached;
  };
  const auto runChild = [&](int signalAt) {
    int pipeFds[2] = {-1, -1};
    EXPECT_EQ(::pipe(pipeFds), 0);
    const pid_t pid = fork();
    if (pid == 0) {
      ::close(pipeFds[0]);
      store::Workspace child(dir);
      store::INDEXAFI(child);
      store::ABREFI(child);
      store::WorkArea& p = child.area("PARCELAS");
      p.DBSETORDER(p.orderNumber("NUMPARCELA"));
      SignallingPort quiet(pipeFds[1], signalAt);
      quiet.answer(false);
      GENERAREC(quiet, child, choice(), "", {}, noWait);
      _exit(0);
    }
    ::close(pipeFds[1]);
    return Child{pid, pipeFds[0]};
  };
  // How long a whole run takes, to spread the timed kills over it.
  auto start = std::chrono::steady_clock::now();
  int status = 0;
  const Child timing = runChild(0);
  waitpid(timing.pid, &status, 0);
  ::close(timing.reached);
  const auto whole = std::chrono::steady_clock::now() - start;
  struct Kill {
    int parcel;  // 0: at a random share of a whole run; else this long after the child reached the parcel
    int microseconds;
  };
  const std::vector<Kill> kills = {{0, 0},    {0, 0},     {0, 0},     {0, 0},     {1, 0},     {25, 0},
                                   {30, 300}, {59, 0},    {60, 0},    {60, 500},  {60, 1000}, {60, 2000},
                                   {60, 3000}, {60, 5000}, {60, 8000}, {60, 15000}};
  std::mt19937 rng(21);
  int killedBefore = 0, resumedRounds = 0;
  for (size_t round = 0; round < kills.size(); ++round) {
    const Kill& k = kills[round];
    std::filesystem::remove_all(dir);
    std::filesystem::copy(pristine, dir, std::filesystem::copy_options::recursive);
    const Child child = runChild(k.parcel);
    if (k.parcel == 0) {
      std::this_thread::sleep_for(whole * (double(rng() % 1000) / 1100.0));
    } else {
      char c = 0;
      EXPECT_EQ(::read(child.reached, &c, 1), 1) << "round " << round << ": the child never reached the parcel";
      std::this_thread::sleep_for(std::chrono::microseconds(k.microseconds));
    }
    kill(child.pid, SIGKILL);
    waitpid(child.pid, &status, 0);
    ::close(child.reached);

    {
      // As the kill left them: a closed parcel has its receipt (the zero one its journal line).
      const auto got = receipts("201401");
      canalix::testing::TableReader r(dir, "PARCELAS");
      for (uint32_t n = 1; n <= r->LASTREC(); ++n) {
        r->DBGOTO(n);
        if (n != zero && r->getNumber("ActMetros") == 0)
          EXPECT_EQ(got.count(r->getText("Numparcela")), 1u)
              << "round " << round << ": closed without its receipt: " << r->getText("Numparcela");
      }
    }

    ws = std::make_unique<store::Workspace>(dir);
    // The next start after a killed copy, as the program makes it: the
    // indexes brought up to any record written just before the kill.
    store::CREAFI(*ws);
    store::INDEXAFI(*ws);
    store::ABREFI(*ws);
    store::bringIndexesUpToDate(*ws);
    store::WorkArea& p = ws->area("PARCELAS");
    p.DBSETORDER(p.orderNumber("NUMPARCELA"));
    port.clear();
    port.answer(false);
    // Killed after it had finished, the period is complete and a new run is refused.
    const bool finished = !std::filesystem::exists(dir / std::string(kGenerationJournal)) && !receipts("201401").empty();
    const GenerationResult g = GENERAREC(port, *ws, choice(), "", {}, noWait);
    EXPECT_EQ(g.refused, finished) << "round " << round << "\n" << port.dump();
    EXPECT_TRUE(g.notBilled.empty() && g.notClosed.empty()) << port.dump();
    killedBefore += finished ? 0 : 1;
    resumedRounds += g.resumed > 0 ? 1 : 0;
    const auto got = receipts("201401");
    EXPECT_EQ(got.size(), 59u) << "round " << round << ": 60 parcels, the zero one without a receipt";
    canalix::testing::TableReader r(dir, "PARCELAS");
    for (uint32_t n = 1; n <= r->LASTREC(); ++n) {
      r->DBGOTO(n);
      EXPECT_EQ(r->getNumber("ActMetros"), 0) << "round " << round << " parcel " << r->getText("Numparcela");
      const auto it = got.find(r->getText("Numparcela"));
      if (it != got.end()) {
        EXPECT_EQ(r->getNumber("AntMetros"), it->second.number("ActMetros")) << "closed once: " << r->getText("Numparcela");
      }
    }
    EXPECT_EQ(read("PARCELAS", zero)->getNumber("AntMetros"), 40) << "round " << round;
    EXPECT_TRUE(store::checkIndex(ws->area("RECIBOS")).empty()) << "round " << round;
    ws.reset();
  }
  EXPECT_GE(killedBefore, 8) << "most kills should land inside the generation";
  EXPECT_GE(resumedRounds, 5) << "the kills after a parcel should leave receipts for the re-run to skip";
  std::filesystem::remove_all(pristine);
  ws = std::make_unique<store::Workspace>(dir);
}

}  // namespace
}  // namespace canalix::billing::testing
