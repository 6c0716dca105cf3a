// Helper process for the loader's exit test: starts a slow load, queues a
// second one, and returns from main while the first is still running.
//   loader_exit_probe SLOW_FILE QUEUED_FILE MARKER_FILE
#include "loading/model_loader.h"
#include "loading/model_loader_testing.h"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

namespace {
// Globals, not locals of main: the hook still runs after main has returned.
std::mutex mutex;
std::condition_variable entered;
bool slowStarted = false;
}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    const std::string slow = argv[1], queued = argv[2], marker = argv[3];
    pl::testing::setBeforeLoadHook([slow, marker](const std::string& path) {
        const std::string name = std::filesystem::path(path).filename().string();
        std::ofstream(marker, std::ios::app) << "started " << name << "\n";
        if (path != slow) return;
        {
            std::lock_guard lock(mutex);
            slowStarted = true;
        }
        entered.notify_all();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        std::ofstream(marker, std::ios::app) << "finished " << name << "\n";
    });
    static auto slowTicket = pl::requestModelLoad(slow);
    {
        std::unique_lock lock(mutex);
        entered.wait(lock, [] { return slowStarted; });
    }
    static auto queuedTicket = pl::requestModelLoad(queued);
    return 0;  // exit: the loader stops, waits for the slow load, abandons the queued one
}
