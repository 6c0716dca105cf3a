// Once a scene has been drawn a few times, further frames must cost the host
// nothing but GPU time: no heap allocation inside the plug-in and no new GL
// object or storage. This process replaces malloc and its relatives to count
// the calls made from the plug-in's own code, and wraps the GL entry points
// that create objects or storage where the plug-in calls them: the dispatch
// pointers of the GL loader linked into it, found in its symbol table.
#include "support/host_fixture.h"
#include "support/video_texture.h"

#include "params/param_table.h"

#include <dlfcn.h>
#include <link.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PL_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define PL_SANITIZED 1
#endif
#endif

namespace {

// Address range of the plug-in's code, set once the library is loaded, and
// where it was loaded from.
std::atomic<uintptr_t> pluginCodeBegin{0}, pluginCodeEnd{0};
uintptr_t pluginLoadAddress = 0;
std::string pluginPath;
std::atomic<bool> counting{false};
std::atomic<long> pluginAllocations{0};

}  // namespace

#ifndef PL_SANITIZED
namespace {

void noteCaller(void* returnAddress) {
    if (!counting.load(std::memory_order_relaxed)) return;
    const auto at = reinterpret_cast<uintptr_t>(returnAddress);
    if (at >= pluginCodeBegin.load(std::memory_order_relaxed) && at < pluginCodeEnd.load(std::memory_order_relaxed))
        pluginAllocations.fetch_add(1, std::memory_order_relaxed);
}

using MallocFn = void* (*)(size_t);
using CallocFn = void* (*)(size_t, size_t);
using ReallocFn = void* (*)(void*, size_t);
using FreeFn = void (*)(void*);
using AlignedAllocFn = void* (*)(size_t, size_t);
using PosixMemalignFn = int (*)(void**, size_t, size_t);

MallocFn realMalloc = nullptr;
CallocFn realCalloc = nullptr;
ReallocFn realRealloc = nullptr;
FreeFn realFree = nullptr;
AlignedAllocFn realAlignedAlloc = nullptr, realMemalign = nullptr;
PosixMemalignFn realPosixMemalign = nullptr;
bool resolving = false;

// The loader's own lookups allocate while the real functions are being found:
// those few blocks come from here and are never given back.
alignas(16) char bootstrap[16384];
size_t bootstrapUsed = 0;

void* bootstrapAllocate(size_t size) {
    const size_t at = (bootstrapUsed + 15) & ~size_t(15);
    if (at + size > sizeof bootstrap) return nullptr;
    bootstrapUsed = at + size;
    std::memset(bootstrap + at, 0, size);
    return bootstrap + at;
}
bool fromBootstrap(void* p) { return p >= bootstrap && p < bootstrap + sizeof bootstrap; }

void resolve() {
    resolving = true;
    realMalloc = reinterpret_cast<MallocFn>(dlsym(RTLD_NEXT, "malloc"));
    realCalloc = reinterpret_cast<CallocFn>(dlsym(RTLD_NEXT, "calloc"));
    realRealloc = reinterpret_cast<ReallocFn>(dlsym(RTLD_NEXT, "realloc"));
    realFree = reinterpret_cast<FreeFn>(dlsym(RTLD_NEXT, "free"));
    realAlignedAlloc = reinterpret_cast<AlignedAllocFn>(dlsym(RTLD_NEXT, "aligned_alloc"));
    realMemalign = reinterpret_cast<AlignedAllocFn>(dlsym(RTLD_NEXT, "memalign"));
    realPosixMemalign = reinterpret_cast<PosixMemalignFn>(dlsym(RTLD_NEXT, "posix_memalign"));
    resolving = false;
}

}  // namespace

