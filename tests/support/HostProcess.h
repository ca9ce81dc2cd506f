// Runs a copy of the host program as its own process, headless: offscreen
// video, OpenAL's null output and the project's leak suppressions, with the
// rest of this process's environment passed on.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace mvtest {

// Runs host with arguments in the working folder workDir; returns its exit
// code, -1 when it could not start or did not end normally. A run still
// going after timeLimitSeconds (0: no limit) is killed and gives -1, so a
// host that hangs fails its test instead of holding it up.
inline int RunHostProcess(const std::string& host, const std::string& workDir,
                          const std::vector<std::string>& arguments, const std::string& lsanSuppressions,
                          unsigned timeLimitSeconds = 0) {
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

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, workDir.c_str());
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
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
