// The files a soak run sets on the plug-in's file parameters, gathered in a
// folder of its own: fixtures it writes (small models and pictures that load),
// the library models, the fuzzing seed corpora copied with the extension the
// parameter takes, broken files, a missing path, folders, the big binary STL
// (written on a thread of its own while the run starts) and files that change
// on disk right after they are set.
//
// [main thread] Except for the big file's writer, which only touches its own
// file; every call waits for it where it needs the file.
#pragma once

#include "host/soak/soak_schedule.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace pl::host {

struct SoakFilesOptions {
    std::string folder;        // created; removed again by the destructor
    std::string corpusFolder;  // fuzz/corpus: one folder per reader (gltf, obj, ply, stl, picture, svg)
    std::string libraryFolder; // the library models (*.glb)
    uint32_t bigTriangles = 2000000;
};

// The files one file parameter takes, by kind (the numbers in SoakAction index these).
using SoakFileLists = std::array<std::vector<std::string>, kSoakFileKinds>;

class SoakFiles {
public:
    // Writes and copies everything but the big file, and starts its writer.
    // Returns null with error set when a folder is missing or empty, or a
    // file cannot be written: the run never goes ahead with fewer files.
    static std::unique_ptr<SoakFiles> create(const SoakFilesOptions& options, std::string& error);
    ~SoakFiles();

    SoakFiles(const SoakFiles&) = delete;
    SoakFiles& operator=(const SoakFiles&) = delete;

    // The files of each kind whose extension is one of extensions (lower
    // case, with the dot); missing paths, folders and the empty string for
    // every parameter.
    SoakFileLists listFor(const std::vector<std::string>& extensions) const;

    // Small models that load, more of them than the plug-in keeps in its
    // cache, for the memory baseline.
    const std::vector<std::string>& settleModels() const { return settleModels_; }

    // Waits for the big file's writer; false with error set when it failed.
    bool finishBigFile(std::string& error);
    const std::string& bigFile() const { return bigFile_; }

    // A file of the Changing kind: gives it the contents of a good file again
    // before it is set; changeAfterSet() then rewrites it with other good
    // contents, cuts it short, fills it with noise or removes it, in turn.
    bool restoreChanging(const std::string& path, std::string& error);
    bool changeAfterSet(const std::string& path, std::string& error);

    // Files written or copied, for the summary.
    size_t fileCount() const { return fileCount_; }

private:
    SoakFiles() = default;
    bool gather(const SoakFilesOptions& options, std::string& error);

    struct Changing {
        std::string path, source, other;
        uint32_t changes = 0;
    };

    std::string folder_;
    std::vector<std::pair<std::string, SoakFileKind>> files_;  // every path by kind (not the shared ones)
    std::vector<std::string> folders_;
    std::vector<std::string> settleModels_;
    std::vector<Changing> changing_;
    std::string bigFile_;
    std::thread bigWriter_;
    bool bigWritten_ = false;  // the writer's outcome, read after joining it
    std::string bigError_;
    size_t fileCount_ = 0;
};

// Writes a binary STL of exactly triangles triangles (a torus of thin strips),
// in pieces, under a temporary name that becomes path when complete.
bool writeBigStl(const std::string& path, uint32_t triangles, std::string& error);

}  // namespace pl::host
