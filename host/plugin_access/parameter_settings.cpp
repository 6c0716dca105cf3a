/*
 * Converts typed text to plug-in parameter values and back to readable text. parseParameterText
 * picks a parser by the entry's type and fills a ParameterValue without changing the instance;
 * sendParameterValue picks the setter by the same type, so the two must agree on which member of
 * the value is in use. Element lists and buffer sizes are asked from the instance on each use
 * instead of being cached, because a parameter change can alter them.
 */
#include "host/plugin_access/parameter_settings.h"

#include "host/plugin_access/utf8_path.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace pl::host {
namespace {

// The spaces are part of the separator, so a dot without a space on both sides does not cut a
// label.
constexpr std::string_view kShortLabelEnd = " · ";
constexpr size_t kChoicesShown = 24;  // longer lists (the shapes) are cut in messages

// Bytes outside A to Z pass unchanged, so UTF-8 sequences stay whole and the result does not
// depend on the locale.
char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal gets only the start of b and would read past
    // the end of a shorter one.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return lowerAscii(x) == lowerAscii(y);
           });
}

// An empty prefix matches every text; matchElementLabel therefore rules out empty text before it
// collects candidates.
bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && equalsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

// The result is a view into the label, so the label's storage must outlive it. A label without the
// separator is its own short label.
std::string_view shortLabel(std::string_view label) {
    const size_t end = label.find(kShortLabelEnd);
    return end == std::string_view::npos ? label : label.substr(0, end);
}

std::string_view trimmed(std::string_view text) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    return text;
}

