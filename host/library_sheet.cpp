/*
 * Builds one sheet image cell by cell: the constructor lays out the grid and a blank picture for
 * it, then each entry receives either its rendered frame or a dark cell with a notice. Both paths
 * end in the shared label step, so nothing drawn into the cell can cover the name.
 */
#include "host/library_sheet.h"

#include <string>

namespace pl::host {
namespace {

constexpr uint8_t kLabelColour[4] = {220, 220, 220, 255};
constexpr uint8_t kMissingColour[4] = {235, 96, 80, 255};
constexpr uint8_t kMissingCell[3] = {14, 14, 14};

}  // namespace

// blankSheet() reads grid_, so grid_ has to be declared before pixels_ in the class.
LibrarySheet::LibrarySheet(int modelCount, int cellWidth, int cellHeight)
    : grid_(makeSheetGrid(modelCount, kLibrarySheetColumns, cellWidth, cellHeight)), pixels_(blankSheet(grid_)) {}

void LibrarySheet::addModel(int entry, std::string_view name, const std::vector<uint8_t>& frame) {
    placeInCell(pixels_, grid_, entry, frame, Backdrop{kLibraryBackdropGrey, kLibraryBackdropGrey, 0});
    label(entry, name);
}

void LibrarySheet::addMissing(int entry, std::string_view name) {
    fillCell(pixels_, grid_, entry, kMissingCell);
    drawCellText(pixels_, grid_, entry, "MISSING", CellTextPlace::Centre, kMissingColour);
    label(entry, name);
}

void LibrarySheet::label(int entry, std::string_view name) {
    // The pixel font has capitals only.
    std::string text(name);
    // Only a to z change; digits, signs and other bytes pass through, so "fox_2" becomes "FOX_2".
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    drawCellText(pixels_, grid_, entry, text, CellTextPlace::Label, kLabelColour);
}

}  // namespace pl::host
