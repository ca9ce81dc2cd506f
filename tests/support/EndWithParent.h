// For a child process just forked by a test: it is ended when the thread
// that started it ends, so a test program that crashes, aborts on a
// sanitizer report or is killed leaves no server or game running.
#pragma once

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace mvtest {

// Called in the child right after fork (async-signal-safe): asks for
// signal when the forking thread ends. False when the parent had already
// ended before the request took hold; the child should then leave at once.
inline bool EndWithParent(pid_t parent, int signal) {
  prctl(PR_SET_PDEATHSIG, signal);
  return getppid() == parent;
}

}  // namespace mvtest
