/*
 * Checks how body zones share one table of sixteen rule keys. Each zone refers to keys through a
 * bit mask of slots, so a key lives as long as some zone that counts still uses it. The tests add
 * keys until the table is full, clear unused ones and merge two tables, and then check the bone
 * key lookups that go by zone number.
 */
#include "targeting/damage/body_zone_table.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

int32_t CountKey(const BodyZoneTable& table, uint64_t key) {
    int32_t n = 0;
    for (uint64_t k : table.ruleKeys) n += k == key ? 1 : 0;
    return n;
}

TEST(BodyZoneTable, KeysAreNeverHeldTwiceAndAFullTableOfLiveKeysTakesNoMore) {
    BodyZoneTable table;
    BodyZoneTable::Reset(&table);
    // A wounded zone keeps its keys alive; without this state the table would not count as full
    // below.
    table.zones[1].state = ZoneState::Wounded;
    BodyZoneTable::AddKey(&table, 1, 0xa);
    BodyZoneTable::AddKey(&table, 3, 0xa);
    EXPECT_EQ(CountKey(table, 0xa), 1);
    EXPECT_EQ(table.zones[1].keyMask, 1u);
    EXPECT_EQ(table.zones[3].keyMask, 1u);

    // Key 0xa holds slot 0, so these fifteen fill slots 1 to 15.
    for (uint64_t key = 1; key <= 15; ++key) BodyZoneTable::AddKey(&table, 1, 0x100 + key);
    const BodyZoneTable full = table;
    BodyZoneTable::AddKey(&table, 2, 0x999);
    EXPECT_EQ(std::memcmp(&full, &table, sizeof(table)), 0) << "all sixteen keys are live";

    // Once zone 1 is gone the keys only it used are freed for the new one.
    table.zones[1].state = ZoneState::Missing;
    // Zone 3 still refers to 0xa but is in state None, which keeps no key alive, so all sixteen
    // slots can be freed.
    table.zones[2].state = ZoneState::Wounded;
    BodyZoneTable::AddKey(&table, 2, 0x999);
    EXPECT_EQ(table.zones[1].keyMask, 0u);
    EXPECT_EQ(CountKey(table, 0x999), 1);
    EXPECT_EQ(table.ruleKeys[15], 0x999u) << "the highest freed slot";
}

TEST(BodyZoneTable, ClearingKeepsKeysOfLiveZonesAndZeroEvenWhenMissing) {
    BodyZoneTable table;
    BodyZoneTable::Reset(&table);
    BodyZoneTable::AddKey(&table, 0, 0x1);
    BodyZoneTable::AddKey(&table, 4, 0x2);
    BodyZoneTable::AddKey(&table, 5, 0x3);
    // Zones 4 and 6 now share slot 1, so 0x2 must survive until both are gone.
    BodyZoneTable::AddKey(&table, 6, 0x2);
    table.zones[0].state = ZoneState::Missing;
    table.zones[4].state = ZoneState::Missing;
    table.zones[5].state = ZoneState::None;
    table.zones[6].state = ZoneState::Severed;
    // The result is the index of the highest free slot, not a count: keys 0x1 and 0x2 stay, which
    // leaves fourteen slots free.
    EXPECT_EQ(BodyZoneTable::ClearUnusedKeys(&table), 15);
    EXPECT_EQ(table.ruleKeys[0], 0x1u);
    EXPECT_EQ(table.ruleKeys[1], 0x2u) << "zone 6 still uses it";
    EXPECT_EQ(table.ruleKeys[2], 0u) << "untouched zones keep nothing alive";
    EXPECT_EQ(table.zones[4].keyMask, 0u);
    // Zone 0 is the exception: it keeps its keys even while Missing, unlike zone 4.
    EXPECT_NE(table.zones[0].keyMask, 0u);
    // With zone 6 gone as well nothing uses slot 1, so only zone 0's slot 0 may stay filled.
    table.zones[6].state = ZoneState::Missing;
    table.zones[0].state = ZoneState::Wounded;
    BodyZoneTable::ClearUnusedKeys(&table);
    for (int32_t slot = 1; slot < BodyZoneTable::kKeyCount; ++slot)
        EXPECT_EQ(table.ruleKeys[slot], 0u) << slot;
}

