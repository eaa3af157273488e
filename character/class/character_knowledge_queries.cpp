// The character's nearest hostile knowledge entry and the override source's value.

#include "character/class/character.h"
#include "character/class/override_source.h"
#include "engine/world/entity_now.h"
#include "engine/world/world.h"
#include "gameplay/pointer_list64.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"

namespace {

// The entries the hostile search walks, and how far a hostile entry may lie.
constexpr int32_t kHostileEntryKind = 13;
constexpr float kHostileRadius = 30.0f;

}  // namespace

// Distances are compared squared, starting from 30 * 30 = 900: an entry at 31 (961) is passed
// over, one at exactly 30 is kept. On a tie the later entry in the list wins, since only a greater
// distance is skipped.
KnowledgeEntryBase* Character::FindNearestHostileEntry(const Character* c) {
    if (c->knowledge == nullptr) return nullptr;
    PointerList64 entries{};
    c->knowledge->CollectByKind(&entries, kHostileEntryKind);
    KnowledgeEntryBase* nearest = nullptr;
    float nearestSq = kHostileRadius * kHostileRadius;
    for (int32_t i = 0; i < PointerList64::Count(&entries); ++i) {
        auto* entry = static_cast<KnowledgeEntryBase*>(PointerList64::At(&entries, i));
        EntityHandle subjectHandle{};
        const WorldEntity* subject = entry->GetSubjectHandle(&subjectHandle)->Resolve();
        // Whatever is not allied counts as hostile here. An entry whose subject no longer resolves
        // has no position to measure, so it is skipped as well.
        if (subject == nullptr || TeamRelations::AreAllied(c->team, subject->team)) continue;
        const float distanceSq = DistanceSquared3(subject->transform.position, c->transform.position);
        if (distanceSq > nearestSq) continue;
        nearestSq = distanceSq;
        nearest = entry;
    }
    return nearest;
}

int32_t Character::GetOverrideValue(const Character* c) {
    if (c->overrideSource == nullptr) return 0;
    const OverrideSourceEntry* entry = c->overrideSource->GetCurrent();
    // The first 32 bits of the entry in force; nothing in force reads as 0.
    return entry != nullptr ? static_cast<int32_t>(static_cast<uint32_t>(entry->id)) : 0;
}

// The result stays kNeverTime when there is no knowledge or no active entry; otherwise it is the
// time from the newest stamp among the active entries until now.
GameTime* Character::TimeSinceKnowledge(const Character* c, GameTime* out) {
    *out = kNeverTime;
    ActorKnowledge* knowledge = c->knowledge;
    if (knowledge == nullptr) return out;
    bool found = false;
    GameTime newest = kNeverTime;
    {
        // The shared hold covers only the walk over the entries; the clock is read after it ends.
        const RwSharedHold hold(&knowledge->Lock);
        knowledge->VisitActiveEntries([&](KnowledgeEntryBase* entry) {
            GameTime stamp = kNeverTime;
            entry->GetNewestStamp(&stamp);
            // The first stamp is taken without a comparison, so the result does not depend on how
            // kNeverTime orders against real times.
            if (!found || stamp > newest) newest = stamp;
            found = true;
            return true;
        });
    }
    if (found) *out = NowOf(c) - newest;
    return out;
}
