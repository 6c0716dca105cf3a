// Where the built-in model library lies relative to the plug-in binary.
#pragma once

#include <string>

namespace pl {

// Given the path of the file the plug-in's code was loaded from (for example
// ".../Contents/MacOS/plugin"), returns the library directory, ending in "/":
// the bundle's own "Contents/Resources/Library/" when it holds "head.glb";
// otherwise a "Library/" folder beside the binary (a flat install: the
// plug-in file and its Library folder in a host's plug-in folder) when that
// holds it; otherwise that of a sibling "Prismaloom.bundle" when that one
// holds it; otherwise the bundle's own anyway. Either separator, '/' or '\',
// ends folder names; returns "" when the path has neither.
// Touches the file system only to test for "head.glb".
std::string chooseLibraryDirectory(const std::string& loadedFilePath);

}  // namespace pl
