/*
 * Sets up, resets and copies the records a character works with, and makes its parameter records
 * known to the type registry. Static initialisers hand the registry a factory for each parameter
 * type, and that factory later builds a record in a given block or a newly allocated one. The
 * control record starts from its constructor, takes the caller's move options through
 * CopyMoveSettings and is duplicated by CopyFrom. The copies are written out field by field, so a
 * new member has to be added to the matching copy function or the destination silently keeps its
 * old value.
 */
#include "character/class/character_records.h"

#include <bit>
#include <cstring>
#include <new>

#include "engine/core/name_hash.h"
#include "engine/memory/memory.h"
#include "engine/world/world.h"

// Holds the same value as kZeroPointVector: the origin with w 1, as for a point.
const Vec4 kDefaultVector{0.0f, 0.0f, 0.0f, 1.0f};
const Vec4 kZeroPointVector{0.0f, 0.0f, 0.0f, 1.0f};
// Unit length along z with w 0, as for a direction rather than a point.
const Vec4 kControlDefaultVector{0.0f, 0.0f, 1.0f, 0.0f};

namespace {

// The fields the modules keep beside the request, by value.
void CopyModuleFields(CharacterControlRecord* destination, const CharacterControlRecord* source) {
    // Covers the members declared after transformB, in their declared order; CopyFrom handles the
    // ones before and calls this at its end.
    CharacterControlRecord& d = *destination;
    const CharacterControlRecord& s = *source;
    d.kind = s.kind;
    d.indexA = s.indexA;
    d.limitBits = s.limitBits;
    d.indexB = s.indexB;
    d.indexC = s.indexC;
    // Assigns the handle inside the holder, not the holder object as a whole.
    d.holder.handle = s.holder.handle;
    d.flagPair = s.flagPair;
    d.flagBits = s.flagBits;
    d.pending = s.pending;
    d.reactionMode = s.reactionMode;
    d.reactionFallback = s.reactionFallback;
    d.reactionTarget = s.reactionTarget;
    d.requestedPosture = s.requestedPosture;
    d.forceReach = s.forceReach;
    // The loop bounds here and below repeat the array lengths in the header, so the two must
    // change together.
    for (int32_t i = 0; i < 3; ++i) d.moveOptions[i] = s.moveOptions[i];
    d.aimAtPosition = s.aimAtPosition;
    d.aimPosition = s.aimPosition;
    d.aimEntity = s.aimEntity;
    d.pointId = s.pointId;
    d.nameId = s.nameId;
    for (int32_t i = 0; i < 2; ++i) d.conditionMasks[i] = s.conditionMasks[i];
    d.taskValue = s.taskValue;
    for (int32_t i = 0; i < 2; ++i) d.requestWords[i] = s.requestWords[i];
    d.requestOption = s.requestOption;
    for (int32_t i = 0; i < 8; ++i) d.options[i] = s.options[i];
    d.taskByte = s.taskByte;
    d.equipRequest = s.equipRequest;
    d.searchFilter = s.searchFilter;
    d.gait = s.gait;
    d.keepArrivalBit = s.keepArrivalBit;
    d.overrideId = s.overrideId;
    d.subObjectPoint = s.subObjectPoint;
}

// In the given block (which the caller made ready), else from the current heap.
template <typename T>
void* CreateRecord(void* place) {
    // Placement new runs the member initialisers over the caller's memory, which must be at least
    // sizeof(T) bytes and suitably aligned for T.
    if (place != nullptr) return new (place) T;
    void* block = MemAlloc(sizeof(T));
    // A failed allocation is passed on as null, so callers of the Create factories have to expect
    // it.
    if (block == nullptr) return nullptr;
    return new (block) T;
}

// Each T gets its own instantiation and with it its own descriptor. T must supply kTypeHash,
// kParentHash and a static Create of the registry's factory signature.
template <typename T>
ClassDescriptor* RegisterRecord() {
    // Static, so the address given to the registry and returned here stays valid after the call.
    static ClassDescriptor descriptor{};
    TypeRegistry::Register(&descriptor, nullptr, T::kTypeHash, &T::Create, sizeof(T), T::kParentHash);
    return &descriptor;
}

// Registered from static initialisers so the registry knows the records at start-up.
ClassDescriptor* const kParamsDescriptors[] = {RegisterRecord<CharacterParamsA>(),
                                               RegisterRecord<CharacterParamsB>(),
                                               RegisterRecord<CharacterParamsC>()};

}  // namespace

// The argument belongs to the factory signature and is unused; only place decides where the record
// is built.
void* CharacterParamsA::Create(void* /*argument*/, void* place) {
    return CreateRecord<CharacterParamsA>(place);
}
void* CharacterParamsB::Create(void* /*argument*/, void* place) {
    return CreateRecord<CharacterParamsB>(place);
}
void* CharacterParamsC::Create(void* /*argument*/, void* place) {
    return CreateRecord<CharacterParamsC>(place);
}

