#pragma once

// What the session is told when a character goes down in a networked game: who went down and
// whose it was, the attacker by peer and script id, the other peers that saw it, the cause
// name and the attack's cause. Headless there are no peers; the stand-in keeps the last report
// and counts them, so callers and tests can see it.

#include <cstdint>

namespace Session {

struct DownReport {
    static constexpr int32_t kMostPeers = 64;

    uint64_t scriptId = 0;
    uint64_t owner = 0;
    uint32_t attackerPeerId = 0;
    uint64_t attackerId = 0;
    uint32_t peerIds[kMostPeers] = {};
    uint8_t peerCount = 0;
    uint64_t causeName = 0;
    uint64_t attackCause = 0;
    uint32_t count = 0;  // reports since the last reset
};

// Peers past kMostPeers are not kept.
void ReportDown(uint64_t scriptId, uint64_t owner, uint32_t attackerPeerId, uint64_t attackerId,
                const uint32_t* peerIds, uint8_t peerCount, uint64_t causeName, uint64_t attackCause);
DownReport GetLastDownReport();
void ResetDownReports();

}  // namespace Session
