// The JSON text of a glTF document as tokens (jsmn, strict mode, with parent
// links), and the value conversions the document reader uses. Tokens keep
// their positions in the text, so an object's raw text is at hand.
// Internal to the glTF reader. [any thread]
#pragma once

#include "import/gltf_document.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pl::gltf {

enum class TokenType : uint8_t { kUndefined, kObject, kArray, kString, kPrimitive };

struct Token {
    TokenType type = TokenType::kUndefined;
    int start = 0;  // strings: after the opening quote
    int end = 0;    // strings: at the closing quote; containers: after the bracket
    int size = 0;   // objects: keys; arrays: elements; keys: 1 (their value)
};

// Nesting deeper than this is refused before tokenising: real documents stay
// far below it, and it bounds the tokenizer's work on closing brackets.
inline constexpr int kMaxJsonDepth = 64;

class JsonTokens {
public:
    // Tokenises text (which must outlive this object). Reading stops at a NUL
    // byte. kInvalidJson for malformed or too deeply nested text or no tokens.
    Result tokenize(std::string_view text);

    int count() const { return static_cast<int>(tokens_.size()); }
    const Token& operator[](int i) const { return tokens_[static_cast<size_t>(i)]; }

    // The token's text: a string's content without quotes, anything else as written.
    std::string_view raw(int i) const;
    bool rawEquals(int i, std::string_view text) const { return raw(i) == text; }

    // Index of the first token after token i and everything inside it.
    int skip(int i) const;

    // Value conversions, following what glTF readers commonly accept:
    // integers stop at the first non-digit ("2.9" -> 2, "1e2" -> 1), a string
    // where an integer is expected reads as -1 (an absent reference), literals
    // as 0; values beyond int32 saturate.
    int32_t toInt(int i) const;
    // Sizes: negative -> 0, a string or literal -> 0, saturating at 2^64 - 1.
    uint64_t toSize(int i) const;
    // Floats: a string reads as -1, text that is not a number as 0.
    float toFloat(int i) const;
    // True only when the text is exactly "true" (quoted or not).
    bool toBool(int i) const { return rawEquals(i, "true"); }
    // A string's content with its JSON escapes decoded (\u0000 ends it).
    std::string unescaped(int i) const;

private:
    std::string_view text_;
    std::vector<Token> tokens_;
};

}  // namespace pl::gltf
