#pragma once

// The engine's support component: what keeps an entity on the surface it stands on. The game
// embeds one in its support components; the engine holds the current contact (null while the
// entity touches nothing), the posture key, and the record its states look up.

#include <cstdint>

#include "engine/world/entity.h"

struct SupportContact {
    static constexpr uint32_t kTouching = 1;
    uint32_t stateWord = 0;  // kTouching while the contact holds
    uint32_t flags = 0;
    uint32_t flags2 = 0;
};

struct SupportLookupRecord {
    uint64_t first = 0;
    uint64_t second = 0;
    uint64_t third = 0;
};

struct SupportComponentBase {
    const WorldEntity* owner = nullptr;
    const SupportContact* contact = nullptr;
    uint64_t postureKey = 0;
    SupportLookupRecord record;
    uint32_t finishes = 0;
    uint32_t releases = 0;
    // The second attach form keeps its argument and says it was the form used.
    int32_t attachArgument = 0;
    uint8_t attachedAlt = 0;

    static void Attach(SupportComponentBase* base, const WorldEntity* owner) {
        base->owner = owner;
        base->attachedAlt = 0;
    }
    static void AttachAlt(SupportComponentBase* base, const WorldEntity* owner, int32_t argument) {
        base->owner = owner;
        base->attachArgument = argument;
        base->attachedAlt = 1;
    }
    static const SupportContact* GetContact(const SupportComponentBase* base) { return base->contact; }
    static uint64_t GetPostureKey(const SupportComponentBase* base) { return base->postureKey; }
    // The record a state looks up with its arguments; null until the component is attached.
    static const SupportLookupRecord* Lookup(const SupportComponentBase* base, const void* /*arguments*/) {
        return base->owner != nullptr ? &base->record : nullptr;
    }
    static void Finish(SupportComponentBase* base) { ++base->finishes; }
    static void Release(SupportComponentBase* base) { ++base->releases; }
};
