#pragma once

// What knowledge did in a run, for the end-of-run line: descriptor records taken into
// containers, entries made from them, and how often entries entered each awareness level.

#include <cstdint>
#include <string>

struct KnowledgeRunTotals {
    uint64_t recordsTaken;
    uint64_t entriesMade;
    uint64_t levelsEntered[5];  // watching, suspecting, alerted, searching, standing down
};

KnowledgeRunTotals GetKnowledgeRunTotals();
void CountRecordTaken();
void CountEntryMade();
void CountLevelEntered(int32_t level);
void ResetKnowledgeRunTotals();
// "R records taken, E entries made; levels entered: watching a, suspecting b, ..."
std::string DescribeKnowledge();
