// URIs inside glTF files: percent-escapes, base64 data URIs, and files named
// relative to the model. Internal to the glTF reader. [any thread]
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pl::gltf {

// "%" and two hex digits (either case) become that byte; any other '%' stays,
// and so does '+'. Decoding stops at a decoded NUL (it would end a path).
std::string percentDecode(std::string_view text);

// Decodes exactly byteCount bytes of standard base64 (A-Z a-z 0-9 + /) from
// the start of text into out, reading characters only as needed; whatever
// follows is ignored. False when a character outside the alphabet (padding,
// white space, the end of the text) comes before byteCount bytes are out;
// a text too short for byteCount fails before anything is written.
bool decodeBase64(std::string_view text, size_t byteCount, uint8_t* out);

// The number of base64 characters that byteCount bytes need.
inline uint64_t base64CharactersFor(uint64_t byteCount) { return byteCount / 3 * 4 + (byteCount % 3 ? byteCount % 3 + 1 : 0); }

// Where a file named by a model (already percent-decoded) is opened: the
// model's directory (ending in '/') followed by the name. A name that is
// absolute or climbs out of the directory through ".." is never opened as
// written: only its last component is tried beside the model. "" when the
// name leaves nothing to try.
std::string modelRelativePath(const std::string& directory, std::string_view name);

// The directory of a model file: its path up to and including the last '/',
// or "./" without one.
std::string modelDirectoryOf(const std::string& path);

}  // namespace pl::gltf
