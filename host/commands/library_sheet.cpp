/*
 * Composes the sheet in one pixel buffer that the constructor sizes from the grid; each call then
 * paints one cell in place, so cells can be added in any order.
 */
#include "host/commands/library_sheet.h"

namespace pl::host {
namespace {

constexpr uint8_t kMissingColour[4] = {235, 96, 80, 255};
constexpr uint8_t kMissingCell[3] = {14, 14, 14};

}  // namespace

LibrarySheet::LibrarySheet(int modelCount, int cellWidth, int cellHeight)
    : grid_(makeSheetGrid(modelCount, kLibrarySheetColumns, cellWidth, cellHeight)), pixels_(blankSheet(grid_)) {}

void LibrarySheet::addModel(int entry, std::string_view name, const std::vector<uint8_t>& frame) {
    placeInCell(pixels_, grid_, entry, frame, Backdrop{kLibraryBackdropGrey, kLibraryBackdropGrey, 0});
    drawCellName(pixels_, grid_, entry, name);
}

void LibrarySheet::addMissing(int entry, std::string_view name) {
    // The fill covers the cell, so it has to come before the text.
    fillCell(pixels_, grid_, entry, kMissingCell);
    drawCellText(pixels_, grid_, entry, "MISSING", CellTextPlace::Centre, kMissingColour);
    drawCellName(pixels_, grid_, entry, name);
}

}  // namespace pl::host
