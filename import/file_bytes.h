// Whole-file reads shared by the loaders and the picture decoder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pl {

// Reads the whole file into bytes (replacing its contents). False when the
// file cannot be opened, its size cannot be found, or fewer bytes arrive than
// the size; an empty file succeeds with no bytes. [any thread]
bool readFileBytes(const std::string& path, std::vector<uint8_t>& bytes);

}  // namespace pl
