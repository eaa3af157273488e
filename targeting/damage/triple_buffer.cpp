/*
 * Chooses the mesh override entry in use for the current frame, and copies override blocks between
 * two mesh records by making that same choice on both sides.
 */
#include "targeting/damage/triple_buffer.h"

#include <cstring>

#include "engine/core/assert.h"
#include "engine/render/engine_state.h"
#include "options/game_clock.h"

bool IsMultiBufferActive() {
    RenderStateRecord record;
    EngineState::Init(&record);
    // A failed query counts as no multi-buffering, which selects the inline entry.
    return EngineState::Query(&record) && (record.flags & RenderStateRecord::kMultiBuffered) != 0;
}

MeshOverrideEntry* TripleBuffer::GetCurrent(TripleBuffer* buffer) {
    if (!IsMultiBufferActive()) return &buffer->inlineEntry;
    const uint64_t frame = GetFrameCounter();
    // Frame 7 takes slot 1, which frame 4 used before it; the stored frame number tells the two
    // apart.
    const uint64_t i = frame % 3;
    MeshOverrideEntry* entry = buffer->entries[i];
    if (entry == nullptr) AssertFail("entries[frame % 3] != nullptr", "no buffered entry for this frame");
    if (buffer->frames[i] != frame)
        AssertFail("frames[frame % 3] == frame", "the buffered entry is of another frame");
    return entry;
}

void CopyMeshOverrideState(const MeshOverrideRecord* source, MeshOverrideRecord* destination) {
    destination->mode = source->mode;
    for (int32_t slot = 0; slot < MeshOverrideRecord::kSlotCount; ++slot) {
        TripleBuffer* from = source->slots[slot];
        TripleBuffer* to = destination->slots[slot];
        // A slot is skipped unless both records have a buffer there and their types agree; type 0
        // never matches, even with itself.
        if (from == nullptr || to == nullptr) continue;
        const uint32_t type = OverrideTypeRecord::TypeOf(from->typeRecord);
        if (type == 0 || type != OverrideTypeRecord::TypeOf(to->typeRecord)) continue;
        to->mode = source->mode;
        const MeshOverrideEntry* current = TripleBuffer::GetCurrent(from);
        MeshOverrideEntry* target = TripleBuffer::GetCurrent(to);
        std::memcpy(target->block, current->block, sizeof(target->block));
        // Marks the entry as changed while keeping its other flag bits.
        target->flags |= MeshOverrideEntry::kChanged;
    }
}
