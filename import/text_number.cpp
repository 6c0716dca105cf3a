#include "import/text_number.h"

#include <array>
#include <charconv>
#include <cstdlib>
#include <locale.h>
#include <string>
#if defined(__APPLE__)
#include <xlocale.h>
#endif

namespace pl {
namespace {

enum CharClass : uint8_t { kSpace = 1, kNumberPart = 2, kHexDigit = 4, kDigit = 8 };

constexpr std::array<uint8_t, 256> makeClasses() {
    std::array<uint8_t, 256> classes{};
    for (char c : {' ', '\t', '\n', '\v', '\f', '\r'}) classes[static_cast<uint8_t>(c)] = kSpace;
    for (int c = '0'; c <= '9'; ++c) classes[c] = kNumberPart | kHexDigit | kDigit;
    for (int c = 'a'; c <= 'z'; ++c) classes[c] = kNumberPart | (c <= 'f' ? kHexDigit : 0);
    for (int c = 'A'; c <= 'Z'; ++c) classes[c] = kNumberPart | (c <= 'F' ? kHexDigit : 0);
    // Everything else a number can hold: sign, point, "nan(chars_1)".
    for (char c : {'+', '-', '.', '(', ')', '_'}) classes[static_cast<uint8_t>(c)] = kNumberPart;
    return classes;
}
constexpr std::array<uint8_t, 256> kClasses = makeClasses();

// The longest run of number characters read as a number: "%f" of the
// largest double is 316 characters.
constexpr size_t kLongestNumber = 512;

inline bool hasClass(char c, uint8_t mask) { return (kClasses[static_cast<uint8_t>(c)] & mask) != 0; }
inline char lower(char c) { return static_cast<char>(c | 0x20); }

// Values beyond the type's range are rare; the C library rounds them to
// +-inf or a (sub)normal/zero. It runs in the "C" locale so '.' is the point.
#if defined(_WIN32)
_locale_t cLocale() {
    static const _locale_t locale = _create_locale(LC_ALL, "C");
    return locale;
}
double toDouble(const std::string& text) {
    return cLocale() ? _strtod_l(text.c_str(), nullptr, cLocale()) : std::strtod(text.c_str(), nullptr);
}
// The C runtime Windows always has offers no float version; through double
// the result can differ in the last bit only for some subnormal values.
float toFloat(const std::string& text) { return static_cast<float>(toDouble(text)); }
#else
locale_t cLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}
double toDouble(const std::string& text) {
    return cLocale() ? strtod_l(text.c_str(), nullptr, cLocale()) : std::strtod(text.c_str(), nullptr);
}
float toFloat(const std::string& text) {
    return cLocale() ? strtof_l(text.c_str(), nullptr, cLocale()) : std::strtof(text.c_str(), nullptr);
}
#endif
void convertOutOfRange(const char* begin, const char* end, double& value) { value = toDouble(std::string(begin, end)); }
void convertOutOfRange(const char* begin, const char* end, float& value) { value = toFloat(std::string(begin, end)); }

template <typename T>
const char* parseC(const char* begin, const char* end, T& value) {
    value = 0;
    const char* s = begin;
    const bool negative = s < end && *s == '-';
    if (s < end && (*s == '-' || *s == '+')) ++s;
    if (s == end) return begin;
    // from_chars takes no '+' and would take a second '-': only these may start the digits.
    const char first = lower(*s);
    if (!hasClass(first, kDigit) && first != '.' && first != 'i' && first != 'n') return begin;
    T parsed = 0;
    std::from_chars_result result{begin, std::errc::invalid_argument};
    if (first == '0' && end - s > 2 && lower(s[1]) == 'x' &&
        (hasClass(s[2], kHexDigit) || (s[2] == '.' && end - s > 3 && hasClass(s[3], kHexDigit)))) {
        result = std::from_chars(s + 2, end, parsed, std::chars_format::hex);
    }
    if (result.ec == std::errc::invalid_argument) {  // decimal, or "0x" not followed by hex digits ("0")
        result = std::from_chars(s, end, parsed, std::chars_format::general);
        if (result.ec == std::errc::invalid_argument) return begin;
    }
    if (result.ec == std::errc::result_out_of_range) {
        convertOutOfRange(begin, result.ptr, value);
        return result.ptr;
    }
    value = negative ? -parsed : parsed;
    return result.ptr;
}

template <typename T>
TextNumber readText(ByteStream& in, T& value) {
    value = 0;
    for (;;) {
        const uint8_t* p = in.data();
        const size_t count = in.available();
        size_t i = 0;
        while (i < count && hasClass(static_cast<char>(p[i]), kSpace)) ++i;
        in.consume(i);
        if (i < count) break;
        if (!in.more()) return TextNumber::kEnd;
    }
    // The window must hold the number's whole run of characters before parsing,
    // so that "1.5e3" split over two reads still reads as one number. A run
    // longer than any number is not one: without the limit, text of letters
    // with no space in it would be scanned to its end at every word a reader
    // looks for, in time growing with the square of its length.
    size_t length = 0;
    for (;;) {
        const uint8_t* p = in.data();
        const size_t count = in.available();
        while (length < count && length <= kLongestNumber && hasClass(static_cast<char>(p[length]), kNumberPart))
            ++length;
        if (length > kLongestNumber) return TextNumber::kNotANumber;
        if (length < count || !in.more()) break;
    }
    const char* begin = reinterpret_cast<const char*>(in.data());
    const char* stop = parseC(begin, begin + length, value);
    if (stop == begin) return TextNumber::kNotANumber;
    in.consume(static_cast<size_t>(stop - begin));
    return TextNumber::kParsed;
}

}  // namespace

bool isCSpace(uint8_t c) { return hasClass(static_cast<char>(c), kSpace); }

const char* parseCDouble(const char* begin, const char* end, double& value) { return parseC(begin, end, value); }
const char* parseCFloat(const char* begin, const char* end, float& value) { return parseC(begin, end, value); }

TextNumber readTextDouble(ByteStream& in, double& value) { return readText(in, value); }
TextNumber readTextFloat(ByteStream& in, float& value) { return readText(in, value); }

}  // namespace pl
