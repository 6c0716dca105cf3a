// STL model files into the imported-model record.
#pragma once

#include "import/imported_model.h"

#include <string>

namespace pl {

// Fills model from the file at path. True when the record holds at least one
// mesh; on false, error holds the reason (or stays empty). May throw
// std::bad_alloc. [loader thread]
bool loadStl(const std::string& path, ImportedModel& model, std::string& error);

}  // namespace pl