// States rank None, Wounded, Severed, Missing. The source wins a tie, so in the None and None case
// the zone ends up with both keys.
TEST(BodyZoneTable, MergingTakesStatesAtLeastAsBadAndMissingWipesTheOldKeys) {
    struct Case {
        ZoneState destination;
        ZoneState source;
        ZoneState merged;
        uint64_t keptKey;  // the destination's old key, still referenced after the merge
    };
    const Case cases[] = {
        {ZoneState::Wounded, ZoneState::Severed, ZoneState::Severed, 0xd},
        {ZoneState::Missing, ZoneState::Severed, ZoneState::Missing, 0xd},
        {ZoneState::Severed, ZoneState::Missing, ZoneState::Missing, 0},
        {ZoneState::None, ZoneState::None, ZoneState::None, 0xd},
    };
    for (const Case& c : cases) {
        BodyZoneTable destination;
        BodyZoneTable::Reset(&destination);
        BodyZoneTable::AddKey(&destination, 7, 0xd);
        destination.zones[7].state = c.destination;
        BodyZoneTable source;
        BodyZoneTable::Reset(&source);
        BodyZoneTable::AddKey(&source, 7, 0x5);
        source.zones[7].state = c.source;
        BodyZoneTable::Merge(&destination, &source);
        SCOPED_TRACE(static_cast<int>(c.source));
        EXPECT_EQ(destination.zones[7].state, c.merged);
        // For Missing merged with Severed the result is Missing, not the source's state, so this
        // is false and key 0x5 must not appear.
        const bool tookSource = c.merged == c.source && c.source >= c.destination;
        const uint16_t mask = destination.zones[7].keyMask;
        bool hasNew = false;
        bool hasOld = false;
        for (int32_t slot = 0; slot < BodyZoneTable::kKeyCount; ++slot) {
            if ((mask >> slot & 1u) == 0) continue;
            // Keys are looked for by value through the mask, since the merge may file them in any
            // slot.
            hasNew |= destination.ruleKeys[slot] == 0x5;
            hasOld |= destination.ruleKeys[slot] == 0xd;
        }
        EXPECT_EQ(hasNew, tookSource);
        EXPECT_EQ(hasOld, c.keptKey != 0);
    }
}

TEST(BodyZoneTable, ZoneBonesAndTheUpperLimbRemap) {
    uint64_t bones[4] = {};
    EXPECT_EQ(GetZoneBoneKeys(bones, 6, false), 4);
    EXPECT_EQ(bones[0], 0x78c11121f30a230bu);
    // Zone 11 gives bones only when the last argument is true; zones 12 and 14 give none even
    // then.
    EXPECT_EQ(GetZoneBoneKeys(bones, 12, true), 0);
    EXPECT_EQ(GetZoneBoneKeys(bones, 11, false), 0);
    EXPECT_EQ(GetZoneBoneKeys(bones, 11, true), 4);
    EXPECT_EQ(GetZoneBoneKeys(bones, 14, true), 0);

    const uint64_t zone1First = 0x40f32982f879fcdc;
    const uint64_t zone2First = 0x083017c71debf63b;
    // The mask has one bit per zone. With zone 1's bit set, its first bone is replaced by zone 2's
    // first bone, whether or not zone 2's bit is set too.
    EXPECT_EQ(RemapZoneBoneKey(zone1First, 1u << 1), zone2First);
    EXPECT_EQ(RemapZoneBoneKey(zone1First, (1u << 1) | (1u << 2)), zone2First);
    EXPECT_EQ(RemapZoneBoneKey(zone1First, 1u << 3), zone1First) << "zone 1 not in the mask";
    // A key that belongs to no zone comes back unchanged, even with twelve zone bits set.
    EXPECT_EQ(RemapZoneBoneKey(0x1234, 0xfff), 0x1234u);
    EXPECT_EQ(BodyZones::ZoneOfKey(0x9d3638397c7878a4), 10);
    EXPECT_EQ(BodyZones::ZoneOfKey(0), -1);

    DamageCandidate candidate;
    DamageCandidate::Reset(&candidate);
    EXPECT_EQ(candidate.score, FLT_MAX);
    EXPECT_EQ(candidate.zones.zones[3].state, ZoneState::None);
}

}  // namespace
