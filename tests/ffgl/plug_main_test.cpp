// The binary interface as a host meets it: exports, identity records, value
// transport, events, strings, the thumbnail, and every malformed call a host
// could make answered with a failure instead of a crash.
#include "support/host_fixture.h"
#include "support/pe_image.h"
#include "support/plugin_module.h"

#include <cstring>
#include <filesystem>

namespace pl::test {
namespace {

// Shortens calls into the loaded library. The id defaults to null, which is how a host asks about
// the plug-in as a whole; calls that concern one instance have to pass its id.
class PlugMain : public HostFixture {
protected:
    FFMixed call(FFUInt32 code, FFMixed input, FFInstanceID id = nullptr) { return library->call(code, input, id); }
    FFMixed callPtr(FFUInt32 code, const void* input, FFInstanceID id = nullptr) {
        return library->callPtr(code, input, id);
    }
    // Returns the bare integer, unlike the other two, which return the whole FFMixed so that a
    // test can read either the pointer or the integer.
    FFUInt32 callUInt(FFUInt32 code, FFUInt32 input, FFInstanceID id = nullptr) {
        return library->callUInt(code, input, id);
    }
};

#if !defined(_WIN32)
TEST_F(PlugMain, ExportsOnlyTheTwoEntryPoints) {
    // RTLD_NOLOAD only hands back a library that is already in the process, so the check looks at
    // the copy the fixture loaded and not at a second one.
    void* handle = dlopen(pluginFile().c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    ASSERT_NE(handle, nullptr);
    EXPECT_NE(dlsym(handle, "plugMain"), nullptr);
    EXPECT_NE(dlsym(handle, "SetLogCallback"), nullptr);
    // Internal C++ symbols stay hidden, so they cannot clash with the host's or another plug-in's.
    for (const char* hidden : {"_ZN4ffgl14registerPluginERKNS_14PluginIdentityE", "_ZN2pl10paramTableE",
                               "_ZN10PrismaloomC1Ev", "_ZN11CFFGLPluginD2Ev"})
        EXPECT_EQ(dlsym(handle, hidden), nullptr) << hidden;
    // Gives back only the reference that dlopen added above; the fixture keeps its own.
    dlclose(handle);
}
#else
TEST_F(PlugMain, ExportsOnlyTheTwoEntryPoints) {
    HMODULE module = nullptr;
    const std::filesystem::path file = std::filesystem::absolute(host::pathFromUtf8(pluginFile()));
    // Finds the module already loaded from this path. UNCHANGED_REFCOUNT means no reference is
    // taken, so there is no FreeLibrary to match.
    ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, file.c_str(), &module));
    // Undecorated names only: a host's GetProcAddress finds nothing else, and
    // no internal symbol can clash with the host's or another plug-in's.
    EXPECT_EQ(peExportedNames(module), (std::set<std::string>{"SetLogCallback", "plugMain"}));
}

// Every dependency is linked in: a user's machine has no MinGW runtime, no
// libepoxy and no other DLL of ours, only what Windows itself ships.
TEST_F(PlugMain, ImportsOnlyLibrariesWindowsShips) {
    HMODULE module = nullptr;
    const std::filesystem::path file = std::filesystem::absolute(host::pathFromUtf8(pluginFile()));
    ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, file.c_str(), &module));
    // The names are in lower case and compared as they are, so peImportedLibraries has to deliver
    // lower case too.
    const std::set<std::string> system = {"kernel32.dll", "user32.dll",   "gdi32.dll", "opengl32.dll",
                                          "msvcrt.dll",   "advapi32.dll", "shell32.dll", "ole32.dll",
                                          "ntdll.dll",    "bcrypt.dll",   "shlwapi.dll", "ws2_32.dll"};
    const std::set<std::string> imported = peImportedLibraries(module);
    EXPECT_TRUE(imported.count("opengl32.dll")) << "GL comes from the host's opengl32.dll";
    // Windows' API sets are imported under many api-ms-win- names, so they are accepted by prefix:
    // rfind from position 0 equal to 0 means the name starts with it.
    for (const std::string& library : imported)
        EXPECT_TRUE(system.count(library) || library.rfind("api-ms-win-", 0) == 0)
            << library << " is not part of Windows";
}

