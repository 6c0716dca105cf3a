// Reading and building one model file, in one go or in the loader's two steps.
// Every failure becomes a model that carries its message.
#include "import/model_import.h"
#include "loading/model_loader.h"

#include <new>

namespace pl {
namespace {

std::shared_ptr<const BuiltModel> failedModel(const std::string& path, const std::string& error) {
    auto failed = std::make_shared<BuiltModel>();
    failed->sourcePath = path;
    const size_t slash = path.find_last_of("/\\");
    failed->displayName = slash == std::string::npos ? path : path.substr(slash + 1);
    failed->error = error.empty() ? "could not load" : error;
    return failed;
}

// Runs a build step; an exception becomes the message of a failed model.
template <class Step>
std::shared_ptr<const BuiltModel> guarded(const std::string& path, Step step) {
    std::string error;
    try {
        return step();
    } catch (const std::bad_alloc&) {
        error = "out of memory";
    } catch (const std::exception& failure) {
        error = failure.what();
    } catch (...) {
    }
    return failedModel(path, error);
}

std::unique_ptr<ModelBuild> readModelFile(const std::string& path) {
    ImportedModel record;
    std::string error;
    const bool loaded = importModelFile(path, record, error);
    return std::make_unique<ModelBuild>(std::move(record), path, loaded ? std::string() : error);
}

}  // namespace

std::shared_ptr<const BuiltModel> loadModelFile(const std::string& path) {
    return guarded(path, [&] { return readModelFile(path)->buildAll(); });
}

FirstLoadStep loadModelMainSets(const std::string& path, WorkSplit* split) {
    FirstLoadStep step;
    step.model = guarded(path, [&] {
        step.rest = readModelFile(path);
        std::shared_ptr<const BuiltModel> model = step.rest->buildMainSets(split);
        if (!step.rest->hasLateSets()) step.rest.reset();
        return model;
    });
    if (!step.model->error.empty()) step.rest.reset();
    return step;
}

void deriveLateSets(ModelBuild& rest) noexcept {
    try {
        rest.deriveLateSets();
    } catch (...) {
        rest.abandonLateSets();  // out of memory: the main sets serve for the wire and the points
    }
}

}  // namespace pl
