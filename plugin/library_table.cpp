/*
 * Maps an entry number of the built-in library to its label, separator flag and file path. The
 * table order is the numbering, so moving a row changes what a number means to callers. For a
 * path, libraryPath finds the library directory once, under a mutex, by asking the system loader
 * which binary holds this code and passing that binary's path to chooseLibraryDirectory. That
 * function probes a few places for head.glb, and the directory it returns is kept and joined with
 * the entry's file name.
 */
#include "plugin/library_table.h"

#include "import/file_system.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <iterator>
#include <mutex>

#include "plugin/library_directory.h"

namespace pl {

// name, file, separator in front of the entry in the "Shape" list.
const LibraryEntry libraryTable[kLibraryCount] = {
    /*  0 */ {"Head", "head.glb", 1},
    /*  1 */ {"Peace Hand", "peace_hand.glb", 0},
    /*  2 */ {"Love You Hand", "love_you_hand.glb", 0},
    /*  3 */ {"Skull", "skull.glb", 0},
    /*  4 */ {"Eyeball", "eyeball.glb", 0},
    /*  5 */ {"Pumpkin", "pumpkin.glb", 1},
    /*  6 */ {"Jack-o'-Lantern", "jack-o-lantern.glb", 0},
    /*  7 */ {"Ghost", "ghost.glb", 0},
    /*  8 */ {"Bat", "bat.glb", 0},
    /*  9 */ {"Frankenstein", "frankenstein.glb", 0},
    /* 10 */ {"Dracula", "dracula.glb", 0},
    /* 11 */ {"Skeleton", "skeleton.glb", 0},
    /* 12 */ {"Heart", "heart.glb", 1},
    /* 13 */ {"Peace Sign", "peace_sign.glb", 0},
    /* 14 */ {"Disco Ball", "disco_ball.glb", 1},
    /* 15 */ {"Star", "star.glb", 0},
    /* 16 */ {"Diamond", "diamond.glb", 0},
    /* 17 */ {"Lightning Bolt", "lightning_bolt.glb", 0},
    /* 18 */ {"Mushroom", "mushroom.glb", 0},
    /* 19 */ {"Music Note", "music_note.glb", 1},
    /* 20 */ {"Vinyl Record", "vinyl_record.glb", 0},
    /* 21 */ {"Headphones", "headphones.glb", 0},
    /* 22 */ {"Microphone", "microphone.glb", 0},
    /* 23 */ {"Speaker", "speaker.glb", 0},
    /* 24 */ {"Retro TV", "retro_tv.glb", 0},
    /* 25 */ {"Christmas Tree", "christmas_tree.glb", 1},
    /* 26 */ {"Snowflake", "snowflake.glb", 0},
    /* 27 */ {"Gift", "gift.glb", 0},
    /* 28 */ {"Planet", "planet.glb", 1},
    /* 29 */ {"Earth", "earth.glb", 0},
    /* 30 */ {"Full Moon", "full_moon.glb", 0},
    /* 31 */ {"Rocket", "rocket.glb", 0},
    /* 32 */ {"UFO", "ufo.glb", 0},
    /* 33 */ {"Football", "football.glb", 1},
    /* 34 */ {"Soccer Ball", "soccer_ball.glb", 0},
    /* 35 */ {"Pro Soccer Ball", "soccer_ball_pro.glb", 0},
    /* 36 */ {"Basketball", "basketball.glb", 0},
    /* 37 */ {"Baseball", "baseball.glb", 0},
    /* 38 */ {"Volleyball", "volleyball.glb", 0},
    /* 39 */ {"Beach Volleyball", "beach_volleyball.glb", 0},
    /* 40 */ {"Tennis Ball", "tennis_ball.glb", 0},
    /* 41 */ {"Pickleball", "pickleball.glb", 0},
    /* 42 */ {"Golf Ball", "golf_ball.glb", 0},
    /* 43 */ {"Hockey Puck", "hockey_puck.glb", 0},
    /* 44 */ {"8 Ball", "eight_ball.glb", 0},
    /* 45 */ {"Pop Art Lips", "lips.glb", 1},
    /* 46 */ {"Rave Smiley", "rave_smiley.glb", 0},
    /* 47 */ {"Lollipop", "lollipop.glb", 0},
    /* 48 */ {"Seed of Life", "seed_of_life.glb", 1},
    /* 49 */ {"Flower of Life", "flower_of_life.glb", 0},
    /* 50 */ {"Metatron's Cube", "metatrons_cube.glb", 0},
    /* 51 */ {"Sri Yantra", "sri_yantra.glb", 0},
    /* 52 */ {"Merkaba", "merkaba.glb", 0},
    /* 53 */ {"Vector Equilibrium", "vector_equilibrium.glb", 0},
    /* 54 */ {"Platonic Nest", "platonic_nest.glb", 0},
    /* 55 */ {"Torus Field", "torus_field.glb", 0},
};

static_assert(std::size(libraryTable) == kLibraryCount);

// The number is unsigned, so one upper bound covers all bad values. The returned text is a string
// literal and stays valid without being freed.
const char* libraryEntryName(uint32_t entry) {
    return entry < kLibraryCount ? libraryTable[entry].name : "?";
}

uint8_t libraryEntrySeparator(uint32_t entry) {
    return entry < kLibraryCount ? libraryTable[entry].separatorFlag : 0;
}

namespace {

// Only whether the look-up succeeds matters; the details in info are dropped.
bool fileExists(const std::string& path) {
    pl::FileInfo info;
    return pl::fileInfo(path, info);
}

// The directory for the binary that holds this code, or "" when the loader
// cannot tell where that is.
std::string findLibraryDirectory() {
#if defined(_WIN32)
    // The address of libraryPath picks out the module containing this code rather than the host's
    // executable. The reference count is left unchanged, so the handle needs no FreeLibrary.
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&libraryPath), &module))
        return {};
    // Long paths: grow the buffer until the whole name fits.
    std::wstring name(MAX_PATH, L'\0');
    // When the buffer is too small the call fills it and returns its full size, so only a length
    // below the size proves that the name fits. The buffer grows from 260 to 520 to 1040
    // characters and so on.
    for (;;) {
        const DWORD length = GetModuleFileNameW(module, name.data(), static_cast<DWORD>(name.size()));
        if (length == 0) return {};
        if (length < name.size()) {
            name.resize(length);
            break;
        }
        name.resize(name.size() * 2);
    }
    return chooseLibraryDirectory(pl::utf8Path(name));
