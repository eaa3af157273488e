/*
 * Drives one module by hand, from building through activation tests, updates, a stop request and a
 * second activation. The small classes below override single queries with plain fields, so each
 * condition can be flipped alone. The character, its knowledge, its component 22 and the module's
 * runner are wired first, because the later calls read them through the character. What the module
 * did is then read back from the character, the runner and the component's notification count.
 */
#include <gtest/gtest.h>

#include "behaviour/behaviour_module_registry.h"
#include "behaviour/modules/behaviour_module_unslotted.h"
#include "character/class/behaviour_state_record.h"
#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/variants/character_variants.h"
#include "components/character_component22.h"
#include "engine/actors/component_table.h"
#include "engine/core/assert.h"
#include "knowledge/character_knowledge.h"

namespace {

class Vetoed : public CharacterVariantE {
public:
    bool IsVetoed() const override { return vetoed; }
    bool vetoed = true;
};

class SeenEntry : public KnowledgeEntryBase {
public:
    bool IsSeen() const override { return seen; }
    bool IsSeenRecently() const override { return recently; }
    bool seen = false;
    bool recently = false;
};

class PrimaryKnowledge : public CharacterKnowledge {
public:
    KnowledgeEntryBase* GetPrimaryEntry() const override { return primary; }
    KnowledgeEntryBase* primary = nullptr;
};

TEST(UnslottedModuleTest, NoSlotBuildsItAndItRunsWhileVetoedWithoutAFreshPrimaryUntilAStopEndsIt) {
    ScopedAssertThrow assertThrow;
    // Slots 0 to 62 must each build something, and since only the base type comes back, the name
    // tells the kinds apart. Slot 12 is passed over, so nothing is shown about it.
    for (int32_t slot = 0; slot < 63; ++slot) {
        if (slot == 12) continue;
        BehaviourModule* built = BuildBehaviourModule(slot);
        ASSERT_NE(built, nullptr);
        EXPECT_STRNE(built->name, BehaviourModuleUnslotted::kName) << slot;
        delete built;
    }

    Vetoed character;
    auto* knowledge = new PrimaryKnowledge;  // the character owns it
    character.knowledge = knowledge;
    SeenEntry primary;
    knowledge->primary = &primary;
    character.componentTable = CharacterComponentTable::Create();
    CharacterComponent22* actions = CharacterComponent22::Create(&character);
    ComponentTable::Set(character.componentTable, 22, actions);
    BehaviourModuleUnslotted module;
    module.owner = &character;
    ASSERT_TRUE(StateRunner::Init(&module.runner, &module, module.GetLargestStateSize(), 0));

    uint64_t value = 0;
    // From this accepted case one condition is changed at a time: a recent primary refuses, then a
    // lifted veto refuses, then a character of another class refuses.
    EXPECT_TRUE(module.CanActivate(&character, &value));
    primary.recently = true;
    EXPECT_FALSE(module.CanActivate(&character, &value)) << "a primary record seen a short while ago";
    primary.recently = false;
    character.vetoed = false;
    EXPECT_FALSE(module.CanActivate(&character, &value));
    Character plain;
    EXPECT_FALSE(module.CanActivate(&plain, &value));

    // Starts from 3 so that the 2 read after activation can only have been written by Activate.
    character.activityMode = 3;
    character.behaviourState = BehaviourStateRecord::Create();
    module.Activate(&character, 0, 0);
    EXPECT_EQ(character.activityMode, 2);
    EXPECT_NE(character.behaviourState->flags & BehaviourStateRecord::kModuleRan, 0u);
    EXPECT_TRUE(module.Update(&character));
    EXPECT_FALSE(module.Update(&plain)) << "nor does it run for another class";
    EXPECT_EQ(actions->notifications, 0u);
    module.OnSwitchRequest(&character, "other", BehaviourModuleUnslotted::kName);
    EXPECT_FALSE(module.Update(&character)) << "the stop state ends it";
    EXPECT_EQ(module.runner.GetCurrentDescriptor()->nameHash, BehaviourModuleUnslotted::kStopStateHash);
    EXPECT_EQ(actions->notifications, 1u);
    EXPECT_FALSE(module.Update(&character));
    EXPECT_EQ(actions->notifications, 1u) << "the stop state is entered once";
    module.Activate(&character, 0, 0);
    StateRunner::Sync(&module.runner);
    EXPECT_TRUE(module.Update(&character)) << "an activation clears the stop request";
    StateRunner::Destroy(&module.runner);
    // Locals die in reverse order, so primary goes before character; clearing the pointer keeps
    // the character's teardown from meeting a dead record.
    knowledge->primary = nullptr;
}

}  // namespace
