// Every module kind filed in the sources must be in the registry at run time: a linker that
// dropped an object file would lose its filing silently, and its slot would build the inert
// base module instead.

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <string>
#include <typeinfo>
#include <vector>

#include "behaviour/behaviour_module.h"
#include "behaviour/behaviour_module_registry.h"
#include "behaviour/tests/source_scan.h"
#include "character/class/character.h"
#include "engine/core/assert.h"

namespace {

// One filing as the source text gives it: the kind's class name as written, and the slot as a
// number, ready to compare with what the registry holds.
struct Filing {
    std::string file;
    std::string kind;
    int32_t slot;
};

// The RegisterBehaviourModule<Kind>(slot) filings of the game's sources.
std::vector<Filing> FilingsInSources() {
    std::vector<Filing> filings;
    // The pattern wants the slot in decimal digits: RegisterBehaviourModule<Foo>(40) gives kind
    // "Foo" and slot 40. A filing whose slot is a named constant does not match, and shows up as a
    // count mismatch in the test below.
    for (const SourceMatch& match : FindInSources(std::regex(R"(RegisterBehaviourModule<(\w+)>\((\d+)\))")))
        filings.push_back({match.file, match.groups[1], std::stoi(match.groups[2])});
    return filings;
}

struct ModuleDeleter {
    void operator()(BehaviourModule* module) const { delete module; }
};
using ModulePointer = std::unique_ptr<BehaviourModule, ModuleDeleter>;

TEST(BehaviourModuleRegistry, EveryFilingInTheSourcesBuildsItsKindAtRunTime) {
    const std::vector<Filing> filings = FilingsInSources();
    // With an empty list the loop below would check nothing and pass, so a scan that finds too
    // little stops the test here.
    ASSERT_GE(filings.size(), 7u) << "the scan found no filings under " << GAME_SOURCE_DIR;
    EXPECT_EQ(CountFiledBehaviourModules(), static_cast<int32_t>(filings.size()));
    for (const Filing& f : filings) {
        SCOPED_TRACE(f.kind + " in " + f.file);
        ASSERT_TRUE(IsBehaviourModuleFiled(f.slot));
        ModulePointer module(BuildBehaviourModule(f.slot));
        ASSERT_NE(module, nullptr);
        // GCC's type names are the length and the name for a class at namespace scope.
        const BehaviourModule& built = *module;
        // The reference to a polymorphic class makes typeid report the built object's real class.
        // A kind Foo must read "3Foo"; a kind moved into a namespace would get a longer mangled
        // name and fail here.
        EXPECT_EQ(typeid(built).name(), std::to_string(f.kind.size()) + f.kind);
        EXPECT_STREQ(GetBehaviourModuleName(f.slot), module->name) << "the kind's own name is its slot's";
    }
}

TEST(BehaviourModuleRegistry, ASlotWithoutAKindBuildsTheInertBaseModuleNamedForItsSlot) {
    ScopedAssertThrow assertThrow;
    // The first buildable slot no kind has filed yet.
    int32_t slot = 1;
    while (slot < 62 && (slot == 12 || IsBehaviourModuleFiled(slot))) ++slot;
    // The search ends at 62 whether or not that slot is free, so this check is what fails once no
    // slot is left.
    ASSERT_FALSE(IsBehaviourModuleFiled(slot));
    ModulePointer module(BuildBehaviourModule(slot));
    ASSERT_NE(module, nullptr);
    const BehaviourModule& built = *module;
    EXPECT_EQ(typeid(built), typeid(BehaviourModule));
    const std::string name = "module " + std::to_string(slot);
    EXPECT_EQ(module->name, name);
    EXPECT_EQ(GetBehaviourModuleName(slot), name);

    Character character;
    // Starts at 1 so that the zero below proves CanActivate wrote it.
    uint64_t value = 1;
    EXPECT_FALSE(module->CanActivate(&character, &value)) << "the inert module never activates";
    EXPECT_EQ(value, 0u);
}

TEST(BehaviourModuleRegistry, NamesAndBuildsOutsideTheBuildableSlots) {
    struct Case {
        int32_t index;
        const char* name;
    };
    // A name does not imply a module: 12 and 63 are named by number though nothing is built there,
    // and -1 has a text of its own, unlike -2.
    const Case cases[] = {{-1, "no module"}, {12, "module 12"},      {62, "module 62"},
                          {63, "module 63"}, {64, "unknown module"}, {-2, "unknown module"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.index);
        EXPECT_STREQ(GetBehaviourModuleName(k.index), k.name);
        // Slot 62 can be built, so only its name is checked.
        if (k.index != 62) {
            EXPECT_EQ(BuildBehaviourModule(k.index), nullptr) << "nothing is built there";
        }
    }
    EXPECT_STREQ(GetBehaviourModuleName(40), "evade host path") << "a filed kind answers with its own name";
}

TEST(BehaviourModuleRegistry, AFilingUnderATakenOrUnbuildableSlotFailsTheCheck) {
    ScopedAssertThrow assertThrow;
    // A usable factory, so that each refusal in the loop can only come from the slot.
    const BehaviourModuleFactory factory = &BuildZeroFilledModule<BehaviourModule>;
    for (int32_t slot : {0, 12, 63, -1}) {
        SCOPED_TRACE(slot);
        EXPECT_THROW(BehaviourModuleRegistration(slot, "spare", factory), AssertionFailure);
    }
    // A slot no kind has filed yet.
    int32_t spare = 1;
    while (spare < 62 && (spare == 12 || IsBehaviourModuleFiled(spare))) ++spare;
    ASSERT_FALSE(IsBehaviourModuleFiled(spare));
    // Here the slot is free and the null factory alone is the reason for the refusal.
    EXPECT_THROW(BehaviourModuleRegistration(spare, "spare", nullptr), AssertionFailure);
    EXPECT_FALSE(IsBehaviourModuleFiled(spare)) << "a refused filing leaves its slot as it was";
}

}  // namespace
