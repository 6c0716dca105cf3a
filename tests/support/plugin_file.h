// The plug-in file the host-side tests load: PL_TEST_PLUGIN_FILE when set
// (an installed copy, say), else the path the build gave (PL_PLUGIN_FILE) or, where the tests run in another view of the file
// system (Windows binaries under Wine), the bundle beside the test binary,
// found the way prismaloom finds it.
#pragma once

#include "host/plugin_access/plugin_library.h"

#include <cstdlib>
#include <string>

namespace pl::test {

inline std::string pluginFile() {
    if (const char* chosen = std::getenv("PL_TEST_PLUGIN_FILE"); chosen && *chosen) return chosen;
#if defined(PL_PLUGIN_FILE)
    return PL_PLUGIN_FILE;
#else
    return host::defaultPluginPath();
#endif
}

}  // namespace pl::test
