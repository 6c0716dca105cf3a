#include "host/commands/interrupt_handler.h"

#include <atomic>

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <signal.h>
#endif

namespace pl::host {
namespace {

// The handler only raises this flag; the command reads it between frames.
std::atomic<bool> interruptRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the flag is set from a signal handler");

#if defined(_WIN32)
// Runs on a thread the console starts; TRUE keeps the process alive.
BOOL WINAPI onConsoleEvent(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
    interruptRequested.store(true);
    return TRUE;
}
#else
void onInterrupt(int) { interruptRequested.store(true); }
struct sigaction previousAction {};
#endif

}  // namespace

InterruptHandler::InterruptHandler() {
    interruptRequested.store(false);
#if defined(_WIN32)
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
#else
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;  // file writes in flight go on rather than fail
    sigaction(SIGINT, &action, &previousAction);
#endif
}

InterruptHandler::~InterruptHandler() {
#if defined(_WIN32)
    SetConsoleCtrlHandler(onConsoleEvent, FALSE);
#else
    sigaction(SIGINT, &previousAction, nullptr);
#endif
}

bool InterruptHandler::requested() const { return interruptRequested.load(); }

}  // namespace pl::host