#else
    Dl_info info{};
    // dladdr reports failure with 0, unlike most calls of its kind. The empty result makes
    // libraryPath search again on its next call.
    if (::dladdr(reinterpret_cast<const void*>(&libraryPath), &info) == 0 || info.dli_fname == nullptr)
        return {};
    return chooseLibraryDirectory(info.dli_fname);
#endif
}

}  // namespace

// For "/x/P.bundle/Contents/MacOS/plugin" the places tried are
// "/x/P.bundle/Contents/Resources/Library/", then "/x/P.bundle/Contents/MacOS/Library/", then the
// sibling bundle in "/x/". The returned text keeps its "../" parts, since nothing here shortens
// them.
std::string chooseLibraryDirectory(const std::string& loadedFilePath) {
    // Windows paths may use either separator.
    const size_t slash = loadedFilePath.find_last_of("/\\");
    if (slash == std::string::npos) return {};
    const std::string folder = loadedFilePath.substr(0, slash) + "/";
    // The binary lies in Contents/<system>, so "../" is the bundle's Contents folder.
    const std::string base = folder + "../";
    const std::string own = base + "Resources/Library/";
    if (fileExists(own + "head.glb")) return own;
    // Hosts that scan a folder of plug-in files: the binary with a Library folder beside it.
    const std::string flat = folder + "Library/";
    if (fileExists(flat + "head.glb")) return flat;
    // From Contents, two steps up lead to the folder that holds the bundle, where the sibling is
    // looked for.
    const std::string sibling = base + "../../Prismaloom.bundle/Contents/Resources/Library/";
    if (fileExists(sibling + "head.glb")) return sibling;
    // Not empty even though no probe succeeded, so libraryPath keeps this directory as well and
    // does not probe again.
    return own;
}

std::string libraryPath(uint32_t entry) {
    // Checked before the table is indexed and before any search for the directory.
    if (entry >= kLibraryCount) return {};
    // The first directory found is kept for the process; a failed look-up is
    // not kept, so a later call tries again.
    static std::mutex mutex;
    static std::string directory;
    std::string found;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The search runs under the lock, so threads that arrive together wait for one search
        // instead of each starting their own.
        if (directory.empty()) directory = findLibraryDirectory();
        // Copied under the lock, so the join below works on a string no other thread can change.
        found = directory;
    }
    return found + libraryTable[entry].file;
}

}  // namespace pl