extern "C" {

void* malloc(size_t size) {
    if (!realMalloc) {
        if (resolving) return bootstrapAllocate(size);
        resolve();
    }
    noteCaller(__builtin_return_address(0));
    return realMalloc(size);
}

void* calloc(size_t count, size_t size) {
    if (!realCalloc) {
        if (resolving) return bootstrapAllocate(count * size);
        resolve();
    }
    noteCaller(__builtin_return_address(0));
    return realCalloc(count, size);
}

void* realloc(void* p, size_t size) {
    if (!realRealloc) resolve();
    noteCaller(__builtin_return_address(0));
    if (fromBootstrap(p)) {
        void* moved = realMalloc(size);
        if (moved) std::memcpy(moved, p, std::min(size, size_t(bootstrap + sizeof bootstrap - static_cast<char*>(p))));
        return moved;
    }
    return realRealloc(p, size);
}

void free(void* p) {
    if (!p || fromBootstrap(p)) return;
    if (!realFree) resolve();
    realFree(p);
}

void* aligned_alloc(size_t alignment, size_t size) {
    if (!realAlignedAlloc) resolve();
    noteCaller(__builtin_return_address(0));
    return realAlignedAlloc(alignment, size);
}

void* memalign(size_t alignment, size_t size) {
    if (!realMemalign) resolve();
    noteCaller(__builtin_return_address(0));
    return realMemalign(alignment, size);
}

int posix_memalign(void** out, size_t alignment, size_t size) {
    if (!realPosixMemalign) resolve();
    noteCaller(__builtin_return_address(0));
    return realPosixMemalign(out, alignment, size);
}

}  // extern "C"
#endif  // PL_SANITIZED

