// stb_image_write, used only to make image files for the tests. Its
// implementation is compiled in image_writer.cpp.
#pragma once

#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>
