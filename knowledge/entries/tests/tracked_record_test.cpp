/*
 * Pins down how the kinds of TrackedRecord differ in stamping, defaults, source location, cloning,
 * and the handles and positions they give out. The tests fill the fields directly, call Stamp
 * where a record has to count as set, and then read it through the virtual getters. Real
 * WorldEntity objects supply the handles, because kinds D and E have data only while their entity
 * is alive.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/core/assert.h"
#include "engine/world/entity.h"
#include "knowledge/entries/knowledge_time.h"
#include "knowledge/entries/tracked_record.h"

namespace {

TEST(TrackedRecord, StampingKeepsTheFirstTime) {
    TrackedRecordA record;
    EXPECT_EQ(record.StampTime, kInvalidTime);
    EXPECT_FALSE(record.IsSet());
    record.Stamp(Units(5));
    // The second stamp must not move the time: 5 stays, 9 is dropped.
    record.Stamp(Units(9));
    EXPECT_EQ(record.StampTime, Units(5));
    EXPECT_TRUE(record.IsSet());

    // Kind C and the handle record only mark themselves stamped.
    TrackedRecordC c;
    c.Stamp(Units(5));
    // The invalid time remains although the record is set, so StampTime cannot be used to tell
    // whether such a record was stamped.
    EXPECT_EQ(c.StampTime, kInvalidTime);
    EXPECT_TRUE(c.IsSet());
}

TEST(TrackedRecord, KindsStartWithTheirDefaultsAndCarryTheirSource) {
    const TrackedRecordA a("file.cpp", 12, "Function");
    EXPECT_EQ(a.eventArg, -1);
    EXPECT_FLOAT_EQ(a.secondFloat, 1.0f);
    EXPECT_STREQ(a.SourceFile, "file.cpp");
    EXPECT_EQ(a.SourceLine, 12);
    EXPECT_STREQ(a.SourceFunction, "Function");
    EXPECT_EQ(a.TypeHash(), kTrackedRecordATypeHash);

    const TrackedRecordB b;
    // 129 is 0x81, the value the constructor gives.
    EXPECT_EQ(b.flags, 129);
    EXPECT_EQ(b.targetLevel, -1);
    EXPECT_EQ(b.levelSinceStamp, kInvalidTime);
    EXPECT_EQ(b.perception.flags, 1u);
    EXPECT_EQ(b.perception.lastPositionStamp, kInvalidTime);

    const TrackedRecordD d;
    EXPECT_EQ(d.eventStamp, 0) << "not the invalid time";

    const TrackedRecordE e;
    // Mode 1 sets the count to 0 on stamping, so a default record of this kind has no data even
    // when stamped.
    EXPECT_EQ(e.Mode(), 1);
    EXPECT_EQ(e.count, 0);
    EXPECT_EQ(TrackedHandleRecord().TypeHash(), kTrackedRecordTypeHash);
}

// The four records and the line that computes firstLine must stay directly under one another.
// __LINE__ - 4 is the line of the first record, so a line put between them, even a comment, makes
// the expected numbers wrong.
TEST(TrackedRecord, EveryKindMadeWithoutASourceNamesTheLineAndRoutineThatMadeIt) {
    const TrackedRecordA a;
    const TrackedRecordC c;
    const TrackedRecordE e;
    const TrackedHandleRecord handle;
    const int32_t firstLine = __LINE__ - 4;
    const struct {
        const TrackedRecord* record;
        int32_t line;
    } cases[] = {{&a, firstLine}, {&c, firstLine + 1}, {&e, firstLine + 2}, {&handle, firstLine + 3}};
    for (const auto& each : cases) {
        EXPECT_EQ(each.record->SourceLine, each.line);
        // The file may be recorded with its directory, so only the name within it is compared.
        // TestBody is the method gtest puts a test's code in.
        EXPECT_NE(std::strstr(each.record->SourceFile, "tracked_record_test.cpp"), nullptr)
            << each.record->SourceFile;
        EXPECT_NE(std::strstr(each.record->SourceFunction, "TestBody"), nullptr)
            << each.record->SourceFunction;
    }
}

TEST(TrackedRecord, CopiesKeepEveryFlagBit) {
    TrackedRecordB b;
    // Every bit is set so that a copy which carried over only the known flags would show.
    b.flags = 0xff;
    b.flags2 = 0x0f;
    b.targetLevel = 3;
    // Raw storage of the right size and alignment, as CloneInto constructs the copy in place and
    // allocates nothing.
    alignas(TrackedRecordB) unsigned char slot[sizeof(TrackedRecordB)];
    b.CloneInto(slot);
    const auto* copy = reinterpret_cast<const TrackedRecordB*>(slot);
    EXPECT_EQ(copy->TypeHash(), kTrackedRecordBTypeHash);
    EXPECT_EQ(copy->flags, 0xff);
    EXPECT_EQ(copy->flags2, 0x0f);
    EXPECT_EQ(copy->targetLevel, 3);
    // Nothing else destroys an object built in raw storage.
    copy->~TrackedRecordB();
}

TEST(TrackedRecord, KindEModeSetsTheCountWhenStamped) {
    WorldEntity subject;
    // Where a mode sets the count, the starting value differs from the expected one, so a stamp
    // that did nothing would fail. Modes 5 to 7 must leave 1, 2 and 0 as they are.
    const struct {
        uint8_t mode;
        int32_t countBefore;
        int32_t countAfter;
    } cases[] = {{0, 2, 0}, {1, 2, 0}, {2, 0, 1}, {3, 0, 2}, {4, 1, 2}, {5, 1, 1}, {6, 2, 2}, {7, 0, 0}};
    for (const auto& k : cases) {
        TrackedRecordE e;
        // Without a live handle HasData would be false for every mode and hide the effect of the
        // count.
        e.firstHandle = subject.GetHandle();
        e.modeBits = k.mode;
        e.count = k.countBefore;
        e.Stamp(Units(1));
        EXPECT_EQ(e.count, k.countAfter) << int(k.mode);
        EXPECT_EQ(e.countCopy, k.countAfter) << int(k.mode);
        EXPECT_EQ(e.HasData(), k.countAfter > 0) << int(k.mode);
    }
}

TEST(TrackedRecord, KindDNeedsALiveSecondTargetAndGivesNoSource) {
    TrackedRecordD d;
    // Stamped but without a target: the stamp alone does not give this kind data.
    d.Stamp(Units(1));
    EXPECT_FALSE(d.HasData());
    {
        // The entity lives only to the end of this block. The record is not touched afterwards,
        // yet its answer changes.
        WorldEntity target;
        d.secondTarget = target.GetHandle();
        EXPECT_TRUE(d.HasData());
    }
    EXPECT_FALSE(d.HasData()) << "the target is gone";
    // Filled with a made-up slot to show that the getter overwrites what it is given. The slot
    // pointer is only compared and must never be followed.
    EntityHandle source{reinterpret_cast<HandleSlot*>(8), 3};
    EXPECT_EQ(*d.GetSourceHandle(&source), EntityHandle{});
}

TEST(TrackedRecord, ReportedPositionsByKind) {
    TrackedRecordB b;
    b.Stamp(Units(1));
    b.perception.lastPosition.transform.position = {1, 0, 0, 1};
    b.reportedPosition.transform.position = {2, 0, 0, 1};
    HandleAndTransform out;
    EXPECT_TRUE(b.GetReportedPosition(&out, nullptr));
    EXPECT_FLOAT_EQ(out.transform.position.x, 1.0f);
    // From here the record's own position (x 2) is reported in place of the perceived one (x 1).
    b.flags2 = TrackedRecordB::kOwnReportedPosition;
    b.GetReportedPosition(&out, nullptr);
    EXPECT_FLOAT_EQ(out.transform.position.x, 2.0f);
    b.flags = 0;
    EXPECT_FALSE(b.ReportsPosition());
    // All flags are clear, so level 2 is enough by itself.
    b.targetLevel = 2;
    EXPECT_TRUE(b.ReportsPosition());

    WorldEntity subject;
    TrackedRecordE e;
    e.firstHandle = subject.GetHandle();
    // The mode shares its byte with the flag for the second position. Mode 3 makes the stamp below
    // set the count to 2, which the report needs.
    e.modeBits = 3 | TrackedRecordE::kSecondPosition;
    e.secondPosition.transform.position = {7, 0, 0, 1};
    EXPECT_FALSE(e.GetReportedPosition(&out, nullptr)) << "unstamped: no data";
    e.Stamp(Units(1));
    ASSERT_TRUE(e.GetReportedPosition(&out, nullptr));
    EXPECT_FLOAT_EQ(out.transform.position.x, 7.0f);
}

}  // namespace

namespace {

TEST(TrackedRecord, AKindWithoutAReferenceAnswersAnEmptyHandleWhateverWasPassedIn) {
    WorldEntity entity;
    const TrackedRecordA a;
    const TrackedRecordE e;
    const TrackedHandleRecord handle;
    for (const TrackedRecord* record :
         {static_cast<const TrackedRecord*>(&a), static_cast<const TrackedRecord*>(&e),
          static_cast<const TrackedRecord*>(&handle)}) {
        // Starts out as a live handle, so a getter that merely left it alone would fail.
        EntityHandle out = entity.GetHandle();
        EXPECT_FALSE(record->GetReferenceHandle(&out)->IsSet());
    }
}

// An event stands where it happened, turned as its subject is.
TEST(TrackedRecord, AnEventsPositionIsItsPointWithItsSubjectsRotation) {
    WorldEntity subject;
    // Lies away from the event point, so that x 1 and not 9 proves which position was used.
    subject.transform.position = Vec4{9.0f, 0.0f, 0.0f, 1.0f};
    // A quarter turn about y, easy to tell from the identity.
    subject.transform.rotation = Quat{0.0f, 0.7071068f, 0.0f, 0.7071068f};
    TrackedRecordA event;
    event.secondHandle = subject.GetHandle();
    event.eventPoint = Vec4{1.0f, 2.0f, 3.0f, 1.0f};
    HandleAndTransform out;
    event.GetPosition(&out);
    EXPECT_FLOAT_EQ(out.transform.position.x, 1.0f);
    EXPECT_FLOAT_EQ(out.transform.position.z, 3.0f);
    EXPECT_FLOAT_EQ(out.transform.rotation.y, 0.7071068f);
    EXPECT_FLOAT_EQ(out.transform.rotation.w, 0.7071068f);
}

TEST(TrackedRecord, AFreshRecordBReportsTheIdentityAndAFreshRecordCNoKind) {
    const TrackedRecordB b;
    // A w of 1 belongs to the identity; zeroed storage would give 0.
    EXPECT_FLOAT_EQ(b.reportedPosition.transform.position.w, 1.0f);
    EXPECT_FLOAT_EQ(b.reportedPosition.transform.rotation.w, 1.0f);
    const TrackedRecordC c;
    EXPECT_EQ(c.kind, 0) << "applying it sets the entry's kind";
}

}  // namespace
