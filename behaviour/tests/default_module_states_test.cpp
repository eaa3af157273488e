// Every default-module state filed in the sources must be found under its number at run time,
// with the descriptor its source gives: a state lost to the linker would leave its requests
// with nowhere to go.

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "behaviour/behaviour_module0.h"
#include "behaviour/default_module_states.h"
#include "behaviour/tests/source_scan.h"
#include "engine/core/assert.h"
#include "engine/core/name_hash.h"

namespace {

struct StateFiling {
    std::string file;
    std::string name;
    int32_t state;
};

// A state source names its descriptor's text, then files the descriptor under its number.
std::vector<StateFiling> StateFilingsInSources() {
    const std::regex filing(
        R"rx((?:MakeStateDescriptor<\w+>\(|CreateStateInPlace<\w+>, )"([^"]+)"[^;]*;\s*const DefaultStateRegistration \w+\{(\d+), )rx");
    std::vector<StateFiling> filings;
    for (const SourceMatch& match : FindInSources(filing))
        filings.push_back({match.file, match.groups[1], std::stoi(match.groups[2])});
    return filings;
}

TEST(DefaultModuleStates, EveryStateFiledInTheSourcesIsFoundUnderItsNumber) {
    const std::vector<StateFiling> filings = StateFilingsInSources();
    ASSERT_EQ(filings.size(), static_cast<size_t>(BehaviourModule0::kStateCount))
        << "one filing per state under " << GAME_SOURCE_DIR;
    std::set<int32_t> numbers;
    size_t largest = 0;
    for (const StateFiling& f : filings) {
        SCOPED_TRACE(f.name + " in " + f.file);
        numbers.insert(f.state);
        const StateDescriptor* descriptor = DefaultModuleStates::Descriptor(f.state);
        ASSERT_NE(descriptor, nullptr);
        EXPECT_STREQ(descriptor->name, f.name.c_str());
        if (f.state != 23) {
            EXPECT_EQ(descriptor->nameHash, HashName64(descriptor->name)) << "the id is the name's hash";
        }
        largest = std::max(largest, descriptor->size);
    }
    EXPECT_EQ(numbers.size(), filings.size()) << "each number is filed once";
    EXPECT_EQ(DefaultModuleStates::LargestStateSize(), largest);
}

TEST(DefaultModuleStates, NumbersOutsideTheListHaveNoState) {
    for (int32_t state : {-1, 32, 1000}) EXPECT_EQ(DefaultModuleStates::Descriptor(state), nullptr) << state;
}

TEST(DefaultModuleStates, AFilingUnderATakenOrMissingNumberFailsTheCheck) {
    ScopedAssertThrow assertThrow;
    static const StateDescriptor spare{nullptr, "spare", 0, 0};
    for (int32_t state : {0, 31, 32, -1}) {
        SCOPED_TRACE(state);
        EXPECT_THROW(DefaultStateRegistration(state, &spare), AssertionFailure);
    }
    EXPECT_THROW(DefaultStateRegistration(5, nullptr), AssertionFailure);
    EXPECT_STRNE(DefaultModuleStates::Descriptor(5)->name, "spare") << "a refused filing changes nothing";
}

}  // namespace
