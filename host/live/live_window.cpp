/*
 * Opens the GLFW window with its OpenGL context and gathers keys and dropped paths. open() makes
 * the context current on the calling thread and stores the object as the window's user pointer,
 * through which the static callbacks find it. They run inside glfwPollEvents and only append; the
 * frame loop then reads the keys, clears them and takes the drops.
 */
#include "host/live/live_window.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <cstdio>

namespace pl::host {
namespace {

char lastGlfwError[512] = "";

// GLFW's calls report failure by return value alone; the text kept here is what open() adds to its
// error.
void rememberGlfwError(int, const char* description) {
    std::snprintf(lastGlfwError, sizeof lastGlfwError, "%s", description);
}

}  // namespace

std::unique_ptr<LiveWindow> LiveWindow::open(int width, int height, const char* title, bool vsync,
                                             std::string& error) {
    glfwSetErrorCallback(rememberGlfwError);
    if (glfwInit() != GLFW_TRUE) {
        error = std::string("live needs a display to open its window (") + lastGlfwError + ")";
        return nullptr;
    }
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, 4);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, 1);
    glfwWindowHint(GLFW_OPENGL_PROFILE, GLFW_OPENGL_CORE_PROFILE);
    glfwWindowHint(GLFW_OPENGL_FORWARD_COMPAT, GLFW_TRUE);
    std::unique_ptr<LiveWindow> live(new LiveWindow);
    live->window_ = glfwCreateWindow(width, height, title, nullptr, nullptr);
    if (live->window_ == nullptr) {
        error = std::string("cannot open an OpenGL 4.1 core window (") + lastGlfwError + ")";
        glfwTerminate();
        return nullptr;
    }
    // The object lives on the heap, so this address stays valid when the unique_ptr is handed to
    // the caller.
    glfwSetWindowUserPointer(live->window_, live.get());
    glfwMakeContextCurrent(live->window_);
    glfwSwapInterval(vsync ? 1 : 0);
    // Installed before the panel's backend, which then passes keys on to these.
    glfwSetKeyCallback(live->window_, onKey);
    glfwSetDropCallback(live->window_, onDrop);
    return live;
}

LiveWindow::~LiveWindow() {
    if (window_ != nullptr) glfwDestroyWindow(window_);
    glfwTerminate();
}

bool LiveWindow::closeRequested() const { return glfwWindowShouldClose(window_) == GLFW_TRUE; }

void LiveWindow::requestClose() { glfwSetWindowShouldClose(window_, GLFW_TRUE); }

void LiveWindow::framebufferSize(int& width, int& height) const { glfwGetFramebufferSize(window_, &width, &height); }

void LiveWindow::takeKeysFrom(GLFWwindow* other) {
    glfwSetWindowUserPointer(other, this);
    glfwSetKeyCallback(other, onKey);
}

std::vector<std::string> LiveWindow::takeDrops() {
    std::vector<std::string> taken;
    // The swap empties drops_, so each path is handed out once.
    taken.swap(drops_);
    return taken;
}

void LiveWindow::onKey(GLFWwindow* window, int key, int, int action, int mods) {
    auto* live = static_cast<LiveWindow*>(glfwGetWindowUserPointer(window));
    // The size check keeps the write below inside keys_. Releases are queued too, with down false.
    if (live == nullptr || action == GLFW_REPEAT || live->keyCount_ == live->keys_.size()) return;
    live->keys_[live->keyCount_++] = KeyPress{key, mods, action == GLFW_PRESS};
}

void LiveWindow::onDrop(GLFWwindow* window, int count, const char** paths) {
    auto* live = static_cast<LiveWindow*>(glfwGetWindowUserPointer(window));
    if (live == nullptr) return;
    // GLFW's path strings last only for the callback, so they are copied.
    for (int i = 0; i < count; ++i) live->drops_.emplace_back(paths[i]);
}

}  // namespace pl::host
