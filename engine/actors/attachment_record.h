#pragma once

// The 144-byte attachment record a character carries under its attachment name.

#include <cstdint>

struct AttachmentRecord {
    uint64_t name;
    uint32_t flags;
    uint32_t reserved;
    uint8_t data[128];

    // Zero-filled from the current heap, built from the name and flags, or null.
    static AttachmentRecord* Create(uint64_t name, uint32_t flags);
    static void Release(AttachmentRecord* record);
};
static_assert(sizeof(AttachmentRecord) == 144);
