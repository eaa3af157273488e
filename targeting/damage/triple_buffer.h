#pragma once

// Per-frame values the render side buffers three times while the engine multi-buffers: the
// copy written for the current frame is the one in use; otherwise the inline copy is. Mesh
// records carry their material override state in such buffers.

#include <cstdint>

// One material override of a mesh slot: the parameter it sets, while it is active (1).
struct MaterialOverride {
    uint64_t key;
    uint64_t value;
    float blend;
    uint8_t flag;
    uint8_t active;
};

// One copy of a mesh slot's material override state.
struct MeshOverrideEntry {
    static constexpr uint32_t kChanged = 1u << 3;
    static constexpr int32_t kOverrideCount = 4;

    uint32_t flags;
    uint8_t block[32];
    MaterialOverride overrides[kOverrideCount];
};

// The type record of an override buffer: its override type is the low 17 bits of the word.
struct OverrideTypeRecord {
    uint32_t word;

    static uint32_t TypeOf(const OverrideTypeRecord* record) {
        return record != nullptr ? record->word & 0x1ffffu : 0;
    }
};

struct TripleBuffer {
    MeshOverrideEntry* entries[3];
    uint64_t frames[3];  // the frame each entry was written for
    MeshOverrideEntry inlineEntry;
    uint8_t mode;
    const OverrideTypeRecord* typeRecord;

    // With multi-buffering: the entry of the current frame, which must exist and carry the
    // frame's number (each a failed check); otherwise the inline entry.
    static MeshOverrideEntry* GetCurrent(TripleBuffer* buffer);
};

// Whether the engine multi-buffers per-frame values.
bool IsMultiBufferActive();

struct MeshOverrideRecord {
    static constexpr int32_t kSlotCount = 16;

    TripleBuffer* slots[kSlotCount];
    uint8_t mode;
};

// Copies the override state of every slot both records share with one non-zero override type.
void CopyMeshOverrideState(const MeshOverrideRecord* source, MeshOverrideRecord* destination);
