// Runs a copy of the host program as its own process, headless: offscreen
// video, OpenAL's null output and the project's leak suppressions, with the
// rest of this process's environment passed on.
#pragma once

#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/EndWithParent.h"

extern char** environ;

namespace mvtest {

// The user a host process runs as: this process's own, or (when this
// process may change users, as root does) the one given.
constexpr uid_t kSameUser = static_cast<uid_t>(-1);

// Runs host with arguments in the working folder workDir; returns its exit
// code, -1 when it could not start or did not end normally. With a user,
// the process drops to that user and its group, without supplementary
// groups, before the host starts. A run still going after
// timeLimitSeconds (0: no limit) is killed and gives -1, so a host that
// hangs fails its test instead of holding it up.
inline int RunHostProcess(const std::string& host, const std::string& workDir,
                          const std::vector<std::string>& arguments, const std::string& lsanSuppressions,
                          uid_t user = kSameUser, gid_t group = 0, unsigned timeLimitSeconds = 0) {
  std::vector<std::string> all = {host};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& argument : all) argv.push_back(&argument[0]);
  argv.push_back(nullptr);

  std::vector<std::string> environment = {
      "SDL_VIDEODRIVER=offscreen", "ALSOFT_DRIVERS=null",
      "LSAN_OPTIONS=suppressions=" + lsanSuppressions + ":print_suppressions=0"};
  for (char** variable = environ; *variable; ++variable) {
    const std::string entry = *variable;
    if (entry.rfind("SDL_VIDEODRIVER=", 0) == 0 || entry.rfind("ALSOFT_DRIVERS=", 0) == 0 ||
        entry.rfind("LSAN_OPTIONS=", 0) == 0) {
      continue;
    }
    environment.push_back(entry);
  }
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(&entry[0]);
  envp.push_back(nullptr);

  // Only async-signal-safe calls between fork and exec. The host is ended
  // with the thread that started it (EndWithParent).
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (!EndWithParent(parent, SIGKILL) || chdir(workDir.c_str()) != 0) _exit(127);
    if (user != kSameUser && (setgroups(0, nullptr) != 0 || setgid(group) != 0 || setuid(user) != 0)) _exit(127);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeLimitSeconds);
  for (;;) {
    const pid_t ended = waitpid(pid, &status, timeLimitSeconds > 0 ? WNOHANG : 0);
    if (ended == pid) break;
    if (ended < 0) return -1;
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace mvtest
