/*
 * Feeds small JSON scripts to StartupScript and checks which natives it calls, with which values
 * and in which frame. The natives filed here write what they receive into g_calls and g_points, so
 * a test can look at a call after it has ended. A test loads a script through the fixture, may run
 * frames by number, and then reads those lists, the counts from StartupScript::Read or the
 * captured log. SetUp empties g_calls but not g_points, and TearDown resets the start-up script.
 */
#include "engine/script/startup_script.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/name_hash.h"
#include "engine/data/tests/json_data.h"
#include "engine/script/script_arg_reader.h"
#include "engine/script/script_native.h"
#include "engine/script/script_values.h"
#include "engine/world/transform.h"

namespace {

constexpr uint64_t kRecordingNative = 0x5c1d000000000201;
constexpr uint64_t kReportingNative = 0x5c1d000000000202;
constexpr uint64_t kPointNative = 0x5c1d000000000203;
constexpr uint64_t kUnfiledNative = 0x5c1d0000000002ff;

std::vector<std::vector<uint64_t>> g_calls;

uint64_t* RecordArguments(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t) {
    const auto count = static_cast<uint32_t>(passed);
    // Copies the raw values, so they can be compared after the call. An address among them may by
    // then point to a released value and must not be followed.
    g_calls.emplace_back(values, values + count);
    *out = 0;
    return out;
}

// Reads an entity nobody has and says so.
uint64_t* ReportMissingEntity(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 1);
    // The 1 asks for a report when the id names no entity, which StartupScript then counts as a
    // reported error.
    ScriptArgReader::ReadEntity(&reader, 1, ScriptArgAdvance);
    return ScriptArgReader::Answer(&reader, out, 0);
}

// What a native reads of a point argument: as a vector and as a transform.
struct PointRead {
    // Both reads are kept as copies, because the transform behind the argument is released when
    // the call ends.
    Vec4 vector;
    Transform transform;
    size_t liveValues;
};
std::vector<PointRead> g_points;

uint64_t* ReadPointArgument(uint64_t* out, uint64_t passed, const uint64_t* values, uint64_t context) {
    ScriptArgReader reader{};
    ScriptArgReader::Open(&reader, passed, values, context, 1);
    PointRead read{};
    // Peeks, so that the object read below gets the same argument.
    ScriptArgReader::ReadVector(&reader, &read.vector, ScriptArgPeek);
    // A null here means the argument is no held box; the transform then keeps its zeros.
    if (const auto* transform =
            static_cast<const Transform*>(ScriptArgReader::ReadObjectValue(&reader, ScriptArgAdvance)))
        read.transform = *transform;
    read.liveValues = ScriptValues::Count();
    g_points.push_back(read);
    return ScriptArgReader::Answer(&reader, out, 0);
}

// These stand at namespace scope, so they are filed before a test makes the first lookup, after
// which the registry accepts no more.
const ScriptNativeRegistration kRecording{kRecordingNative, &RecordArguments};
const ScriptNativeRegistration kPointReading{kPointNative, &ReadPointArgument};
const ScriptNativeRegistration kReporting{kReportingNative, &ReportMissingEntity};

class StartupScriptTest : public ::testing::Test {
protected:
    void SetUp() override { g_calls.clear(); }
    void TearDown() override { StartupScript::Reset(); }
    // Returns how many calls were accepted. It uses EXPECT because a gtest ASSERT returns without
    // a value and cannot stand in a function that returns one; the null check after it is
    // therefore needed.
    int32_t Load(const std::string& text) {
        const PropertyTree* root = data_.Load(text);
        EXPECT_NE(root, nullptr);
        return root != nullptr ? StartupScript::Load(*root) : 0;
    }
    JsonData data_;
};

TEST_F(StartupScriptTest, ArgumentsPassAsScriptValuesAndCallsRunInTheirFrameInListOrder) {
    ASSERT_EQ(Load(R"({"script": [
        {"frame": 3, "native": "0x5c1d000000000201", "arguments": [-2, 0.5, true, "watch", "0x10"]},
        {"frame": 2, "native": "0x5c1d000000000201", "arguments": [7]},
        {"frame": 3, "native": "0x5c1d000000000201"}]})"),
              3);
    StartupScript::RunFrame(1);
    EXPECT_TRUE(g_calls.empty());
    // Frame 3 runs before frame 2 here: a call belongs to its frame number, not to how far the
    // script has come. The first and third items run, in list order.
    StartupScript::RunFrame(3);
    ASSERT_EQ(g_calls.size(), 2u);
    // Each kind has its own form in the 64-bit slot: -2 is sign-extended, 0.5 is its float bits in
    // the low half, true is 1, "watch" is hashed, and "0x10" is taken as the number 16.
    const std::vector<uint64_t> first = {static_cast<uint64_t>(-2), std::bit_cast<uint32_t>(0.5f), 1,
                                         HashName64("watch"), 0x10};
    EXPECT_EQ(g_calls[0], first);
    EXPECT_TRUE(g_calls[1].empty());
    StartupScript::RunFrame(2);
    ASSERT_EQ(g_calls.size(), 3u);
    EXPECT_EQ(g_calls[2], std::vector<uint64_t>{7});
    StartupScript::RunFrame(3);  // a frame that comes again calls again, as a script would
    // Two calls in frame 3, one in frame 2 and two more when frame 3 comes again: 2 + 1 + 2 = 5.
    EXPECT_EQ(StartupScript::Read().made, 5u);
    EXPECT_EQ(StartupScript::Read().unknown, 0u);
}

