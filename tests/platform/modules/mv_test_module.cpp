// A small loadable module for the library-loading tests: an unmangled entry
// point, and a counter that its static initialiser raises, which shows
// whether loading ran the initialisers again.
namespace {
int gInitialisations = 0;
struct CountLoad {
  CountLoad() { ++gInitialisations; }
} gCountLoad;
}  // namespace

extern "C" int mvTestModuleTwiceAndOne(int x) { return 2 * x + 1; }

extern "C" int mvTestModuleInitialisations() { return gInitialisations; }
