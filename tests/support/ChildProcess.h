// Runs a test body in a forked child, so an engine that keeps global state
// (one engine a process, static destructors at exit) starts fresh for each
// body and a crash fails one test instead of the whole binary.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

#include "support/EndWithParent.h"

namespace testsupport {

// Runs body in a child process and returns its exit status: 0 when the body
// returned with no failed expectation. The child ends through exit(), so
// static destructors (the engine's among them) run as at a normal end. A
// child still running after timeLimitSeconds is ended by SIGALRM, so a
// hanging body fails its test instead of blocking it.
inline int RunBodyInChild(const std::function<void()>& body, unsigned timeLimitSeconds) {
  std::fflush(nullptr);
  const pid_t parent = getpid();
  const pid_t child = fork();
  if (child == 0) {
    if (!mvtest::EndWithParent(parent, SIGKILL)) std::_Exit(127);
    alarm(timeLimitSeconds);
    body();
    std::fflush(nullptr);
    std::exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace testsupport
