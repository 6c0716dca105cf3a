// What a loaded Windows module (a DLL mapped by LoadLibrary) exports and
// which DLLs it imports, read from its PE headers in memory: what a user's
// machine must provide for the plug-in to load, and what hosts can see in it.
#pragma once

#if defined(_WIN32)

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <set>
#include <string>

namespace pl::test {

inline const IMAGE_DATA_DIRECTORY& peDirectory(HMODULE module, int entry) {
    const auto* base = reinterpret_cast<const BYTE*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    return nt->OptionalHeader.DataDirectory[entry];
}

// The names in the export table (exports by ordinal only are not listed).
inline std::set<std::string> peExportedNames(HMODULE module) {
    std::set<std::string> names;
    const IMAGE_DATA_DIRECTORY& directory = peDirectory(module, IMAGE_DIRECTORY_ENTRY_EXPORT);
    if (directory.VirtualAddress == 0) return names;
    const auto* base = reinterpret_cast<const BYTE*>(module);
    const auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + directory.VirtualAddress);
    const auto* nameOffsets = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    for (DWORD i = 0; i < exports->NumberOfNames; ++i)
        names.insert(reinterpret_cast<const char*>(base + nameOffsets[i]));
    return names;
}

// The DLL names of the import table, lower-cased (loaded at load time; delay
// loads not included).
inline std::set<std::string> peImportedLibraries(HMODULE module) {
    std::set<std::string> libraries;
    const IMAGE_DATA_DIRECTORY& directory = peDirectory(module, IMAGE_DIRECTORY_ENTRY_IMPORT);
    if (directory.VirtualAddress == 0) return libraries;
    const auto* base = reinterpret_cast<const BYTE*>(module);
    for (const auto* entry = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
         entry->Name != 0; ++entry) {
        std::string name = reinterpret_cast<const char*>(base + entry->Name);
        for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        libraries.insert(name);
    }
    return libraries;
}

}  // namespace pl::test

#endif  // _WIN32
