// The library command's contact sheet: one cell per library model, eight to a
// row in table order, each model over a neutral dark grey with its name in
// capitals under it. A model that could not be shown gets a darker cell with
// "MISSING" in its middle, and its name under it all the same.
#pragma once

#include "host/media/sheet_grid.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace pl::host {

inline constexpr int kLibrarySheetColumns = 8;
inline constexpr uint8_t kLibraryBackdropGrey = 56;  // behind the models (they are drawn without background)

class LibrarySheet {
public:
    // A sheet of modelCount cells of cellWidth x cellHeight (all positive),
    // every cell empty (the sheet grey) until it is added.
    LibrarySheet(int modelCount, int cellWidth, int cellHeight);

    // Puts a model's frame into cell `entry` with its name: cellWidth x
    // cellHeight RGBA8 pixels, top row first, premultiplied alpha.
    void addModel(int entry, std::string_view name, const std::vector<uint8_t>& frame);
    // Marks cell `entry` as missing, with its name.
    void addMissing(int entry, std::string_view name);

    const SheetGrid& grid() const { return grid_; }
    // The sheet as RGBA8, top row first, opaque.
    const std::vector<uint8_t>& pixels() const { return pixels_; }

private:
    SheetGrid grid_;
    std::vector<uint8_t> pixels_;
};

}  // namespace pl::host
