// Sharing between real processes: each child is a forked copy that opens the
// table on its own, as another copy of the program on the network would.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <set>

#include "common/child_process.h"
#include "store/table_engine.h"
#include "store_fixture.h"

namespace canalix::store {
namespace {

using testing::ScratchDir;
using testing::byteLocked;

using canalix::testing::Child;

// Each test starts from an empty T.DBF with two numeric fields, a one-digit WHO and a five-digit
// SEQ.
class SharingTest : public ScratchDir {
 protected:
  void SetUp() override {
    ScratchDir::SetUp();
    Workspace ws(dir);
    ws.DBCREATE("T.DBF", {{"WHO", 'N', 1, 0}, {"SEQ", 'N', 5, 0}});
  }
  // The header is 32 bytes, two 32-byte descriptors and two closing bytes (98). A record is one
  // leading byte plus widths 1 and 5 (7), so record n starts at 98 + (n - 1) * 7.
  static constexpr uint32_t kHeader = 32 + 64 + 2, kRecord = 7;
};

TEST_F(SharingTest, TwoProcessesAppendingAtOnceLoseNothing) {
  constexpr int kEach = 300;
  // Each child opens the table shared before signalling, so both are open before either appends.
  // The parent's two signals then release them together.
  auto appender = [&](int who) {
    return [this, who](Child& self) {
      Workspace ws(dir);
      if (!ws.DBUSEAREA(true, "T.DBF", "", true)) return 1;
      WorkArea& t = ws.current();
      self.signalParent();
      self.waitParent();  // both start together
      for (int i = 1; i <= kEach; ++i) {
        // A refused append ends the child with 2 instead of retrying, so any collision between the
        // two copies shows up as a nonzero exit.
        if (!t.DBAPPEND()) return 2;
        t.put("WHO", double(who));
        t.put("SEQ", double(i));
      }
      ws.DBCLOSEALL();
      return 0;
    };
  };
  Child a(appender(1)), b(appender(2));
  a.waitChild();
  b.waitChild();
  a.signalChild();
  b.signalChild();
  ASSERT_EQ(a.wait(), 0);
  ASSERT_EQ(b.wait(), 0);

  Workspace ws(dir);
  // Opened exclusively only after both children have exited, so the count read here is final.
  ASSERT_TRUE(ws.DBUSEAREA(true, "T.DBF", "", false));
  WorkArea& t = ws.current();
  ASSERT_EQ(t.LASTREC(), uint32_t(2 * kEach));
  // Bytes 4 to 7 of the header hold the record count on disk, and it must agree with LASTREC.
  EXPECT_EQ(headerCount(bytes("T.DBF")), uint32_t(2 * kEach));
  std::set<std::pair<int, int>> seen;
  // Indexed by WHO, so slot 0 is unused. Consecutive SEQ values per copy show that no record of
  // either copy was overwritten or reordered, and 600 distinct pairs show that none was
  // duplicated.
  int last[3] = {0, 0, 0};
  for (t.DBGOTOP(); !t.Eof(); t.DBSKIP()) {
    const int who = int(t.getNumber("WHO")), seq = int(t.getNumber("SEQ"));
    ASSERT_TRUE(who == 1 || who == 2) << "record " << t.RECNO();
    EXPECT_EQ(seq, last[who] + 1) << "each copy's records in its own order";
    last[who] = seq;
    seen.insert({who, seq});
  }
  EXPECT_EQ(seen.size(), size_t(2 * kEach));
}

TEST_F(SharingTest, LockedRecordIsRefusedAtOnceInAnotherProcess) {
  {
    Workspace ws(dir);
    ASSERT_TRUE(ws.DBUSEAREA(true, "T.DBF", "", true));
    for (int i = 0; i < 3; ++i) ws.current().DBAPPEND();
  }
  // Keeps record 2 locked until the first signal, unlocks it and reports back, then waits again so
  // its shared open outlasts the parent's FLOCK.
  Child holder([&](Child& self) {
    Workspace ws(dir);
    if (!ws.DBUSEAREA(true, "T.DBF", "", true)) return 1;
    ws.current().DBGOTO(2);
    if (!ws.current().RLOCK()) return 2;
    self.signalParent();
    self.waitParent();
    ws.current().DBRUNLOCK();
    self.signalParent();
    self.waitParent();
    return 0;
  });
  holder.waitChild();

  // The record lock sits at 1 GiB plus the record's offset in a table without index.
  EXPECT_TRUE(byteLocked(dir / "T.DBF", 0x40000000 + kHeader + kRecord));
  EXPECT_FALSE(byteLocked(dir / "T.DBF", 0x40000000 + kHeader));
  EXPECT_FALSE(byteLocked(dir / "T.DBF", 0x40000000));  // the append byte is free

  Workspace ws(dir);
  ASSERT_TRUE(ws.DBUSEAREA(true, "T.DBF", "", true));
  WorkArea& t = ws.current();
  t.DBGOTO(2);
  const auto start = std::chrono::steady_clock::now();
  // FLOCK is refused too, because the other copy's record lock lies inside the file lock's range.
  EXPECT_FALSE(t.RLOCK());
  EXPECT_FALSE(t.FLOCK());
  // Neither refusal retries, so both together stay far below two seconds.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << "the refusal waited";
  t.DBGOTO(3);
  EXPECT_TRUE(t.RLOCK());  // other records stay free
  t.DBRUNLOCK();

  holder.signalChild();
  // Here waitChild waits for the second signal, which is sent after DBRUNLOCK, so record 2 is free
  // from this point.
  holder.waitChild();
  t.DBGOTO(2);
  EXPECT_TRUE(t.RLOCK());
  t.DBRUNLOCK();
  // FLOCK succeeds while the child still has the table open shared: only locks conflict with it,
  // not the other copy's open.
  EXPECT_TRUE(t.FLOCK());
  holder.signalChild();
  EXPECT_EQ(holder.wait(), 0);
}

TEST_F(SharingTest, FileLockCoversEveryRecordLock) {
  Child holder([&](Child& self) {
    Workspace ws(dir);
    if (!ws.DBUSEAREA(true, "T.DBF", "", true)) return 1;
    ws.current().DBAPPEND();
    ws.current().DBAPPEND();
    if (!ws.current().FLOCK()) return 2;
    self.signalParent();
    self.waitParent();
    return 0;
  });
  holder.waitChild();
  // Starting one past the 1 GiB append byte and running for 0x3FFFFFFD bytes, the file lock spans
  // every record lock position, record 1's at 0x40000000 + kHeader included.
  EXPECT_TRUE(byteLocked(dir / "T.DBF", 0x40000001, 0x3FFFFFFD));
  EXPECT_TRUE(byteLocked(dir / "T.DBF", 0x40000000 + kHeader));
  Workspace ws(dir);
  ASSERT_TRUE(ws.DBUSEAREA(true, "T.DBF", "", true));
  ws.current().DBGOTO(1);
  EXPECT_FALSE(ws.current().RLOCK());
  holder.signalChild();
  EXPECT_EQ(holder.wait(), 0);
  // The child's locks ended with its process, so record 1 can now be locked.
  EXPECT_TRUE(ws.current().RLOCK());
}

TEST_F(SharingTest, AppendRefusedWhenTheNewRecordIsLockedReleasesTheAppendByte) {
  // Another copy holds the lock of what would be record 2.
  Child holder([&](Child& self) {
    // A raw open-file-description lock, outside the engine, on record 2's lock byte. It lasts
    // until the child exits.
    const int fd = open((dir / "T.DBF").c_str(), O_RDWR);
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = off_t(0x40000000 + kHeader + kRecord);
    fl.l_len = 1;
    if (fcntl(fd, F_OFD_SETLK, &fl) != 0) return 1;
    self.signalParent();
    self.waitParent();
    return 0;
  });
  holder.waitChild();
  Workspace ws(dir);
  ASSERT_TRUE(ws.DBUSEAREA(true, "T.DBF", "", true));
  WorkArea& t = ws.current();
  ASSERT_TRUE(t.DBAPPEND());
  t.put("SEQ", 1.0);
  // This append would create record 2, whose lock byte is held, so it fails and must not leave the
  // append byte locked.
  EXPECT_FALSE(t.DBAPPEND());
  EXPECT_TRUE(ws.NETERR());
  EXPECT_EQ(t.RECNO(), 1u);  // stays where it stood
  EXPECT_EQ(t.LASTREC(), 1u);
  EXPECT_FALSE(byteLocked(dir / "T.DBF", 0x40000000)) << "append byte left locked";
  holder.signalChild();
  EXPECT_EQ(holder.wait(), 0);
  // With the child gone, the same append now creates record 2.
  EXPECT_TRUE(t.DBAPPEND());
  EXPECT_FALSE(ws.NETERR());
  EXPECT_EQ(t.RECNO(), 2u);
}

TEST_F(SharingTest, ExclusiveUseAndSharedUseExcludeEachOther) {
  // An exclusive open must fail against either kind of child, and a shared open succeeds only
  // against a shared one.
  for (bool childShared : {true, false}) {
    SCOPED_TRACE(childShared ? "child shared" : "child exclusive");
    Child holder([&](Child& self) {
      Workspace ws(dir);
      if (!ws.DBUSEAREA(true, "T.DBF", "", childShared)) return 1;
      self.signalParent();
      self.waitParent();
      return 0;
    });
    holder.waitChild();
    Workspace ws(dir);
    EXPECT_FALSE(ws.DBUSEAREA(true, "T.DBF", "", false));
    EXPECT_TRUE(ws.NETERR());
    // The refused open leaves no area behind under the table's name.
    EXPECT_FALSE(ws.used("T"));
    EXPECT_EQ(ws.DBUSEAREA(true, "T.DBF", "", true), childShared);
    EXPECT_EQ(ws.NETERR(), !childShared);
    holder.signalChild();
    EXPECT_EQ(holder.wait(), 0);
  }
}

}  // namespace
}  // namespace canalix::store
