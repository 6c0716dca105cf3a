// Paths travel through the host as UTF-8 std::strings on every platform (the
// command line, plug-in parameters, messages). These turn them into
// std::filesystem paths and back explicitly: a plain std::string would be read
// in the ANSI code page on Windows, which mangles any name outside it.
// On Linux both are byte-for-byte copies.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace pl::host {

inline std::filesystem::path pathFromUtf8(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline std::string utf8FromPath(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace pl::host
