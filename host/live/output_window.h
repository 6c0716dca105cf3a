// The projector output (--fullscreen [MONITOR], F11): a second, output-only
// window full screen on the chosen monitor, showing the plug-in's frame
// without the panel while the panel window stays where it is. It shares the
// panel window's GL objects: each frame the plug-in's picture is copied into a
// shared texture before the panel is drawn over it, then drawn here.
// [main thread] GLFW and GL calls; the panel window's context is current
// again when each call returns.
#pragma once

#include <memory>
#include <string>

struct GLFWwindow;

namespace pl::host {

class OutputWindow {
public:
    // monitor: 1-based in GLFW's list; 0 picks the last one (a second screen
    // when there is one). Null with error set when it cannot be opened.
    static std::unique_ptr<OutputWindow> open(GLFWwindow* panelWindow, int monitor, std::string& error);
    ~OutputWindow();
    OutputWindow(const OutputWindow&) = delete;
    OutputWindow& operator=(const OutputWindow&) = delete;

    // With the panel window's context current and its back buffer holding the
    // plug-in's frame of that size: copies it into the shared texture.
    void copyFrame(int width, int height);
    // Draws the copied frame into the output window and swaps it (no vsync
    // wait: the panel window's swap paces the loop).
    void present();

    GLFWwindow* handle() const { return window_; }

private:
    OutputWindow() = default;
    GLFWwindow* panel_ = nullptr;
    GLFWwindow* window_ = nullptr;
    unsigned texture_ = 0, program_ = 0, vertexArray_ = 0;
    int textureWidth_ = 0, textureHeight_ = 0;
};

}  // namespace pl::host
