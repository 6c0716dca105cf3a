#include "plugin/library_table.h"

#include <dlfcn.h>
#include <sys/stat.h>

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

const char* libraryEntryName(uint32_t entry) {
    return entry < kLibraryCount ? libraryTable[entry].name : "?";
}

uint8_t libraryEntrySeparator(uint32_t entry) {
    return entry < kLibraryCount ? libraryTable[entry].separatorFlag : 0;
}

namespace {

bool fileExists(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

// The directory for the binary that holds this code, or "" when the loader
// cannot tell where that is.
std::string findLibraryDirectory() {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<const void*>(&libraryPath), &info) == 0 || info.dli_fname == nullptr)
        return {};
    return chooseLibraryDirectory(info.dli_fname);
}

}  // namespace

std::string chooseLibraryDirectory(const std::string& loadedFilePath) {
    const size_t slash = loadedFilePath.rfind('/');
    if (slash == std::string::npos) return {};
    // The binary lies in Contents/MacOS, so "../" is the bundle's Contents folder.
    const std::string base = loadedFilePath.substr(0, slash) + "/../";
    const std::string own = base + "Resources/Library/";
    if (fileExists(own + "head.glb")) return own;
    const std::string sibling = base + "../../Prismaloom.bundle/Contents/Resources/Library/";
    if (fileExists(sibling + "head.glb")) return sibling;
    return own;
}

std::string libraryPath(uint32_t entry) {
    if (entry >= kLibraryCount) return {};
    // The first directory found is kept for the process; a failed look-up is
    // not kept, so a later call tries again.
    static std::mutex mutex;
    static std::string directory;
    std::string found;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (directory.empty()) directory = findLibraryDirectory();
        found = directory;
    }
    return found + libraryTable[entry].file;
}

}  // namespace pl
