#include "engine/actors/family_a_state_record.h"

#include <cstring>

void FamilyAStateRecord::Reset(FamilyAStateRecord* record, uint64_t channel) {
    std::memset(record->header, 0, sizeof(record->header));
    record->scale = -1.0f;
    record->headerWord = 0;
    record->headerFlag = 0;
    Transform initial;
    Transform::InitIdentity(&initial);
    Transform::Assign(&record->transform, &initial);
    record->idA = -1;
    record->idB = -1;
    std::memset(record->flags, 0, sizeof(record->flags));
    const float weight = channel != 0 ? 1.0f : 0.0f;
    record->channelA = FamilyAStateChannel{};
    record->channelA.id = channel;
    record->channelA.weightA = weight;
    record->channelA.weightB = weight;
    record->channelB = FamilyAStateChannel{};
}
