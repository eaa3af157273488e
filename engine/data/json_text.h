#pragma once

// Parsing JSON text that comes from outside the program (a request line, a file a user may
// have edited). RapidJSON's default parser, and every later walk of the document (copying,
// writing, freeing), recurse once per level of nesting, so a document nested deep enough ends
// the program on a small stack. Outside text is parsed without recursing and refused past a
// depth bound, so no later walk can go that deep.

#include <cstddef>
#include <cstdint>

#include <rapidjson/document.h>

enum class JsonTextResult : uint8_t { kParsed, kInvalid, kTooDeep };

// Deeper nesting than any of our documents uses, far shallower than any stack allows.
constexpr uint32_t kMaxJsonNesting = 128;

// The deepest nesting of arrays and objects in the text, counting brackets outside strings;
// it stops counting past `limit` (and answers limit + 1).
uint32_t JsonNestingDepth(const char* text, size_t length, uint32_t limit);

// Parses the text into the document; kTooDeep, with the document left empty, when it is
// nested deeper than maxDepth.
JsonTextResult ParseJsonText(rapidjson::Document* document, const char* text, size_t length,
                             uint32_t maxDepth = kMaxJsonNesting);
