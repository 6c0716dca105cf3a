// The command line as UTF-8, whatever the platform: on Windows the narrow
// argv main() receives is in the ANSI code page, which cannot hold every file
// name, so the arguments are read again from the wide command line.
#pragma once

#include <string>
#include <vector>

namespace pl::host {

// The program's arguments, argv[0] first, as UTF-8.
std::vector<std::string> utf8Arguments(int argc, char** argv);

}  // namespace pl::host