// from_chars ignores the locale but takes no leading plus sign, so one is dropped first. The whole
// trimmed text must be used up: "8 Ball" stops after the 8 and fails. By then value may already
// hold 8, so callers must go by the return value. The last test turns away "inf" and "nan", which
// from_chars accepts.
bool parseNumber(std::string_view text, float& value) {
    text = trimmed(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && !text.empty() && std::isfinite(value);
}

// %g keeps six significant digits, so the float nearest 0.1 prints as "0.1" and not with its
// rounding error.
std::string numberText(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

std::string inQuotes(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Builds the list for error messages from short labels: of 30 elements it shows the first 24 and
// then ", ... (30 in all)".
std::string choicesText(const std::vector<OptionElement>& elements) {
    std::string text;
    for (size_t i = 0; i < elements.size() && i < kChoicesShown; ++i) {
        if (i) text += ", ";
        text += shortLabel(elements[i].label);
    }
    if (elements.size() > kChoicesShown) text += ", ... (" + std::to_string(elements.size()) + " in all)";
    return text;
}

// Fractions are kept as typed: "0.5" gives 0.5, while "2" fails. The words are compared without
// trimming, so the caller passes trimmed text.
bool parseSwitch(std::string_view text, float& value) {
    for (std::string_view on : {"on", "true", "yes"})
        if (equalsIgnoringCase(text, on)) return value = 1.0f, true;
    for (std::string_view off : {"off", "false", "no"})
        if (equalsIgnoringCase(text, off)) return value = 0.0f, true;
    return parseNumber(text, value) && value >= 0.0f && value <= 1.0f;
}

// FF_FAIL must become 0 here, since readOptionElements uses the count as a vector size.
FFUInt32 elementCount(const PluginInstance& instance, FFUInt32 index) {
    const FFUInt32 count = instance.library().callUInt(FF_GET_NUM_PARAMETER_ELEMENTS, index, instance.id());
    return count == FF_FAIL ? 0 : count;
}

// Rules 1 and 2 of the label matching: the whole label, then the short label.
int findExactLabel(const std::vector<OptionElement>& elements, std::string_view text) {
    // Two separate passes let a whole label late in the list beat a short label before it: with
    // "Wire · thin" and then "Wire", the text "wire" gives position 1, not 0. Among equal labels
    // the first wins.
    for (size_t i = 0; i < elements.size(); ++i)
        if (equalsIgnoringCase(elements[i].label, text)) return static_cast<int>(i);
    for (size_t i = 0; i < elements.size(); ++i)
        if (equalsIgnoringCase(shortLabel(elements[i].label), text)) return static_cast<int>(i);
    return -1;
}

bool parseOption(const PluginInstance& instance, const ParameterEntry& entry, std::string_view text,
                 ParameterValue& out, std::string& error) {
    const std::vector<OptionElement> elements = readOptionElements(instance, entry.index);
    text = trimmed(text);
    // A number is an element value unless a label reads exactly so: "Shape=8" is
    // the element of value 8, not the "8 Ball" that a prefix match would give.
    int position = findExactLabel(elements, text);
    float number = 0.0f;
    if (position < 0 && parseNumber(text, number)) {
        // Both sides are rounded to whole numbers, so "8.2" also finds the element of value 8; the
        // first match ends the loop.
        for (size_t i = 0; i < elements.size() && position < 0; ++i)
            if (std::lround(elements[i].value) == std::lround(number)) position = static_cast<int>(i);
        if (position < 0) {
            error = entry.name + ": no element has the value " + inQuotes(text) + "; choose one of " +
                    choicesText(elements);
            return false;
        }
    }
    // Only text that is neither an exact label nor a number gets here. matchElementLabel then
    // tries prefixes and writes the error if none decides.
    if (position < 0) position = matchElementLabel(elements, text, entry.name, error);
    if (position < 0) return false;
    // What is sent is the element's value, which need not equal its position in the list.
    out.number = elements[static_cast<size_t>(position)].value;
    return true;
}

bool parseBuffer(const PluginInstance& instance, const ParameterEntry& entry, std::string_view text,
                 ParameterValue& out, std::string& error) {
    // When no comma is left, the minimum turns npos into the text's size, start becomes size + 1
    // and the loop ends. The <= lets the empty piece after a trailing comma be parsed, so "1," is
    // refused, and so is empty text.
    for (size_t start = 0; start <= text.size();) {
        const size_t comma = std::min(text.find(',', start), text.size());
        float value = 0.0f;
        if (!parseNumber(text.substr(start, comma - start), value)) {
            error = entry.name + ": " + inQuotes(text) + " is not a number or a comma-separated list of numbers";
            return false;
        }
        out.elements.push_back(value);
        start = comma + 1;
    }
    const FFUInt32 count = elementCount(instance, entry.index);
    // At least one value has been read by now, so a count of 0, which also stands for a failed
    // query, refuses any input.
    if (out.elements.size() > count) {
        error = entry.name + ": " + std::to_string(out.elements.size()) + " values given, it has " +
                std::to_string(count);
        return false;
    }
    if (out.elements.size() == 1) out.elements.assign(count, out.elements[0]);
    return true;
}

bool parseFile(const ParameterEntry& entry, std::string_view text, ParameterValue& out, std::string& error) {
    out.text = trimmed(text);
    if (out.text.empty()) return true;  // clears the file
    std::error_code ec;
    // With an error_code the check answers false for a path it cannot examine instead of throwing.
    // A folder is refused as well, since it is not a regular file.
    if (!std::filesystem::is_regular_file(pathFromUtf8(out.text), ec)) {
        error = entry.name + ": no such file: " + out.text;
        return false;
    }
    // The plug-in looks beside the file for its folder and textures; hosts pass full paths.
    out.text = utf8FromPath(std::filesystem::absolute(pathFromUtf8(out.text), ec).lexically_normal());
    return true;
}

}  // namespace

std::vector<ParameterEntry> readParameterEntries(const PluginLibrary& library) {
    std::vector<ParameterEntry> entries;
    const FFUInt32 count = library.callUInt(FF_GET_NUM_PARAMETERS, 0);
    // Without this test a failed query would be taken as a huge parameter count by the loop below.
    if (count == FF_FAIL) return entries;
    for (FFUInt32 i = 0; i < count; ++i) {
        ParameterEntry entry;
        entry.index = i;
        entry.name = stringFromAnswer(library.call(FF_GET_PARAMETER_NAME, ffMixedFromUInt(i)));
        entry.type = library.callUInt(FF_GET_PARAMETER_TYPE, i);
        GetRangeStruct range{};
        range.parameterNumber = i;
        // A parameter whose range query fails keeps the entry's defaults, 0 to 1, and
        // parseParameterText then enforces those.
        if (library.callPtr(FF_GET_RANGE, &range).UIntValue == FF_SUCCESS) {
            entry.min = range.range.min;
            entry.max = range.range.max;
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

// The pointer refers into entries, so it is valid only while that vector is alive and unchanged.
// The first entry wins when names differ only in case. Spaces are trimmed from the name asked for,
// not from the entries' names.
const ParameterEntry* findParameter(const std::vector<ParameterEntry>& entries, std::string_view name) {
    for (const ParameterEntry& entry : entries)
        if (equalsIgnoringCase(entry.name, trimmed(name))) return &entry;
    return nullptr;
}

std::vector<OptionElement> readOptionElements(const PluginInstance& instance, FFUInt32 index) {
    // The count is taken once and fixes the length; each position is then asked for its label and
    // value with the same query record. The instance id goes along so that the answers describe
    // this instance.
    std::vector<OptionElement> elements(elementCount(instance, index));
    for (FFUInt32 e = 0; e < elements.size(); ++e) {
        GetParameterElementNameStruct query{index, e};
        elements[e].label =
            stringFromAnswer(instance.library().callPtr(FF_GET_PARAMETER_ELEMENT_NAME, &query, instance.id()));
        elements[e].value =
            ffFloatFromMixed(instance.library().callPtr(FF_GET_PARAMETER_ELEMENT_VALUE, &query, instance.id()));
    }
    return elements;
}

int matchElementLabel(const std::vector<OptionElement>& elements, std::string_view text,
                      std::string_view parameterName, std::string& error) {
    text = trimmed(text);
    if (const int exact = findExactLabel(elements, text); exact >= 0) return exact;
    std::vector<size_t> candidates;
    // Empty text is a prefix of every label, so it is kept out and ends in the "no element"
    // message.
    if (!text.empty())
        for (size_t i = 0; i < elements.size(); ++i)
            if (startsWithIgnoringCase(elements[i].label, text)) candidates.push_back(i);
    // With "Solid", "Sphere" and "Wireframe", the text "w" gives position 2, while "s" has two
    // candidates and the error names both.
    if (candidates.size() == 1) return static_cast<int>(candidates[0]);

    if (candidates.empty()) {
        error = std::string(parameterName) + ": no element " + inQuotes(text) + "; choose one of " + choicesText(elements);
    } else {
        error = std::string(parameterName) + ": " + inQuotes(text) + " could be ";
        for (size_t c = 0; c < candidates.size(); ++c)
            error += (c ? ", " : "") + std::string(shortLabel(elements[candidates[c]].label));
    }
    return -1;
}

bool parseParameterText(const PluginInstance& instance, const ParameterEntry& entry, std::string_view text,
                        ParameterValue& out, std::string& error) {
    // The reset matters for buffers: parseBuffer appends, so values left from an earlier call
    // would be sent along with the new ones.
    out = ParameterValue{};
    switch (entry.type) {
    case FF_TYPE_OPTION: return parseOption(instance, entry, text, out, error);
    case FF_TYPE_BUFFER: return parseBuffer(instance, entry, text, out, error);
    case FF_TYPE_FILE: return parseFile(entry, text, out, error);
    // Text is not trimmed, so spaces at either end reach the plug-in.
    case FF_TYPE_TEXT: out.text = text; return true;
    case FF_TYPE_BOOLEAN:
    case FF_TYPE_EVENT:
        if (parseSwitch(trimmed(text), out.number)) return true;
        error = entry.name + ": " + inQuotes(text) + " is not on/off, true/false, yes/no or a number from 0 to 1";
        return false;
    default:
        if (!parseNumber(text, out.number)) {
            error = entry.name + ": " + inQuotes(text) + " is not a number";
            return false;
        }
        // Both bounds are allowed values: for a range of 0 to 1, "1" passes and "1.01" is refused.
        if (out.number < entry.min || out.number > entry.max) {
            error = entry.name + ": " + inQuotes(text) + " is outside its range " + numberText(entry.min) + " .. " +
                    numberText(entry.max);
            return false;
        }
        return true;
    }
}

bool sendParameterValue(PluginInstance& instance, const ParameterEntry& entry, const ParameterValue& value,
                        std::string& error) {
    if (entry.type == FF_TYPE_FILE || entry.type == FF_TYPE_TEXT) {
        if (instance.setText(entry.index, value.text.c_str()) == FF_SUCCESS) return true;
        error = entry.name + ": the plug-in refused " + inQuotes(value.text);
        return false;
    }
    if (entry.type == FF_TYPE_BUFFER) {
        // Only the elements in the value are written; with two values, elements 0 and 1 change and
        // the rest are not touched. A refusal stops the loop, but the elements sent before it are
        // not taken back.
        for (FFUInt32 e = 0; e < value.elements.size(); ++e) {
            if (instance.setFftElement(entry.index, e, value.elements[e]) != FF_SUCCESS) {
                error = entry.name + ": the plug-in refused element " + std::to_string(e);
                return false;
            }
        }
        return true;
    }
    if (instance.setFloat(entry.index, value.number) == FF_SUCCESS) return true;
    error = entry.name + ": the plug-in refused the value " + numberText(value.number);
    return false;
}

bool applyParameterText(PluginInstance& instance, const ParameterEntry& entry, std::string_view text,
                        std::string& error) {
    ParameterValue value;
    // The && keeps the order: nothing is sent when the text does not parse.
    return parseParameterText(instance, entry, text, value, error) && sendParameterValue(instance, entry, value, error);
}

std::string describeValue(const PluginInstance& instance, const ParameterEntry& entry) {
    if (entry.type == FF_TYPE_FILE || entry.type == FF_TYPE_TEXT) return inQuotes(instance.getText(entry.index));
    if (entry.type == FF_TYPE_BUFFER) return "(" + std::to_string(elementCount(instance, entry.index)) + " values)";
    const float value = instance.getFloat(entry.index);
    if (entry.type == FF_TYPE_OPTION)
        for (const OptionElement& element : readOptionElements(instance, entry.index))
            if (std::lround(element.value) == std::lround(value)) return element.label;
    // An option also ends here when no element has the current value, so the person sees the bare
    // number.
    return numberText(value);
}

}  // namespace pl::host
