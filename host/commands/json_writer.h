// A small JSON text writer for the host's machine-readable output: objects and
// arrays with two-space indentation, or on one line where asked; strings
// escaped (UTF-8 passes through, control characters as \u00XX); floats in the
// shortest form that reads back to the same float (0.83 prints as 0.83).
// Header-only; appends to a caller-owned string; no validation of the call
// order beyond what the output needs.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pl::host {

// Appends text as a JSON string literal, quotes included.
inline void appendJsonString(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            out += "\\u00";
            out += kHex[byte >> 4];
            out += kHex[byte & 0xF];
        } else {
            out += c;  // UTF-8 sequences pass through unchanged
        }
    }
    out += '"';
}

// Appends the shortest decimal form that reads back as the same float;
// null for NaN and infinities, which JSON cannot carry.
inline void appendJsonNumber(std::string& out, float value) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

class JsonWriter {
public:
    explicit JsonWriter(std::string& out) : out_(out) {}

    // oneLine keeps the container and everything inside it on one line.
    void beginObject(bool oneLine = false) { open('{', oneLine); }
    void endObject() { close('}'); }
    void beginArray(bool oneLine = false) { open('[', oneLine); }
    void endArray() { close(']'); }

    // The key of the next value inside an object.
    void key(std::string_view name) {
        beforeValue();
        appendJsonString(out_, name);
        out_ += ": ";
        afterKey_ = true;
    }

    void value(std::string_view text) {
        beforeValue();
        appendJsonString(out_, text);
    }
    void value(const char* text) { value(std::string_view(text)); }
    void value(const std::string& text) { value(std::string_view(text)); }
    void value(float number) {
        beforeValue();
        appendJsonNumber(out_, number);
    }
    void value(uint32_t number) {
        beforeValue();
        out_ += std::to_string(number);
    }
    void value(bool flag) {
        beforeValue();
        out_ += flag ? "true" : "false";
    }

    // key + value in one call.
    template <typename T>
    void field(std::string_view name, const T& v) {
        key(name);
        value(v);
    }

private:
    struct Level {
        bool oneLine;
        bool empty;
    };

    void beforeValue() {
        if (afterKey_) {
            afterKey_ = false;
            return;
        }
        if (levels_.empty()) return;
        Level& level = levels_.back();
        if (!level.empty) out_ += ',';
        if (level.oneLine) {
            if (!level.empty) out_ += ' ';
        } else {
            newline(levels_.size());
        }
        level.empty = false;
    }

    void open(char bracket, bool oneLine) {
        beforeValue();
        out_ += bracket;
        levels_.push_back({oneLine || (!levels_.empty() && levels_.back().oneLine), true});
    }

    void close(char bracket) {
        const Level level = levels_.back();
        levels_.pop_back();
        if (!level.oneLine && !level.empty) newline(levels_.size());
        out_ += bracket;
        if (levels_.empty()) out_ += '\n';
    }

    void newline(size_t depth) {
        out_ += '\n';
        out_.append(2 * depth, ' ');
    }

    std::string& out_;
    std::vector<Level> levels_;
    bool afterKey_ = false;
};

}  // namespace pl::host
