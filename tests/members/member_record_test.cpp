// The member record's operations over a real data directory: numbering of new
// members (inactive and filtered-out members included, two copies at once),
// names and form of address, the votes bands, values that do not fit their
// fields, the photograph's path, and PONVOTOSATODOS with a record held by
// another copy.
#include "members/member_record.h"

#include <gtest/gtest.h>

#include <set>

#include "common/child_process.h"
#include "member_fixture.h"
#include "output/number_format.h"
#include "output/text_format.h"
#include "store/retry_locks.h"

namespace canalix::members {
namespace {

// Lock retries in saveMember and PONVOTOSATODOS go through this sleeper, so a record held by
// another copy is given up at once instead of after real pauses; the tests that must wait for
// another copy call saveMember without it.
const store::Sleeper kNoWait = [](std::chrono::milliseconds) {};

// Each test runs on the data directory that testing::MembersDir sets up, and uses its ws, port,
// reader and addMember.
class MemberRecordTest : public testing::MembersDir {
 protected:
  // A new member named by `ape1` saved as the dialog saves it; its number.
  std::string saveNew(const std::string& ape1, ui::UiPort& ui) {
    // The save starts from the form a new member gets, so the number and defaults are the ones the
    // dialog would show.
    MemberForm f = newMemberForm(*ws);
    f.sexo = "H";
    f.ape1 = ape1;
    // Passing true saves the form as a new member. The edits below pass false to write over the
    // current record.
    EXPECT_TRUE(saveMember(ui, *ws, f, true, kNoWait));
    // saveMember writes the number it handed out into the form, so the number is read after the
    // save.
    return f.numSocio;
  }
};

TEST_F(MemberRecordTest, FirstMemberOfAnEmptyTableIsNumberOne) {
  // Numbers are four characters, right-aligned as STR(n, 4) gives them.
  EXPECT_EQ(saveNew("PEREZ", port), "   1");
  EXPECT_EQ(reader("SOCIOS").column("NumSocio"), std::vector<std::string>{"   1"});
}

TEST_F(MemberRecordTest, InactiveMembersHiddenByTheBrowserStillCountForTheNumber) {
  // Members 1 to 7 are added, and the last one is inactive. The filter below hides it, yet it
  // still holds number 7, so the next member gets 8.
  for (int n = 1; n <= 7; ++n) addMember(output::STR(n, 4), "SOCIO " + std::to_string(n), n == 7);
  // A deleted member with a higher number does not count.
  addMember("  20", "BORRADO", false, [](store::WorkArea& s) { s.DBDELETE(); });
  // The area is left as the browser leaves it: filtered, in its second order and at the top. The
  // numbering must ignore all three and leave the filter and the order as it found them.
  store::WorkArea& socios = ws->area("SOCIOS");
  socios.DBSETFILTER([](store::WorkArea& s) { return !s.getLogical("Inactivo"); }, "!SOCIOS->Inactivo");
  socios.DBSETORDER(2);
  socios.DBGOTOP();
  EXPECT_EQ(saveNew("NUEVO", port), "   8");
  EXPECT_EQ(socios.filterText(), "!SOCIOS->Inactivo") << "the browser's filter stays";
  EXPECT_EQ(socios.INDEXORD(), 2);
}

TEST_F(MemberRecordTest, NamesAndFormOfAddressAreDerivedOnSaving) {
  struct Case {
    const char* sexo;
    const char* tratami;  // UTF-8
    const char* nombre;
    const char* ape1;
    const char* razon;
  } cases[] = {
      // A company keeps no surnames even when they were typed before the sex changed.
      {"E", "         ", "AGRICOLA DEL SUR SL", "               ", "AGRICOLA DEL SUR SL"},
      {"H", "Sr. Don  ", "PEREZ GARCIA JUAN", "PEREZ", ""},
      {"M", "Sra. Doña", "PEREZ GARCIA JUAN", "PEREZ", ""},
  };
  // Every case types the same surnames, given name and company name, and only the sex changes, so
  // what is kept shows what the sex decides.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sexo);
    MemberForm f = newMemberForm(*ws);
    f.sexo = c.sexo;
    f.ape1 = "PEREZ";
    // The blanks around the second surname are trimmed, so the full name has single spaces: "PEREZ
    // GARCIA JUAN".
    f.ape2 = "  GARCIA ";
    f.nomb = "JUAN";
    f.razon = "AGRICOLA DEL SUR SL";
    ASSERT_TRUE(saveMember(port, *ws, f, true, kNoWait));
    auto r = reader("SOCIOS");
    ASSERT_TRUE(r.member(f.numSocio));
    // Tratami is turned into UTF-8 before the comparison, because the expected forms of address
    // are written in UTF-8.
    EXPECT_EQ(utf8(r.area->getText("Tratami")), c.tratami);
    EXPECT_EQ(output::ALLTRIM(r.area->getText("Nombre")), c.nombre);
    // Both sides are trimmed on the right because a company's expected Ape1 is blanks, which then
    // compares as empty.
    EXPECT_EQ(output::RTRIM(r.area->getText("Ape1")), output::RTRIM(c.ape1));
    // Only a company (E) clears the given name.
    EXPECT_EQ(output::ALLTRIM(r.area->getText("Nomb")), std::string(c.sexo) == "E" ? "" : "JUAN");
    EXPECT_EQ(output::ALLTRIM(r.area->getText("Razon")), c.razon);
  }
}

// Names longer than their fields are stored cut to them, and the full name
// is made of the names as stored, never of more than the member record holds.
TEST_F(MemberRecordTest, TheFullNameIsMadeOfTheNamesCutToTheirFields) {
  MemberForm f = newMemberForm(*ws);
  f.sexo = "H";
  f.ape1 = "FERNANDEZ-VALDERRAMA";  // 20 letters: Ape1 holds 15
  f.ape2 = "GARCIA";
  f.nomb = "MARIA DE LOS ANGELES";  // 20 letters: Nomb holds 15
  ASSERT_TRUE(saveMember(port, *ws, f, true, kNoWait));
  auto r = reader("SOCIOS");
  ASSERT_TRUE(r.member(f.numSocio));
  // Both long names are cut to the 15 characters their fields hold.
  EXPECT_EQ(r.area->getText("Ape1"), "FERNANDEZ-VALDE");
  EXPECT_EQ(r.area->getText("Nomb"), "MARIA DE LOS AN");
  // The full name joins the two surnames and the given name as stored, with one space between
  // them, so it holds the cut parts and not the typed ones.
  EXPECT_EQ(output::RTRIM(r.area->getText("Nombre")), "FERNANDEZ-VALDE GARCIA MARIA DE LOS AN");
}

TEST_F(MemberRecordTest, VotesFollowTheBands) {
  // Under these bands a member with less than 100 m2 gets no vote and one with 100 to 1000 m2 gets
  // Votos1. Above 1000 m2 there is one more vote for each 500 m2 or part of it.
  VoteRule rule{
      .autoVoto = true, .equim2 = 1, .desde1m2 = 100, .hasta1m2 = 1000, .votos1 = 1, .desde2m2 = 500};
  struct Case {
    double m2;
    long votes;
  } cases[] = {{99, 0}, {100, 1}, {1000, 1}, {1000.5, 1}, {1001, 2}, {1500, 2}, {1501, 3}, {0, 0}};
  // Traced: 1001 m2 is 1 over the band, so one more vote, 2. 1500 is 500 over, still 2. 1501 is
  // 501 over, so 3. 1000.5 still gives 1, and 0 m2 gives none.
  for (const Case& c : cases) EXPECT_EQ(votesFor(c.m2, rule), c.votes) << c.m2;
  // Without a size for the further votes every member above the first band has Votos1.
  rule.desde2m2 = 0;
  // Even 250000 m2 stays at one vote.
  for (double m2 : {1001.0, 1500.0, 250000.0}) EXPECT_EQ(votesFor(m2, rule), 1) << m2;
}

TEST_F(MemberRecordTest, VotesAndSurfaceComeFromTheMembersOwnParcels) {
  setVoteBands();
  addMember("  12", "PEREZ");
  addParcel("00001", "  12", 600.25);
  addParcel("00002", "  12", 900.75);  // 1501 m2: 3 votes
  addParcel("00003", "   1", 5000);    // someone else's
  // Only member 12's parcels are summed: 600.25 + 900.75 = 1501 m2. Member 1's 5000 m2 are left
  // out.
  const VotesSurface vs = memberVotesSurface(*ws, "  12", readVoteRule(*ws));
  EXPECT_TRUE(vs.hasParcels);
  EXPECT_DOUBLE_EQ(vs.surface, 1501);
  // The votes come back as three characters of text, the width of Votos.
  EXPECT_EQ(vs.votos, "  3");
  // A member with no parcels reports hasParcels false.
  EXPECT_FALSE(memberVotesSurface(*ws, "  13", readVoteRule(*ws)).hasParcels);
}

TEST_F(MemberRecordTest, ValuesThatDoNotFitTheirFieldsAreRefusedNamingTheField) {
  struct Case {
    double superficie;
    const char* votos;
    const char* field;  // named in the refusal; nullptr: accepted
  } cases[] = {
      {9999.99, "999", nullptr},
      {10000, "  1", "campo Superficie"},
      {12.5, "1000", "campo Votos"},
  };
  // The first case sits just under both limits: Superficie takes up to 9999.99 and Votos takes
  // three characters. One more in either is refused.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.votos);
    // The messages of the earlier case are cleared, so the checks below see only this save's.
    port.clear();
    // The record count is taken before the save, because a refused save must append nothing.
    const uint32_t before = reader("SOCIOS").area->LASTREC();
    MemberForm f = newMemberForm(*ws);
    f.sexo = "H";
    f.superficie = c.superficie;
    f.votos = c.votos;
    const bool saved = saveMember(port, *ws, f, true, kNoWait);
    // A case that names no field must be accepted, and every other case refused.
    EXPECT_EQ(saved, c.field == nullptr);
    if (saved) continue;
    // A refusal is exactly one message, with the warning title, and its text names the field.
    ASSERT_EQ(port.calls().size(), 1u);
    EXPECT_EQ(port.calls()[0].title, "¡¡¡ Atención !!!");
    EXPECT_NE(port.calls()[0].text.find(c.field), std::string::npos) << port.calls()[0].text;
    EXPECT_EQ(reader("SOCIOS").area->LASTREC(), before) << "nothing appended";
  }
}

