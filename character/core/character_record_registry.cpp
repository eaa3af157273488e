/*
 * Keeps a small table of character handles, each under a kind and a key, and answers lookups by
 * scanning it from the front. Registration turns a character's tuning flags into at most two
 * entries, and unregistration finds them again by handle. Used entries stay packed in the first
 * count places, in no lasting order, and each public call does its table work under the registry's
 * lock.
 */
#include "character/core/character_record_registry.h"

#include "character/character_fwd.h"
#include "character/core/character_reads.h"
#include "navigation/tuning_record.h"

namespace {

// The caller must hold the lock, since count is read and raised here. No duplicate is looked for:
// filing a character twice leaves two entries.
bool File(CharacterRecordRegistry* registry, int32_t kind, uint64_t key, const EntityHandle& character) {
    if (key == 0 || registry->count >= CharacterRecordRegistry::kCapacity) return false;
    registry->entries[registry->count++] = CharacterRecordEntry{kind, key, character};
    return true;
}

}  // namespace

int32_t CharacterRecordRegistry::RegisterFromTuning(CharacterRecordRegistry* registry, Character* character) {
    const TuningRecord* tuning = TuningRecordOf(character);
    if (tuning == nullptr) return 0;
    const EntityHandle handle = EntityOf(character)->GetHandle();
    std::lock_guard<std::mutex> hold(registry->lock);
    int32_t filed = 0;
    if ((tuning->enterFlags & kByRecordKeyFlag) != 0 &&
        File(registry, kRecordKeyKind, tuning->tuningId, handle))
        ++filed;
    if ((tuning->enterFlags & kByScriptIdFlag) != 0 &&
        File(registry, kScriptIdKind, EntityOf(character)->scriptId, handle))
        ++filed;
    return filed;
}

void CharacterRecordRegistry::Unregister(CharacterRecordRegistry* registry, const Character* character) {
    const EntityHandle handle = EntityOf(character)->GetHandle();
    std::lock_guard<std::mutex> hold(registry->lock);
    // The last entry fills the gap, so i stays put to test it too: with A, B, A and A leaving,
    // place 0 takes the last A, then B, and B alone remains.
    for (int32_t i = 0; i < registry->count;) {
        if (registry->entries[i].character == handle)
            registry->entries[i] = registry->entries[--registry->count];
        else
            ++i;
    }
}

Character* CharacterRecordRegistry::Find(CharacterRecordRegistry* registry, int32_t kind, uint64_t key) {
    std::lock_guard<std::mutex> hold(registry->lock);
    for (int32_t i = 0; i < registry->count; ++i) {
        const CharacterRecordEntry& entry = registry->entries[i];
        // The first match decides, even when a later entry has the same kind and key.
        if (entry.kind == kind && entry.key == key) return CastToCharacter(entry.character.Resolve());
    }
    return nullptr;
}

int32_t CharacterRecordRegistry::Count(CharacterRecordRegistry* registry) {
    std::lock_guard<std::mutex> hold(registry->lock);
    return registry->count;
}

void CharacterRecordRegistry::Reset(CharacterRecordRegistry* registry) {
    std::lock_guard<std::mutex> hold(registry->lock);
    registry->count = 0;
}

CharacterRecordRegistry* GetCharacterRecordRegistry() {
    static CharacterRecordRegistry registry;
    return &registry;
}
