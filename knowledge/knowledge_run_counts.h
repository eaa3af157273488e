#pragma once

// What knowledge did in a run, for the end-of-run line: descriptor records taken into
// containers, entries made from them (those about a character of a team hostile to the
// owner's, and how many owners made one), and how often entries entered each awareness level.

#include <cstdint>
#include <string>

struct KnowledgeRunTotals {
    uint64_t recordsTaken;
    uint64_t entriesMade;
    uint64_t hostileEntries;
    uint64_t ownersKnowingHostiles;
    uint64_t levelsEntered[5];  // watching, suspecting, alerted, searching, standing down
    uint64_t primaryChanges;
    uint64_t ownersWithPrimary;
    uint64_t secondaryChanges;
    uint64_t eventsHeard;  // the records taken that were events heard
    // Perceived records the gate refused because their owner may not act (carriers leave their
    // coordinator); not in the line.
    uint64_t refusedNotActing;
    // Suspicions that asked the area query around their entry, and those an area held.
    uint64_t areaQueries;
    uint64_t areaQueriesFound;
};

KnowledgeRunTotals GetKnowledgeRunTotals();
void CountRecordTaken();
void CountEventHeard();
void CountRecordRefusedNotActing();
// The owner is named by its entity id; an entry about a hostile character counts its owner
// once among those that know a hostile.
void CountEntryMade(int32_t ownerId, bool aboutHostile);
void CountLevelEntered(int32_t level);
void CountAreaQuery(bool found);
// A container's primary or secondary entry changed; owners are counted once.
void CountPrimaryChange(int32_t ownerId);
void CountSecondaryChange(int32_t ownerId);
void ResetKnowledgeRunTotals();
// "R records taken, E entries made (H about hostiles, by K characters); levels entered:
// watching a, suspecting b, ...; primary entries P times (by C characters), secondary S times;
// H events heard; Q suspicions asked the area query (F inside an area)"
std::string DescribeKnowledge();
