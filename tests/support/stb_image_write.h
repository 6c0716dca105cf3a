// Picture writing for test fixtures (PNG, BMP, JPEG files and buffers). The
// library's implementation is compiled once, in stb_image_write.cpp.
#pragma once

#include <stb/stb_image_write.h>
