/*
 * Tests the start-up data loader from JSON text to typed lookups, and the ways a load is refused.
 * The fixture builds a service with a key hash and wraps Load with fixed parameters, so a test
 * supplies only the text and, where it matters, the buffer size or depth limit. Members are looked
 * up by hashed name, and each successful load is released by the test that made it.
 */
#include "engine/data/data_loader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/name_hash.h"

namespace {

// Serves both as the service's key hash and, through Key, as the tests' own; lookups match only
// because the two are the same function.
uint64_t Fnv(const char* text, size_t length) {
    return HashName64(text, length);
}

uint64_t Key(const std::string& name) {
    return Fnv(name.data(), name.size());
}

class DataLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartupDataService::Construct(&service_);
        // Needed before any load: a service without a key hash refuses even good text, as a test
        // below shows.
        StartupDataService::SetKeyHash(&service_, &Fnv);
    }
    StartupData* Load(const std::string& text, size_t bufferSize = 0, uint32_t maxDepth = 256) {
        // A bufferSize of 0 stands for the text's own length, so a test that wants a cut or padded
        // buffer passes its size.
        StartupDataLoadParams params = {
            nullptr, "test.json", text.data(),      bufferSize ? bufferSize : text.size(),
            8192,    maxDepth,    {1, 1, 71, 0, 1}, false};
        return StartupDataService::Load(&service_, params);
    }
    StartupDataService service_;
};

TEST_F(DataLoaderTest, TypedGettersReadMembersAndFallBackOtherwise) {
    StartupData* data = Load(R"({"flag": true, "count": 12, "scale": 0.5, "name": "town",
        "big": 5000000000, "nested": {"inner": -3}, "list": [1, "two"], "nothing": null, "count": 13})");
    ASSERT_NE(data, nullptr);
    const PropertyTree& root = data->root;
    EXPECT_TRUE(root.GetBool(Key("flag"), false));
    EXPECT_EQ(root.GetInt(Key("count"), 0), 13);  // the later duplicate wins
    // Above 2147483647, so this fails if integers are narrowed to 32 bits anywhere on the way.
    EXPECT_EQ(root.GetInt(Key("big"), 0), 5000000000);
    EXPECT_DOUBLE_EQ(root.GetFloat(Key("scale"), 0.0), 0.5);
    // An integer reads as a float, but not the reverse: asking for scale as an integer below gives
    // the default 7.
    EXPECT_DOUBLE_EQ(root.GetFloat(Key("count"), 0.0), 13.0);
    EXPECT_STREQ(root.GetText(Key("name"), "-"), "town");
    // Wrong kinds and missing keys give the call's default.
    EXPECT_EQ(root.GetInt(Key("scale"), 7), 7);
    // The stored 13 is not taken as true, since numbers do not convert to bool.
    EXPECT_FALSE(root.GetBool(Key("count"), false));
    EXPECT_STREQ(root.GetText(Key("missing"), "-"), "-");
    EXPECT_EQ(root.GetInt(Key("nothing"), 4), 4);
    EXPECT_EQ(root.GetTree(Key("name")), nullptr);

    const PropertyTree* nested = root.GetTree(Key("nested"));
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(nested->GetInt(Key("inner"), 0), -3);
    const PropertyTree* list = root.GetTree(Key("list"));
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->IsList());
    ASSERT_EQ(list->Count(), 2u);
    // List elements are reached by position through the same getters that take hashed names on an
    // object.
    EXPECT_EQ(list->GetInt(0, 0), 1);
    EXPECT_STREQ(list->GetText(1, ""), "two");
    EXPECT_EQ(list->At(2), nullptr);
    // 71 is the third of the option values the fixture passes, so the loaded data carries the
    // load's options with it.
    EXPECT_EQ(data->options[2], 71u);
    EXPECT_STREQ(data->path, "test.json");
    StartupDataService::Release(data);
}

// Each key given twice in one object is named in one line, at whatever depth; the last wins.
TEST_F(DataLoaderTest, AKeyGivenTwiceInOneObjectIsNamedAndTheLastIsUsed) {
    // Has to exist before the load, because the line is logged while the text is read.
    ScopedLogCapture capture;
    StartupData* data =
        Load(R"({"world": {"seed": 1, "seed": 2}, "name": "a", "list": [{"k": 1}, {"k": 2}]})");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->root.GetTree(Key("world"))->GetInt(Key("seed"), 0), 2);
    std::vector<std::string> lines;
    for (const LogLine& line : capture.Lines()) lines.push_back(line.text);
    // Comparing the whole list also proves that "k" draws no line: it appears twice, but in two
    // separate objects.
    EXPECT_EQ(
        lines,
        std::vector<std::string>{
            "start-up data test.json: \"seed\" is given more than once in one object; the last one is used"});
    StartupDataService::Release(data);
}

TEST_F(DataLoaderTest, BadTextGivesNullAndCountsTheFailure) {
    // The array and the bare number are valid JSON; they are refused because the root must be an
    // object.
    const std::vector<std::string> bad = {"", "{", "[1, 2]", "42", R"({"a": 1} trailing)", R"({"a": })"};
    for (const std::string& text : bad) EXPECT_EQ(Load(text), nullptr) << text;
    // Each bad text counts once, so six refusals give 6 while the load count stays at 0.
    EXPECT_EQ(service_.failureCount, static_cast<int32_t>(bad.size()));
    EXPECT_EQ(service_.loadCount, 0);

    StartupDataService noHash;
    StartupDataService::Construct(&noHash);
    // The text is a valid empty object, which leaves the missing key hash as the reason for the
    // refusal.
    StartupDataLoadParams params = {nullptr, "x", "{}", 2, 8192, 256, {}, false};
    EXPECT_EQ(StartupDataService::Load(&noHash, params), nullptr);
}

TEST_F(DataLoaderTest, TextEndsAtFirstNulOrAtTheBufferSize) {
    // Eight characters of text followed by 64 NULs; the padding must not be taken for trailing
    // text.
    std::string padded = std::string(R"({"a": 1})") + std::string(64, '\0');
    StartupData* data = Load(padded, padded.size());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->root.GetInt(Key("a"), 0), 1);
    StartupDataService::Release(data);
    // A buffer without a NUL is read only up to its size: a text cut there is refused.
    std::string full = R"({"a": 12345})";
    // Leaves 9 of the 12 characters, ending after 123. The rest still lies in memory behind the
    // cut, so a loader reading past the given size would wrongly succeed.
    EXPECT_EQ(Load(full, full.size() - 3), nullptr);
}

TEST_F(DataLoaderTest, LimitsOnNestingAndTextLengthAreErrors) {
    std::string deep;
    // Builds 20 nested objects around a 1, which a depth limit of 10 refuses and one of 30
    // accepts.
    for (int i = 0; i < 20; ++i) deep += R"({"n": )";
    deep += "1";
    for (int i = 0; i < 20; ++i) deep += "}";
    EXPECT_EQ(Load(deep, 0, 10), nullptr);
    StartupData* data = Load(deep, 0, 30);
    ASSERT_NE(data, nullptr);
    StartupDataService::Release(data);
    // Far deeper than any stack recursion could take: refused, not a crash.
    std::string veryDeep = std::string(200000, '[') + std::string(200000, ']');
    EXPECT_EQ(Load("{\"a\": " + veryDeep + "}"), nullptr);

    // The 9000 characters exceed the 8192 in the fixture's load parameters.
    std::string longText = "{\"t\": \"" + std::string(9000, 'x') + "\"}";
    EXPECT_EQ(Load(longText), nullptr);
}

}  // namespace
