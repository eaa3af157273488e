/*
 * Checks that script natives are registered and that each one writes its result and closes its
 * reader, with no player set. Three views of the set are used: a fixed hash list, the registry's
 * own linked list at run time, and hashes picked out of the source tree by regular expressions.
 * The fixed list also gets checks on result values and reports, the registry walk reaches natives
 * the list leaves out, and the source scan finds a filing that did not reach the registry. The
 * scan reads files from disk, so the tree must be present where the test runs.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/assert.h"
#include "engine/script/script_harness.h"
#include "engine/script/script_native.h"
#include "engine/world/world.h"

namespace {

// Every native the game files: the override natives, the message natives, the player natives,
// the dampening natives and the family-A natives.
const std::vector<uint64_t> kNatives = {
    0x8f0ffb08cbd94ea8, 0x9f00d96cf0678882, 0x1babb76a12d9a47f, 0x708baf8551f92df3, 0x757442ec4f08b168,
    0xeb17d4371d195a54, 0x77c9c1e7b36960ac, 0xb9007ddad38b615e, 0x9129f073adb0c194, 0xe5c9e0c4bdff18d7,
    0x1e0fbb6fb094d2f6, 0xb1c119e006094e2b, 0x1910ae773896a5be, 0x5cc92c34312003dc, 0xfa5cd10ed7c38f90,
    0x6b4f1741f9766517, 0x1e5b0facd2630706, 0x59cd44a36b249b9a, 0x3d4ef9dd1a92c851, 0xc4abcf8613b8f8f4,
    0x0120c69a9c6636a1, 0x1a48f24c15ef8f24, 0xf951e7215a3024ae, 0x36ef6aa9f9e0a4eb, 0x741b1c9a1d2dbb86,
    0xc1662c5c1a71bf35, 0xed65f7da3e98a4e4, 0x40d78c749b5e657c, 0x91d9fe1a32ca5e84, 0xf8493b2642431107,
    0xa10c067fac345c73, 0xcbfbb800b3a5e09b, 0x444222227fd23585, 0x3f3f6adec84c23de, 0xf8a8707243f3f137,
    0x266db14768c3f6e1, 0xbcda1aaa78fa119b, 0x54fdd565d5b2b753, 0x149220e3895a0474, 0xaea5565984be9724,
    0xdf001caa8d781782, 0x24b5a3ceb0989c47, 0x01c3fdf60ef4f24f, 0x0323d4ef97d441ce, 0x76d37d6be91f80cc,
    0xee262f8bf1cb4dad, 0x983cf5d505b964dd, 0x263df8111feea554, 0xd6cb89eadc057032, 0x96d169973679328f,
    0xfd5e9794bf909db7, 0xf5365a3ceffd87da, 0x0e30b9026e215a19, 0x1fed2e161a983caa, 0x30c31ae6153f38be,
    0x5b3959eb5d9d7ad5, 0x21952f5401add350, 0x98edf704ef3ad127, 0x3c1904a72065137f, 0x370b751b96b56f64,
    0x79cde34f1bbd224c, 0xe493d2a2d011aa6f, 0x925c597d07d1b7f7, 0x4ec8b52901b0963e, 0x33af62ee5873eb19,
    0x9cb87f88f40baade, 0x2487693cabb430e3, 0xf350c57a3cd702e8, 0x83205bd96da289c9, 0x6097e8791074368b,
    0x09ec394c29b84975, 0x0a438c71a8c46ec1, 0x70903618171d7342, 0x32da7092ccf9ea72, 0xe4f826c267436d9a,
    0xfd75b7c78938b668, 0xa9d67ce6310cf2e5, 0x7f1c648607cfba85, 0x936f86440d8b105f, 0x6b31ace5cc1154df,
    0x7104437b9abaae95, 0xff5843852b34a01d, 0x986275953b6975f3, 0xfda96582675ae894, 0xd80dc4c05d01069e,
    0x336d27c4133947be, 0x112eb79e6c6401b0, 0x8c4b782996966cd7, 0xa0aad27e59cb4173, 0x894b5a746adffe44,
    0x925152886800eab4, 0xcd0a5fc9f72986c7, 0x3679bc2d53b3b4dd, 0xadd1eb76f16239a3, 0xf9d10a08e573dcd3,
    0x9f00649af7b1e3b0, 0x29c858640ff6881f, 0xa78486d2e14ab9c7, 0x69d1d601f7eeed7a, 0xfe02a2e481a26d3a,
    0x53d208a437de542c, 0x7c990612487d8d1d, 0x53f0052cb592264d, 0x905959798d2c672b, 0xad442f4a21ac39ba,
    0xa92c615e2da4ff2b, 0xc404d23ccba36b9c, 0xe32d9c4098e39695, 0xaf21f7e57dc2c888,
};

// The one native that answers a value object even without the player: a new zero vector.
constexpr uint64_t kVectorNative = 0x01c3fdf60ef4f24f;

}  // namespace

// The count may exceed the list, because other natives can be filed in the same program. A native
// missing from the list does not fail this test.
TEST(NativeRegistry, EveryFiledHashIsFoundAndTheStartUpCheckPasses) {
    ScopedAssertThrow assertThrow;
    EXPECT_GE(CheckScriptNatives(), kNatives.size());
    for (uint64_t hash : kNatives) EXPECT_NE(FindScriptNative(hash), nullptr) << std::hex << hash;
}

// The player is a global pointer that another test may have set, so it is cleared before any call.
// Each hash is then called with no arguments and with ten ids that name nothing.
TEST(NativeRegistry, WithoutAPlayerEveryNativeWritesItsResultAndClosesItsReaderAlsoAfterReports) {
    SetPlayerCharacter(nullptr);
    const std::vector<std::vector<uint64_t>> argumentSets = {
        {},
        {0xdead0001, 0xdead0002, 0xdead0003, 0xdead0004, 0xdead0005, 0xdead0006, 0xdead0007, 0xdead0008,
         0xdead0009, 0xdead000a},
    };
    for (uint64_t hash : kNatives) {
        for (const std::vector<uint64_t>& arguments : argumentSets) {
            SCOPED_TRACE(testing::Message() << std::hex << hash << " with " << arguments.size());
            const ScriptCallRecord call = ScriptHarness::Call(hash, arguments);
            ASSERT_TRUE(call.found);
            EXPECT_TRUE(call.resultWritten);
            EXPECT_TRUE(call.ReaderClosedProperly());
            // This native's result refers to a value object, so it cannot be held against 0 like
            // the others. The number of values handed out is checked instead.
            if (hash == kVectorNative) {
                EXPECT_EQ(call.values.size(), 1u);
            } else {
                EXPECT_EQ(call.result, 0u);
            }
            for (const ScriptReport& report : call.reports) {
                // The next line reads the first value, so an empty report has to end the test
                // here.
                ASSERT_FALSE(report.values.empty());
                EXPECT_GE(report.values[0].integer, 1);  // the 1-based position
            }
        }
    }
}

// Whatever its arguments, every filed native ends the one way: its result written, then its
// reader (when it opened one) closed once. Without a world or a player each takes an early path.
TEST(NativeRegistry, EveryFiledNativeWritesItsResultBeforeItClosesItsReader) {
    SetPlayerCharacter(nullptr);
    CheckScriptNatives();
    size_t called = 0;
    // Reads node->next only after both calls on the node, so a native must not remove its own
    // registration while it runs.
    for (const NameRegistryNode* node = NameRegistry::First(); node != nullptr; node = node->next) {
        // The parentheses in the second list make ten copies of one id. Braces would make a list
        // of two numbers, 10 and the id.
        for (const std::vector<uint64_t>& arguments :
             {std::vector<uint64_t>{}, std::vector<uint64_t>(10, 0xdead0001)}) {
            SCOPED_TRACE(testing::Message() << std::hex << node->hash << " with " << arguments.size());
            const ScriptCallRecord call = ScriptHarness::Call(node->hash, arguments);
            ASSERT_TRUE(call.found);
            EXPECT_TRUE(call.resultWritten);
            EXPECT_TRUE(call.ReaderClosedProperly());
        }
        ++called;
    }
    // Counts each hash once, not once per argument list. A chain that breaks off early would leave
    // this short of the registry's own count.
    EXPECT_EQ(called, NameRegistry::NodeCount());
}

// The game's sources and headers outside tests/ and the folders outside the program.
std::vector<std::string> GameSources() {
    namespace fs = std::filesystem;
    // Holds whole file texts without their paths. Their order is that of the directory iterator,
    // which is unspecified, so callers must not depend on it.
    std::vector<std::string> sources;
    const fs::path root(GAME_SOURCE_DIR);
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        // The folder tests below look at the path under the root only, so the place where the tree
        // is checked out cannot exclude files by accident.
        const std::string relative = fs::relative(entry.path(), root).string();
        const std::string extension = entry.path().extension().string();
        if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h") ||
            relative.find("/tests/") != std::string::npos)
            continue;
        // rfind with position 0 is a prefix test. "build" has no slash and so also drops a folder
        // such as build-debug, whereas "engine/" drops that folder alone.
        bool outside = false;
        for (const char* folder : {"build", "bench/", "fuzz/", "tools/", "engine/"})
            outside = outside || relative.rfind(folder, 0) == 0;
        if (outside) continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        sources.push_back(text.str());
    }
    return sources;
}

// The hashes the game's sources file natives under: each registration names its hash, as a
// literal or a named constant of the sources, beside the native's address.
std::set<uint64_t> HashesFiledInSources() {
    // Matches from the type name to the first semicolon. [^;] also matches line breaks, so a table
    // spread over several lines, like g_natives[] = {{kFloatNative, &AnswerOnePointZero}, ...};,
    // is one match.
    const std::regex declaration(R"(ScriptNativeRegistration\s+\w+(\[\])?\s*(=\s*)?[({][^;]*;)");
    // Group 1 is the hash as written: for {kFloatNative, &AnswerOnePointZero} it is kFloatNative.
    // The & is what tells a registration pair from other comma-separated text.
    const std::regex pair(R"((0x[0-9a-fA-F]+|\w+)\s*,\s*&\w+)");
    // Wants this exact spelling, single spaces and a plain hexadecimal literal included. A
    // constant written in another way stays out of the map, and a registration that names it fails
    // the check further down.
    const std::regex constant(R"(constexpr uint64_t (\w+) = (0x[0-9a-fA-F]+);)");
    const std::vector<std::string> sources = GameSources();
    // All files are read for constants before any registration is looked at, since a registration
    // may use a constant from a file that comes later. The key is the bare name, so names must not
    // repeat with different values.
    std::map<std::string, uint64_t> constants;
    for (const std::string& source : sources)
        for (std::sregex_iterator c(source.begin(), source.end(), constant), end; c != end; ++c)
            constants[(*c)[1].str()] = std::stoull((*c)[2].str(), nullptr, 16);
    std::set<uint64_t> hashes;
    for (const std::string& source : sources) {
        for (std::sregex_iterator d(source.begin(), source.end(), declaration), end; d != end; ++d) {
            // The inner iterator keeps pointing into the text it searches. d->str() returns a
            // temporary, so it needs a name that lives as long as the loop.
            const std::string body = d->str();
            for (std::sregex_iterator p(body.begin(), body.end(), pair); p != end; ++p) {
                const std::string hash = (*p)[1].str();
                if (hash.rfind("0x", 0) == 0) {
                    hashes.insert(std::stoull(hash, nullptr, 16));
                } else {
                    EXPECT_EQ(constants.count(hash), 1u) << hash << " names no constant of the sources";
                    // For an unknown name the lookup inserts 0, which lets the scan finish. The
                    // expectation above has failed the test by then.
                    hashes.insert(constants[hash]);
                }
            }
        }
    }
    return hashes;
}

TEST(NativeRegistry, EveryNativeFiledInTheSourcesIsFoundAtRunTime) {
    const std::set<uint64_t> hashes = HashesFiledInSources();
    // Without this floor, patterns that had stopped matching would give an empty set and the loop
    // below would pass without checking a thing.
    ASSERT_GE(hashes.size(), kNatives.size()) << "the scan found too few filings under " << GAME_SOURCE_DIR;
    for (uint64_t hash : hashes) EXPECT_NE(FindScriptNative(hash), nullptr) << std::hex << hash;
    // At most, not equal: the registry can also hold filings from places the scan skips, such as
    // test files.
    EXPECT_LE(hashes.size(), CheckScriptNatives());
}
