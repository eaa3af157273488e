#include <algorithm>

#include "character/variants/character_variants.h"
#include "components/character_component22.h"
#include "engine/actors/component_table.h"
#include "engine/core/random.h"
#include "knowledge/entries/knowledge_entry_base.h"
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

void PostCharacterValueEvent(uint64_t event, const Character* character, uint64_t value) {
    PostEntityEvent(event, character->GetHandle(), TypedValue::MakeKey(value));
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
