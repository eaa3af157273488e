/*
 * Calls ObjectFilterCallback with hand-built object records under different switches, and checks
 * both its answer and what it logs or draws on the way. The switches, switch records, object
 * names, view positions, debug text and selection are global, so the fixture clears them around
 * each test and the table test clears them again between its cases. TestObject owns the storage
 * its record points into, so a record is good only while its object lives.
 */
#include "app/frame/object_filter.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/render/debug_draw.h"
#include "engine/world/developer_selection.h"
#include "engine/world/object_records.h"

namespace {

// An object record with the values and tags a case gives it.
struct TestObject {
    // Both vectors are lent to the record by pointer; growing one after Record() may move its
    // storage, so Record() has to be called again before the next use.
    std::vector<ObjectProperty> values;
    std::vector<uint64_t> tags;
    // False gives the record a null table pointer, which is a different input from a table with no
    // entries.
    bool hasTable = true;
    bool hasPosition = false;
    Vec4 position = {};
    uint64_t id = 77;

    // Kept as members because the pointer Record() returns leads to them after the call has ended.
    ObjectPropertyTable table = {};
    EngineObjectRecord record = {};

    // Rebuilds the table and the record from the current fields at each call, so a test can change
    // a field and simply call it again. Repeated calls on one object return the same address with
    // new contents.
    const EngineObjectRecord* Record() {
        table = {values.data(), static_cast<int32_t>(values.size())};
        record = {"crate",
                  id,
                  hasTable ? &table : nullptr,
                  tags.data(),
                  static_cast<int32_t>(tags.size()),
                  hasPosition ? &position : nullptr};
        return &record;
    }
};

class ObjectFilterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetObjectFilterSwitches();
        NamedSwitchRecords::Reset();
        ObjectNames::Reset();
        ViewPositions::Reset();
        DebugDraw::Reset();
        DebugContext::ClearSelection(GetDebugContext());
    }
    // Clearing at the end as well keeps this fixture's switches and registrations from reaching
    // tests outside it.
    void TearDown() override { SetUp(); }
};