// Users keep plug-ins in folders named in their own language: the host's
// UTF-8 path reaches Windows' loader as wide characters, not through the ANSI
// code page (Linux's loader takes the bytes as they are).
TEST_F(PlugMain, LoadsFromAFolderNamedOutsideAscii) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         host::pathFromUtf8("prismaloom plug-ins \u00e9t\u00e9 \u65e5\u672c");
    std::filesystem::create_directories(folder);
    const std::filesystem::path copy = folder / host::pathFromUtf8(pluginFile()).filename();
    // With an error code, a copy that fails because an old file is still in use does not throw.
    // What counts is the check after it, that a file is there to load.
    std::error_code ec;
    std::filesystem::copy_file(host::pathFromUtf8(pluginFile()), copy,
                               std::filesystem::copy_options::overwrite_existing, ec);
    // A copy a pinned earlier run left behind is as good as a new one.
    ASSERT_TRUE(std::filesystem::is_regular_file(copy)) << ec.message();
    std::string error;
    // Takes the path through UTF-8, the form in which a host passes it; the loader has to turn it
    // back into the same folder name.
    auto copied = host::PluginLibrary::open(host::utf8FromPath(copy), error);
    ASSERT_TRUE(copied) << error;
    auto* info = static_cast<const PluginInfoStruct*>(copied->call(FF_GET_INFO, ffMixedFromUInt(0)).PointerValue);
    // Tests for the failure value as well as for null, because either would crash the read of the
    // record that follows.
    ASSERT_FALSE(host::isNullOrFailPointer(info));
    EXPECT_EQ(std::string(info->PluginUniqueID, 4), "CW03");
    EXPECT_TRUE(copied->initialise());
    // The library must be let go before the folder is removed, as Windows does not delete a DLL
    // that is still loaded.
    copied.reset();
    std::filesystem::remove_all(folder, ec);  // Windows keeps a pinned file; the next run overwrites it
}
#endif

TEST_F(PlugMain, IdentityRecords) {
    auto* info = static_cast<const PluginInfoStruct*>(call(FF_GET_INFO, ffMixedFromUInt(0)).PointerValue);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->APIMajorVersion, 2u);
    EXPECT_EQ(info->APIMinorVersion, 1u);
    // The ID is four characters without a terminator, so the string is built with an explicit
    // length; reading it as a C string would run on into the next field.
    EXPECT_EQ(std::string(info->PluginUniqueID, 4), "CW03");
    const char expectedName[16] = "Prismaloom FX";  // zero-padded to 16
    // Compares all 16 bytes, so the padding after the name has to be zero too.
    EXPECT_EQ(std::memcmp(info->PluginName, expectedName, 16), 0);
    EXPECT_EQ(info->PluginType, FF_EFFECT);

    auto* extended =
        static_cast<const PluginExtendedInfoStruct*>(call(FF_GET_EXTENDED_INFO, ffMixedFromUInt(0)).PointerValue);
    ASSERT_NE(extended, nullptr);
    EXPECT_EQ(extended->PluginMajorVersion, 1u);
    EXPECT_EQ(extended->PluginMinorVersion, 0u);
    EXPECT_STREQ(extended->Description,
                 "3D models (glTF, GLB, OBJ, STL, PLY, 56 built in) over your video, with the video wrapped onto "
                 "them. Multiply, explode, trails, glow, wireframe, chrome, audio reactive.");
    EXPECT_EQ(extended->FreeFrameExtendedDataSize, 0u);

    // A minimum and a maximum of 1 together say that the effect takes exactly one input.
    EXPECT_EQ(callUInt(FF_GET_PLUGIN_CAPS, FF_CAP_MINIMUM_INPUT_FRAMES), 1u);
    EXPECT_EQ(callUInt(FF_GET_PLUGIN_CAPS, FF_CAP_MAXIMUM_INPUT_FRAMES), 1u);
    EXPECT_EQ(callUInt(FF_GET_PLUGIN_CAPS, FF_CAP_SET_TIME), FF_TRUE);
    EXPECT_EQ(callUInt(FF_GET_PLUGIN_CAPS, FF_CAP_TOP_LEFT_TEXTURE_ORIENTATION), FF_FALSE);
    // Valid indices are therefore 0 to 118. BadCallsFailCleanly uses 119 as the first index past
    // the end, so a new parameter means changing the number there as well.
    EXPECT_EQ(callUInt(FF_GET_NUM_PARAMETERS, 0), 119u);
}

