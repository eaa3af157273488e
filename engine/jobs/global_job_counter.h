#pragma once

// A job counter the whole program may wait on before it reads what the jobs produce.

#include <cstdint>

struct JobCounter;

// Null while nothing is outstanding.
extern JobCounter* GlobalJobCounter;
extern int64_t GlobalJobCounterTarget;

// Waits until the global counter reaches its target; returns at once without a counter.
void WaitForGlobalJobCounter();