// Marking and stamping start switched on and the rest at 0, except tagValue: its -1 gives a tag of
// 255 once only the low byte is taken.
void TargetRecordOptions::Init(TargetRecordOptions* options) {
    *options = TargetRecordOptions{1, -1, 1, 0, 0, 0, 0, 0};
}

// Sets just the members that need a call or a named constant; the others take the initialisers in
// the class.
CharacterControlRecord::CharacterControlRecord() : direction(kControlDefaultVector) {
    Transform::InitIdentity(&placement);
    // Has to follow InitIdentity, which sets up the whole transform including its position.
    placement.position = kZeroPointVector;
    Transform::InitIdentity(&transformA);
    Transform::InitIdentity(&transformB);
    EngineHandle::Init(&pathHandle, nullptr);
    AimOverride::Reset(&aimOverride);
}

// Many names differ between the two sides, so the pairing below is the reference for which option
// feeds which setting.
void CopyMoveSettings(MoveSettings* destination, const ActionRequestOptions& source) {
    // The size comes from the destination, so blockA must hold at least that many bytes; the same
    // goes for blockB below.
    std::memcpy(&destination->direction, source.blockA, sizeof(destination->direction));
    destination->groupStateHash = source.keyA;
    destination->engineKey = source.clipKey;
    destination->engineValue = source.keyB;
    std::memcpy(destination->engineVector, source.blockB, sizeof(destination->engineVector));
    // Takes the word's bits as a float without converting the number: 0x3f800000 becomes 1.0, not
    // 1065353216.0. Both types must have the same size for this to compile.
    destination->floatSetting = std::bit_cast<float>(source.zero);
    destination->moveMode = source.speedClass;
    destination->intSettingA = source.modeClass;
    destination->intSettingB = source.flag;
    destination->groupValue = source.index;
    destination->floatSettingB = source.playRate;
    destination->floatSettingC = source.arrivalDistance;
    destination->floatSettingD = source.tolerance;
    destination->modeValue = static_cast<int32_t>(source.word);
    destination->hasDirection = source.flagBytes[0];
    destination->flagA = source.flagBytes[1];
    destination->flagB = source.flagBytes[2];
    destination->flagC = source.flagBytes[3];
}

// Leaves no override active. With pointKey at 0, GetPointKey answers kDefaultPointKey.
void AimOverride::Reset(AimOverride* aim) {
    aim->overrideActive = 0;
    aim->overrideTargeted = 0;
    aim->overrideByte = 0;
    aim->repeatMode = 0;
    aim->hitMode = 0;
    aim->aimFlags = 0;
    aim->hasTransform = 0;
    Transform fromNoSource;
    Transform::InitIdentity(&fromNoSource);
    Transform::Assign(&aim->overrideTransform, &fromNoSource);
    aim->overrideHandle = EntityHandle{};
    aim->pointKey = 0;
}

// CharacterControlRecord::CopyFrom lists these same fields itself instead of calling this, so a
// field added to AimOverride belongs in both places.
AimOverride* AimOverride::CopyFrom(AimOverride* destination, const AimOverride* source) {
    if (destination == source) return destination;
    destination->overrideActive = source->overrideActive;
    destination->overrideTargeted = source->overrideTargeted;
    destination->overrideByte = source->overrideByte;
    destination->repeatMode = source->repeatMode;
    destination->hitMode = source->hitMode;
    destination->aimFlags = source->aimFlags;
    destination->hasTransform = source->hasTransform;
    Transform::CopyConstruct(&destination->overrideTransform, &source->overrideTransform);
    destination->overrideHandle = source->overrideHandle;
    destination->pointKey = source->pointKey;
    return destination;
}

// The triples, words and times take their initialisers from the class; here the constant and two
// of the transforms are set.
SelectionResult::SelectionResult() : constant(kDefaultVector) {
    Transform::InitIdentity(&first);
    Transform::InitIdentity(&second);
}

