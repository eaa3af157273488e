/*
 * Builds a readable text for a bit mask from names filed in the name registry. Describe writes the
 * named bits first, clearing each from its copy of the mask, and then lists what remains by
 * number. With names a and b for bits 0 and 1, a mask with bits 1, 2 and 4 becomes "b|bits(2,4)".
 */
#include "components/flag_set_text.h"

#include <cstdio>
#include <cstring>

#include "engine/core/name_hash.h"
#include "engine/data/registry_entries.h"
#include "engine/memory/memory.h"

namespace {

constexpr HeapTag kTextHeap{18, 0};
constexpr uint64_t kNamesTag = HashName64("FlagSetNames");
constexpr const char* kSeparator = "|";
constexpr const char* kNumberedOpen = "bits(";
constexpr const char* kNumberedClose = ")";

// Appends what fits of `text` before the terminator; the text is cut, never overrun.
void Append(char* out, int32_t* used, const char* text) {
    // One character is reserved for the terminator, so the used length never passes 255. With 250
    // used, 5 more fit and a longer text loses its tail; at 255 further appends add nothing.
    const auto room = static_cast<size_t>(FlagSetText::kLength - 1 - *used);
    const size_t length = std::strlen(text);
    const size_t taken = length < room ? length : room;
    std::memcpy(out + *used, text, taken);
    *used += static_cast<int32_t>(taken);
    out[*used] = '\0';
}

void AppendPart(char* out, int32_t* used, const char* text) {
    if (*used != 0) Append(out, used, kSeparator);
    Append(out, used, text);
}

}  // namespace

namespace FlagSetText {

void Register(uint64_t set, const Names* names) {
    NameRegistry::RegisterTagged(kFlagSetKind, set, const_cast<Names*>(names), kNamesTag);
}

char* Describe(uint64_t set, uint64_t mask) {
    auto* text = static_cast<char*>(MemAllocTagged(kLength, &kTextHeap));
    if (text == nullptr) return nullptr;
    text[0] = '\0';
    int32_t used = 0;
    const auto* names = RegistryRecord::As<Names>(NameRegistry::FindIn(set, kFlagSetKind, 0), kNamesTag);
    const int32_t named = names != nullptr ? names->count : 0;
    // The bound of 64 holds whatever count was registered, since shifting a 64-bit value by 64 or
    // more is undefined.
    for (int32_t bit = 0; bit < named && bit < 64; ++bit) {
        const uint64_t flag = 1ull << bit;
        if ((mask & flag) == 0) continue;
        AppendPart(text, &used, names->names[bit]);
        mask &= ~flag;
    }
    // A mask of 0 ends here with an empty text, which still has to be freed; null is kept for a
    // failed allocation.
    if (mask == 0) return text;
    AppendPart(text, &used, kNumberedOpen);
    bool first = true;
    for (int32_t bit = 0; bit < 64; ++bit) {
        if ((mask & (1ull << bit)) == 0) continue;
        char number[8];
        std::snprintf(number, sizeof number, first ? "%d" : ",%d", bit);
        Append(text, &used, number);
        first = false;
    }
    Append(text, &used, kNumberedClose);
    return text;
}

void Free(char* text) {
    if (text != nullptr) MemFreeTagged(text, kLength, &kTextHeap);
}

}  // namespace FlagSetText
