/*
 * Answers small questions about a character from its own fields, its type records, a registry
 * lookup or vectors shared by the whole class. Getters that look up a record for a number answer
 * zero when it is missing. The vector getters fill storage the caller owns. A change to a
 * class-wide vector or angle alters the next answer for every character.
 */
#include <cmath>

#include "character/class/character.h"
#include "engine/actors/component_table.h"
#include "engine/data/named_ref.h"
#include "engine/world/world.h"
#include "gameplay/pointer_list64.h"

float Character::kindScale = 1.0f;
Vec4 Character::stateVectors[2] = {{0.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}};
Vec4 Character::classOffsets[2] = {{0.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}};
uint32_t Character::offsetClassBit = 0;
Vec4 Character::defaultDirectionBase = {0.0f, 0.0f, 1.0f, 0.0f};
Vec4 Character::defaultDirectionVector = {0.0f, 0.0f, 1.0f, 0.0f};
float Character::defaultDirectionAngle = 0.0f;

const void* Character::GetStanceRefRecord(const Character* character) {
    return NamedRef::Get(&character->stanceRef);
}

int32_t Character::GetNavAgentIndex(const Character* character) {
    return character->navAgent.index;
}

uint64_t Character::GetDescriptionKey(const Character* character) {
    const auto* record = static_cast<const uint64_t*>(character->GetDescriptionRecord());
    return record != nullptr ? *record : 0;
}

// The stored value counts only while the component table exists and its primary part has a nonzero
// selection.
uint64_t Character::GetSelectionValue(const Character* character) {
    const ComponentTable* table = character->componentTable;
    return table != nullptr && table->primaryPart.selection != 0 ? character->selectionValue : 0;
}

PointerList64* Character::GetSharedPointerList() {
    // Every call returns this one list, so a change made through the pointer is seen by all
    // callers.
    static PointerList64 list{};
    return &list;
}

int32_t Character::GetGlobalValue() {
    const auto* value = static_cast<const int32_t*>(NameRegistry::Get(kGlobalValueKey));
    return value != nullptr ? *value : 0;
}

uint32_t Character::GetMaskFromList(const Character* character) {
    const NameKeyList* list = character->listOverrideKey != 0
                                  ? NameRegistry::FindKeyList(character->listOverrideKey, kMaskListGroup)
                                  : nullptr;
    // The type's list is used only when the override key is 0 or finds nothing; the two are not
    // merged.
    if (list == nullptr && character->typeRef.typeRecord != nullptr)
        list = character->typeRef.typeRecord->maskList;
    if (list == nullptr) return 0;
    uint32_t mask = 0;
    // Keys with the same remainder share a bit: 5 and 37 both set bit 5, giving 32.
    for (int32_t i = 0; i < list->count; ++i) mask |= 1u << (list->keys[i] % 32);
    return mask;
}

Vec4* Character::GetStateVector(const Character* character, Vec4* out) {
    *out = stateVectors[character->IsStateBlockG() ? 0 : 1];
    return out;
}

Vec4* Character::GetClassOffset(const Character* character, Vec4* out) {
    // With a class bit of 0 no character matches, so all take entry 1.
    const bool ofClass = offsetClassBit != 0 && character->typeRecord != nullptr &&
                         character->typeRecord->HasBit(offsetClassBit);
    *out = classOffsets[ofClass ? 0 : 1];
    return out;
}

void Character::GetDefaultDirectionPair(Vec4 out[2]) {
    out[0] = defaultDirectionBase;
    const float s = std::sin(defaultDirectionAngle);
    const float c = std::cos(defaultDirectionAngle);
    const Vec4& v = defaultDirectionVector;
    // Turns about the vertical axis, angle in radians: (0, 0, 1) by a quarter turn becomes (1, 0,
    // 0).
    Vec4 turned{v.x * c + v.z * s, v.y, v.z * c - v.x * s, 0.0f};
    const float length = Length3(turned);
    out[1] = length > 0.0f ? turned * (1.0f / length) : Vec4{};
}
