#pragma once

// The hand-target record a character's aim keeps: two target blocks, of which its mode byte
// chooses one; a block counts while it is enabled and its point is valid.

#include <cstdint>

#include "engine/world/transform.h"

struct HandTargetRecord {
    struct Block {
        uint8_t enabled = 0;
        uint8_t valid = 0;
        Vec4 point{};
    };
    uint8_t mode = 0;  // 0: the first block, any other value: the second
    Block blocks[2];

    static const Block* Chosen(const HandTargetRecord* record) {
        return &record->blocks[record->mode != 0 ? 1 : 0];
    }
    // The chosen block's point when that block is enabled and valid, else null.
    static const Vec4* ActiveTarget(const HandTargetRecord* record) {
        const Block* block = Chosen(record);
        return block->enabled != 0 && block->valid != 0 ? &block->point : nullptr;
    }
};
