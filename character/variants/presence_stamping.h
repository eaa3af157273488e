#pragma once

// What variants A and C share of the engine's state machinery: the stance-profile words the
// animation reads, and state handlers that stamp the character's presence record as it enters
// and leaves a state and while it stays in one long enough.

#include <atomic>
#include <cstdint>

#include "character/character_fwd.h"
#include "character/core/character_state_handlers.h"
#include "engine/actors/presence_pool.h"
#include "engine/animation/stance_profiles.h"
#include "engine/world/entity_now.h"

// Copies a selected profile into the character's stance block, word by word as the animation
// reads the block.
void CopyStanceProfileWords(const StanceProfile& profile, Character* character);

// The class word of the current item's record while the character holds it in stance 1.
int32_t CurrentItemClass(const Character* character, int32_t stance);

// The selection of `Variant::kProfileSet` for the character's profile key and current item,
// copied into its stance block; kNoProfileSource without the entity's profile source. A
// source with nothing filed for the key leaves the block as it was.
template <class Variant>
void RefreshVariantStanceProfile(Variant* character, SpawnResult* out, int32_t stance) {
    *out = SpawnResult{};
    ProfileSource* source = Entity::GetProfileSource(character);
    if (source == nullptr) {
        out->code = Variant::kNoProfileSource;
        return;
    }
    const StanceProfile* profile = ProfileSource::Select(source, character->profileKey, Variant::kProfileSet,
                                                         CurrentItemClass(character, stance));
    typename Variant::Counts& counts = Variant::GetCounts();
    counts.stanceRefreshes.fetch_add(1, std::memory_order_relaxed);
    if (profile == nullptr) return;
    CopyStanceProfileWords(*profile, character);
    counts.stanceProfilesCopied.fetch_add(1, std::memory_order_relaxed);
}

// Stamps the presence record as the character enters or leaves a state, and while it stays in
// one past `Variant::kStateStampSeconds`; then the character's own handlers.
template <class Variant>
class PresenceStampingStateHandlers : public CharacterStateHandlers {
public:
    void OnEnterState(EntityStateObject* object, int32_t state) const override {
        if (Variant* character = Held(object)) {
            Stamp(character);
            Variant::GetCounts().stateEntries.fetch_add(1, std::memory_order_relaxed);
        }
        CharacterStateHandlers::OnEnterState(object, state);
    }
    void OnLeaveState(EntityStateObject* object, int32_t state) const override {
        if (Variant* character = Held(object)) Stamp(character);
        CharacterStateHandlers::OnLeaveState(object, state);
    }
    void OnStateStep(EntityStateObject* object) const override {
        Variant* character = Held(object);
        if (character != nullptr && TimeToSeconds(character->GetElapsedTime()) > Variant::kStateStampSeconds)
            Stamp(character);
        CharacterStateHandlers::OnStateStep(object);
    }
    void ForwardToHandleOwner(EntityStateObject* object, int32_t a, int32_t b, int32_t c) const override {
        if (Held(object) != nullptr) {
            OnStateStep(object);
            Variant::GetCounts().heldSteps.fetch_add(1, std::memory_order_relaxed);
        }
        CharacterStateHandlers::ForwardToHandleOwner(object, a, b, c);
    }

private:
    static Variant* Held(const EntityStateObject* object) { return Variant::CastAny(HeldCharacter(object)); }
    static void Stamp(Variant* character) {
        if (character->ownPresence == nullptr) return;
        character->ownPresence->timeWord = NowOf(character);
        Variant::GetCounts().presenceStamps.fetch_add(1, std::memory_order_relaxed);
    }
};
