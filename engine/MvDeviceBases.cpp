#include "engine/MvDeviceBases.h"

// The destructors anchor the virtual tables of the device and socket shells
// in the engine library.

MvFmtParseBase::~MvFmtParseBase() {}

MvIpDevBase::~MvIpDevBase() {}

MvSocket::~MvSocket() {}

MvStreamSocket::~MvStreamSocket() {}

MvDatagramSocket::~MvDatagramSocket() {}
