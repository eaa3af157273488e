#pragma once

// The hit reactions' developer trace: while the switch is set, a partial reaction leaves a
// trace marker (a typed object of kTraceMarkerType) for its owner, unless the owner's carrier
// holds one already. Developer pages and tests set the switch.

#include <cstdint>

namespace HitReactionDeveloper {
constexpr uint64_t kTraceMarkerType = 0x6ab910038f44df90;
extern uint8_t gTracePartial;
}  // namespace HitReactionDeveloper
