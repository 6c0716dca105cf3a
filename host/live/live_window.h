// The live host's window: GLFW with an OpenGL 4.1 core context (what hosts
// give plug-ins on every platform), its keys and the files dropped on it
// collected for the frame loop to read after glfwPollEvents.
// [main thread] GLFW's window calls must come from the thread that made it.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

struct GLFWwindow;

namespace pl::host {

struct KeyPress {
    int key = 0;     // GLFW_KEY_*
    int mods = 0;    // GLFW_MOD_*
    bool down = false;  // press (repeats are left out) or release
};

class LiveWindow {
public:
    // glfwInit, the window and its context made current, swap interval 1 or 0.
    // Null with error set when there is no display or no 4.1 core context.
    static std::unique_ptr<LiveWindow> open(int width, int height, const char* title, bool vsync,
                                            std::string& error);
    ~LiveWindow();  // destroys the window and ends GLFW
    LiveWindow(const LiveWindow&) = delete;
    LiveWindow& operator=(const LiveWindow&) = delete;

    GLFWwindow* handle() const { return window_; }
    bool closeRequested() const;
    void requestClose();
    // The framebuffer's size in pixels.
    void framebufferSize(int& width, int& height) const;

    // Keys since the last clearKeys, oldest first; a full queue drops the newest.
    size_t keyCount() const { return keyCount_; }
    const KeyPress& key(size_t i) const { return keys_[i]; }
    void clearKeys() { keyCount_ = 0; }
    // Keys pressed in another window (the full-screen output) count as this one's.
    void takeKeysFrom(GLFWwindow* other);
    // Files dropped since the last call (allocates only when something was dropped).
    std::vector<std::string> takeDrops();

private:
    LiveWindow() = default;
    static void onKey(GLFWwindow* window, int key, int scancode, int action, int mods);
    static void onDrop(GLFWwindow* window, int count, const char** paths);

    GLFWwindow* window_ = nullptr;
    std::array<KeyPress, 64> keys_{};
    size_t keyCount_ = 0;
    std::vector<std::string> drops_;
};

}  // namespace pl::host
