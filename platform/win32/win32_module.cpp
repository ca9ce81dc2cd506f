// Placeholder translation unit until the stand-in gains its calls.
#include "platform/win32/win32_types.h"
