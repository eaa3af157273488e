#pragma once

// What a character's pooled request names: the object id it carries.

#include <cstdint>

struct PooledRecord;

// out := the request's object id (-1 when it names none, or for a null request); returns
// out. The engine's requests carry no settings block here, so there is nothing to copy.
int32_t* CopyBlockAndGetValue(const PooledRecord* request, int32_t* out);
