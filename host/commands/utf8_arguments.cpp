/*
 * Converts each wide argument through a filesystem path on Windows, and copies argv as it stands
 * on other platforms or when Windows cannot split the command line.
 */
#include "host/commands/utf8_arguments.h"

#include "host/plugin_access/utf8_path.h"

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <shellapi.h>
#endif

namespace pl::host {

std::vector<std::string> utf8Arguments(int argc, char** argv) {
#if defined(_WIN32)
    int count = 0;
    if (wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count)) {
        std::vector<std::string> arguments;
        arguments.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) arguments.push_back(utf8FromPath(std::filesystem::path(wide[i])));
        // CommandLineToArgvW returns one block holding the array and its strings, so a single
        // LocalFree releases both.
        LocalFree(wide);
        return arguments;
    }
#endif
    return std::vector<std::string>(argv, argv + argc);
}

}  // namespace pl::host
