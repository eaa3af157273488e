#pragma once

// Commands a networked session runs on every peer for one entity: the peer that received one
// delivers it to that entity as a message of the command's id. Headless there are no peers;
// the stand-in counts what it was handed and keeps the last command, so callers can be seen.

#include <cstdint>

#include "engine/world/entity.h"

namespace CommandBroadcast {

constexpr int32_t kAllPeers = -1;

struct Sent {
    uint64_t count = 0;
    EntityHandle entity;
    uint64_t commandId = 0;
    int32_t target = 0;
};

void Send(const EntityHandle& entity, uint64_t commandId, int32_t target);
Sent Read();
void Reset();

}  // namespace CommandBroadcast
