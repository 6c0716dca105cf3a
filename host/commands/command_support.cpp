/*
 * Helpers for the tool's sub-commands: opening a plug-in with its log sent to stderr, setting
 * environment variables, creating output folders and checking cell sizes. Failures come back as
 * null or false with a one-line reason, which openPluginForCommand prints itself and the other
 * helpers leave to the caller.
 */
#include "host/commands/command_support.h"

#include "host/commands/render_command.h"

#include "host/plugin_access/utf8_path.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <system_error>

namespace pl::host {

void printPluginLog(const char* message) {
    // Passing null to %s is undefined behaviour, so a null message prints nothing.
    if (message == nullptr) return;
    // One fprintf call per line keeps lines from different threads whole.
    std::fprintf(stderr, "%s\n", message);
}

std::unique_ptr<PluginLibrary> openPluginForCommand(const std::string& path, std::ostream& err) {
    std::string error;
    std::unique_ptr<PluginLibrary> library = PluginLibrary::open(path, error);
    if (!library) {
        err << "prismaloom: " << error << '\n';
        return nullptr;
    }
    // Hosts register the log function right after resolving the entry points.
    library->setLogCallback(printPluginLog);
    return library;
}

void setProcessVariable(const char* name, const char* value) {
#if defined(_WIN32)
    // The C runtime copies the text and updates the process environment block too.
    _putenv((std::string(name) + "=" + value).c_str());
#else
    // The 1 replaces a value the variable already has.
    setenv(name, value, 1);
#endif
}

bool makeParentDirectories(const std::string& file, std::string& error) {
    const std::filesystem::path parent = pathFromUtf8(file).parent_path();
    std::error_code ec;
    // A bare file name such as "out.png" has an empty parent and needs no folder.
    if (parent.empty() || std::filesystem::is_directory(parent, ec)) return true;
    if (std::filesystem::create_directories(parent, ec)) return true;
    error = "cannot create the folder " + utf8FromPath(parent) + " (" + ec.message() + ")";
    return false;
}

bool parseCellSize(const std::string& size, const char* example, int& width, int& height, std::string& error) {
    // The parse runs first, so the range tests see parsed numbers; its own error text is replaced
    // below. After a range failure width and height still hold the rejected values.
    if (!parseFrameSize(size, width, height, error) || width < kMinCellSide || height < kMinCellSide ||
        width > kMaxCellSide || height > kMaxCellSide) {
        error = "--size \"" + size + "\": give the size of one cell as WxH, e.g. " + example +
                ", each side from " + std::to_string(kMinCellSide) + " to " + std::to_string(kMaxCellSide);
        return false;
    }
    return true;
}

}  // namespace pl::host
