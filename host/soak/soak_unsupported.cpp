// `prismaloom soak` where it cannot run yet (Windows): its memory, thread and
// file checks read Linux's /proc and rely on POSIX files, so the command says
// so in one line instead of running half its checks.
#include "host/soak/soak_command.h"

#include <ostream>

namespace pl::host {

int runSoak(const SoakOptions&, std::ostream&, std::ostream& err) {
    err << "prismaloom: soak is not supported on Windows yet (its memory and thread checks read Linux's /proc); "
           "run it with the Linux build\n";
    return 1;
}

}  // namespace pl::host