TEST_F(MemberRecordTest, AnEditWritesOverTheMemberAndKeepsItsNumber) {
  const uint32_t recno = addMember("   5", "VIEJO");
  addMember("   6", "OTRO");
  store::WorkArea& socios = ws->area("SOCIOS");
  // saveMember with false writes the form over the record the area stands on, so the area is
  // placed on member 5 before the form is read.
  socios.DBGOTO(recno);
  MemberForm f = readMemberForm(socios);
  f.sexo = "M";
  f.ape1 = "NUEVA";
  ASSERT_TRUE(saveMember(port, *ws, f, false, kNoWait));
  auto r = reader("SOCIOS");
  // There are still two records, 5 and 6: nothing was appended and the number was kept.
  EXPECT_EQ(r.column("NumSocio"), (std::vector<std::string>{"   5", "   6"}));
  ASSERT_TRUE(r.member("   5"));
  EXPECT_EQ(output::ALLTRIM(r.area->getText("Nombre")), "NUEVA");
}

TEST_F(MemberRecordTest, AMemberHeldByAnotherCopyIsNotWritten) {
  const uint32_t recno = addMember("   5", "VIEJO");
  // A second process opens the same table, locks member 5's record, signals and waits. The parent
  // goes on only after that signal, so the lock is certainly held when it saves.
  canalix::testing::Child other([&](canalix::testing::Child& self) {
    store::Workspace mine(dir);
    // Each failing step returns its own code, which wait() hands back to the parent.
    if (!mine.DBUSEAREA(true, "SOCIOS.DBF", "SOCIOS", true)) return 1;
    mine.area("SOCIOS").DBGOTO(recno);
    if (!mine.area("SOCIOS").RLOCK()) return 2;
    self.signalParent();
    self.waitParent();
    return 0;
  });
  other.waitChild();
  store::WorkArea& socios = ws->area("SOCIOS");
  socios.DBGOTO(recno);
  MemberForm f = readMemberForm(socios);
  f.sexo = "H";
  f.ape1 = "NUEVO";
  // With kNoWait the held lock is given up at once and the save reports failure.
  EXPECT_FALSE(saveMember(port, *ws, f, false, kNoWait));
  // This releases the child, which returns 0 and lets its lock go.
  other.signalChild();
  EXPECT_EQ(other.wait(), 0);
  // The refusal sounds these two tones and shows one information message, and the record keeps its
  // old name.
  EXPECT_EQ(port.toneFrequencies(), (std::vector<int>{400, 200}));
  ASSERT_EQ(port.callsOf(ui::CallKind::kInfo).size(), 1u);
  EXPECT_EQ(port.callsOf(ui::CallKind::kInfo)[0].text,
            "No es posible la modificación;inténtelo más tarde, por favor.");
  auto r = reader("SOCIOS");
  ASSERT_TRUE(r.member("   5"));
  EXPECT_EQ(output::ALLTRIM(r.area->getText("Nombre")), "VIEJO");
}

