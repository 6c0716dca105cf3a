// Windows: `prismaloom live` is Linux-only for now; it says so in one line.
#include "host/live/live_command.h"

#include <ostream>

namespace pl::host {

int runLive(const LiveOptions&, std::ostream&, std::ostream& err) {
    err << "prismaloom: live is not available on Windows yet (it runs on Linux)\n";
    return 1;
}

}  // namespace pl::host
