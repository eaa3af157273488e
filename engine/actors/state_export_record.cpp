/*
 * Fills an export block from a state record; the flag copy takes its length from the block's
 * four-byte array.
 */
#include "engine/actors/state_export_record.h"

#include <cstring>

void StateExportBlock::CopyFrom(StateExportBlock* block, const FamilyAStateRecord& record) {
    std::memcpy(block->flags, record.flags, sizeof(block->flags));
    block->idA = record.idA;
    block->idB = record.idB;
    block->channelA = record.channelA;
    block->channelB = record.channelB;
}
