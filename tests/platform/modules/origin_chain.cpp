// A library whose dependency beside it has a dependency beside it in turn,
// each named from its own folder ($ORIGIN): it loads only when both are
// found there.
extern "C" int mvOriginMiddleAnswer();

extern "C" int mvOriginChainAnswer() { return mvOriginMiddleAnswer() + 1; }
