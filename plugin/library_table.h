// The built-in model library: 56 GLB files shipped in the bundle's
// Contents/Resources/Library folder, listed after the procedural shapes in "Shape".
#pragma once

#include <cstdint>
#include <string>

namespace pl {

struct LibraryEntry {
    const char* name;       // label in the "Shape" list
    const char* file;       // file name inside the library directory
    uint8_t separatorFlag;  // 1: a separator is registered in front of this entry
};

inline constexpr uint32_t kLibraryCount = 56;
extern const LibraryEntry libraryTable[kLibraryCount];

// Name and separator flag of an entry; "?" and 0 for numbers above 55.
const char* libraryEntryName(uint32_t entry);
uint8_t libraryEntrySeparator(uint32_t entry);

// Full path of an entry's file: the library directory (found on first use from
// where this plug-in's code was loaded) followed by the file name. Empty for
// numbers above 55. [host thread] Thread-safe; the directory is found once per process.
std::string libraryPath(uint32_t entry);

}  // namespace pl
