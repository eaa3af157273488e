/*
 * Expands a format string into a bounded text, hashes it into a key, and stores both on an
 * animation record. Build makes one pass over the format, and Append keeps the written length
 * within the buffer.
 */
#include "engine/animation/look.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "engine/core/name_hash.h"

namespace {

// Appends `piece` to the text at `used`, as much as fits before the terminator.
size_t Append(char* text, size_t used, std::string_view piece) {
    const size_t room = Look::kTextSize - 1 - used;
    const size_t n = piece.size() < room ? piece.size() : room;
    std::memcpy(text + used, piece.data(), n);
    return used + n;
}

}  // namespace

Look Look::Build(uint64_t name, const char* format, const char* table) {
    Look look{};
    // Sixteen hex digits plus the terminator.
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(name));
    const std::string_view nameField = "{name}";
    const std::string_view tableField = "{table}";
    std::string_view rest = format != nullptr ? format : "";
    size_t used = 0;
    while (!rest.empty()) {
        if (rest.starts_with(nameField)) {
            used = Append(look.text, used, hex);
            rest.remove_prefix(nameField.size());
        } else if (rest.starts_with(tableField)) {
            used = Append(look.text, used, table != nullptr ? table : "");
            rest.remove_prefix(tableField.size());
        } else {
            // Anything that is not a known field is copied one character at a time, so an unknown
            // "{x}" stays as written. Inserted text is not scanned for fields.
            used = Append(look.text, used, rest.substr(0, 1));
            rest.remove_prefix(1);
        }
    }
    look.text[used] = '\0';
    // The hash covers the text after cutting, so texts that differ only beyond 95 characters get
    // the same key.
    look.key = HashName64(std::string_view(look.text, used));
    return look;
}

void AnimationRecord::ApplyLook(AnimationRecord* record, const Look& look, int32_t mode) {
    if (record == nullptr) return;
    record->lookKey = look.key;
    std::memcpy(record->lookText, look.text, sizeof record->lookText);
    record->lookMode = mode;
    ++record->looksApplied;
}
