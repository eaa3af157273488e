#pragma once

// A coordinator's member characters as handles, kept in one bucket of 32 (a group has at most
// 32 members); removal moves the last handle into the freed place.

#include <cstdint>

#include "engine/world/entity.h"

struct MemberSet {
    static constexpr int32_t kBucketSize = 32;
    // What IndexOf answers for an entity that is not a member.
    static constexpr uint16_t kNoIndex = 0xffff;

    // {bucket, index}: the entry is the bucket's handle at the index; past the bucket's last
    // place it reads as the empty handle, so a walk never reads outside the bucket.
    struct Iterator {
        const MemberSet* bucket = nullptr;
        uint16_t index = 0;

        static void Next(Iterator* it) { ++it->index; }
        static void Step(Iterator* it) { Next(it); }
        // Back to the bucket's first member.
        static void Reset(Iterator* it) { it->index = 0; }

        const EntityHandle& operator*() const;
        const EntityHandle* operator->() const { return &**this; }
        Iterator& operator++() {
            Next(this);
            return *this;
        }
        friend bool operator==(const Iterator& a, const Iterator& b) {
            return a.bucket == b.bucket && a.index == b.index;
        }
    };

    uint16_t count = 0;
    EntityHandle handles[kBucketSize];

    static void Construct(MemberSet* set);
    // Drops every member.
    static void Release(MemberSet* set);
    static Iterator Begin(const MemberSet* set) { return {set, 0}; }
    static Iterator End(const MemberSet* set) { return {set, set->count}; }
    static uint16_t Count(const MemberSet* set) { return set->count; }
    // The member index of the entity, or kNoIndex.
    static uint16_t IndexOf(const MemberSet* set, const WorldEntity* entity);
    // The handle at the index; the empty handle past the members.
    static EntityHandle HandleAt(const MemberSet* set, uint16_t index);
    // The live entity at the index, or null (past the members, or a stale handle).
    static WorldEntity* EntityAt(const MemberSet* set, uint16_t index);
    // False when the handle is already a member or the set is full.
    static bool Add(MemberSet* set, const EntityHandle& handle);
    static void Remove(MemberSet* set, const EntityHandle& handle);
};