namespace pl::test {
namespace {

constexpr int kWidth = 320, kHeight = 180;

// GL calls that create an object or (re)define its storage, counted while the
// wrappers are in place.
std::atomic<long> glCreations{0};

// For each: the plug-in's own dispatch pointer (slot_), what it held before
// the wrapper went in (saved_) and the wrapper (counted_). The wrapper calls
// on through this process's own GL loader, never through what the slot held:
// that may still be the loader's first-call stub, which resolves the function
// only when it finds itself in the slot and otherwise calls whatever the slot
// holds, the wrapper, forever.
#define PL_COUNTED(name, Ret, params, args)              \
    decltype(epoxy_##name)* slot_##name = nullptr;       \
    decltype(epoxy_##name) saved_##name = nullptr;       \
    Ret counted_##name params {                          \
        glCreations.fetch_add(1);                        \
        return epoxy_##name args;                        \
    }
PL_COUNTED(glGenTextures, void, (GLsizei n, GLuint* names), (n, names))
PL_COUNTED(glGenBuffers, void, (GLsizei n, GLuint* names), (n, names))
PL_COUNTED(glGenFramebuffers, void, (GLsizei n, GLuint* names), (n, names))
PL_COUNTED(glGenRenderbuffers, void, (GLsizei n, GLuint* names), (n, names))
PL_COUNTED(glGenVertexArrays, void, (GLsizei n, GLuint* names), (n, names))
PL_COUNTED(glGenSamplers, void, (GLsizei n, GLuint* names), (n, names))
PL_COUNTED(glCreateProgram, GLuint, (), ())
PL_COUNTED(glCreateShader, GLuint, (GLenum type), (type))
PL_COUNTED(glTexImage2D, void,
           (GLenum t, GLint l, GLint f, GLsizei w, GLsizei h, GLint b, GLenum fmt, GLenum ty, const void* p),
           (t, l, f, w, h, b, fmt, ty, p))
PL_COUNTED(glTexStorage2D, void, (GLenum t, GLsizei l, GLenum f, GLsizei w, GLsizei h), (t, l, f, w, h))
PL_COUNTED(glRenderbufferStorage, void, (GLenum t, GLenum f, GLsizei w, GLsizei h), (t, f, w, h))
PL_COUNTED(glRenderbufferStorageMultisample, void, (GLenum t, GLsizei s, GLenum f, GLsizei w, GLsizei h),
           (t, s, f, w, h))
PL_COUNTED(glBufferData, void, (GLenum t, GLsizeiptr n, const void* p, GLenum u), (t, n, p, u))
#undef PL_COUNTED

#define PL_WRAP(name)                  \
    saved_##name = *slot_##name;       \
    *slot_##name = &counted_##name;
#define PL_UNWRAP(name) *slot_##name = saved_##name;
#define PL_EACH_COUNTED(X)                                                                                  \
    X(glGenTextures) X(glGenBuffers) X(glGenFramebuffers) X(glGenRenderbuffers) X(glGenVertexArrays)        \
    X(glGenSamplers) X(glCreateProgram) X(glCreateShader) X(glTexImage2D) X(glTexStorage2D)                 \
    X(glRenderbufferStorage) X(glRenderbufferStorageMultisample) X(glBufferData)

// Where the named symbols sit in an ELF file, as offsets from its load
// address, read from its full symbol table (.symtab: hidden and local symbols
// too, which is where the plug-in keeps its GL loader). Names not found are
// left out.
std::map<std::string, uintptr_t> symbolOffsets(const std::string& path, const std::vector<std::string>& names) {
    std::map<std::string, uintptr_t> found;
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < sizeof(ElfW(Ehdr))) return found;
    const auto* header = reinterpret_cast<const ElfW(Ehdr)*>(bytes.data());
    if (header->e_shoff == 0 || header->e_shoff + size_t{header->e_shnum} * sizeof(ElfW(Shdr)) > bytes.size())
        return found;
    const auto* sections = reinterpret_cast<const ElfW(Shdr)*>(bytes.data() + header->e_shoff);
    for (size_t i = 0; i < header->e_shnum; ++i) {
        const ElfW(Shdr)& table = sections[i];
        if (table.sh_type != SHT_SYMTAB || table.sh_link >= header->e_shnum) continue;
        const ElfW(Shdr)& strings = sections[table.sh_link];
        if (table.sh_offset + table.sh_size > bytes.size() || strings.sh_offset + strings.sh_size > bytes.size())
            continue;
        const auto* symbols = reinterpret_cast<const ElfW(Sym)*>(bytes.data() + table.sh_offset);
        for (size_t s = 0; s < table.sh_size / sizeof(ElfW(Sym)); ++s) {
            if (symbols[s].st_name >= strings.sh_size) continue;
            const std::string name(bytes.data() + strings.sh_offset + symbols[s].st_name);
            for (const std::string& wanted : names)
                if (name == wanted) found[name] = symbols[s].st_value;
        }
    }
    return found;
}

// Points each slot_ at the plug-in's own dispatch pointer of that name.
// False when any is missing (a stripped file).
bool findDispatchSlots() {
    std::vector<std::string> names;
#define PL_NAME(name) names.push_back("epoxy_" #name);
    PL_EACH_COUNTED(PL_NAME)
#undef PL_NAME
    const std::map<std::string, uintptr_t> offsets = symbolOffsets(pluginPath, names);
    bool all = true;
#define PL_FIND(name)                                                                                        \
    if (const auto at = offsets.find("epoxy_" #name); at != offsets.end())                                   \
        slot_##name = reinterpret_cast<decltype(epoxy_##name)*>(pluginLoadAddress + at->second);              \
    else                                                                                                     \
        all = false;
    PL_EACH_COUNTED(PL_FIND)
#undef PL_FIND
    return all;
}

// Between construction and destruction, the counters above run.
class Counting {
public:
    Counting() {
        pluginAllocations = 0;
        glCreations = 0;
        PL_EACH_COUNTED(PL_WRAP)
        counting = true;
    }
    ~Counting() {
        counting = false;
        PL_EACH_COUNTED(PL_UNWRAP)
    }
};

int findPluginCode(dl_phdr_info* info, size_t, void* file) {
    if (!info->dlpi_name || std::strstr(info->dlpi_name, static_cast<const char*>(file)) == nullptr) return 0;
    pluginLoadAddress = info->dlpi_addr;
    pluginPath = info->dlpi_name;
    uintptr_t begin = UINTPTR_MAX, end = 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD || !(segment.p_flags & PF_X)) continue;
        begin = std::min<uintptr_t>(begin, info->dlpi_addr + segment.p_vaddr);
        end = std::max<uintptr_t>(end, info->dlpi_addr + segment.p_vaddr + segment.p_memsz);
    }
    pluginCodeBegin = begin;
    pluginCodeEnd = end;
    return 1;
}

class SteadyState : public HostFixture {
protected:
    static void SetUpTestSuite() {
        setenv("PL_OFFLINE", "1", 1);
        HostFixture::SetUpTestSuite();
        dl_iterate_phdr(findPluginCode, const_cast<char*>("Prismaloom.so"));
        dispatchFound = findDispatchSlots();
    }

    void SetUp() override {
#ifdef PL_SANITIZED
        GTEST_SKIP() << "the sanitizer owns malloc in this build";
#endif
        ASSERT_LT(pluginCodeBegin.load(), pluginCodeEnd.load()) << "the plug-in's code was not found";
        ASSERT_TRUE(dispatchFound) << "the GL loader's pointers were not found in " << pluginPath
                                   << "'s symbol table (stripped?)";
        std::string error;
        target = host::RenderTarget::create(kWidth, kHeight, error);
        ASSERT_TRUE(target) << error;
        plugin = instantiate(kWidth, kHeight);
        ASSERT_TRUE(plugin);
        video = solidTexture(kWidth, kHeight, {40, 90, 200, 255});
    }