// Another copy that has appended its member and not yet written the number:
// the number taken here must not be the one that copy is about to write.
TEST_F(MemberRecordTest, ANewMemberWaitsForTheNumberOfOneAppendedJustBefore) {
  addMember("   1", "PRIMERO");
  // The other copy appends a record, which stays locked until DBRUNLOCK, and takes the number
  // after member 1 before writing it.
  canalix::testing::Child other([&](canalix::testing::Child& self) {
    store::Workspace mine(dir);
    if (!mine.DBUSEAREA(true, "SOCIOS.DBF", "SOCIOS", true)) return 1;
    store::WorkArea& s = mine.area("SOCIOS");
    if (!s.DBAPPEND()) return 2;
    // Only member 1 is written so far, hence "   2".
    const std::string number = nextMemberNumber(s);  // "   2", taken before the write
    self.signalParent();
    // For these 800 ms the record is appended but carries no number, and the parent saves during
    // that time.
    usleep(800 * 1000);  // the parent appends and takes its number meanwhile
    s.put("NumSocio", number);
    s.DBRUNLOCK();
    s.DBCOMMIT();
    return 0;
  });
  other.waitChild();
  // This save gets a port of its own: it must neither ask nor warn.
  ui::ScriptedPort mine;
  MemberForm f = newMemberForm(*ws);
  f.sexo = "H";
  // No sleeper is passed here, so saveMember waits for real until the other copy's record is
  // written, then numbers after it.
  ASSERT_TRUE(saveMember(mine, *ws, f, true));  // waits for real
  EXPECT_EQ(other.wait(), 0);
  // The result is 3, not the 2 the other copy was about to write.
  EXPECT_EQ(f.numSocio, "   3");
  EXPECT_EQ(reader("SOCIOS").column("NumSocio"), (std::vector<std::string>{"   1", "   2", "   3"}));
}

