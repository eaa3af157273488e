/*
 * Clears and copies threat records while the top two flag bits stay with the record that holds
 * them.
 */
#include "world/threat_record.h"

void ThreatRecord::Reset(ThreatRecord* record) {
    record->subject = EntityHandle{};
    record->sensedLevel = 0;
    record->distance = 0.0f;
    record->subjectType = nullptr;
    record->flags &= kKeptBits;
}

void ThreatRecord::Assign(ThreatRecord* record, const ThreatRecord& source) {
    // Saved first, because the whole-record copy overwrites them.
    const uint8_t kept = record->flags & kKeptBits;
    *record = source;
    record->flags = static_cast<uint8_t>(kept | (source.flags & ~kKeptBits));
}