TEST_F(PlugMain, ThumbnailTwoStepProtocol) {
    GetThumbnailStruct query{};
    // With a null pixel buffer the call only reports the size. The host then allocates 320 x 240 =
    // 76,800 pixels and calls again with the same record to have them filled.
    ASSERT_EQ(callPtr(FF_GET_THUMBNAIL, &query).UIntValue, FF_SUCCESS);
    ASSERT_EQ(query.width, 320u);
    ASSERT_EQ(query.height, 240u);
    std::vector<uint32_t> pixels(size_t(query.width) * query.height, 0);
    query.rgbaPixelBuffer = pixels.data();
    ASSERT_EQ(callPtr(FF_GET_THUMBNAIL, &query).UIntValue, FF_SUCCESS);
    // Opaque (alpha in the low byte), and a picture rather than a flat fill.
    std::set<uint32_t> distinct;
    for (uint32_t pixel : pixels) {
        ASSERT_EQ(pixel & 0xFFu, 0xFFu);
        distinct.insert(pixel);
    }
    // Alpha is the same in each pixel, so the set counts different colours; a flat fill would give
    // 1.
    EXPECT_GT(distinct.size(), 1000u);
}

TEST_F(PlugMain, FloatsTravelAsBitsAndIgnoreTheUpperHalf) {
    auto instance = instantiate();
    ASSERT_TRUE(instance);
    SetParameterStruct set{};
    set.ParameterNumber = 32;  // Ambient, 0..1
    // The order matters: the pointer fills all eight bytes of the union, then the integer replaces
    // the low four. The other way round, the pointer would wipe out the value.
    set.NewParameterValue.PointerValue = reinterpret_cast<void*>(uintptr_t{0xDEADBEEF00000000ull});
    set.NewParameterValue.UIntValue = 0x3E800000u;  // 0.25, with garbage in bytes 4..7
    ASSERT_EQ(callPtr(FF_SET_PARAMETER, &set, instance->id()).UIntValue, FF_SUCCESS);
    // 0x3E800000 is 0.25 as an IEEE float: exponent field 125, so 2 to the power -2. Comparing
    // bits shows that the value was neither converted nor rounded on the way.
    EXPECT_EQ(call(FF_GET_PARAMETER, ffMixedFromUInt(32), instance->id()).UIntValue, 0x3E800000u);

    // Ranged values come back in their own units.
    ASSERT_EQ(instance->setFloat(30, -120.0f), FF_SUCCESS);  // Light Angle
    // -120 lies far outside 0..1, so a value scaled or clamped to that range would show here.
    EXPECT_EQ(instance->getFloat(30), -120.0f);
}

TEST_F(PlugMain, StringAnswersRespectTheHostBuffer) {
    auto instance = instantiate();
    ASSERT_TRUE(instance);
    char buffer[8];
    // The filler makes a write past the allowed length visible: a terminator added after three
    // bytes would replace the fourth '#'.
    std::memset(buffer, '#', sizeof buffer);
    GetStringStruct query{};
    query.parameterNumber = 30;  // "Light Angle", group "Light"
    query.stringBuffer.address = buffer;
    query.stringBuffer.maxToWrite = 3;
    ASSERT_EQ(callPtr(FF_GET_PARAM_DISPLAY_NAME, &query, instance->id()).UIntValue, FF_SUCCESS);
    EXPECT_EQ(std::string(buffer, 4), "Lig#");  // three bytes, nothing past them
    // "Light" is five characters and the terminator makes six, the smallest buffer that holds
    // both. The group needs no instance, while the display name above was asked of one.
    query.stringBuffer.maxToWrite = 6;
    ASSERT_EQ(callPtr(FF_GET_PARAM_GROUP, &query).UIntValue, FF_SUCCESS);
    EXPECT_STREQ(buffer, "Light");  // terminated because it fits
}

