// host/commands/: the prismaloom tool itself: main, one file per sub-command
// (info, model, render, library, presets; soak has its own room) and what
// they share. The top room: it reads every other, none reads it.
//
// What every sub-command of the prismaloom tool shares: opening the plug-in
// file the way a host does, passing the plug-in's log lines on, and making
// the folders for the files it writes, and the cell size of the sheets.
#pragma once

#include "host/plugin_access/plugin_library.h"

#include <iosfwd>
#include <memory>
#include <string>

namespace pl::host {

// Log function installed into plug-ins: writes each message as one line to stderr.
// [any thread]
void printPluginLog(const char* message);

// Opens the plug-in file and installs printPluginLog as its log function.
// On failure writes "prismaloom: <reason>" to err and returns null.
std::unique_ptr<PluginLibrary> openPluginForCommand(const std::string& path, std::ostream& err);

// Sets a variable in this process's environment, where a plug-in loaded
// afterwards reads it (getenv, or on Windows the process environment block).
void setProcessVariable(const char* name, const char* value);

// Creates the folders above a file that is about to be written, when missing.
// Returns false with error set ("cannot create the folder <path> (<reason>)") on failure.
bool makeParentDirectories(const std::string& file, std::string& error);

inline constexpr int kMinCellSide = 16;
inline constexpr int kMaxCellSide = 1024;  // 8 x 7 cells of 1024 make a sheet of about 240 MB

// Reads a sheet's "--size" (one cell, "WxH", each side 16 .. 1024). On failure
// error names the option and gives example (e.g. "256x256") as a valid size.
bool parseCellSize(const std::string& size, const char* example, int& width, int& height, std::string& error);

}  // namespace pl::host
