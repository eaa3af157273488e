// How long an event takes to be heard: the event curves of its name, read at the listener's
// distance from the source over the event's range, filed from the start-up data.

#include <gtest/gtest.h>

#include <string>

#include "engine/core/name_hash.h"
#include "engine/data/tests/json_data.h"
#include "engine/world/entity.h"
#include "knowledge/entries/tracked_record.h"
#include "navigation/event_curve_records.h"
#include "navigation/event_hearing.h"

namespace {

constexpr uint64_t kStep = 0x8b00800e662a0942;

class EventHearingTest : public ::testing::Test {
protected:
    void SetUp() override {
        source_.transform.position = Vec4{6.0f, 0.0f, 8.0f, 1.0f};
        event_.eventEntity = source_.GetHandle();
        event_.eventName = kStep;
        event_.firstFloat = 2.0f;
    }
    void TearDown() override { EventCurveRecords::Reset(); }
    // Files `record` under the step's name; the reason when it is refused, else "".
    std::string File(const std::string& record) {
        json_.Load(record, "curves.json", 4096, 64);
        if (json_.Root() == nullptr) return "no data";
        const char* why = "";
        return EventCurveRecords::AddFromData(kStep, json_.Root(), &why) ? "" : why;
    }
    // The listener stands at the origin, 10 m from the source.
    float RiseTime(bool aware) const { return EventRiseTimeAt(Vec4{0, 0, 0, 1}, &event_, aware); }

    JsonData json_;
    WorldEntity source_;
    TrackedRecordA event_;
};

TEST_F(EventHearingTest, TheRiseTimeIsTheCurveAtTheDistanceOverTheRange) {
    EXPECT_EQ(RiseTime(false), 0.0f) << "no curve: heard at once";
    ASSERT_EQ(File(R"({"unaware": [[0, 1], [10, 6]], "aware": [[0, -3], [10, -1]]})"), "");
    EXPECT_FLOAT_EQ(RiseTime(false), 3.5f) << "10 m over a range of 2 reads the curve at 5";
    EXPECT_EQ(RiseTime(true), 0.0f) << "a negative value is held at 0";
    event_.firstFloat = 0.0f;
    EXPECT_FLOAT_EQ(RiseTime(false), 1.0f) << "no range: read as at the source";
    event_.eventName = 0x0bbbb167d6c2b5cd;
    EXPECT_EQ(RiseTime(false), 0.0f) << "another event's name has no curve";
    event_.eventEntity = EntityHandle{};
    EXPECT_EQ(RiseTime(false), kEventNoTime) << "without a source there is no time";
}

TEST_F(EventHearingTest, TheDataFilesTheCurvesOfANameUntilReleased) {
    ASSERT_EQ(File(R"({"aware": [[0, 0.5]]})"), "");
    EXPECT_EQ(RiseTime(false), 0.0f) << "the unaware curve was left out";
    EXPECT_FLOAT_EQ(RiseTime(true), 0.5f);
    for (const char* bad :
         {R"({"unaware": [[0, 1], [0, 2]]})", R"({"aware": 4})", R"({"aware": [[1, "x"]]})"}) {
        EXPECT_NE(File(bad).find("x ascending"), std::string::npos) << bad;
        EXPECT_FLOAT_EQ(RiseTime(true), 0.5f) << "a refused record leaves what was filed: " << bad;
    }
    EventCurveRecords::Reset();
    EXPECT_EQ(RiseTime(true), 0.0f);
}

}  // namespace
