// Reading one model file into the imported-model record: the checks and the
// choice of loader by extension. Nothing is thrown out of it.
#pragma once

#include "import/imported_model.h"

#include <string>

namespace pl {

// Checks the file, picks the loader by extension and runs it. True when model
// holds at least one mesh. On false, error holds the message ("file not found",
// "unsupported file type .fbx", "out of memory", a loader's own text, or
// "could not load") and model is a fresh record again. [loader thread]
bool importModelFile(const std::string& path, ImportedModel& model, std::string& error);

}  // namespace pl
