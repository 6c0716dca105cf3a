// Listing the model files that lie beside "Model File", in the order a person
// expects: case-insensitive, with digit runs compared as numbers.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pl {

inline constexpr size_t kMaxFolderFiles = 500;

// True when a sorts before b: digit runs compare by value (leading zeros
// ignored, "007" equals "7"), other bytes by C tolower. "model2.obj" sorts
// before "Model10.obj", "a.obj" before "a1.obj". [any thread]
bool folderOrderLess(std::string_view a, std::string_view b);

// Names (no directory) of the model files in a directory, without empty and
// dot-prefixed names, in folder order, at most 500. An unreadable directory
// gives an empty list. [host thread] Allocates the list.
std::vector<std::string> listModelFolder(const std::string& directory);

}  // namespace pl
