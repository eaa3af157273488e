#pragma once

// A count renewed whenever any handle slot takes, loses or moves its entity: pointers resolved
// from handles stay right while it stands, so a list of them can be kept across calls.

#include <cstdint>

uint64_t HandleSlotChanges();
