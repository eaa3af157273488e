#pragma once

// The candidate-query object: it reads service 1's clock and ticks with the scheduler.

#include <cstdint>

struct CandidateQueries {
    const void* clock;  // service 1's clock record
    bool registeredWithScheduler;

    // Service 1 must exist (a failed check otherwise).
    static void SetUp(CandidateQueries* queries);
};

CandidateQueries* GetCandidateQueries();