// Overwrites every field of the destination except the upper seven bits of flagsE. With 0xf4 there
// and 0x03 in the source, the result is 0xf5: bit 0 comes from the source and the rest stays.
void CharacterFrameRequest::Assign(CharacterFrameRequest* to, const CharacterFrameRequest& from) {
    if (to == &from) return;
    to->head = from.head;
    for (int32_t i = 0; i < 4; ++i) to->vectorsA[i] = from.vectorsA[i];
    for (int32_t i = 0; i < 4; ++i) to->bytesA[i] = from.bytesA[i];
    for (int32_t i = 0; i < 2; ++i) Transform::Assign(&to->transformsA[i], &from.transformsA[i]);
    to->vectorB = from.vectorB;
    to->wordB = from.wordB;
    for (int32_t i = 0; i < 2; ++i) to->vectorsC[i] = from.vectorsC[i];
    for (int32_t i = 0; i < 3; ++i) Transform::Assign(&to->transformsC[i], &from.transformsC[i]);
    for (int32_t i = 0; i < 3; ++i)
        for (int32_t j = 0; j < 32; ++j) to->blocks[i][j] = from.blocks[i][j];
    to->wordD = from.wordD;
    to->flagsD = from.flagsD;
    // Only the first bit of the next byte belongs to the record; the rest is the holder's.
    to->flagsE = static_cast<uint8_t>((to->flagsE & ~1u) | (from.flagsE & 1u));
    to->wordE = from.wordE;
    for (int32_t i = 0; i < 2; ++i) Transform::Assign(&to->transformsE[i], &from.transformsE[i]);
    to->vectorE = from.vectorE;
    for (int32_t i = 0; i < 5; ++i) to->wordsF[i] = from.wordsF[i];
    for (int32_t i = 0; i < 6; ++i) to->wordsG[i] = from.wordsG[i];
    for (int32_t i = 0; i < 2; ++i) to->bytesG[i] = from.bytesG[i];
    // Copies the pointer alone, so both requests refer to the same object afterwards.
    to->reference = from.reference;
    for (int32_t i = 0; i < 3; ++i) to->vectorsH[i] = from.vectorsH[i];
    for (int32_t i = 0; i < 2; ++i) to->tailWords[i] = from.tailWords[i];
    for (int32_t i = 0; i < 4; ++i) to->tailBytes[i] = from.tailBytes[i];
}

// Returns the destination in both cases, also when it is the source. The order follows the
// declarations in the header, which makes a left-out member easy to spot.
CharacterControlRecord* CharacterControlRecord::CopyFrom(CharacterControlRecord* destination,
                                                         const CharacterControlRecord* source) {
    if (destination == source) return destination;
    CharacterControlRecord& d = *destination;
    const CharacterControlRecord& s = *source;
    d.placement = s.placement;
    d.direction = s.direction;
    d.auxVector = s.auxVector;
    d.auxByte = s.auxByte;
    d.moveSettings = s.moveSettings;
    d.targetHandle = s.targetHandle;
    d.targetData = s.targetData;
    d.reason = s.reason;
    d.requestTime = s.requestTime;
    d.duration = s.duration;
    d.objectData = s.objectData;
    for (int32_t i = 0; i < kIntArgCount; ++i) d.intArgs[i] = s.intArgs[i];
    d.objectData2 = s.objectData2;
    d.shortArg = s.shortArg;
    d.vectorArg = s.vectorArg;
    // The nested override is copied member by member, with its transform going through
    // Transform::Assign, where AimOverride::CopyFrom uses CopyConstruct.
    d.aimOverride.overrideActive = s.aimOverride.overrideActive;
    d.aimOverride.overrideTargeted = s.aimOverride.overrideTargeted;
    d.aimOverride.overrideByte = s.aimOverride.overrideByte;
    d.aimOverride.repeatMode = s.aimOverride.repeatMode;
    d.aimOverride.hitMode = s.aimOverride.hitMode;
    d.aimOverride.aimFlags = s.aimOverride.aimFlags;
    d.aimOverride.hasTransform = s.aimOverride.hasTransform;
    Transform::Assign(&d.aimOverride.overrideTransform, &s.aimOverride.overrideTransform);
    d.aimOverride.overrideHandle = s.aimOverride.overrideHandle;
    d.aimOverride.pointKey = s.aimOverride.pointKey;
    d.extraVectorA = s.extraVectorA;
    d.extraVectorB = s.extraVectorB;
    d.objectData3 = s.objectData3;
    d.messageByte = s.messageByte;
    d.extraWord = s.extraWord;
    d.extraInt = s.extraInt;
    for (int32_t i = 0; i < kRequestByteCount; ++i) d.requestBytes[i] = s.requestBytes[i];
    d.objectData4 = s.objectData4;
    d.vectorArg2 = s.vectorArg2;
    Transform::Assign(&d.transformA, &s.transformA);
    d.extraInt2 = s.extraInt2;
    d.duration2 = s.duration2;
    d.pathHandle = s.pathHandle;
    d.floatA = s.floatA;
    d.floatB = s.floatB;
    d.floatC = s.floatC;
    d.vectorPairA = s.vectorPairA;
    d.vectorPairB = s.vectorPairB;
    d.intArg10 = s.intArg10;
    d.vectorArg3 = s.vectorArg3;
    d.wordArg3 = s.wordArg3;
    d.vectorArg4 = s.vectorArg4;
    d.objectData5 = s.objectData5;
    Transform::Assign(&d.transformB, &s.transformB);
    // Finishes the copy with the members after transformB; without it the destination would keep
    // its old kind, reaction and option values beside the new request.
    CopyModuleFields(destination, source);
    return destination;
}