TEST_F(MemberRecordTest, TwoCopiesAddingMembersAtOnceNeverShareANumber) {
  // Each copy adds 15 members, 30 in all.
  constexpr int kEach = 15;
  const auto adder = [&](canalix::testing::Child& self) {
    store::Workspace mine(dir);
    if (!mine.DBUSEAREA(true, "SOCIOS.DBF", "SOCIOS", true)) return 2;
    ui::ScriptedPort quiet;
    // Each child reports that its table is open, then waits. The parent releases both only once
    // both are ready, so their saves overlap.
    self.signalParent();
    self.waitParent();
    for (int i = 0; i < kEach; ++i) {
      MemberForm f = newMemberForm(mine);
      f.sexo = "H";
      // A failed save ends the child with code 3.
      if (!saveMember(quiet, mine, f, true)) return 3;
    }
    return 0;
  };
  canalix::testing::Child a(adder), b(adder);
  a.waitChild();
  b.waitChild();
  a.signalChild();
  b.signalChild();
  EXPECT_EQ(a.wait(), 0);
  EXPECT_EQ(b.wait(), 0);
  const std::vector<std::string> numbers = reader("SOCIOS").column("NumSocio");
  // Every save appended exactly one record.
  ASSERT_EQ(numbers.size(), size_t(2 * kEach));
  std::set<std::string> distinct(numbers.begin(), numbers.end());
  EXPECT_EQ(distinct.size(), numbers.size()) << "a number was given twice";
  // There are 30 distinct numbers and the highest is 30, so none was given twice and none was
  // skipped.
  EXPECT_EQ(*distinct.rbegin(), output::STR(2 * kEach, 4));
}

TEST_F(MemberRecordTest, PhotographPathsThatCannotBeStoredAreRefused) {
  struct Case {
    std::string chosen;
    bool ok;
    std::string stored;  // trimmed, Windows-1252
  } cases[] = {
      {(dir / "fotos" / "socio.jpg").string(), true, "fotos/socio.jpg"},  // inside the data directory
      {"/home/ana/Imágenes/socio.jpg", true, "/home/ana/Im\xE1genes/socio.jpg"},
      {"/home/ana/" + std::string(60, 'x') + ".jpg", false, ""},
      {"/home/ana/фото.jpg", false, ""},  // no Windows-1252 for Cyrillic
  };
  // A path inside the data directory is stored relative to it, and one outside is stored whole in
  // Windows-1252. A path over 60 characters, or one with letters Windows-1252 lacks, is refused.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    // photoPathFor returns a verdict and, when the path is accepted, the text to store.
    const PhotoPath p = photoPathFor(c.chosen, dir);
    EXPECT_EQ(p.verdict.ok, c.ok) << p.verdict.message;
    if (c.ok) {
      // Accepted paths are padded to the field's 60 characters.
      EXPECT_EQ(p.text.size(), 60u);
      EXPECT_EQ(output::RTRIM(p.text), c.stored);
    } else {
      // Every refusal mentions the photograph.
      EXPECT_NE(p.verdict.message.find("fotografía"), std::string::npos);
    }
  }
}