// A point passes as a transform the script side holds for the one call: the native reads its
// position as a vector or a transform with no rotation, and the value is gone after the call.
TEST_F(StartupScriptTest, APointArgumentIsATransformHeldForTheCall) {
    // The fixture leaves this list alone, so points from an earlier run would upset the sizes
    // checked below.
    g_points.clear();
    ASSERT_EQ(Load(R"({"script": [{"frame": 1, "native": "0x5c1d000000000203", "arguments": [[-13, 0.5, 2]]},
                                  {"frame": 1, "native": "0x5c1d000000000201", "arguments": [4, [1, 2, 3]]}]})"),
              2);
    const size_t before = ScriptValues::Count();
    StartupScript::RunFrame(1);
    ASSERT_EQ(g_points.size(), 1u);
    const PointRead& read = g_points[0];
    EXPECT_EQ(read.vector.x, -13.0f);
    EXPECT_EQ(read.vector.y, 0.5f);
    EXPECT_EQ(read.vector.z, 2.0f);
    EXPECT_EQ(read.transform.position.w, 1.0f);
    EXPECT_EQ(read.transform.position.x, -13.0f);
    EXPECT_EQ(read.transform.rotation.w, 1.0f);
    EXPECT_EQ(read.transform.rotation.y, 0.0f);
    // While the native runs, one more value is live: the point itself.
    EXPECT_EQ(read.liveValues, before + 1);
    EXPECT_EQ(ScriptValues::Count(), before) << "the point is released after its call";
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0][0], 4u) << "other arguments keep their places";
    EXPECT_NE(g_calls[0][1], 0u);
    StartupScript::RunFrame(1);  // a second call holds a point of its own again
    ASSERT_EQ(g_points.size(), 2u);
    EXPECT_EQ(g_points[1].vector.x, -13.0f);
}

TEST_F(StartupScriptTest, UnknownNativesAndReportedErrorsAreCountedAndSaid) {
    // Set up before Load and RunFrame, so that the lines they log land in it.
    ScopedLogCapture capture;
    Load(R"({"script": [{"frame": 0, "native": "0x5c1d0000000002ff"},
                        {"frame": 0, "native": "0x5c1d000000000202", "arguments": [999]}]})");
    StartupScript::RunFrame(0);
    const StartupScript::Counts counts = StartupScript::Read();
    // The call whose native was not found is counted as made too, so this is 2 and not 1.
    EXPECT_EQ(counts.made, 2u);
    EXPECT_EQ(counts.unknown, 1u);
    EXPECT_EQ(counts.reported, 1u);
    bool said = false;
    for (const LogLine& line : capture.Lines())
        said = said || line.text.find("start-up script: native 0x5c1d000000000202 reported") == 0;
    EXPECT_TRUE(said);
    EXPECT_EQ(FindScriptNative(kUnfiledNative), nullptr);

    // A new script starts its counts afresh.
    Load(R"({"script": []})");
    EXPECT_EQ(StartupScript::Read().made, 0u);
}

TEST_F(StartupScriptTest, AnItemThatIsNoCallIsLeftOutWithItsReason) {
    ScopedLogCapture capture;
    const struct {
        const char* item;
        const char* why;
    } cases[] = {
        {R"(5)", "it is no object"},
        {R"([{"frame": 1}])", "it is no object"},
        {R"({"native": "0x5c1d000000000201"})", "no frame of 0 or more"},
        {R"({"frame": -1, "native": "0x5c1d000000000201"})", "no frame of 0 or more"},
        {R"({"frame": 1})", "and no native"},
        {R"({"frame": 1, "native": "0x5c1d000000000201", "arguments": 4})", "not a list of at most 10"},
        {R"({"frame": 1, "native": "0x5c1d000000000201", "arguments": [1,2,3,4,5,6,7,8,9,10,11]})",
         "not a list of at most 10"},
        {R"({"frame": 1, "native": "0x5c1d000000000201", "arguments": [[1]]})",
         "no number, flag, text or point"},
        {R"({"frame": 1, "native": "0x5c1d000000000201", "arguments": [[1, "a", 2]]})",
         "no number, flag, text or point"},
    };
    // The faulty item goes first and a good call follows it. A result of 1 shows that only the bad
    // item is dropped, and the log must name it as call 0.
    for (const auto& c : cases) {
        const std::string text =
            std::string(R"({"script": [)") + c.item + R"(, {"frame": 1, "native": "0x5c1d000000000201"}]})";
        EXPECT_EQ(Load(text), 1) << c.item;
        bool said = false;
        for (const LogLine& line : capture.Lines())
            said =
                said || (line.channel == 1 && line.text.find("start-up script: call 0 is left out: ") == 0 &&
                         line.text.find(c.why) != std::string::npos);
        EXPECT_TRUE(said) << c.item;
    }
    // The limit from its other side: 11 arguments are refused above, 10 pass.
    EXPECT_EQ(
        Load(
            R"({"script": [{"frame": 1, "native": "0x5c1d000000000201", "arguments": [1,2,3,4,5,6,7,8,9,10]}]})"),
        1)
        << "ten arguments are taken";
    EXPECT_EQ(Load(R"({"script": 3})"), 0);
    EXPECT_TRUE(capture.Contains("start-up script: \"script\" is not a list; no native is called"));
    EXPECT_EQ(Load(R"({"objects": []})"), 0) << "no script, no calls";
}

}  // namespace
