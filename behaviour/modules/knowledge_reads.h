#pragma once

// What module kinds read of a knowledge record under the names they use: its point, its two
// stamps, its mark stamp and clock, whether it is engaged or stale, its reaction test and its
// veto byte.

#include "engine/core/game_time.h"
#include "engine/world/transform.h"
#include "knowledge/entries/knowledge_entry.h"
#include "knowledge/entries/knowledge_entry_base.h"

namespace KnowledgeReads {

inline Vec4 GetPointA(const KnowledgeEntryBase* record) {
    HandleAndTransform place;
    return record->GetPosition(&place)->transform.position;
}
inline GameTime Now(const KnowledgeEntryBase* record) {
    return record->GetClock()->now;
}
inline GameTime GetStampA(const KnowledgeEntryBase* record) {
    GameTime stamp = 0;
    return *record->GetSharedStampA(&stamp);
}
inline GameTime GetStampB(const KnowledgeEntryBase* record) {
    GameTime stamp = 0;
    return *record->GetSharedStampB(&stamp);
}
// When the subject was last marked as perceived (at any sight level).
inline GameTime GetMarkStamp(const KnowledgeEntryBase* record) {
    GameTime stamp = 0;
    return *record->GetLastSeenStamp(&stamp, -1);
}
// Engaged: confirmed, and the owner may engage the subject.
inline bool IsEngaged(const KnowledgeEntryBase* record) {
    return record->StateTestB();
}
// The record has gone unrefreshed for longer than the duration.
inline bool IsStaleFor(const KnowledgeEntryBase* record, GameTime duration) {
    GameTime since = 0;
    return *record->TimeSince(&since) > duration;
}
// Whether the owner may react to the subject now; only a full entry knows.
inline bool ReactionTest(KnowledgeEntryBase* record) {
    auto* full = dynamic_cast<KnowledgeEntry*>(record);
    return full != nullptr && full->MayReact();
}
inline uint8_t GetVetoByte(const KnowledgeEntryBase* record) {
    const auto* full = dynamic_cast<const KnowledgeEntry*>(record);
    return full != nullptr ? full->VetoByte : 0;
}

}  // namespace KnowledgeReads
