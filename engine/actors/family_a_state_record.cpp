/*
 * Puts a state record into its starting state and writes the results of a spatial query into it,
 * with Reset clearing what the two updates wrote.
 */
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
    // A count of -1 means no query has finished, which differs from 0, a finished query that found
    // nothing.
    record->idB = -1;
    std::memset(record->flags, 0, sizeof(record->flags));
    const float weight = channel != 0 ? 1.0f : 0.0f;
    record->channelA = FamilyAStateChannel{};
    record->channelA.id = channel;
    record->channelA.weightA = weight;
    record->channelA.weightB = weight;
    record->channelB = FamilyAStateChannel{};
}

void FamilyAStateRecord::UpdateFound(FamilyAStateRecord* record, uint64_t id, const Vec4& position) {
    // Each call overwrites the one before, so the record holds the last entity reported.
    record->idA = static_cast<int64_t>(id);
    record->channelB.pointB[0] = position.x;
    record->channelB.pointB[1] = position.y;
    record->channelB.pointB[2] = position.z;
    record->channelB.hasPointB = 1;
}

void FamilyAStateRecord::UpdateDone(FamilyAStateRecord* record, int32_t count) {
    record->idB = count;
    record->flags[0] = 1;
}
