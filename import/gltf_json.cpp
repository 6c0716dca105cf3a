/*
 * Turns JSON text into a flat list of tokens in document order and converts single tokens to
 * integers, sizes, floats or strings on demand. A bracket-depth check runs first, then jsmn makes
 * one pass to count tokens and a second to fill them, and the results are copied into tokens_. The
 * other methods take a token index and cut its characters out of text_, which is a view, so the
 * caller's text has to stay alive and unchanged. They rely on a tokenize call that returned
 * kSuccess and do not check the index themselves.
 */
#include "import/gltf_json.h"

#include <charconv>
#include <climits>
#include <limits>

#define JSMN_STATIC
#define JSMN_STRICT
#define JSMN_PARENT_LINKS
#include <jsmn.h>

namespace pl::gltf {
namespace {

// The deepest bracket nesting of the text, outside strings, up to the first
// NUL; stops counting once past the limit.
bool nestingWithinLimit(std::string_view text) {
    // Open brackets at this point: in {"a":[1]} it reaches 2. Exactly 64 levels pass and the 65th
    // opening bracket fails. Matching of bracket kinds is not checked here; that is left to jsmn.
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\0') break;
        if (inString) {
            if (c == '\\') {
                // Steps over the escaped character, so the quote in \" does not end the string and
                // brackets after it still count as string text.
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            if (++depth > kMaxJsonDepth) return false;
        } else if (c == '}' || c == ']') {
            // A surplus closing bracket just takes the depth below zero; jsmn's filling pass is
            // what rejects such text.
            --depth;
        }
    }
    return true;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Lead byte first, then continuation bytes of six bits each, highest bits first. 0xE9 becomes C3
// A9; 0x1F600 takes the last branch and becomes F0 9F 98 80.
void appendUtf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

// Reads the four hex digits after "\u" at text[i]; -1 when they are not there.
int32_t hex4(std::string_view text, size_t i) {
    if (i + 4 > text.size()) return -1;
    int32_t value = 0;
    for (size_t k = 0; k < 4; ++k) {
        const int digit = hexValue(text[i + k]);
        if (digit < 0) return -1;
        // Shifts in one hex digit at a time: "00E9" gives 0, 0, 14, 233.
        value = value * 16 + digit;
    }
    return value;
}

}  // namespace

Result JsonTokens::tokenize(std::string_view text) {
    // Old tokens go first, so the early returns below leave count() at 0 and not at the tokens of
    // a previous text.
    tokens_.clear();
    text_ = text;
    // Positions are ints in the tokenizer.
    if (text.size() >= static_cast<size_t>(INT_MAX)) return Result::kInvalidJson;
    if (!nestingWithinLimit(text)) return Result::kInvalidJson;

    // With a null token array jsmn only counts, which gives the exact size for the array. The
    // parser keeps its position between calls, so it is initialised again before the second pass.
    jsmn_parser parser;
    jsmn_init(&parser);
    const int counted = jsmn_parse(&parser, text.data(), text.size(), nullptr, 0);
    if (counted <= 0) return Result::kInvalidJson;

    std::vector<jsmntok_t> raw(static_cast<size_t>(counted));
    jsmn_init(&parser);
    // This pass can fail although the first succeeded: jsmn matches closing brackets against
    // stored tokens, which it cannot do while counting.
    const int parsed = jsmn_parse(&parser, text.data(), text.size(), raw.data(), static_cast<unsigned>(counted));
    if (parsed <= 0) return Result::kInvalidJson;

    // toknext is the number of tokens jsmn has filled, so no unused entry of raw is copied.
    tokens_.resize(parser.toknext);
    for (size_t i = 0; i < tokens_.size(); ++i) {
        const jsmntok_t& in = raw[i];
        Token& out = tokens_[i];
        switch (in.type) {
            case JSMN_OBJECT: out.type = TokenType::kObject; break;
            case JSMN_ARRAY: out.type = TokenType::kArray; break;
            case JSMN_STRING: out.type = TokenType::kString; break;
            case JSMN_PRIMITIVE: out.type = TokenType::kPrimitive; break;
            default: out.type = TokenType::kUndefined; break;
        }
        out.start = in.start;
        out.end = in.end;
        out.size = in.size;
        // raw() subtracts start from end and casts both to size_t; a negative or reversed range
        // would wrap to a huge offset or length.
        if (in.start < 0 || in.end < in.start) return Result::kInvalidJson;
    }
    if (tokens_.empty()) return Result::kInvalidJson;
    return Result::kSuccess;
}

std::string_view JsonTokens::raw(int i) const {
    const Token& token = tokens_[static_cast<size_t>(i)];
    return text_.substr(static_cast<size_t>(token.start), static_cast<size_t>(token.end - token.start));
}

int JsonTokens::skip(int i) const {
    // Pre-order walk by child counts: every token still owed is visited once.
    const int n = count();
    // Tokens still to be visited. Each visit pays for itself and adds its children. For
    // {"a":[1,2]}, skip(1) starts at the key: owed goes 1, 1, 2, 1, 0 over key, array, 1 and 2,
    // and the result is 5, one past the last token. The test against n ends the walk at the end of
    // the list.
    int owed = 1;
    while (owed > 0 && i < n) {
        owed += tokens_[static_cast<size_t>(i)].size - 1;
        ++i;
    }
    return i;
}

int32_t JsonTokens::toInt(int i) const {
    if ((*this)[i].type == TokenType::kString) return -1;
    const std::string_view text = raw(i);
    size_t k = 0;
    bool negative = false;
    // Consumes one sign character and remembers whether it was a minus; digits start after it.
    if (k < text.size() && (text[k] == '-' || text[k] == '+')) negative = text[k++] == '-';
    int64_t value = 0;
    for (; k < text.size() && text[k] >= '0' && text[k] <= '9'; ++k) {
        value = value * 10 + (text[k] - '0');
        // The cap is 2147483648, one above INT32_MAX, so that after negation INT32_MIN is still
        // reachable, while a positive value is cut to INT32_MAX below. Capping at every digit also
        // keeps the int64 from overflowing on long digit runs.
        if (value > int64_t{INT32_MAX} + 1) value = int64_t{INT32_MAX} + 1;  // saturate
    }
    if (negative) value = -value;
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

uint64_t JsonTokens::toSize(int i) const {
    if ((*this)[i].type == TokenType::kString) return 0;
    const std::string_view text = raw(i);
    if (!text.empty() && text[0] == '-') return 0;
    uint64_t value = 0;
    for (size_t k = 0; k < text.size() && text[k] >= '0' && text[k] <= '9'; ++k) {
        const uint64_t digit = static_cast<uint64_t>(text[k] - '0');
        // Tests before multiplying, since the product could wrap. At 1844674407370955161 a next
        // digit 5 still fits and gives the maximum exactly; a 6 saturates.
        if (value > (std::numeric_limits<uint64_t>::max() - digit) / 10) return std::numeric_limits<uint64_t>::max();
        value = value * 10 + digit;
    }
    return value;
}

float JsonTokens::toFloat(int i) const {
    if ((*this)[i].type == TokenType::kString) return -1.0f;
    std::string_view text = raw(i);
    // std::from_chars accepts a leading minus but not a plus.
    if (!text.empty() && text[0] == '+') text.remove_prefix(1);
    double value = 0.0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    const bool negative = !text.empty() && text[0] == '-';
    // from_chars uses the same error for results too large and too small and leaves value
    // unchanged, so the result has to be chosen here.
    if (result.ec == std::errc::result_out_of_range) {
        // Beyond a double: an exponent like 1e-400 underflows, 1e400 overflows.
        const size_t exponent = text.find_first_of("eE");
        const bool underflow = exponent != std::string_view::npos && exponent + 1 < text.size() &&
                               text[exponent + 1] == '-';
        value = underflow ? 0.0 : std::numeric_limits<double>::infinity();
        if (negative) value = -value;
    } else if (result.ec != std::errc()) {
        return 0.0f;
    }
    // Outside the float range the value becomes an infinity (converting it would be undefined).
    if (value > std::numeric_limits<float>::max()) return std::numeric_limits<float>::infinity();
    if (value < -std::numeric_limits<float>::max()) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

std::string JsonTokens::unescaped(int i) const {
    const std::string_view text = raw(i);
    std::string out;
    out.reserve(text.size());
    for (size_t k = 0; k < text.size(); ++k) {
        const char c = text[k];
        // A backslash as the last character has nothing to escape and is copied as it is.
        if (c != '\\' || k + 1 >= text.size()) {
            out.push_back(c);
            continue;
        }
        const char e = text[++k];
        switch (e) {
            case 'b': out.push_back('\b'); break;
            case 'f': out.push_back('\f'); break;
            case 'n': out.push_back('\n'); break;
            case 'r': out.push_back('\r'); break;
            case 't': out.push_back('\t'); break;
            case 'u': {
                int32_t code = hex4(text, k + 1);
                if (code < 0) return out;  // the tokenizer lets no such escape through
                // k was on the 'u' and now stands on the last hex digit; the loop's own increment
                // moves past it.
                k += 4;
                if (code == 0) return out;
                // Characters above 0xFFFF are written as two escapes, a high surrogate and then a
                // low one. From the last digit of the first, the second's backslash is at k + 1
                // and its digits start at k + 3.
                if (code >= 0xD800 && code <= 0xDBFF && k + 2 < text.size() && text[k + 1] == '\\' &&
                    text[k + 2] == 'u') {
                    const int32_t low = hex4(text, k + 3);
                    if (low >= 0xDC00 && low <= 0xDFFF) {
                        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                        k += 6;
                    }
                }
                appendUtf8(out, static_cast<uint32_t>(code));
                break;
            }
            default: out.push_back(e); break;  // \" \\ \/
        }
    }
    return out;
}

}  // namespace pl::gltf
