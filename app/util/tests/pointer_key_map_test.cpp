/*
 * Checks the pointer-keyed map through its public calls. Keys are invented addresses, and some
 * tests pick them by home slot so that collisions, displacement and wrap-around happen at known
 * positions in small maps. Home slots depend on the capacity, so each test calls Init before it
 * picks such keys. The last test replays a long mix of inserts and erases against a standard map
 * and compares the results.
 */
#include "app/util/pointer_key_map.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

#include "engine/core/assert.h"

namespace {

// The number becomes an address with no object behind it, so the tests rely on the map treating
// keys as plain values.
const void* KeyOf(uintptr_t value) {
    return reinterpret_cast<const void*>(value);
}

// Keys (multiples of 16, like real pointers) whose home slot in `map` is `home`.
std::vector<const void*> KeysWithHome(const PointerKeyMap& map, uint32_t home, int count) {
    std::vector<const void*> keys;
    // Candidates rise from 16 in steps of 16, so null is not among them and the same map set-up
    // gives the same keys. `home` must be a slot the map can answer, or the loop has nothing to
    // stop on.
    for (uintptr_t value = 16; keys.size() < static_cast<size_t>(count); value += 16) {
        if (map.HomeSlot(PointerKeyMap::Hash(KeyOf(value))) == home) keys.push_back(KeyOf(value));
    }
    return keys;
}

TEST(PointerKeyMapTest, HashIsFnv1aOverTheKeyBytes) {
    EXPECT_EQ(static_cast<uint32_t>(PointerKeyMap::Hash(KeyOf(0x0102030405060708u))), 0xb37ef675u);
    // Null is hashed like other keys and does not give zero; the casts keep just the low 32 bits
    // for the comparison.
    EXPECT_EQ(static_cast<uint32_t>(PointerKeyMap::Hash(nullptr)), 0x9be17165u);
}

TEST(PointerKeyMapTest, InsertFindAndDuplicate) {
    PointerKeyMap map;
    ASSERT_TRUE(map.Init(16));
    PointerKeyMap::Iterator inserted = map.Insert(KeyOf(0x1000), 7);
    ASSERT_FALSE(inserted.IsEnd());
    EXPECT_EQ(inserted->key, KeyOf(0x1000));

    // The end iterator is the sign of a duplicate, so a caller that wants the existing entry has
    // to look it up with Find, which here still gives 7 and not 99.
    EXPECT_TRUE(map.Insert(KeyOf(0x1000), 99).IsEnd()) << "a second insert of a key changes nothing";
    EXPECT_EQ(map.Size(), 1u);
    EXPECT_EQ(map.Find(KeyOf(0x1000))->value, 7u);
    EXPECT_TRUE(map.Find(KeyOf(0x2000)).IsEnd());
}

TEST(PointerKeyMapTest, ErasingTheHeadOfAWrappedRunShiftsEntriesBackAcrossTheEnd) {
    PointerKeyMap map;
    ASSERT_TRUE(map.Init(8));
    std::vector<const void*> keys = KeysWithHome(map, 7, 3);  // they take slots 7, 0 and 1
    for (size_t i = 0; i < keys.size(); ++i) map.Insert(keys[i], i);
    ASSERT_EQ(map.Find(keys[1]).Position(), 0u);
    ASSERT_EQ(map.Find(keys[2]).Position(), 1u);

    // Closing the gap moves keys[1] from slot 0 to 7 and keys[2] from 1 to 0, so the free slot
    // ends up at the tail of the run. The returned iterator therefore stands on keys[1], not past
    // it.
    PointerKeyMap::Iterator next = map.Erase(map.Find(keys[0]));
    EXPECT_EQ(next.Position(), 7u) << "the erased slot was refilled";
    EXPECT_EQ(map.Find(keys[1]).Position(), 7u);
    EXPECT_EQ(map.Find(keys[2]).Position(), 0u);
    EXPECT_FALSE(map.IsOccupied(1));
    EXPECT_TRUE(map.Find(keys[0]).IsEnd());
    EXPECT_EQ(map.Size(), 2u);
}

TEST(PointerKeyMapTest, InsertTakesTheSlotOfACloserResidentAndReturnsIt) {
    PointerKeyMap map;
    ASSERT_TRUE(map.Init(8));
    std::vector<const void*> homeTwo = KeysWithHome(map, 2, 2);
    const void* homeThree = KeysWithHome(map, 3, 1)[0];
    map.Insert(homeTwo[0], 0);  // slot 2
    map.Insert(homeThree, 1);   // slot 3, at its home
    // The second key of home 2 reaches slot 3 one step from home and displaces the resident
    // standing at its own home, which moves on to slot 4.
    EXPECT_EQ(map.Insert(homeTwo[1], 2).Position(), 3u);
    // Position 3 above belonged to the new key, although the resident was the last entry to be put
    // down; its value moved to slot 4 with it.
    EXPECT_EQ(map.Find(homeTwo[1]).Position(), 3u);
    EXPECT_EQ(map.Find(homeThree).Position(), 4u);
    EXPECT_EQ(map.Find(homeThree)->value, 1u);
}

TEST(PointerKeyMapTest, IterationVisitsEveryEntryOnceWhenTheCapacityIsNotAMultipleOf64) {
    PointerKeyMap map;
    // Seventy slots are one full group of 64 and six more, 64 to 69, so the walk has to cross into
    // a partly used group and stop at its real end.
    ASSERT_TRUE(map.Init(70));
    std::vector<const void*> last = KeysWithHome(map, 69, 2);  // slots 69 and 0
    map.Insert(last[0], 0);
    map.Insert(last[1], 1);
    map.Insert(KeysWithHome(map, 40, 1)[0], 2);
    std::vector<uint32_t> positions;
    for (PointerKeyMap::Iterator it = map.Begin(); !it.IsEnd(); it.Next()) positions.push_back(it.Position());
    // The walk follows slot order, not insertion order: the entries went into 69, 0 and 40.
    EXPECT_EQ(positions, (std::vector<uint32_t>{0, 40, 69}));
    // At answers the first occupied slot from the given position on, so 41 leads to 69, and 70,
    // the capacity, is already the end.
    EXPECT_EQ(map.End().At(41).Position(), 69u);
    EXPECT_TRUE(map.End().At(70).IsEnd());
}

TEST(PointerKeyMapTest, FullMapFindsMissingKeysAsAbsentAndRefusesInserts) {
    ScopedAssertThrow assertThrow;
    PointerKeyMap map;
    // All five slots get filled, so a search for a missing key meets no empty slot to stop at and
    // must end in another way.
    ASSERT_TRUE(map.Init(5));
    for (uintptr_t i = 1; i <= 5; ++i) ASSERT_FALSE(map.Insert(KeyOf(i * 16), i).IsEnd());
    EXPECT_TRUE(map.Find(KeyOf(0x9990)).IsEnd());
    EXPECT_THROW(map.Insert(KeyOf(0x9990), 6), AssertionFailure);
    EXPECT_EQ(map.Size(), 5u);
    // The refused insert must not have displaced a resident on its way, so each key still has its
    // own value.
    for (uintptr_t i = 1; i <= 5; ++i) EXPECT_EQ(map.Find(KeyOf(i * 16))->value, i);
}

// Many inserts and erases against a reference map: every key stays findable with its value
// and the iteration walks exactly the live entries.
TEST(PointerKeyMapTest, AgreesWithAReferenceMapUnderChurn) {
    PointerKeyMap map;
    ASSERT_TRUE(map.Init(97));
    std::unordered_map<const void*, uint64_t> reference;
    std::mt19937 random(12345);
    for (int step = 0; step < 5000; ++step) {
        const void* key = KeyOf((random() % 150 + 1) * 16);
        // About two steps in three try to insert. At 90 entries a step erases instead, which keeps
        // the 97 slots from filling up and failing a check.
        if (random() % 3 != 0 && reference.size() < 90) {
            // Both maps keep the old value when the key is already there, so the values stay
            // comparable at the end.
            bool fresh = reference.emplace(key, step).second;
            EXPECT_EQ(map.Insert(key, step).IsEnd(), !fresh);
        } else if (reference.erase(key) == 1) {
            map.Erase(map.Find(key));
        }
    }
    EXPECT_EQ(map.Size(), reference.size());
    for (const auto& [key, value] : reference) {
        PointerKeyMap::Iterator it = map.Find(key);
        ASSERT_FALSE(it.IsEnd());
        EXPECT_EQ(it->value, value);
    }
    size_t walked = 0;
    for (PointerKeyMap::Iterator it = map.Begin(); !it.IsEnd(); it.Next()) {
        ++walked;
        EXPECT_EQ(reference.count(it->key), 1u);
    }
    EXPECT_EQ(walked, reference.size());
}

}  // namespace
