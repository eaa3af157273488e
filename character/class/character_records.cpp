#include "character/class/character_records.h"

#include <new>

#include "engine/core/name_hash.h"
#include "engine/memory/memory.h"
#include "engine/world/world.h"

const Vec4 kDefaultVector{0.0f, 0.0f, 0.0f, 1.0f};
const Vec4 kZeroPointVector{0.0f, 0.0f, 0.0f, 1.0f};
const Vec4 kControlDefaultVector{0.0f, 0.0f, 1.0f, 0.0f};

namespace {

// In the given block (which the caller made ready), else from the current heap.
template <typename T>
void* CreateRecord(void* place) {
    if (place != nullptr) return new (place) T;
    void* block = MemAlloc(sizeof(T));
    if (block == nullptr) return nullptr;
    return new (block) T;
}

template <typename T>
ClassDescriptor* RegisterRecord() {
    static ClassDescriptor descriptor{};
    TypeRegistry::Register(&descriptor, nullptr, T::kTypeHash, &T::Create, sizeof(T), T::kParentHash);
    return &descriptor;
}

// Registered from static initialisers so the registry knows the records at start-up.
ClassDescriptor* const kParamsDescriptors[] = {RegisterRecord<CharacterParamsA>(),
                                               RegisterRecord<CharacterParamsB>(),
                                               RegisterRecord<CharacterParamsC>()};

}  // namespace

void* CharacterParamsA::Create(void* /*argument*/, void* place) {
    return CreateRecord<CharacterParamsA>(place);
}
void* CharacterParamsB::Create(void* /*argument*/, void* place) {
    return CreateRecord<CharacterParamsB>(place);
}
void* CharacterParamsC::Create(void* /*argument*/, void* place) {
    return CreateRecord<CharacterParamsC>(place);
}

void TargetRecordOptions::Init(TargetRecordOptions* options) {
    *options = TargetRecordOptions{1, -1, 1, 0, 0, 0, 0, 0};
}

CharacterControlRecord::CharacterControlRecord()
    : point(kZeroPointVector), secondPoint(kControlDefaultVector), zeroPoint(kZeroPointVector) {
    Transform::InitIdentity(&identity);
    Transform::InitIdentity(&identityB);
    Transform fromNoSource;
    Transform::Assign(&source, &fromNoSource);
}

SelectionResult::SelectionResult() : constant(kDefaultVector) {
    Transform::InitIdentity(&first);
    Transform::InitIdentity(&second);
}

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
    to->reference = from.reference;
    for (int32_t i = 0; i < 3; ++i) to->vectorsH[i] = from.vectorsH[i];
    for (int32_t i = 0; i < 2; ++i) to->tailWords[i] = from.tailWords[i];
    for (int32_t i = 0; i < 4; ++i) to->tailBytes[i] = from.tailBytes[i];
}

CharacterControlRecord* CharacterControlRecord::CopyFrom(CharacterControlRecord* destination,
                                                         const CharacterControlRecord* source) {
    if (destination != source) *destination = *source;
    return destination;
}
