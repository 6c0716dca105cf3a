/*
 * Lists a folder's model files in natural order: listModelFolder drops unwanted names, sorts the
 * rest with folderOrderLess and cuts the list last, so the cut keeps the names that sort first.
 */
#include "plugin/model_folder.h"

#include "import/file_system.h"
#include "import/model_file_types.h"

#include <algorithm>
#include <cctype>

namespace pl {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The digit run starting at pos, without leading zeros but at least one character.
std::string_view digitRun(std::string_view text, size_t& pos) {
    size_t start = pos;
    while (pos < text.size() && isDigit(text[pos])) ++pos;
    std::string_view run = text.substr(start, pos - start);
    while (run.size() > 1 && run.front() == '0') run.remove_prefix(1);
    // A run of zeros keeps one digit: "000" gives "0".
    return run;
}

}  // namespace

bool folderOrderLess(std::string_view a, std::string_view b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            std::string_view runA = digitRun(a, i);
            std::string_view runB = digitRun(b, j);
            // Without leading zeros the longer run is the larger number, so 2 sorts before 10 and
            // no long run can overflow an integer.
            if (runA.size() != runB.size()) return runA.size() < runB.size();
            if (int order = runA.compare(runB); order != 0) return order < 0;
            continue;
        }
        int ca = std::tolower(static_cast<unsigned char>(a[i]));
        int cb = std::tolower(static_cast<unsigned char>(b[j]));
        if (ca != cb) return ca < cb;
        ++i;
        ++j;
    }
    // One name is used up here, so the shorter remainder sorts first; if both are used up, neither
    // is less.
    return a.size() - i < b.size() - j;
}

std::vector<std::string> listModelFolder(const std::string& directory) {
    std::vector<std::string> names;
    if (!listFolder(directory, names)) return names;
    std::erase_if(names, [](const std::string& name) { return name.empty() || name.front() == '.' || !isModelFile(name); });
    // Names that compare equal, such as "A1.obj" and "a01.obj", keep the order listFolder gave.
    std::stable_sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return folderOrderLess(a, b); });
    if (names.size() > kMaxFolderFiles) names.resize(kMaxFolderFiles);
    return names;
}

}  // namespace pl
