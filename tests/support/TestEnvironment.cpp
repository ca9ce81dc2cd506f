// Linked into every test executable: the sanitizer settings and the
// headless device choices, so that a test behaves the same under ctest and
// when its binary is run by hand.
#include <cstdlib>

extern "C" {

const char* __asan_default_options() {
  // A huge allocation returns null, so allocation-failure paths can be tested.
  // The leak checker does not follow the thread-local blocks of libraries
  // loaded at run time: this sanitizer runtime misreads their bounds under
  // this C library and its tracer then crashes at exit ("Tracer caught
  // signal 11"), depending only on how memory happens to be laid out.
  return "detect_leaks=1:abort_on_error=0:allocator_may_return_null=1:intercept_tls_get_addr=0";
}

const char* __lsan_default_options() { return "suppressions=" MV_LSAN_SUPPRESSIONS ":print_suppressions=0"; }

const char* __ubsan_default_options() {
  return "print_stacktrace=1:halt_on_error=1:suppressions=" MV_UBSAN_SUPPRESSIONS;
}

}  // extern "C"

namespace {
// No display and no sound card: SDL draws offscreen and OpenAL writes to its
// null output, unless the caller chose otherwise.
const bool kHeadlessDevices = [] {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("ALSOFT_DRIVERS", "null", 0);
  return true;
}();
}  // namespace
