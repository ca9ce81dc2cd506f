// The dependency of the origin test library. It lies beside that library
// and nowhere else the loader looks: the library finds it only through its
// own folder ($ORIGIN).
extern "C" int mvOriginDependencyAnswer() { return 42; }
