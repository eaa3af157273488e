#pragma once

// The engine's host entity: an entity that plays one clip request of its own and keeps eight
// handles of the entities it hosts, with two engine members beside them.

#include <cstdint>

#include "engine/animation/anim_play_request.h"
#include "engine/world/entity.h"

// The host's two engine members: words the engine keeps for its hosted entities.
struct HostMemberA {
    uint64_t words[2];
    static void Construct(HostMemberA* member) { *member = HostMemberA{}; }
};

struct HostMemberB {
    uint64_t words[2];
    float value;
    static void Construct(HostMemberB* member) { *member = HostMemberB{}; }
};

class HostEntity : public WorldEntity {
public:
    static constexpr uint64_t kTypeHash = 0x3ecc4ca55f8070f5;
    static constexpr int32_t kHostedCount = 8;

    HostEntity();
    static ClassDescriptor* Descriptor();
    static HostEntity* Cast(WorldEntity* entity);

    AnimPlayRequest request;
    uint64_t word = 0;
    HostMemberA memberA;
    EntityHandle hosted[kHostedCount];
    uint64_t secondWord = 0;
    HostMemberB memberB;
};
