#pragma once

// A component with one plain action player and an engine lookup of 72 entries, built empty
// and given the creation argument; the component forwards its queries to the lookup.

#include <cstdint>

#include "character/class/character_component_table.h"
#include "engine/animation/anim_action_player.h"
#include "engine/data/keyed_lookup.h"

class LookupTableComponent : public TableComponent {
public:
    static constexpr uint64_t kTableKey = 0xb335765097974614;

    // A new component from the current heap with its lookup built, or null when memory ran out
    // or the lookup could not be built.
    static LookupTableComponent* Create(uint64_t argument);

    static uint32_t Find(const LookupTableComponent* c, uint64_t first, uint64_t second) {
        return KeyedLookup::Find(&c->lookup, first, second);
    }
    static const KeyedLookup* GetLookup(const LookupTableComponent* c) { return &c->lookup; }
    static uint32_t FindFirst(const LookupTableComponent* c, uint64_t first) {
        return KeyedLookup::FindFirst(&c->lookup, first);
    }
    static KeyedLookupEntry* Fill(const LookupTableComponent* c, KeyedLookupEntry* out, uint64_t first,
                                  uint64_t second) {
        return KeyedLookup::Fill(&c->lookup, out, first, second);
    }
    static void Reset(LookupTableComponent* c) { KeyedLookup::Reset(&c->lookup); }
    // Any nonzero flag stores under the same pair as 1.
    static bool Store(LookupTableComponent* c, uint64_t first, int32_t flag, uint32_t value) {
        return KeyedLookup::Store(&c->lookup, first, flag != 0, value);
    }
    static bool IsPlaying(const LookupTableComponent*) { return false; }
    static bool IsBusy(const LookupTableComponent*) { return false; }
    static int32_t GetState(const LookupTableComponent*) { return 0; }
    // The player's update, only while the component has an owner.
    static void Update(LookupTableComponent* c);
    void FrameWork() override { Update(this); }

    AnimActionPlayer player;
    KeyedLookup lookup;
};
