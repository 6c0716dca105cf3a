/*
 * Derives a material's marks and a screen's title from substrings of its name. One keyword list
 * serves both the numbering and the title, so a word that makes a name a screen is also left out
 * of its label.
 */
#include "import/name_tags.h"

#include "import/imported_model.h"

namespace pl {
namespace {

std::string lowerCopy(std::string_view name) {
    std::string lower(name);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

bool contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

constexpr std::string_view kScreenKeywords[] = {"ffglinput", "video", "screen", "resolume"};

bool isSeparator(char c) { return c == ' ' || c == '-' || c == '_' || c == '.'; }

}  // namespace

int32_t screenNumberOf(std::string_view name) {
    const std::string lower = lowerCopy(name);
    if (contains(lower, "logo")) return 0;  // a logo spot is never a video surface
    size_t end = std::string::npos;
    for (std::string_view keyword : kScreenKeywords) {
        size_t at = lower.find(keyword);
        if (at == std::string::npos) continue;
        size_t keywordEnd = at + keyword.size();
        // The match that ends first wins, whatever the list order: in "video_2_screen_3", "video"
        // ends at 5 and gives screen 2.
        if (end == std::string::npos || keywordEnd > end) end = keywordEnd;
    }
    if (end == std::string::npos) return 0;
    // Up to three characters after the keyword: separators are skipped, a digit 1-9 numbers the screen.
    for (size_t i = end; i < lower.size() && i < end + 3; ++i) {
        char c = lower[i];
        if (c >= '1' && c <= '9') return c - '0';
        // A letter or 0 ends the search, so "screens2" gives 1. So does "screen - 2", whose digit
        // is the fourth character after the keyword.
        if (!isSeparator(c)) return 1;
    }
    return 1;
}

std::string screenLabelOf(std::string_view name) {
    std::string label;
    size_t start = 0;
    while (start <= name.size()) {
        size_t stop = start;
        while (stop < name.size() && !isSeparator(name[stop])) ++stop;
        std::string_view word = name.substr(start, stop - start);
        // After the last word this is size() + 1, which ends the loop.
        start = stop + 1;
        if (word.empty()) continue;
        const std::string lower = lowerCopy(word);
        bool allDigits = true;
        for (char c : word) allDigits = allDigits && c >= '0' && c <= '9';
        bool dropped = lower == "hollow" || lower == "pivot" || allDigits;
        // The whole word goes if it contains a keyword: "TVScreen_Left" becomes "Left".
        for (std::string_view keyword : kScreenKeywords) dropped = dropped || contains(lower, keyword);
        if (dropped) continue;
        if (!label.empty()) label += ' ';
        label += word;
    }
    // Reached by names such as "Screen_2", where every word was dropped.
    if (label.empty()) return "Screen";
    if (label.size() > 24) label.resize(24);
    return label;
}

bool nameMarksLogo(std::string_view name) { return contains(lowerCopy(name), "logo"); }
bool nameMarksHollow(std::string_view name) { return contains(lowerCopy(name), "hollow"); }
bool nameMarksTint(std::string_view name) {
    const std::string lower = lowerCopy(name);
    return contains(lower, "iris") || contains(lower, "tint");
}

// The marks are independent except that a logo has screen 0: "hollow_screen" gets both screen 1
// and the hollow mark.
void tagMaterialByName(ImportedMaterial& material) {
    material.screen = screenNumberOf(material.name);
    material.logo = nameMarksLogo(material.name);
    material.hollow = nameMarksHollow(material.name);
    material.tint = nameMarksTint(material.name);
}

}  // namespace pl
