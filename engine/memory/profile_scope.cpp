#include "engine/memory/profile_scope.h"

#include "engine/core/assert.h"
#include "engine/core/time.h"

namespace ProfileScope {

void Begin(ProfileRecord* record, std::source_location loc) {
    if (!Check(record != nullptr, "record != nullptr", "profile record missing", loc)) return;
    record->startTicks = GetTicks();
}

void End(ProfileRecord* record) {
    if (!Check(record != nullptr, "record != nullptr", "profile record missing")) return;
    record->totalTicks += GetTicks() - record->startTicks;
    ++record->count;
}

}  // namespace ProfileScope
