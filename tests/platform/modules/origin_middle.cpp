// The middle of the origin test chain: needed by the chain library, it
// needs the origin dependency in turn, each found only in its own folder
// ($ORIGIN).
extern "C" int mvOriginDependencyAnswer();

extern "C" int mvOriginMiddleAnswer() { return 2 * mvOriginDependencyAnswer(); }
