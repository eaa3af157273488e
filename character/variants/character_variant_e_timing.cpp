#include <algorithm>
#include <cmath>

#include "character/core/interactive_entity.h"
#include "character/variants/character_variants.h"
#include "components/character_component22.h"
#include "engine/actors/component_table.h"
#include "engine/core/random.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "navigation/nav_agent.h"
#include "world/entity_events.h"

bool CharacterVariantE::IsWithinTimedWindow(const CharacterVariantE* character) {
    if (character->forcedWindow != 0) return true;
    return NowOfCharacter(character) < character->windowDeadline;
}

void CharacterVariantE::StartTimedWindow(CharacterVariantE* character, float seconds) {
    character->windowDeadline = NowOfCharacter(character) + SecondsToClockTicks(seconds);
}

float CharacterVariantE::ComputeTimeFactor(const CharacterVariantE* character) {
    const KnowledgeEntryBase* record = Character::GetTrackedKnowledgeRecord(character);
    if (record == nullptr || !record->IsValid()) return 1.0f;
    const VariantRequiredEntry* entry = character->requiredEntry;
    if (entry == nullptr || !(entry->timeFactorSeconds > 0.0f)) return 1.0f;
    GameTime age = 0;
    record->TimeSince(&age);
    const double ratio = TimeToSeconds(age) / static_cast<double>(entry->timeFactorSeconds);
    return static_cast<float>(std::clamp(ratio, 0.0, 1.0));
}

namespace {

CharacterComponent22* ActionComponent(const CharacterVariantE* character) {
    if (character->componentTable == nullptr) return nullptr;
    return static_cast<CharacterComponent22*>(ComponentTable::Get(character->componentTable, 22));
}

}  // namespace

void CharacterVariantE::StartPendingAction(CharacterVariantE* character, uint64_t id, uint64_t record) {
    if (character->pendingAction != 0) return;
    character->pendingActionId = id;
    character->pendingActionRecord = record;
    CharacterComponent22* actions = ActionComponent(character);
    if (actions != nullptr) actions->StartAction(id);
    character->pendingAction = actions != nullptr ? 1 : 0;
    character->pendingActionStamp = NowOfCharacter(character);
    ++character->pendingActionsStarted;
}

void CharacterVariantE::EndPendingAction(CharacterVariantE* character, float a, float b) {
    if (character->pendingAction == 0) return;
    if (CharacterComponent22* actions = ActionComponent(character)) actions->Reset();
    character->pendingAction = 0;
    const float seconds = a + RandomFloat01() * (b - a);
    character->pendingActionStamp = NowOfCharacter(character) + SecondsToClockTicks(seconds);
}

bool CharacterVariantE::IsPendingActionDue(const CharacterVariantE* character) {
    return character->pendingAction == 0 && NowOfCharacter(character) >= character->pendingActionStamp;
}

int32_t CharacterVariantE::GatherNearbyEntities(const CharacterVariantE* /*character*/, const Vec4& centre,
                                                float radius, int32_t kind, InteractiveEntity** out,
                                                int32_t capacity) {
    if (kind < 0 || kind > 31) return 0;
    return InteractiveEntity::GatherNear(centre, radius, uint32_t{1} << kind, out, capacity);
}

bool CharacterVariantE::FindNavDestination(CharacterVariantE* character, const Vec4& centre, float a, float b,
                                           Transform* out, const Vec4* /*position*/, float /*speed*/,
                                           bool /*flag*/) {
    constexpr float kTurn = 6.28318531f;
    const float angle = RandomFloat01() * kTurn;
    const float distance = a + RandomFloat01() * (b - a);
    const Vec4 point{centre.x + std::cos(angle) * distance, centre.y, centre.z + std::sin(angle) * distance,
                     1.0f};
    if (!NavigationService::TestPoint(&character->navAgent, point, 0)) return false;
    Transform::InitIdentity(out);
    out->position = point;
    return true;
}

bool CharacterVariantE::PickNavPoint(CharacterVariantE* character, const Transform& from, Transform* out) {
    constexpr float kPickRadius = 20.0f;
    return FindNavDestination(character, from.position, 0.0f, kPickRadius, out, nullptr, 0.0f, false);
}

bool CharacterVariantE::IsLocationExcluded(const CharacterVariantE* character, const LocationRef& location) {
    constexpr float kNearSquared = 0.25f;
    for (int32_t i = 0; i < character->excludedCount && i < kExcludedCapacity; ++i)
        if (DistanceSquared3(character->excludedLocations[i], location.position) <= kNearSquared) return true;
    return false;
}
