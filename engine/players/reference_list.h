#pragma once

// The characters the engine keeps referenced for a networked session, by script id: 64 entries
// in the order they were added, each with the session peer that plays it (0 while none does)
// and the hits it took, noted by the peer that dealt them. The session's set of peers says
// which peers a report goes to. Offline the list keeps what the game adds, so the steps that
// read it run the same.

#include <atomic>
#include <cstdint>
#include <mutex>

class WorldEntity;
struct ClassDescriptor;

// The peers of the session a report reaches.
struct SessionSet {
    static constexpr int32_t kCapacity = 16;
    uint32_t ids[kCapacity] = {};
    int32_t count = 0;

    static bool Contains(const SessionSet* set, uint32_t id);
};

struct ReferenceEntry {
    uint64_t scriptId = 0;
    std::atomic<uint32_t> id{0};
    std::atomic<uint32_t> hits{0};
    std::atomic<uint32_t> lastHitFrom{0};
    std::atomic<int32_t> amountTaken{0};

    // A hit the peer `fromId` dealt to the entry's character.
    static void NoteHit(ReferenceEntry* entry, uint32_t fromId, int32_t amount);
};

class ReferenceList {
public:
    static constexpr int32_t kCapacity = 64;

    // The id's entry, added once; null when the list is full.
    static ReferenceEntry* Add(ReferenceList* list, uint64_t scriptId);
    static bool Contains(const ReferenceList* list, uint64_t scriptId);
    static size_t Count(const ReferenceList* list);
    // Entry i (0 to 63), or null past the entries added.
    static ReferenceEntry* GetEntry(ReferenceList* list, int32_t index);
    // The live character of entry i, found by its script id; null when gone or unused.
    static WorldEntity* GetEntryEntity(ReferenceList* list, int32_t index);
    // The entry of the entity's script id, or null (also for null).
    static ReferenceEntry* FindEntity(ReferenceList* list, const WorldEntity* entity);
    // The session peer that plays the script id's character from now on; false without an entry.
    static bool SetPeerId(ReferenceList* list, uint64_t scriptId, uint32_t id);
    // The peers reports go to; a peer joins once, and a full set takes no more.
    static SessionSet* GetSessionSet(ReferenceList* list) { return &list->peers_; }
    static bool AddPeer(ReferenceList* list, uint32_t id);
    static void Clear(ReferenceList* list);

private:
    mutable std::mutex mutex_;
    ReferenceEntry entries_[kCapacity];
    int32_t count_ = 0;
    SessionSet peers_;
};

ReferenceList* GetGlobalReferenceList();

// The reference class: the class whose entities the game treats as characters a session may
// reference. The game names it at start-up; until then no entity carries its bit.
extern const ClassDescriptor* ReferenceEntityClass;
// True when the entity carries the reference class bit (false for null).
bool HasReferenceClassBit(const WorldEntity* entity);
