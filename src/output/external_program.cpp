// Running other programs; see external_program.h.
#include "output/external_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

extern char** environ;

namespace canalix::output {

// Each name is looked for in every PATH directory before the next name is tried, so an earlier
// name wins even if a later one sits in an earlier directory.
std::filesystem::path findProgram(const std::vector<std::string>& names) {
  const char* path = std::getenv("PATH");
  const std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  for (const std::string& name : names) {
    size_t from = 0;
    // The `<=` also visits the entry after the last colon. Empty entries are skipped rather than
    // taken as the current directory.
    while (from <= dirs.size()) {
      const size_t colon = std::min(dirs.find(':', from), dirs.size());
      const std::string dir = dirs.substr(from, colon - from);
      from = colon + 1;
      if (dir.empty()) continue;
      const std::filesystem::path candidate = std::filesystem::path(dir) / name;
      std::error_code ec;
      if (std::filesystem::is_regular_file(candidate, ec) && ::access(candidate.c_str(), X_OK) == 0)
        return candidate;
    }
  }
  return {};
}

ProgramRun runProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                      const std::filesystem::path& workFolder, int timeoutSeconds) {
  ProgramRun run;
  int out[2];
  // The read end is marked close-on-exec so the child never inherits it. The dup2 copies onto 1
  // and 2 drop that flag and stay open in the child.
  if (::pipe2(out, O_CLOEXEC) != 0) return run;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, out[1], 2);
  posix_spawn_file_actions_addchdir_np(&actions, workFolder.c_str());
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // Process group 0 means a new group whose id is the child's pid, which is what kill(-pid)
  // targets.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);

  // The strings in argv0 own the memory the argv pointers point into, so they must outlive
  // posix_spawn.
  std::vector<std::string> argv0{program.string()};
  argv0.insert(argv0.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : argv0) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_t pid = 0;
  // posix_spawn takes `program` as a path without searching PATH.
  const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(out[1]);
  if (spawned != 0) {
    ::close(out[0]);
    return run;
  }
  run.started = true;

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  char buffer[4096];
  for (;;) {
    // The remaining time is recomputed each turn, and poll waits at most one second, so the
    // deadline is checked at least once a second.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      run.timedOut = true;
      ::kill(-pid, SIGKILL);
      break;
    }
    pollfd p{out[0], POLLIN, 0};
    const int ready = ::poll(&p, 1, int(std::min<long long>(left.count(), 1000)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;
    const ssize_t n = ::read(out[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // the program and everything holding its output have ended
    run.output.append(buffer, size_t(n));
  }
  ::close(out[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A program ended by a signal, including the time-out SIGKILL, reports -1.
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

namespace {

// The work folder, removed when the process ends normally.
struct WorkFolder {
  std::filesystem::path path;
  WorkFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/canalix-XXXXXX";
    if (!::mkdtemp(pattern.data()))
      throw std::runtime_error("No se puede crear la carpeta de trabajo en " + pattern.substr(0, pattern.size() - 15));
    // mkdtemp has replaced the X's in place with the name it created.
    path = pattern;
  }
  ~WorkFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

}  // namespace

const std::filesystem::path& processWorkFolder() {
  // A function-local static is built on the first call and destroyed at normal exit. If the
  // constructor throws, the next call tries again.
  static const WorkFolder folder;
  return folder.path;
}

}  // namespace canalix::output
