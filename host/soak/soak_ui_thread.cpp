#include "host/soak/soak_ui_thread.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <strings.h>

namespace pl::host {
namespace {

using Clock = std::chrono::steady_clock;

// Left to the main plan: they switch models or multiply the copies, and a
// thread changing them back to back would make every frame a new scene.
constexpr const char* kLeftToThePlan[] = {"Preset", "Shape", "Folder", "Multiply", "Copies",
                                          "Columns", "Rows", "Layers", "Bass Copies"};

// One event in this many steps is pressed (and released on the next step);
// one file set in this many steps.
constexpr long kEventEvery = 16, kFileEvery = 256;

bool leftToThePlan(const std::string& name) {
    return std::any_of(std::begin(kLeftToThePlan), std::end(kLeftToThePlan),
                       [&](const char* other) { return strcasecmp(other, name.c_str()) == 0; });
}

// splitmix64: the plan's generator, the same sequence for the same seed.
uint64_t nextRandom(uint64_t& state) {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double unit(uint64_t& state) { return static_cast<double>(nextRandom(state) >> 11) * 0x1.0p-53; }

}  // namespace

SoakUiThread::SoakUiThread(uint64_t seed, const std::vector<ParameterEntry>& parameters,
                           std::vector<std::string> models)
    : state_(seed ^ 0x5EEDC0DE5EEDC0DEull), models_(std::move(models)) {
    for (const ParameterEntry& p : parameters) {
        if (p.type == FF_TYPE_EVENT) {
            events_.push_back(p);
        } else if (p.type == FF_TYPE_FILE && strcasecmp(p.name.c_str(), "Model File") == 0) {
            modelFile_ = p.index;
            hasModelFile_ = !models_.empty();
        } else if (p.type != FF_TYPE_FILE && p.type != FF_TYPE_TEXT && p.type != FF_TYPE_BUFFER &&
                   !leftToThePlan(p.name)) {
            values_.push_back(p);
        }
    }
    thread_ = std::thread([this] { loop(); });
}

SoakUiThread::~SoakUiThread() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
        instance_ = nullptr;
    }
    changed_.notify_all();
    thread_.join();
}

void SoakUiThread::open(PluginInstance& instance) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        instance_ = &instance;
    }
    changed_.notify_all();
}

void SoakUiThread::close() {
    std::unique_lock<std::mutex> lock(mutex_);
    instance_ = nullptr;
    changed_.wait(lock, [this] { return !busy_; });
}

void SoakUiThread::loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
        changed_.wait(lock, [this] { return quit_ || instance_ != nullptr; });
        if (quit_) return;
        PluginInstance& instance = *instance_;
        busy_ = true;
        lock.unlock();
        callOnce(instance);
        lock.lock();
        busy_ = false;
        if (instance_ == nullptr) changed_.notify_all();
    }
}

// One step of the plan: a value set and read back, a display name and a
// visibility read; every kEventEvery steps an event pressed, released on the
// next; every kFileEvery steps a model file set and read back.
void SoakUiThread::callOnce(PluginInstance& instance) {
    auto timed = [this](const char* what, const std::string& name, auto&& call) {
        const Clock::time_point begin = Clock::now();
        call();
        const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
        ++calls_;
        if (seconds > worstSeconds_) {
            worstSeconds_ = seconds;
            worstCall_ = std::string(what) + " " + name;
        }
    };
    const long step = step_++;
    if (!values_.empty()) {
        const ParameterEntry& p = values_[nextRandom(state_) % values_.size()];
        float value = static_cast<float>(p.min + unit(state_) * (p.max - p.min));
        if (p.type == FF_TYPE_BOOLEAN || p.type == FF_TYPE_OPTION || p.type == FF_TYPE_INTEGER)
            value = std::round(value);
        timed("set", p.name, [&] { instance.setFloat(p.index, value); });
        timed("get", p.name, [&] { (void)instance.getFloat(p.index); });
        const ParameterEntry& shown = values_[nextRandom(state_) % values_.size()];
        timed("display name of", shown.name, [&] { (void)instance.displayName(shown.index); });
        timed("visibility of", shown.name, [&] { (void)instance.visible(shown.index); });
    }
    if (!events_.empty() && step % kEventEvery <= 1) {
        const ParameterEntry& event = events_[static_cast<size_t>(step / kEventEvery) % events_.size()];
        const float value = step % kEventEvery == 0 ? 1.0f : 0.0f;
        timed(value > 0.0f ? "press" : "release", event.name, [&] { instance.setFloat(event.index, value); });
    }
    if (hasModelFile_ && step % kFileEvery == 0) {
        const std::string& model = models_[nextRandom(state_) % models_.size()];
        timed("file set", "Model File", [&] { instance.setText(modelFile_, model.c_str()); });
        timed("get", "Model File", [&] { (void)instance.getText(modelFile_); });
    }
}

}  // namespace pl::host