TEST_F(MemberRecordTest, PonVotosATodosWritesEveryMemberAndSkipsThoseItCannot) {
  // Four members are set up: a plain one, one another copy will lock, an inactive one whose
  // parcels are too wide, and one with old votes but no parcels.
  setVoteBands();
  const uint32_t plain = addMember("   1", "UNO");
  const uint32_t held = addMember("   2", "DOS");
  // The third argument true makes the member inactive, as in the other addMember calls.
  const uint32_t huge = addMember("   3", "TRES", true, [](store::WorkArea& s) {  // inactive: still counted
    s.put("Votos", std::string("  7"));
    s.put("Superficie", 7.0);
  });
  const uint32_t none = addMember("   4", "CUATRO", false, [](store::WorkArea& s) {
    s.put("Votos", std::string("  9"));
    s.put("Superficie", 9.0);
  });
  addParcel("00001", "   1", 1501);
  addParcel("00002", "   2", 150);
  addParcel("00003", "   3", 9000);
  // The two parcels make 9000 + 9000 = 18000 m2, more than Superficie's 9999.99.
  addParcel("00004", "   3", 9000);  // 18000: too wide for Superficie
  // The filter hides the inactive member 3, yet PONVOTOSATODOS still reaches it: the alert below
  // names it.
  ws->area("SOCIOS").DBSETFILTER([](store::WorkArea& s) { return !s.getLogical("Inactivo"); }, "!Inactivo");

  canalix::testing::Child other([&](canalix::testing::Child& self) {
    store::Workspace mine(dir);
    if (!mine.DBUSEAREA(true, "SOCIOS.DBF", "SOCIOS", true)) return 1;
    mine.area("SOCIOS").DBGOTO(held);
    if (!mine.area("SOCIOS").RLOCK()) return 2;
    self.signalParent();
    self.waitParent();
    return 0;
  });
  other.waitChild();
  // Two members are written, 1 and 4. Member 2 is held and member 3 does not fit.
  EXPECT_EQ(PONVOTOSATODOS(port, *ws, kNoWait), 2);
  other.signalChild();
  EXPECT_EQ(other.wait(), 0);

  // The held member sounds the same two tones as a refused edit and gets no alert of its own.
  EXPECT_EQ(port.toneFrequencies(), (std::vector<int>{400, 200})) << "the held member";
  const auto alerts = port.callsOf(ui::CallKind::kAlert);
  // There is one alert, for member 3, naming the member and the field.
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_NE(alerts[0].text.find("socio 3 - TRES"), std::string::npos) << alerts[0].text;
  EXPECT_NE(alerts[0].text.find("campo Superficie"), std::string::npos) << alerts[0].text;

  auto r = reader("SOCIOS");
  // The helper reads Votos and Superficie of a record by its record number.
  const auto at = [&](uint32_t recno) {
    r.area->DBGOTO(recno);
    return std::make_pair(r.area->getText("Votos"), r.area->getNumber("Superficie"));
  };
  // 1501 m2 gives 3 votes under these bands.
  EXPECT_EQ(at(plain), std::make_pair(std::string("  3"), 1501.0));
  EXPECT_EQ(at(held), std::make_pair(std::string("   "), 0.0)) << "left as it was";
  EXPECT_EQ(at(huge), std::make_pair(std::string("  7"), 7.0)) << "left as it was";
  // With no parcels, the old 9 votes and 9 m2 are cleared.
  EXPECT_EQ(at(none), std::make_pair(std::string("   "), 0.0)) << "no parcels: blank votes, surface 0";
}

