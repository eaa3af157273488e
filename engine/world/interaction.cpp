#include "engine/world/interaction.h"

void InteractionRecord::Init(InteractionRecord* record) {
    *record = InteractionRecord{};
}

bool InteractionRecord::IsValid(const InteractionRecord* record) {
    return record->pointId != kNoPoint;
}

bool InteractionRecord::Equals(const InteractionRecord* a, const InteractionRecord* b) {
    return a->pointId == b->pointId;
}

uint8_t InteractionRecord::GetType(const InteractionRecord* record) {
    return record->type;
}
