/*
 * Counts marks per part in one shared table keyed by the part's address, which is compared and not
 * followed.
 */
#include "engine/spatial/struck_parts.h"

#include "engine/sync/locked_table.h"

namespace {

struct Entry {
    const BodyPart* part;
    uint32_t marks;
};

// Hits are taken on the frame's workers.
LockedTable<Entry, 64> g_parts;

auto Of(const BodyPart* part) {
    return [part](const Entry& entry) { return entry.part == part; };
}

}  // namespace

void StruckParts::Mark(const BodyPart* part) {
    if (part == nullptr) return;
    // A first mark files the part with a count of 1; a later one only raises the count.
    g_parts.Upsert(
        Of(part), [](Entry& entry) { ++entry.marks; }, Entry{part, 1});
}

uint32_t StruckParts::MarkCount(const BodyPart* part) {
    // Stays 0 for a part with no entry.
    uint32_t marks = 0;
    g_parts.With(Of(part), [&](const Entry& entry) { marks = entry.marks; });
    return marks;
}

void StruckParts::Reset() {
    g_parts.Clear();
}
