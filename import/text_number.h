// Numbers in text, read the way the C library's strtod/strtof read them but
// fast and independent of the locale: optional sign, decimal or 0x-hex digits
// with optional exponent, "inf", "infinity", "nan", "nan(...)" in any letter
// case, '.' as the decimal point; out-of-range values give +-inf or 0 as the
// C library does. [any thread] No allocation except on out-of-range values.
#pragma once

#include "import/byte_stream.h"

#include <cstdint>

namespace pl {

// ' ', '\t', '\n', '\v', '\f', '\r': the white space the C library skips.
bool isCSpace(uint8_t c);

// Parses one number at begin (no white space skipped). Returns the end of the
// number, or begin when nothing converts (value is then 0).
const char* parseCDouble(const char* begin, const char* end, double& value);
const char* parseCFloat(const char* begin, const char* end, float& value);

enum class TextNumber { kParsed, kNotANumber, kEnd };

// Skips white space in the stream, then reads one number and consumes it.
// kEnd when the input ends before a non-space character; kNotANumber when the
// characters there do not convert, or run on for more than 512 characters
// (they stay unconsumed, value is 0).
TextNumber readTextDouble(ByteStream& in, double& value);
TextNumber readTextFloat(ByteStream& in, float& value);

}  // namespace pl
