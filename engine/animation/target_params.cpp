/*
 * Sets caller-supplied request records to their defaults and copies them. Most fields have no
 * initializer in the structs, so Init has to write them before anything reads the record, and a
 * new field needs its default here too. Init returns its argument, which must not be null.
 */
#include "engine/animation/target_params.h"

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
    params->startTime = -1.0f;
    params->secondTime = -1.0f;
    params->blendIn = -1.0f;
    params->blendOut = -1.0f;
    params->index = -1;
    params->factor = 1.0f;
    params->count = 0;
    params->paramE = -1.0f;
    params->reserved = 0;
    // This also clears the has-target mark, so SetTarget has to come after Init.
    std::memset(params->switches, 0, sizeof(params->switches));
    params->bits = 0;
    params->blendSource = nullptr;
    return params;
}

void TargetParams::SetTarget(TargetParams* params, const Transform* source) {
    Transform::Assign(&params->target, source);
    // Position 8 counts from one, so this writes switches[7].
    params->hasTarget() = 1;
}

TargetParamsPair* TargetParamsPair::Init(TargetParamsPair* pair) {
    Transform::InitIdentity(&pair->first);
    Transform::InitIdentity(&pair->second);
    // HasSecondTransform needs both a real object id and options[4] set, so it is false after
    // Init.
    pair->objectId = UINT32_MAX;
    pair->fit = LinkFitBlock{};
    pair->facing = Quat{};
    pair->referenceVelocity = Vec4{};
    pair->resourceKey = 0;
    pair->word = 1;
    pair->kindHash = 0;
    pair->frameKey = kDefaultFrameKey;
    pair->requestValue = -1.0f;
    // Zero here, whereas TargetParams::Init starts its own startTime at -1.
    pair->startTime = 0.0f;
    pair->duration = -1.0f;
    pair->value = 0;
    pair->requestType = 0;
    pair->definition = nullptr;
    pair->floatValue = -1.0f;
    pair->wordB = 0;
    pair->mode = 2;
    std::memset(pair->options, 0, sizeof(pair->options));
    pair->blendRecord = nullptr;
    pair->endFlag = 0;
    pair->sideBit = 0;
    pair->secondVector = Vec4{};
    Transform::InitIdentity(&pair->standBlock);
    pair->ownerVector = Vec4{};
    pair->timeStamp = 0;
    pair->requestMade = 0;
    return pair;
}

// A memberwise copy: definition and blendRecord end up pointing at the same objects as the
// source's.
TargetParamsPair* TargetParamsPair::Assign(TargetParamsPair* destination, const TargetParamsPair* source) {
    *destination = *source;
    return destination;
}
