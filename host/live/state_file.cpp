/*
 * Turns live parameter values into JSON text, puts that text on disk, and feeds such a file back
 * into the running plug-in. On load, readValues collects the name/text pairs before loadStateFile
 * sends the first one, so a malformed file changes no parameter. Values travel as text and are
 * parsed against their own parameter, which lets labels, numbers and strings share one path.
 * Saving is split in two: stateText reads the parameters, while writeStateText handles only
 * strings and the disk.
 */
#include "host/live/state_file.h"

#include "import/gltf_json.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace pl::host {
namespace {

void appendJsonString(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (const char c : text) {
        // Compared as unsigned: where char is signed, UTF-8 bytes from 0x80 up would be negative,
        // pass the < 0x20 test and be escaped. As it is they are copied unchanged.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            out += "\\u00";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        } else {
            out += c;
        }
    }
    out += '"';
}

void appendNumber(std::string& out, float value) {
    char buffer[32];
    // to_chars without a precision writes the shortest text that reads back as the same float
    // (0.25f gives 0.25) and ignores the locale, so the decimal separator is always a point. It
    // adds no terminator, hence the append up to result.ptr.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

struct NamedValue {
    std::string name, text;
};

// The "parameters" object as name/value texts; false with problem set when
// the text is not a state file.
bool readValues(const std::string& content, std::vector<NamedValue>& values, std::string& problem) {
    gltf::JsonTokens tokens;
    if (tokens.tokenize(content) != gltf::Result::kSuccess || tokens[0].type != gltf::TokenType::kObject) {
        problem = "not a JSON object";
        return false;
    }
    // The tokenizer takes a key without a value ({"parameters"}): every index is checked against the count.
    int parametersToken = -1;
    // Walks only the top-level keys: i sits on a key, i + 1 on its value, and skip moves past that
    // value with all it contains. A nested "parameters" key is therefore not matched, and of two
    // top-level ones the last wins.
    for (int i = 1, keys = 0; keys < tokens[0].size && i < tokens.count(); ++keys) {
        if (tokens.rawEquals(i, "parameters")) parametersToken = i + 1;
        i = tokens.skip(i + 1);
    }
    if (parametersToken < 0 || parametersToken >= tokens.count() ||
        tokens[parametersToken].type != gltf::TokenType::kObject) {
        problem = "no \"parameters\" object";
        return false;
    }
    for (int i = parametersToken + 1, keys = 0; keys < tokens[parametersToken].size; ++keys) {
        const int value = i + 1;
        if (value >= tokens.count()) {
            problem = "a parameter name without a value";
            return false;
        }
        const gltf::TokenType type = tokens[value].type;
        // Nested objects and arrays are refused here, so each accepted value is a single token.
        if (type != gltf::TokenType::kString && type != gltf::TokenType::kPrimitive) {
            problem = "the value of \"" + tokens.unescaped(i) + "\" is not a number, text or true/false";
            return false;
        }
        // null is a primitive token like numbers and true/false, so the type test above lets it
        // through.
        if (type == gltf::TokenType::kPrimitive && tokens.rawEquals(value, "null")) {
            problem = "the value of \"" + tokens.unescaped(i) + "\" is null";
            return false;
        }
        // Strings are stored with their escapes resolved, primitives exactly as written: 0.25
        // stays the text "0.25" until loadStateFile parses it.
        values.push_back({tokens.unescaped(i),
                          type == gltf::TokenType::kString ? tokens.unescaped(value) : std::string(tokens.raw(value))});
        i = tokens.skip(value);
    }
    return true;
}

}  // namespace

StateLoadReport loadStateFile(const std::string& path, LiveParameters& parameters) {
    StateLoadReport report;
    std::ifstream file(path, std::ios::binary);
    if (!file) return report;
    report.found = true;
    std::stringstream content;
    content << file.rdbuf();
    std::vector<NamedValue> values;
    if (!readValues(content.str(), values, report.problem)) {
        report.broken = true;
        return report;
    }
    // In parameter order: a preset first, then the values saved after it win.
    for (LiveParameter& parameter : parameters.all()) {
        // Every entry with this name is sent in file order, so with duplicate names the last
        // accepted value stays.
        for (const NamedValue& value : values) {
            if (parameter.info.name != value.name) continue;
            ParameterValue parsed;
            std::string error;
            if (!parseParameterText(parameters.instance(), parameter.entry, value.text, parsed, error) ||
                !sendParameterValue(parameters.instance(), parameter.entry, parsed, error))
                report.refused.push_back(error);
            // The plug-in may rewrite other lists (a shape list after a folder).
            parameters.refresh();
        }
    }
    // A hit from find counts only when the name is identical, the same test the loop above uses to
    // apply a value. A name that was never applied is thus reported even if find returns some
    // parameter for it.
    for (const NamedValue& value : values)
        if (parameters.find(value.name) == nullptr || parameters.find(value.name)->info.name != value.name)
            report.unknownNames.push_back(value.name);
    return report;
}

std::string stateText(const LiveParameters& parameters, const std::string& pluginName) {
    std::string out = "{\n  \"plugin\": ";
    appendJsonString(out, pluginName);
    out += ",\n  \"parameters\": {";
    bool first = true;
    for (const LiveParameter& parameter : parameters.all()) {
        const FFUInt32 type = parameter.info.type;
        if (type == FF_TYPE_EVENT || type == FF_TYPE_BUFFER) continue;
        // The separator goes before each entry, not after it, so skipped events and buffers cannot
        // leave a stray comma.
        out += first ? "\n    " : ",\n    ";
        first = false;
        appendJsonString(out, parameter.info.name);
        out += ": ";
        // An option whose value matches no element has a negative position and falls through to
        // the plain number below.
        const int position = type == FF_TYPE_OPTION ? parameters.optionPosition(parameter) : -1;
        if (isTextType(type))
            appendJsonString(out, parameter.text.data());
        else if (position >= 0)
            appendJsonString(out, parameter.elements[static_cast<size_t>(position)].label);
        else
            appendNumber(out, parameter.value);
    }
    out += "\n  }\n}\n";
    return out;
}

bool writeStateText(const std::string& path, const std::string& text, std::string& error) {
    // The temporary file shares the target's directory, and so normally its file system, which
    // rename needs. mkstemp replaces the XXXXXX in place with a unique ending.
    std::string temporary = path + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        error = "cannot write the state file " + path + " (" + std::strerror(errno) + ")";
        return false;
    }
    size_t written = 0;
    while (written < text.size()) {
        // write may take only part of the data, so each pass continues at the first unwritten
        // byte. An interrupted call is retried; any other error, or no progress, ends the loop
        // with written short of the size.
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += static_cast<size_t>(n);
    }
    const bool complete = written == text.size() && fsync(fd) == 0;
    // Kept because fchmod and close below may overwrite errno before the message is built. If the
    // data was complete and rename failed, the current errno is the one reported.
    const int saved = errno;
    // mkstemp creates the file readable by its owner only; this gives the final file ordinary
    // permissions.
    fchmod(fd, 0644);
    ::close(fd);
    if (!complete || std::rename(temporary.c_str(), path.c_str()) != 0) {
        error = "cannot write the state file " + path + " (" + std::strerror(complete ? errno : saved) + ")";
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace pl::host
