/*
 * Skipping text values parses each one and drops it, because numbers written as text have no fixed
 * width.
 */
#include "import/ply_values.h"

#include "import/text_number.h"

namespace pl {

bool PlyTextValues::read(int32_t /*type*/, double& value) {
    return readTextDouble(in_, value) == TextNumber::kParsed;
}

bool PlyTextValues::skip(int32_t type, uint64_t count) {
    double value = 0.0;
    for (uint64_t i = 0; i < count; ++i) {
        if (!read(type, value)) return false;
    }
    return true;
}

}  // namespace pl
