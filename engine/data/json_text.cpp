/*
 * Screens text with a flat bracket scan before handing it to RapidJSON's iterative parser, so
 * neither step recurses over the input. The scan judges depth alone; whether brackets pair up and
 * the text is valid JSON is left to the parser.
 */
#include "engine/data/json_text.h"

uint32_t JsonNestingDepth(const char* text, size_t length, uint32_t limit) {
    uint32_t depth = 0;
    uint32_t deepest = 0;
    bool inString = false;
    for (size_t i = 0; i < length; ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;  // the escaped character cannot end the string
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > deepest) deepest = depth;
            // With limit 2, the text "[[[" reaches depth 3 and returns 3 at once, leaving the rest
            // unread.
            if (deepest > limit) return limit + 1;
        } else if ((c == ']' || c == '}') && depth > 0) {
            // Reached only above depth 0, since a stray closer would wrap the unsigned count.
            --depth;
        }
    }
    return deepest;
}

JsonTextResult ParseJsonText(rapidjson::Document* document, const char* text, size_t length,
                             uint32_t maxDepth) {
    document->SetNull();
    if (JsonNestingDepth(text, length, maxDepth) > maxDepth) return JsonTextResult::kTooDeep;
    document->Parse<rapidjson::kParseIterativeFlag>(text, length);
    return document->HasParseError() ? JsonTextResult::kInvalid : JsonTextResult::kParsed;
}