// Votos holds three characters: 999 votes fit, 1000 would be stored as
// "***" by STR. One vote per square metre above the first band makes 1999 m2
// worth 1000 votes.
TEST_F(MemberRecordTest, VotesAbove999AreRefusedNamingTheMember) {
  // Traced from the expectations below: 1998 m2 makes 999 votes and 1999 m2 makes 1000, so member
  // 3's 5000 m2 makes 4001.
  setVoteBands(1);
  const uint32_t fits = addMember("   1", "UNO");
  const uint32_t over = addMember("   2", "DOS", false, [](store::WorkArea& s) {
    s.put("Votos", std::string("  5"));
    s.put("Sexo", std::string("H"));
    s.put("Ape1", std::string("DOS"));
  });
  // Member 3's 4001 votes are too many as well.
  const uint32_t wide = addMember("   3", "TRES", false, [](store::WorkArea& s) { s.put("Votos", std::string("  6")); });
  addParcel("00001", "   1", 1998);
  addParcel("00002", "   2", 1999);
  addParcel("00003", "   3", 5000);
  EXPECT_EQ(memberVotesSurface(*ws, "   1", readVoteRule(*ws)).votos, "999");
  EXPECT_EQ(memberVotesSurface(*ws, "   2", readVoteRule(*ws)).votos, "1000");

  // Only member 1 is written.
  EXPECT_EQ(PONVOTOSATODOS(port, *ws, kNoWait), 1);
  const auto alerts = port.callsOf(ui::CallKind::kAlert);
  ASSERT_EQ(alerts.size(), 1u) << "one list of every member left out";
  // Each member left out takes a line of its own, after a CR LF.
  EXPECT_NE(alerts[0].text.find("\r\nLos votos del socio 2 - DOS (1000) no caben en el campo Votos"),
            std::string::npos)
      << alerts[0].text;
  EXPECT_NE(alerts[0].text.find("\r\nLos votos del socio 3 - TRES (4001)"), std::string::npos)
      << alerts[0].text;
  auto r = reader("SOCIOS");
  const auto votes = [&](uint32_t recno) {
    r.area->DBGOTO(recno);
    return r.area->getText("Votos");
  };
  EXPECT_EQ(votes(fits), "999");
  // A value over 999 is never written, so the old votes stay.
  EXPECT_EQ(votes(over), "  5") << "left as it was, never \"***\"";
  EXPECT_EQ(votes(wide), "  6");

  // The member's own save, its votes recomputed on opening, is refused too.
  port.clear();
  store::WorkArea& socios = ws->area("SOCIOS");
  socios.DBGOTO(over);
  MemberForm f = readMemberForm(socios);
  // applyVotesOnOpen puts the votes recomputed from the parcels into the form, 1000 for member 2,
  // as opening the dialog would.
  applyVotesOnOpen(*ws, f, readVoteRule(*ws));
  // The save is refused with the whole message, and Votos stays at 5.
  EXPECT_FALSE(saveMember(port, *ws, f, false, kNoWait));
  ASSERT_EQ(port.calls().size(), 1u);
  EXPECT_EQ(port.calls()[0].text,
            "Los votos del socio 2 - DOS (1000) no caben en el campo Votos, que admite como máximo 999.");
  EXPECT_EQ(votes(over), "  5");
}

TEST_F(MemberRecordTest, PonVotosATodosIsAskedWithNoAsTheDefault) {
  addMember("   1", "UNO");
  addParcel("00001", "   1", 150);
  // With AutoVoto off, the call only informs and writes nothing.
  EXPECT_FALSE(askPONVOTOSATODOS(port, *ws));
  EXPECT_EQ(port.calls().at(0).kind, ui::CallKind::kInfo) << "AutoVoto is off";
  // After setVoteBands the question is asked.
  setVoteBands();
  port.clear();
  // Answering No leaves Votos blank. Answering Yes then writes 1 vote for the 150 m2 parcel.
  port.answer(false);
  EXPECT_FALSE(askPONVOTOSATODOS(port, *ws));
  ASSERT_EQ(port.callsOf(ui::CallKind::kQuestion).size(), 1u);
  EXPECT_EQ(port.callsOf(ui::CallKind::kQuestion)[0].defaultAnswer, ui::DefaultAnswer::kNo);
  EXPECT_EQ(reader("SOCIOS").column("Votos"), std::vector<std::string>{"   "});
  port.answer(true);
  EXPECT_TRUE(askPONVOTOSATODOS(port, *ws));
  EXPECT_EQ(reader("SOCIOS").column("Votos"), std::vector<std::string>{"  1"});
}

}  // namespace
}  // namespace canalix::members
