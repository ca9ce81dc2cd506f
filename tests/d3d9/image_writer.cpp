// The image writer that makes test files. Built without the shift check of
// the undefined-behaviour sanitiser: its JPEG encoder shifts negative values,
// which is outside the code under test.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#include "d3d9/image_writer.h"
#pragma GCC diagnostic pop
