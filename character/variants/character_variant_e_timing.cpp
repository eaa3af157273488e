#include <algorithm>

#include "character/variants/character_variants.h"
#include "knowledge/entries/knowledge_entry_base.h"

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
