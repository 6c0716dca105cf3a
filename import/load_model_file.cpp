/*
 * Imports the file, then builds the model from the record, passing on the import's message if it
 * failed. An exception from the build ends in a bare model with path, display name and error set.
 */
#include "import/model_import.h"
#include "import/model_loader.h"

#include <new>

namespace pl {

std::shared_ptr<const BuiltModel> loadModelFile(const std::string& path) {
    ImportedModel record;
    std::string error;
    const bool loaded = importModelFile(path, record, error);
    try {
        return buildModel(std::move(record), path, loaded ? std::string() : error);
    } catch (const std::bad_alloc&) {
        error = "out of memory";
    } catch (const std::exception& failure) {
        error = failure.what();
        if (error.empty()) error = "could not load";
    } catch (...) {
        error = "could not load";
    }
    // The build itself failed: hand on a model that only carries the message.
    auto failed = std::make_shared<BuiltModel>();
    failed->sourcePath = path;
    // Both separators count, so "C:\shows\tv.obj" and "shows/tv.obj" are both displayed as
    // "tv.obj".
    const size_t slash = path.find_last_of("/\\");
    failed->displayName = slash == std::string::npos ? path : path.substr(slash + 1);
    failed->error = error;
    return failed;
}

}  // namespace pl
