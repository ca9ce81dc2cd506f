// The host's run: log, configuration, engine start, the game application and
// the frame loop, with an observer that sees every frame. The program
// (main.cpp) runs it once; the play-through tests and the frame benchmark run
// it with an observer of their own that injects input, reads the game's
// state and measures frames.
#pragma once

#include <string>

struct MvHostOptions {
  std::string media = "Media";  // relative to the working folder
  bool debug = false;           // debug lines in the log as well
  long frames = 0;              // stop after this many frames; 0: no limit
};

// Parses the program's arguments; false for an unknown option or a bad value.
bool MvHostParseOptions(int argc, char** argv, MvHostOptions& options);
void MvHostPrintUsage();

// Sees the run. Every call happens on the thread of the frame loop.
class MvHostObserver {
 public:
  virtual ~MvHostObserver() = default;
  // The application was launched; no frame has run yet.
  virtual void Started() {}
  // Before frame n (counted from 0) pumps its messages; false stops the run.
  virtual bool BeforeFrame(long /*n*/) { return true; }
  // After frame n was drawn and presented.
  virtual void AfterFrame(long /*n*/) {}
};

// Runs the host in the working folder: the engine finds its drivers, log and
// media relative to it. Returns the program's exit code: 0 when the run
// ended (the game quit, the window closed, the frame limit or the observer),
// 1 when the configuration could not be read, the engine or application
// could not start, or the engine ended while it launched the map that
// [App] Launch names.
int MvHostRun(const MvHostOptions& options, MvHostObserver* observer = nullptr);
