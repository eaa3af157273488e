/*
 * Checks the small building blocks behind the tracker: path copying, ray request defaults, a
 * bitset cursor, cached boolean settings and waiting for a job. Each test builds its own objects
 * and shares no fixture. Several fill fields with unusual values first, so that a reset, a copy or
 * a skipped read can be told from a value that was there already.
 */
#include "world/tracker/tracker_utilities.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <vector>

#include "engine/core/assert.h"
#include "engine/data/settings_source.h"
#include "engine/jobs/jobs.h"
#include "engine/navigation/path_object.h"

namespace {

TEST(PathObjectTest, StartsEmptyAndCopiesAsTheFollowersNeed) {
    // Turns a failed assertion into an exception for this scope, which the out-of-range check at
    // the end relies on.
    ScopedAssertThrow guard;
    PathObject path;
    EXPECT_EQ(path.PointCount(), 0);
    EXPECT_EQ(path.index, -1);
    EXPECT_EQ(path.flags, 0);

    path.count = 2;
    path.points[1] = {1.0f, 2.0f, 3.0f, 1.0f};
    path.entries[1].words[0] = 7;
    path.index = 1;
    path.length = 12.5f;
    path.state[71] = 9;
    path.vectors[0] = {1, 0, 0, 0};
    path.vectors[1] = {0, 1, 0, 0};
    path.value32 = 5;
    path.time = 6;
    path.values[7] = 8;
    path.flags = 0xfd;  // path flags 0b101 and bits the path service does not own

    // The copy constructor takes the points with their entries and leaves the rest at the
    // defaults, unlike the assignment below, which also takes the index, length, state and
    // vectors.
    const PathObject copy(path);  // the points only
    Vec4 point;
    EXPECT_EQ(copy.PointAt(&point, 1)->y, 2.0f);
    EXPECT_EQ(copy.entries[1].words[0], 7u);
    EXPECT_EQ(copy.index, -1);
    EXPECT_EQ(copy.length, 0.0f);
    EXPECT_EQ(copy.flags, 0);

    PathObject assigned;
    // A bit outside the three path flags, set beforehand to show that assignment keeps it: 0xfd
    // gives 0x5 in its low three bits, and joined with 0x10 that makes 0x15.
    assigned.flags = 0x10;
    assigned = path;
    EXPECT_EQ(assigned.PointCount(), 2);
    EXPECT_EQ(assigned.index, 1);
    EXPECT_EQ(assigned.length, 12.5f);
    EXPECT_EQ(assigned.state[71], 9);
    EXPECT_EQ(assigned.vectors[0], path.vectors[0]);
    EXPECT_EQ(assigned.vectors[1], path.vectors[1]);
    EXPECT_EQ(assigned.value32, 5u);
    EXPECT_EQ(assigned.time, 6);
    EXPECT_EQ(assigned.values[7], 8u);
    EXPECT_EQ(assigned.PointAt(&point, 0), &point) << "the first point is a point of the path";
    // Assign takes the points alone.
    PathObject points;
    EXPECT_EQ(PathObject::Assign(&points, &path), &points);
    EXPECT_EQ(points.PointCount(), 2);
    EXPECT_EQ(points.points[1], path.points[1]);
    EXPECT_EQ(points.entries[1].words[0], 7u);
    EXPECT_EQ(points.index, -1);
    EXPECT_EQ(points.length, 0.0f);
    EXPECT_EQ(assigned.flags, 0x15) << "only the three path flag bits are taken";

    // With two points the last valid index is 1, so the count itself is already out of range.
    EXPECT_THROW(path.PointAt(&point, 2), AssertionFailure);
}

TEST(NavRayRequestTest, InitGivesTheDefaults) {
    NavRayRequest request;
    // Fields are dirtied first, the last element of the array among them, so that Init has to
    // reset them itself and cannot lean on the constructor.
    request.startNode = 5;
    request.cleared[31] = 1;
    request.endRegion = &request;
    NavRayRequest::Init(&request);
    EXPECT_EQ(request.startNode, 0u);
    EXPECT_EQ(request.cleared[31], 0);
    EXPECT_EQ(request.endRegion, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(request.flags, request.flags + 4), (std::vector<uint8_t>{0, 0, 1, 0}));
    EXPECT_EQ(request.areaMask, 127);
    EXPECT_EQ(request.tolerance, FLT_EPSILON);
    EXPECT_EQ(request.index, -1);
}

TEST(OccupancyCursorTest, StartsAtTheFirstSetBitOrAtTheEnd) {
    struct Case {
        std::vector<uint64_t> words;
        uint32_t bitCount;
        uint32_t position;
    };
    // In the third case bit 0 of the second word is position 64. The other set bit would be
    // position 127, beyond the 100 bits in use. With no words, position 0 is at once the start and
    // the end.
    const Case cases[] = {
        {{0, 0}, 128, 128},                  // nothing set: the end
        {{0x10, 0}, 128, 4},                 // in the first word
        {{0, 0x8000000000000001}, 100, 64},  // in a later word
        {{}, 0, 0},                          // no words at all
    };
    for (const Case& c : cases) {
        std::vector<uint64_t> words = c.words;
        const OccupancyBitset bitset{words.data(), c.bitCount, static_cast<uint32_t>(words.size())};
        OccupancyCursor cursor;
        OccupancyCursor::Begin(&bitset, &cursor);
        EXPECT_EQ(cursor.position, c.position);
        EXPECT_EQ(cursor.AtEnd(), c.position == c.bitCount);
        EXPECT_EQ(cursor.bitset, &bitset);
    }
}

TEST(CachedBoolSettingTest, ReadsWhenInvalidOrOlderAndLeavesUnknownKeysAlone) {
    SettingsSource source{};
    const uint8_t defaultTrue = 1;
    // The default is true, yet the value stays 0: a key the source does not have leaves the entry
    // alone instead of applying the default.
    CachedBoolSetting unknown{0x99, &defaultTrue, 0, 0, 0};
    EXPECT_TRUE(RefreshCachedBoolSetting(&source, nullptr, &unknown));
    EXPECT_EQ(unknown.valid, 0);
    EXPECT_EQ(unknown.value, 0);

    ASSERT_TRUE(SettingsSource::Set(&source, 0x42, ConfigField::kBool, 1));
    CachedBoolSetting entry{0x42, nullptr, 0, 0, 0};
    EXPECT_TRUE(RefreshCachedBoolSetting(&source, nullptr, &entry));
    EXPECT_EQ(entry.valid, 1);
    EXPECT_EQ(entry.value, 1);
    EXPECT_EQ(entry.generation, 1u);

    // An entry not yet valid is read whatever generation it holds.
    CachedBoolSetting stale{0x42, nullptr, 0, 0, 7};
    RefreshCachedBoolSetting(&source, nullptr, &stale);
    EXPECT_EQ(stale.valid, 1);
    EXPECT_EQ(stale.value, 1);

    // A field of another kind reads as the default the entry points to.
    CachedBoolSetting withDefault{0x43, &defaultTrue, 0, 0, 0};
    SettingsSource::Set(&source, 0x43, 0, 0);
    RefreshCachedBoolSetting(&source, nullptr, &withDefault);
    EXPECT_EQ(withDefault.value, 1);

    // Same generation: kept; a newer one: read again.
    source.fields[0].value = 0;
    entry.generation = static_cast<uint32_t>(source.generation);
    EXPECT_TRUE(RefreshCachedBoolSetting(&source, nullptr, &entry)) << "a kept entry answers true as well";
    EXPECT_EQ(entry.value, 1);
    SettingsSource::Set(&source, 0x42, ConfigField::kBool, 0);
    RefreshCachedBoolSetting(&source, nullptr, &entry);
    EXPECT_EQ(entry.value, 0);

    // The 16-bit generation is sign-extended: a wrapped source counts as older.
    entry.value = 1;
    // The field now holds 0 and the entry 1, so a second read would show. Sign-extended, -1 is
    // below the entry's generation and nothing is read; taken as 65535 it would look newer.
    source.generation = -1;
    RefreshCachedBoolSetting(&source, nullptr, &entry);
    EXPECT_EQ(entry.value, 1);
}

TEST(PendingJobTest, APendingCounterIsWaitedForAndReleasedAndNoneIsLeftAlone) {
    // Nothing is outstanding on a counter created with 0, so the wait can return without any job
    // running. The caller's pointer is nulled, which makes the second call a no-op.
    JobCounter* pending = CreateCounter(0);
    WaitForPendingJob(&pending);
    EXPECT_EQ(pending, nullptr);
    WaitForPendingJob(&pending);
    EXPECT_EQ(pending, nullptr);
}

}  // namespace
