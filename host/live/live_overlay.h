// What the live window shows over the picture besides the panel: the frame
// times (top right) and, on F1, the keys. ImGui windows; nothing allocates.
// [frame loop thread] Between ImGui::NewFrame and ImGui::Render.
#pragma once

#include "host/live/frame_stats.h"

namespace pl::host {

// remote: a second line (remote control's counts); empty for none.
void drawFrameOverlay(const FrameStats::Summary& summary, float windowWidth, const char* remote);
void drawHelpOverlay(float windowWidth, float windowHeight);

}  // namespace pl::host
