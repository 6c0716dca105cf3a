// Our own command-line options of a benchmark, taken out of the arguments
// before the benchmark library reads the rest.
#pragma once

#include <cstring>
#include <vector>

namespace pl::bench {

// Removes the first "name VALUE" pair from args and returns VALUE; null when
// the option is not given.
inline const char* takeOption(std::vector<char*>& args, const char* name) {
    for (size_t i = 1; i + 1 < args.size(); ++i)
        if (std::strcmp(args[i], name) == 0) {
            const char* value = args[i + 1];
            args.erase(args.begin() + long(i), args.begin() + long(i) + 2);
            return value;
        }
    return nullptr;
}

}  // namespace pl::bench
