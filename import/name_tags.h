// Names inside model files carry meaning: video screens, logo spots, hollows
// and parts that "Iris Color" re-tints. Each rule lower-cases a copy of the
// name (ASCII) and keeps no state. [any thread]
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pl {

// 0 = not a video surface; 1..9 = the screen a name shows the video on.
// "screen" -> 1, "TV_Screen_2" -> 2, "logo_screen" -> 0.
int32_t screenNumberOf(std::string_view name);

// A short title for a video surface made from a name: "Monitor_Screen_2" -> "Monitor".
std::string screenLabelOf(std::string_view name);

bool nameMarksLogo(std::string_view name);
bool nameMarksHollow(std::string_view name);
bool nameMarksTint(std::string_view name);

struct ImportedMaterial;
// Sets a material's screen number and its logo, hollow and tint marks from
// its name, as every loader does.
void tagMaterialByName(ImportedMaterial& material);

}  // namespace pl
