/*
 * Puts the two parameter records into a known state and copies data into them, working on storage
 * the caller owns. Neither record has member initialisers, so Init has to run before a caller
 * fills in part of one, or the untouched fields hold whatever was in memory. Both Init functions
 * and Assign return the address they were given, so a call can stand directly in an argument list.
 */
#include "families/steering/target_params.h"

#include <cstring>

TargetParams* TargetParams::Init(TargetParams* params) {
    Transform::InitIdentity(&params->target);
    params->matrix[0] = {1.0f, 0.0f, 0.0f, 0.0f};
    params->matrix[1] = {0.0f, 1.0f, 0.0f, 0.0f};
    params->matrix[2] = {0.0f, 0.0f, 1.0f, 0.0f};
    params->matrix[3] = {0.0f, 0.0f, 0.0f, 1.0f};
    params->offset.position = {0.0f, 0.0f, 0.0f, 0.0f};
    params->offset.rotation = Quat{};
    std::memset(params->words, 0, sizeof(params->words));
    params->variation = -1.0f;
    params->paramB = -1.0f;
    params->blendIn = -1.0f;
    params->blendOut = -1.0f;
    params->index = -1;
    params->factor = 1.0f;
    params->count = 0;
    params->paramE = -1.0f;
    params->reserved = 0;
    // Switch positions count from 1: kHasTarget = 8 is switches[7] and kSwitchF = 20 is
    // switches[19], the last byte cleared here. This also marks the target as absent, so SetTarget
    // has to come after Init.
    std::memset(params->switches, 0, sizeof(params->switches));
    params->bits = 0;
    return params;
}

void TargetParams::SetTarget(TargetParams* params, const Transform* source) {
    Transform::Assign(&params->target, source);
    params->hasTarget() = 1;
}

TargetParamsPair* TargetParamsPair::Init(TargetParamsPair* pair) {
    Transform::InitIdentity(&pair->first);
    Transform::InitIdentity(&pair->second);
    pair->pointIndex = -1;
    pair->entity = EntityHandle{};
    // Reads as none through IsUnsetVector, which looks at the first lane only; vector below starts
    // at zero instead and does not.
    pair->point = UnsetVector;
    pair->rotation = Quat{};
    pair->vector = Vec4{};
    pair->wordA = 0;
    pair->count = 1;
    pair->wordB = 0;
    pair->stamp = NeverStamp;
    pair->valueA = -1.0f;
    pair->valueB = 0.0f;
    pair->valueC = -1.0f;
    pair->wordC = 0;
    pair->wordD = 0;
    pair->wordE = 0;
    pair->valueD = -1.0f;
    pair->valueE = 0.0f;
    pair->mode = 2;
    std::memset(pair->flags, 0, sizeof(pair->flags));
    return pair;
}

// Overwrites every field, so the destination needs no Init first. The list is written by hand: a
// field added to the struct must be added here and in Init, or copies keep a stale value.
TargetParamsPair* TargetParamsPair::Assign(TargetParamsPair* destination, const TargetParamsPair* source) {
    Transform::Assign(&destination->first, &source->first);
    Transform::Assign(&destination->second, &source->second);
    destination->pointIndex = source->pointIndex;
    destination->entity = source->entity;
    destination->point = source->point;
    destination->rotation = source->rotation;
    destination->vector = source->vector;
    destination->wordA = source->wordA;
    destination->count = source->count;
    destination->wordB = source->wordB;
    destination->stamp = source->stamp;
    destination->valueA = source->valueA;
    destination->valueB = source->valueB;
    destination->valueC = source->valueC;
    destination->wordC = source->wordC;
    destination->wordD = source->wordD;
    destination->wordE = source->wordE;
    destination->valueD = source->valueD;
    destination->valueE = source->valueE;
    destination->mode = source->mode;
    std::memcpy(destination->flags, source->flags, sizeof(destination->flags));
    return destination;
}