TEST_F(PlugMain, EventsCountWithoutClearingAndKeepWhatDidNotFit) {
    auto instance = instantiate();
    ASSERT_TRUE(instance);
    ASSERT_EQ(instance->setFloat(51, 1.0f), FF_SUCCESS);  // Multiply: Grid changes many rows

    // The zeroed record has no events array, which makes the call a pure count.
    GetParamEventsStruct query{};
    ASSERT_EQ(callPtr(FF_GET_PARAMETER_EVENTS, &query, instance->id()).UIntValue, FF_SUCCESS);
    const FFUInt32 pending = query.numEvents;
    // More than three, so that after two are taken at least two remain for the order check on the
    // rest.
    ASSERT_GT(pending, 3u);
    ASSERT_EQ(callPtr(FF_GET_PARAMETER_EVENTS, &query, instance->id()).UIntValue, FF_SUCCESS);
    EXPECT_EQ(query.numEvents, pending) << "the count-only query must not clear";

    ParamEventStruct first[2];
    // numEvents works both ways: going in it is the room in the array, coming out the number
    // written.
    query.numEvents = 2;
    query.events = first;
    ASSERT_EQ(callPtr(FF_GET_PARAMETER_EVENTS, &query, instance->id()).UIntValue, FF_SUCCESS);
    EXPECT_EQ(query.numEvents, 2u);
    // Records come in rising parameter order, and what did not fit carries on from there, so the
    // first of the rest must lie above the second one taken.
    EXPECT_LT(first[0].ParameterNumber, first[1].ParameterNumber);
    auto rest = instance->takeEvents();
    EXPECT_EQ(rest.size(), pending - 2);
    EXPECT_GT(rest.front().ParameterNumber, first[1].ParameterNumber);
    EXPECT_TRUE(instance->takeEvents().empty());

    // Two raises before the host reads give one record.
    ASSERT_EQ(instance->setFloat(51, 0.0f), FF_SUCCESS);
    ASSERT_EQ(instance->setFloat(51, 1.0f), FF_SUCCESS);
    auto events = instance->takeEvents();
    EXPECT_EQ(std::count_if(events.begin(), events.end(),
                            [](const ParamEventStruct& e) { return e.ParameterNumber == 53; }),
              1);
}

