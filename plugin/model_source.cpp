// The request side of the model source: the folder beside "Model File", the
// file that "Folder" selects, and the status shown as the "Model File" label.
#include "plugin/model_folder.h"
#include "plugin/prismaloom.h"

#include <string>
#include <vector>

void Prismaloom::scanModelFolder(const std::string& path) {
    modelSource.folderFiles.clear();
    modelSource.folderDirectory.clear();
    if (size_t slash = path.rfind('/'); slash != std::string::npos) {
        modelSource.folderDirectory = path.substr(0, slash + 1);
        modelSource.folderFiles = pl::listModelFolder(modelSource.folderDirectory);
    }

    std::vector<std::string> names;
    std::vector<float> values;
    names.reserve(modelSource.folderFiles.size() + 1);
    values.reserve(modelSource.folderFiles.size() + 1);
    names.emplace_back("(Model File)");
    values.push_back(0.0f);
    for (size_t i = 0; i < modelSource.folderFiles.size(); ++i) {
        names.push_back(modelSource.folderFiles[i]);
        values.push_back(static_cast<float>(i + 1));
    }
    SetParamElements(pl::kFolder, names, values, true);
}

std::string Prismaloom::selectedFilePath() const {
    const int f = nearestParam(pl::kFolder);
    if (f > 0 && static_cast<size_t>(f) <= modelSource.folderFiles.size())
        return modelSource.folderDirectory + modelSource.folderFiles[static_cast<size_t>(f) - 1];
    return modelSource.modelFilePath;
}

void Prismaloom::setModelStatus(const std::string& text) {
    if (text == modelSource.modelStatus) return;
    modelSource.modelStatus = text;
    SetParamDisplayName(pl::kModelFile, displayNameOf(pl::kModelFile), true);
}
