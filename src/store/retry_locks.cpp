// RECLOCK, ADDREC, FILLOCK and NETUSE over one retry loop.
#include "store/retry_locks.h"

#include <thread>

namespace canalix::store {
namespace {

constexpr std::chrono::milliseconds kRetryWait{500};

void wait(const Sleeper& sleep) {
  if (sleep) {
    sleep(kRetryWait);
  } else {
    std::this_thread::sleep_for(kRetryWait);
  }
}

// Whether the wait of a round comes after its failed attempt (RECLOCK, ADDREC,
// NETUSE: the first retry follows the first attempt at once) or before it (FILLOCK).
enum class WaitFirst : bool { kNo, kYes };

// Makes one attempt at once, then retries until `seconds` run out, or endlessly when it is 0. With
// seconds = 1 and kNo: attempt, then attempt/wait at 1000 ms left and again at 500 ms left, then
// stop at 0. That is three attempts and two waits.
bool retry(int seconds, const Sleeper& sleep, WaitFirst waitFirst, const std::function<bool()>& attempt) {
  if (attempt()) return true;
  const bool forever = seconds == 0;
  std::chrono::milliseconds left = std::chrono::seconds(seconds);
  // A negative `seconds` leaves `left` below zero and not forever, so only the first attempt runs.
  while (forever || left.count() > 0) {
    if (waitFirst == WaitFirst::kYes) {
      wait(sleep);
      left -= kRetryWait;
      if (attempt()) return true;
    } else {
      if (attempt()) return true;
      wait(sleep);
      left -= kRetryWait;
    }
  }
  return false;
}

}  // namespace

bool RECLOCK(WorkArea& area, int seconds, const Sleeper& sleep) {
  return retry(seconds, sleep, WaitFirst::kNo, [&] { return area.RLOCK(); });
}

bool ADDREC(WorkArea& area, int seconds, const Sleeper& sleep) {
  // Success is read from the workspace's NETERR flag after the append, not from DBAPPEND's return
  // value.
  return retry(seconds, sleep, WaitFirst::kNo, [&] {
    area.DBAPPEND();
    return !area.workspace().NETERR();
  });
}

bool FILLOCK(WorkArea& area, int seconds, const Sleeper& sleep) {
  return retry(seconds, sleep, WaitFirst::kYes, [&] { return area.FLOCK(); });
}

bool NETUSE(Workspace& ws, const std::string& table, bool exclusive, int seconds, const Sleeper& sleep) {
  return retry(seconds, sleep, WaitFirst::kNo, [&] {
    ws.DBUSEAREA(true, table + ".DBF", table, !exclusive);
    return !ws.NETERR();
  });
}

OpenWait waitUpTo(int seconds, Sleeper sleep) {
  return [seconds, sleep = std::move(sleep)](const std::string&, std::chrono::milliseconds waited) {
    // `waited` is the tally of half-second rounds, not clock time. With seconds = 2 it agrees at 0
    // to 1500 ms, giving five attempts in openWaiting.
    if (waited >= std::chrono::seconds(seconds)) return false;
    wait(sleep);
    return true;
  };
}

bool openWaiting(Workspace& ws, const std::string& fileName, const std::string& alias, bool shared, bool readOnly,
                 const OpenWait& wait) {
  // `waited` grows by 500 ms each round whatever the OpenWait really slept.
  for (std::chrono::milliseconds waited{0};; waited += kRetryWait) {
    if (ws.DBUSEAREA(true, fileName, alias, shared, readOnly)) return true;
    if (!wait(fileName, waited)) return false;
  }
}

}  // namespace canalix::store
