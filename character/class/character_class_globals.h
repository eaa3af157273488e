#pragma once

// Three globals of the character class, built before the game starts: the reference to the
// list of anchor entries a character's anchor is chosen from, the ring of the 32 target items
// picked last (a pick skips what the ring holds), and the descriptor the lifecycle handler
// hands to the engine.

#include <cstdint>

#include "engine/core/name_hash.h"
#include "engine/core/object_descriptor.h"
#include "engine/data/named_ref.h"
#include "engine/world/entity.h"
#include "engine/world/transform.h"

class Character;

// An 80-byte copy of a picked target item.
struct PickedTargetItem {
    static constexpr uint8_t kNoPart = 255;

    uint32_t kindWord;  // the kind, 0 to 3, in the low two bits
    uint8_t part;
    uint16_t pointId;
    uint32_t recordIndex;
    EntityHandle entity;
    uint8_t rest[44];

    // Same kind and identity by kind: the point id (kind 0), the entity (1), the entity and
    // part (2), the entity and record index (3).
    static bool Same(const PickedTargetItem& a, const PickedTargetItem& b);
};
static_assert(sizeof(PickedTargetItem) == 80);

struct RecentTargetPicks {
    static constexpr int32_t kCapacity = 32;

    int32_t first;  // the oldest entry
    int32_t next;   // where the next entry is written
    int32_t count;
    PickedTargetItem* items;
    int32_t capacity;
    PickedTargetItem table[kCapacity];

    // The start-up state: empty, every entry with part 255 and no entity.
    static void Init(RecentTargetPicks* ring);
    static bool Contains(const RecentTargetPicks* ring, const PickedTargetItem& item);
    // Appends the item; when full, the oldest entry goes first.
    static void Append(RecentTargetPicks* ring, const PickedTargetItem& item);
};

// A 112-byte entry of the anchor list: a transform in the character's frame.
struct AnchorEntry {
    Transform local;
    uint8_t rest[80];
};
static_assert(sizeof(AnchorEntry) == 112);

// The record the anchor list reference names.
struct AnchorList {
    const AnchorEntry* entries;
    int32_t count;
};

struct LifecycleRequestDescriptor {
    static constexpr uint32_t kSize = 144;
    static constexpr uint32_t kFlags = 0x50000000;
    static constexpr uint32_t kKind = 2;

    ObjectDescriptor engine;
    NameHash name;
    void* storage;  // the inline storage below
    uint32_t size;
    uint32_t flags;
    uint32_t kind;
    uint8_t inlineStorage[kSize];
};

constexpr uint64_t kAnchorListId = 0x80866fea247ad368;

extern NamedRef anchorListRef;
// Read and written only under the keyed aim's lock (character/class/keyed_aim_point.h): every
// character's shots share it from the frame's jobs.
extern RecentTargetPicks recentTargetPicks;
extern LifecycleRequestDescriptor lifecycleRequestDescriptor;
// While off, the anchor is always the character's own transform.
extern uint8_t AnchorChoiceEnabled;

// The world transform of the anchor entry nearest to `point` (each entry taken in the
// character's frame); the character's own transform without a list, with an empty one, or
// while the choice is off.
Transform ChooseAnchorTransform(const Character* character, const Vec4& point);