    void TearDown() override {
        plugin.reset();
        if (video) glDeleteTextures(1, &video);
        target.reset();
    }

    void drawFrame() {
        if (feedAudio) {
            // A host's spectrum: a kick in the low bins every half second.
            const bool kick = frameCount++ % 30 < 4;
            for (FFUInt32 bin = 0; bin < kFftBins; ++bin)
                ASSERT_EQ(plugin->setFftElement(kFft, bin, bin < 3 ? (kick ? 0.9f : 0.1f) : 0.2f), FF_SUCCESS);
        }
        FFGLTextureStruct texture{kWidth, kHeight, kWidth, kHeight, video};
        FFGLTextureStruct* inputs[1] = {&texture};
        ProcessOpenGLStruct frame{1, inputs, target->framebuffer()};
        library->callPtr(FF_SET_TIME, &frameTime, plugin->id());
        frameTime += 1.0 / 60.0;
        ASSERT_EQ(library->callPtr(FF_PROCESS_OPENGL, &frame, plugin->id()).UIntValue, FF_SUCCESS);
    }

    static inline bool dispatchFound = false;
    std::unique_ptr<host::RenderTarget> target;
    std::unique_ptr<host::PluginInstance> plugin;
    GLuint video = 0;
    double frameTime = 0.0;
    bool feedAudio = false;
    int frameCount = 0;
};

TEST_F(SteadyState, HundredFramesAllocateNothingAndCreateNoGlObjects) {
    struct Scene {
        const char* name;
        std::vector<std::pair<uint32_t, float>> settings;
    };
    const Scene scenes[] = {
        {"default", {}},
        {"Torus, Shaded, 4x", {{kShape, 4.0f}, {kRenderMode, 0.0f}, {kAntialias, 2.0f}}},
        {"Wireframe", {{kShape, 5.0f}, {kRenderMode, 2.0f}}},
        {"Points", {{kShape, 2.0f}, {kRenderMode, 5.0f}}},
        {"every post effect", {{kShape, 1.0f}, {kGlow, 0.6f}, {kTrails, 0.6f}, {kTrailZoom, 0.3f},
                               {kFeedback, 0.5f}, {kRgbSplit, 0.4f}, {kGlitch, 0.4f}, {kExplode, 0.3f},
                               {kWobble, 0.3f}}},
    };
    for (const Scene& scene : scenes) {
        SCOPED_TRACE(scene.name);
        for (const auto& [index, value] : scene.settings) ASSERT_EQ(plugin->setFloat(index, value), FF_SUCCESS);
        for (int i = 0; i < 5; ++i) drawFrame();  // warm-up: load, first targets, trail buffers
        {
            Counting counter;
            for (int i = 0; i < 100; ++i) drawFrame();
        }
        EXPECT_EQ(pluginAllocations.load(), 0) << "heap allocations by the plug-in";
        EXPECT_EQ(glCreations.load(), 0) << "GL objects or storage created";
    }
}

TEST_F(SteadyState, AudioReactionAllocatesNothing) {
    // Every Bass and Audio value on, with a spectrum fed before each frame as
    // a host does, so beats fire and every consumer runs.
    feedAudio = true;
    for (uint32_t index = kBassPulse; index <= kAudioWobble; ++index)
        ASSERT_EQ(plugin->setFloat(index, index == kBassCopies ? 4.0f : 0.7f), FF_SUCCESS);
    ASSERT_EQ(plugin->setFloat(kMultiply, 1.0f), FF_SUCCESS);
    for (int i = 0; i < 5; ++i) drawFrame();
    {
        Counting counter;
        for (int i = 0; i < 100; ++i) drawFrame();
    }
    EXPECT_EQ(pluginAllocations.load(), 0) << "heap allocations by the plug-in";
    EXPECT_EQ(glCreations.load(), 0) << "GL objects or storage created";
}

TEST_F(SteadyState, AnimatedSkinnedModelsAllocateNothing) {
    // The Peace Hand (a skin) and the Bat (a skin with node-animated parts),
    // playing: sampling, world matrices and the joint upload every frame.
    for (const float shape : {10.0f, 17.0f}) {
        SCOPED_TRACE(shape);
        ASSERT_EQ(plugin->setFloat(kShape, shape), FF_SUCCESS);
        for (int i = 0; i < 3; ++i) drawFrame();  // load; a model chosen by hand starts at rest
        ASSERT_EQ(plugin->setFloat(kAnimation, 1.0f), FF_SUCCESS);
        for (int i = 0; i < 3; ++i) drawFrame();
        {
            Counting counter;
            for (int i = 0; i < 60; ++i) drawFrame();
        }
        EXPECT_EQ(pluginAllocations.load(), 0) << "heap allocations by the plug-in";
        EXPECT_EQ(glCreations.load(), 0) << "GL objects or storage created";
    }
}

TEST_F(SteadyState, EveryMultiplyLayoutAtItsMostCopiesAllocatesNothing) {
    // Every per-copy step runs: flow, wave, taper, random rotation, spin and
    // size, Align, array spin and hue spread, on as many copies as each layout
    // makes (1024 for Grid 16 x 16 x 4).
    const std::pair<uint32_t, float> motion[] = {
        {kShape, 1.0f}, {kCopies, 64.0f}, {kColumns, 16.0f}, {kRows, 16.0f}, {kLayers, 4.0f},
        {kFlow, 0.4f}, {kWave, 0.5f}, {kTaper, 0.4f}, {kAlign, 1.0f}, {kArraySpinY, 0.3f},
        {kRotateStep, 15.0f}, {kRandomRotate, 0.5f}, {kRandomSpin, 0.5f}, {kRandomSize, 0.5f},
        {kHueSpread, 1.0f}};
    for (const auto& [index, value] : motion) ASSERT_EQ(plugin->setFloat(index, value), FF_SUCCESS);
    for (int mode = 1; mode <= 14; ++mode) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(plugin->setFloat(kMultiply, static_cast<float>(mode)), FF_SUCCESS);
        for (int i = 0; i < 3; ++i) drawFrame();
        {
            Counting counter;
            for (int i = 0; i < 20; ++i) drawFrame();
        }
        EXPECT_EQ(pluginAllocations.load(), 0) << "heap allocations by the plug-in";
        EXPECT_EQ(glCreations.load(), 0) << "GL objects or storage created";
    }
}

TEST_F(SteadyState, EveryScreenTextureAllocatesNothing) {
    // Each look on the model only and on the whole frame, moving, with the
    // glitch on so the sample-time looks read a moved coordinate too.
    const std::pair<uint32_t, float> look[] = {{kShape, 4.0f}, {kRenderMode, 0.0f}, {kTextureAmount, 1.0f},
                                               {kTextureSpeed, 1.0f}, {kGlitch, 0.3f}};
    for (const auto& [index, value] : look) ASSERT_EQ(plugin->setFloat(index, value), FF_SUCCESS);
    for (const float whole : {0.0f, 1.0f})
        for (int texture = 1; texture <= 12; ++texture) {
            SCOPED_TRACE(std::to_string(texture) + (whole > 0.5f ? " on the whole frame" : " on the model"));
            ASSERT_EQ(plugin->setFloat(kTextureOn, whole), FF_SUCCESS);
            ASSERT_EQ(plugin->setFloat(kTexture, static_cast<float>(texture)), FF_SUCCESS);
            for (int i = 0; i < 3; ++i) drawFrame();
            {
                Counting counter;
                for (int i = 0; i < 10; ++i) drawFrame();
            }
            EXPECT_EQ(pluginAllocations.load(), 0) << "heap allocations by the plug-in";
            EXPECT_EQ(glCreations.load(), 0) << "GL objects or storage created";
        }
}

TEST_F(SteadyState, TheCountersSeeTheFirstFrame) {
    // The first frame builds the render targets and the model: both counters
    // must notice, or the test above proves nothing.
    ASSERT_EQ(plugin->setFloat(kShape, 1.0f), FF_SUCCESS);
    {
        Counting counter;
        drawFrame();
    }
    EXPECT_GT(pluginAllocations.load(), 0);
    EXPECT_GT(glCreations.load(), 0);
}

}  // namespace
}  // namespace pl::test
