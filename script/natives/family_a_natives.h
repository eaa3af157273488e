#pragma once

// The family-A natives' shared pieces: the hashes the two switch natives hold their override
// under, and the peer array FindPeersNear answers with.

#include <cstdint>

#include "engine/script/script_arg_reader.h"
#include "engine/world/transform.h"

struct FamilyAGatherList;

namespace FamilyANatives {

constexpr uint64_t kRaiseSwitchA = 0xfd75b7c78938b668;
constexpr uint64_t kRaiseSwitchB = 0x925152886800eab4;

// A peer as FindPeersNear sorts them: its squared distance in four lanes, then its key.
struct PeerRecord {
    float distanceSquared[4];
    uint64_t key;
};

// A new script array of the keys of the list's second group, nearest to `position` first,
// made the call's result; 0 when the group is empty or memory or the binding fails.
uint64_t BuildPeerArray(ScriptArgReader* reader, const FamilyAGatherList* list, const Vec4& position);

}  // namespace FamilyANatives
