#include "knowledge/knowledge_tables.h"

#include <cstring>

#include "engine/core/game_time.h"
#include "engine/world/entity_state.h"

void PairTimeTable::Reset(PairTimeTable* table) {
    table->index = -1;
    table->counters[0] = 0;
    table->counters[1] = 0;
}

void ActorRecordTable::Reset(ActorRecordTable* table) {
    if (EngineModeFlag != 0) return;
    for (ActorRecordHalf& half : table->halves) {
        half.index = -1;
        for (ActorRecordBlock& block : half.blocks) {
            for (int64_t& stamp : block.stamps) stamp = kNeverTime;
        }
    }
}

namespace EventMemoryGlobals {
namespace {
uint8_t block[16];
int64_t eventTime = kNeverTime;
}  // namespace

void Reset() {
    std::memset(block, 0, sizeof(block));
    eventTime = kNeverTime;
}

const uint8_t* Block() {
    return block;
}
int64_t EventTime() {
    return eventTime;
}
void SetEventTime(int64_t time) {
    eventTime = time;
}

}  // namespace EventMemoryGlobals
