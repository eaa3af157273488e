#pragma once

// A count the name registry bumps on every change, so a reader that kept a record it looked
// up can tell, with one atomic read, whether the record may have moved since.

#include <cstdint>

namespace NameRegistry {
uint64_t Generation();
}  // namespace NameRegistry