// Every call a host could get wrong: failure, never a crash.
TEST_F(PlugMain, BadCallsFailCleanly) {
    auto instance = instantiate();
    ASSERT_TRUE(instance);
    FFInstanceID id = instance->id();
    // The address of a local variable is a non-null id the plug-in never gave out, so it has to be
    // refused without being used as an instance.
    int stranger = 0;
    FFInstanceID unknown = &stranger;
    const FFMixed none = ffMixedFromPointer(nullptr);

    struct Case {
        const char* what;
        FFUInt32 code;
        FFMixed input;
        FFInstanceID id;
    };
    SetParameterStruct setBadIndex{};
    setBadIndex.ParameterNumber = 119;
    setBadIndex.NewParameterValue = ffMixedFromFloat(1.0f);
    // Parameter 0 is valid, so the missing buffer alone must cause the failure. badGroup below is
    // the reverse: a good buffer with a bad index.
    GetStringStruct zeroBuffer{};
    zeroBuffer.parameterNumber = 0;
    GetStringStruct badGroup{};
    char text[16] = {};
    badGroup.parameterNumber = 119;
    badGroup.stringBuffer.address = text;
    badGroup.stringBuffer.maxToWrite = sizeof text;
    GetRangeStruct badRange{};
    badRange.parameterNumber = 119;
    GetParameterElementValueStruct badElement{3, 65};
    GetSeparatorElementIndexStruct badSeparator{0, 4};
    SetParameterElementValueStruct badFft{};
    badFft.ParameterNumber = 84;
    badFft.ElementNumber = 32;
    // Element 0 is left as it is, so the refusal has to come from parameter 3 being an option and
    // not an FFT input.
    SetParameterElementValueStruct fftOnOption{};
    fftOnOption.ParameterNumber = 3;
    // A valid viewport, so that the resize case can fail only on its unknown instance.
    FFGLViewportStruct viewport{0, 0, 64, 64};

    // Cases that need an instance share one live id. They run in order against the same plug-in
    // state, so damage done by one can show in a later case or in the checks at the end.
    const Case cases[] = {
        {"retired initialise", FF_INITIALISE_RETIRED, ffMixedFromUInt(0), nullptr},
        {"unknown code", 99, ffMixedFromUInt(0), id},
        {"retired process frame", 3, ffMixedFromUInt(0), id},
        {"parameter type index 119", FF_GET_PARAMETER_TYPE, ffMixedFromUInt(119), nullptr},
        {"parameter default index 119", FF_GET_PARAMETER_DEFAULT, ffMixedFromUInt(119), nullptr},
        {"usage index 119", FF_GET_PARAMETER_USAGE, ffMixedFromUInt(119), nullptr},
        {"visibility index 119", FF_GET_PARAMETER_VISIBILITY, ffMixedFromUInt(119), id},
        {"element count index 119", FF_GET_NUM_PARAMETER_ELEMENTS, ffMixedFromUInt(119), nullptr},
        {"set parameter index 119", FF_SET_PARAMETER, ffMixedFromPointer(&setBadIndex), id},
        {"set parameter null record", FF_SET_PARAMETER, none, id},
        {"set parameter no instance", FF_SET_PARAMETER, ffMixedFromPointer(&setBadIndex), nullptr},
        {"get parameter index 119", FF_GET_PARAMETER, ffMixedFromUInt(119), id},
        {"get parameter unknown instance", FF_GET_PARAMETER, ffMixedFromUInt(0), unknown},
        {"get parameter no instance", FF_GET_PARAMETER, ffMixedFromUInt(0), nullptr},
        {"range null record", FF_GET_RANGE, none, nullptr},
        {"range index 119", FF_GET_RANGE, ffMixedFromPointer(&badRange), nullptr},
        {"group null record", FF_GET_PARAM_GROUP, none, nullptr},
        {"group without buffer", FF_GET_PARAM_GROUP, ffMixedFromPointer(&zeroBuffer), nullptr},
        {"group index 119", FF_GET_PARAM_GROUP, ffMixedFromPointer(&badGroup), nullptr},
        {"display name without instance", FF_GET_PARAM_DISPLAY_NAME, ffMixedFromPointer(&badGroup), nullptr},
        {"display name null record", FF_GET_PARAM_DISPLAY_NAME, none, id},
        {"element value past the list", FF_GET_PARAMETER_ELEMENT_VALUE, ffMixedFromPointer(&badElement), id},
        {"element value null record", FF_GET_PARAMETER_ELEMENT_VALUE, none, nullptr},
        {"separator past the list", FF_GET_SEPARATOR_ELEMENT_INDEX, ffMixedFromPointer(&badSeparator), nullptr},
        {"separator null record", FF_GET_SEPARATOR_ELEMENT_INDEX, none, nullptr},
        {"fft element 32", FF_SET_PARAMETER_ELEMENT_VALUE, ffMixedFromPointer(&badFft), id},
        {"element value on an option", FF_SET_PARAMETER_ELEMENT_VALUE, ffMixedFromPointer(&fftOnOption), id},
        {"element value null record", FF_SET_PARAMETER_ELEMENT_VALUE, none, id},
        {"events null record", FF_GET_PARAMETER_EVENTS, none, id},
        {"events unknown instance", FF_GET_PARAMETER_EVENTS, none, unknown},
        {"process null record", FF_PROCESS_OPENGL, none, id},
        {"process unknown instance", FF_PROCESS_OPENGL, none, unknown},
        {"set time null", FF_SET_TIME, none, id},
        {"resize null", FF_RESIZE, none, id},
        {"resize unknown instance", FF_RESIZE, ffMixedFromPointer(&viewport), unknown},
        {"instantiate null viewport", FF_INSTANTIATE_GL, none, nullptr},
        {"deinstantiate null", FF_DEINSTANTIATE_GL, ffMixedFromUInt(0), nullptr},
        {"deinstantiate unknown", FF_DEINSTANTIATE_GL, ffMixedFromUInt(0), unknown},
        {"input status past the inputs", FF_GET_INPUT_STATUS, ffMixedFromUInt(1), id},
        {"enable top-left orientation", FF_ENABLE_PLUGIN_CAP, ffMixedFromUInt(16), id},
        {"thumbnail null record", FF_GET_THUMBNAIL, none, nullptr},
        {"beat info unknown instance", FF_SET_BEATINFO, none, unknown},
    };
    for (const Case& c : cases) {
        FFMixed answer = call(c.code, c.input, c.id);
        EXPECT_EQ(answer.UIntValue, FF_FAIL) << c.what;
    }

    // Pointer answers fail as null.
    GetParameterElementNameStruct badName{3, 65};
    GetFileParameterExtensionStruct badExtension{1, 5};
    // A host reads these answers as text, so FF_FAIL put in a pointer would send it to a wild
    // address. Null is the failure it can test for.
    EXPECT_EQ(call(FF_GET_PARAMETER_NAME, ffMixedFromUInt(119)).PointerValue, nullptr);
    EXPECT_EQ(callPtr(FF_GET_PARAMETER_ELEMENT_NAME, &badName).PointerValue, nullptr);
    EXPECT_EQ(callPtr(FF_GET_PARAMETER_ELEMENT_NAME, nullptr).PointerValue, nullptr);
    EXPECT_EQ(callPtr(FF_GET_FILE_PARAMETER_EXTENSION, &badExtension).PointerValue, nullptr);
    EXPECT_EQ(callPtr(FF_GET_FILE_PARAMETER_EXTENSION, nullptr).PointerValue, nullptr);
    // A count answers 0 for a bad index, because FF_FAIL read as a number would have the host loop
    // over billions of entries.
    EXPECT_EQ(callUInt(FF_GET_NUM_FILE_PARAMETER_EXTENSIONS, 119), 0u);
    EXPECT_EQ(callUInt(FF_GET_NUM_ELEMENT_SEPARATORS, 119), 0u);

    // Text on a float parameter's path and a null text are both handled.
    EXPECT_EQ(instance->setText(1, nullptr), FF_SUCCESS);
    EXPECT_EQ(instance->getText(1), "");

    // The instance is still alive and well after all that.
    EXPECT_EQ(instance->setFloat(32, 0.75f), FF_SUCCESS);
    // 0.75 has an exact binary form, so the comparison needs no tolerance.
    EXPECT_EQ(instance->getFloat(32), 0.75f);
    // Input 0 is the one input. Index 1 is already past the end and fails in the table above.
    EXPECT_EQ(callUInt(FF_GET_INPUT_STATUS, 0, id), FF_INPUT_INUSE);
}