// Each row sets its switches first, then shapes a fresh object. Rows that differ in one detail
// show where a rule turns, such as value 0 against value 3 under the same key.
TEST_F(ObjectFilterTest, SwitchesAndTheObjectsTheyAccept) {
    struct Case {
        const char* name;
        std::function<void()> switches;
        std::function<void(TestObject&)> object;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"AllOff", [] {}, [](TestObject&) {}, true},
        {"AllOffNoTable", [] {}, [](TestObject& o) { o.hasTable = false; }, true},
        {"TagAMissing", [] { tagFilterA = 1; }, [](TestObject& o) { o.tags = {kTagB}; }, false},
        {"TagAPresent", [] { tagFilterA = 1; },
         [](TestObject& o) {
             // The wanted tag stands second, so a filter that looked only at the first tag would
             // fail here.
             o.tags = {kTagB, kTagA};
         },
         true},
        {"TagsAAndBBothNeeded", [] { tagFilterA = tagFilterB = 1; }, [](TestObject& o) { o.tags = {kTagA}; },
         false},
        {"TagCFirst", [] { tagFilterC = 1; }, [](TestObject& o) { o.tags = {kTagC1}; }, true},
        {"TagCSecond", [] { tagFilterC = 1; }, [](TestObject& o) { o.tags = {kTagC2}; }, true},
        {"TagCNeither", [] { tagFilterC = 1; }, [](TestObject& o) { o.tags = {kTagA}; }, false},
        {"NotSelected", [] { requireSelected = 1; }, [](TestObject&) {}, false},
        {"Selected",
         [] {
             requireSelected = 1;
             // 77 is the default id of TestObject; the selection is matched by that id.
             DebugContext::AddToSelection(GetDebugContext(), 77);
         },
         [](TestObject&) {}, true},
        {"LabelNamesWithoutNames", [] { labelNames = 1; },
         [](TestObject& o) {
             o.values = {{kValueKeyA, 1}};
         },
         false},
        {"LabelNamesWithOne", [] { labelNames = 1; },
         [](TestObject& o) {
             // One of the name keys is enough, and 5 needs no registered name for the object to be
             // accepted.
             o.values = {{kLabelNameKeys[2], 5}};
         },
         true},
        {"LabelNamesNoTable", [] { labelNames = 1; }, [](TestObject& o) { o.hasTable = false; }, false},
        {"LabelKeyNoTable", [] { labelKey = 1; }, [](TestObject& o) { o.hasTable = false; }, false},
        {"LabelKeyZero", [] { labelKey = 1; },
         [](TestObject& o) {
             // The key is present but its value is 0, which labelKey treats as having no label.
             o.values = {{kLabelValueKey, 0}};
         },
         false},
        {"LabelKeySet", [] { labelKey = 1; },
         [](TestObject& o) {
             o.values = {{kLabelValueKey, 3}};
         },
         true},
        {"PairBCMissingC", [] { requirePairBC = 1; },
         [](TestObject& o) {
             // A does not stand in for the missing C: requirePairBC needs both B and C.
             o.values = {{kValueKeyA, 1}, {kValueKeyB, 1}};
         },
         false},
        {"PairBCBoth", [] { requirePairBC = 1; },
         [](TestObject& o) {
             o.values = {{kValueKeyB, 1}, {kValueKeyC, 2}};
         },
         true},
        {"AOrPairWithA", [] { requireAOrPair = 1; },
         [](TestObject& o) {
             o.values = {{kValueKeyA, 9}};
         },
         true},
        {"AOrPairWithPair", [] { requireAOrPair = 1; },
         [](TestObject& o) {
             o.values = {{kValueKeyB, 1}, {kValueKeyC, 1}};
         },
         true},
        {"AOrPairWithB", [] { requireAOrPair = 1; },
         [](TestObject& o) {
             // Half of the pair without A satisfies neither side of the choice.
             o.values = {{kValueKeyB, 1}};
         },
         false},
        {"BothPairSwitchesWithAOnly", [] { requireAOrPair = requirePairBC = 1; },
         [](TestObject& o) {
             // A alone satisfies requireAOrPair, but requirePairBC still refuses the object:
             // switches that are on must all agree.
             o.values = {{kValueKeyA, 1}};
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, a switch turned on by one row would still be on in the rows after it.
        SetUp();
        c.switches();
        TestObject object;
        c.object(object);
        // The index 4 plays no part here, as no row sets objectFilterIndex.
        EXPECT_EQ(ObjectFilterCallback(object.Record(), 4), c.accepted);
    }
}

TEST_F(ObjectFilterTest, IndexSwitchKeepsOnlyThatObjectAndLogsIt) {
    // Index 0 is a real choice and does not mean that the switch is off.
    objectFilterIndex = 0;
    TestObject object;
    ScopedLogCapture capture;
    // Quiet mode does not keep lines from the capture, which still receives the one checked below.
    SetLogQuiet(true);
    EXPECT_TRUE(ObjectFilterCallback(object.Record(), 0));
    EXPECT_FALSE(ObjectFilterCallback(object.Record(), 1));
    // The largest unsigned index is -1 when read as signed, so it would expose a mix-up with a
    // negative marker.
    EXPECT_FALSE(ObjectFilterCallback(object.Record(), 0xffffffffu));
    SetLogQuiet(false);
    std::vector<LogLine> lines = capture.Lines();
    // Three calls leave one line: only the accepted object is logged.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, 2);
    EXPECT_NE(lines[0].text.find("0 'crate'"), std::string::npos);
}

TEST_F(ObjectFilterTest, SwitchRecordRequiresItsNamedValueWhileOn) {
    NamedSwitchRecord filter = {0};
    // The filter is given the record's address, so changing filter.on below takes effect without
    // registering again.
    NamedSwitchRecords::Register(kFilterRecordKeys[0], kFilterRecordKeys[1], &filter);
    TestObject plain;
    TestObject marked;
    marked.values = {{kFilterRecordValueKey, 0}};  // present is enough, whatever its value
    TestObject noTable;
    noTable.hasTable = false;
    EXPECT_TRUE(ObjectFilterCallback(plain.Record(), 0));
    filter.on = 1;
    EXPECT_FALSE(ObjectFilterCallback(plain.Record(), 0));
    EXPECT_TRUE(ObjectFilterCallback(marked.Record(), 0));
    EXPECT_FALSE(ObjectFilterCallback(noTable.Record(), 0));
    // With the switch on, a null record is refused like one that lacks the value.
    EXPECT_FALSE(ObjectFilterCallback(nullptr, 0));
}

TEST_F(ObjectFilterTest, NameLabelsAreDrawnOnlyNearViewZero) {
    labelNames = 1;
    labelDistance = 10.0f;
    ObjectNames::Register(500, "barrel");
    ViewPositions::Set(0, {100.0f, 0.0f, 0.0f, 1.0f});
    TestObject object;
    // The values are listed against key order on purpose: key 0 must still be drawn first. 500 has
    // a registered name, while 0x1f has none and appears as sixteen hex digits in angle brackets.
    object.values = {{kLabelNameKeys[3], 0x1f}, {kLabelNameKeys[0], 500}};
    object.hasPosition = true;

    // 5 units from view 0, within the distance of 10.
    object.position = {105.0f, 0.0f, 0.0f, 1.0f};
    EXPECT_TRUE(ObjectFilterCallback(object.Record(), 0));
    ASSERT_EQ(DebugDraw::TextCount(), 1u);
    EXPECT_STREQ(DebugDraw::TextAt(0).text, "barrel <000000000000001f>");  // in key order
    EXPECT_EQ(DebugDraw::TextAt(0).colour, 0xffffffffu);

    object.position = {110.0f, 0.0f, 0.0f, 1.0f};  // exactly at the distance: not nearer
    EXPECT_TRUE(ObjectFilterCallback(object.Record(), 0));
    // The count stays at 1 although the object was accepted: distance decides the label, not the
    // answer.
    EXPECT_EQ(DebugDraw::TextCount(), 1u);

    // With no position there is nowhere to draw, yet the object still passes.
    object.hasPosition = false;
    EXPECT_TRUE(ObjectFilterCallback(object.Record(), 0));
    EXPECT_EQ(DebugDraw::TextCount(), 1u);
}

TEST_F(ObjectFilterTest, KeyLabelIsDrawnAtAnyDistance) {
    labelKey = 1;
    TestObject object;
    object.values = {{kLabelValueKey, 0xabc}};
    object.hasPosition = true;
    // A million units out and with no view position set, so a distance test like the one for name
    // labels could not pass unnoticed.
    object.position = {1.0e6f, 0.0f, 0.0f, 1.0f};
    EXPECT_TRUE(ObjectFilterCallback(object.Record(), 0));
    ASSERT_EQ(DebugDraw::TextCount(), 1u);
    EXPECT_STREQ(DebugDraw::TextAt(0).text, "0000000000000abc");
}

}  // namespace
