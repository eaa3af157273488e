#pragma once

// What the start request evaluation shares: the composition of a detail's key, the detail's
// availability, the switches of the network and the game state it reads, and the network
// announcements of started responses.

#include <cstddef>
#include <cstdint>

#include "engine/core/name_hash.h"

class FamilyBEntity;
struct LockedKeyVector;
struct ResponseDefinition;
struct StartRequest;
struct EngineRequestSlot;

// The event the found object of a performer spawn is delivered with.
constexpr uint64_t kFoundObjectEvent = 0xe2be5da773957e90;
// At most this many details of an entry are considered.
constexpr int32_t kMaxDetails = 64;

// The session's authority (a networked session without it holds most starts back), the
// network notices setting and the engine's game-state query.
extern uint8_t EventSessionAuthority;
extern uint8_t EventNetworkNotices;
extern uint8_t EventGameStateHeld;
// The game-state check of a type (or a gated key's): true holds it back while the game state
// is held.
bool GameStateCheck(uint8_t type);
void SetGameStateCheck(bool (*check)(uint8_t type));

bool IsTextFallbackEnabled();
// False when the key's resource is unknown (with check, the reason in text); true without
// check or when every detail is available; else the availability chance against a roll.
bool IsDetailAvailable(const FamilyBEntity* participant, uint64_t key, const ResponseDefinition* definition,
                       bool check, char* text, size_t textCapacity);
// The detail key, made particular by the named entity's name and the presenter's style when
// such a key is available.
uint64_t* ComposeDetailKey(const FamilyBEntity* participant, uint64_t* out, uint64_t detailKey,
                           const ResponseDefinition* definition, uint64_t priorityKey, uint64_t payloadKey,
                           LockedKeyVector* values);
// Stores the request as the participant's pending start (the old one cancelled), moving the
// request slot into it.
void StorePendingStart(FamilyBEntity* participant, const StartRequest& request, uint64_t responseKey,
                       const ResponseDefinition* definition, EngineRequestSlot* slot);

// What started responses announce to the other machines of a network session.
struct NetworkAnnouncements {
    struct Entry {
        uint64_t ownerId;
        uint64_t responseKey;
        uint64_t composedKey;
        uint8_t forced;
    };
    static constexpr int32_t kCapacity = 32;
    Entry entries[kCapacity];
    int32_t count;

    void Add(uint64_t ownerId, uint64_t responseKey, uint64_t composedKey, bool forced);
};
NetworkAnnouncements* GetNetworkAnnouncements();
void ResetStartEvaluationForTests();