TEST_F(PlugMain, HostInfoAcceptedWithOrWithoutInstance) {
    SetHostinfoStruct hostInfo{"Test Host", "1.0"};
    // A host may introduce itself before it creates an instance, so these calls must succeed with
    // a null id.
    EXPECT_EQ(callPtr(FF_SET_HOSTINFO, &hostInfo).UIntValue, FF_SUCCESS);
    EXPECT_EQ(callUInt(FF_SET_SAMPLERATE, 48000), FF_SUCCESS);
    auto instance = instantiate();
    ASSERT_TRUE(instance);
    EXPECT_EQ(callPtr(FF_SET_HOSTINFO, &hostInfo, instance->id()).UIntValue, FF_SUCCESS);
    SetBeatinfoStruct beat{120.0f, 0.5f};
    EXPECT_EQ(callPtr(FF_SET_BEATINFO, &beat, instance->id()).UIntValue, FF_SUCCESS);
    // The time travels as a pointer to a double, not inside the FFMixed like a float parameter.
    double time = 12.5;
    EXPECT_EQ(callPtr(FF_SET_TIME, &time, instance->id()).UIntValue, FF_SUCCESS);
}

// The callback is a plain function pointer and cannot capture, so the lines collect in a variable
// outside the test.
std::vector<std::string> loggedLines;
void collectLog(const char* line) { loggedLines.emplace_back(line); }

TEST_F(PlugMain, LogCallbackCanBeInstalledAndRemoved) {
    ASSERT_TRUE(library->hasSetLogCallback());
    library->setLogCallback(collectLog);
    // Cleared before the instance is created, so a line logged during creation would either land
    // in loggedLines, if the old function were kept, or call through null, if the library did not
    // check.
    library->setLogCallback(nullptr);  // a host unregistering: later lines are dropped
    auto instance = instantiate();
    EXPECT_TRUE(instance);
    EXPECT_TRUE(loggedLines.empty());
}

}  // namespace
}  // namespace pl::test
