/*
 * Checks settings filed by entity, the casts and body state of the actor classes, and the keyed
 * report list. Settings are reached in two steps: Find gives an id and Get turns it into a record,
 * with kNone giving null. The settings table is shared, so the tests that use it reset it both
 * before and after.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/actors/actor_entity.h"
#include "engine/actors/actor_settings.h"
#include "engine/actors/actor_state.h"
#include "engine/actors/secondary_actor.h"
#include "engine/core/report_list.h"

namespace {

TEST(ActorRecordsTest, SettingsAreFoundByTheirEntityWhileItLives) {
    ActorSettings::Reset();
    auto a = std::make_unique<WorldEntity>();
    auto b = std::make_unique<WorldEntity>();
    EXPECT_EQ(ActorSettings::Find(a.get()), ActorSettings::kNone);
    EXPECT_EQ(ActorSettings::Get(ActorSettings::kNone), nullptr);
    ASSERT_TRUE(ActorSettings::Set(a.get(), {{1, 2, 3}, {4, 5, 6}}));
    ASSERT_TRUE(ActorSettings::Set(b.get(), {{7, 8, 9}, {}}));
    // Replacing must reuse a's id: with two entities filed the ids are 0 and 1, so Get(2) below
    // still has to be null.
    ASSERT_TRUE(ActorSettings::Set(a.get(), {{1, 2, 3}, {4, 5, 60}}));  // replaced, not added
    const ActorSettingsRecord* found = ActorSettings::Get(ActorSettings::Find(a.get()));
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->second.farDistance, 60.0f);
    EXPECT_EQ(ActorSettings::Get(ActorSettings::Find(b.get()))->first.kind, 7u);
    EXPECT_EQ(ActorSettings::Find(nullptr), ActorSettings::kNone);
    EXPECT_FALSE(ActorSettings::Set(nullptr, {}));
    EXPECT_EQ(ActorSettings::Get(2), nullptr) << "no id past the two filed";
    ActorSettings::Reset();
    EXPECT_EQ(ActorSettings::Find(a.get()), ActorSettings::kNone);
}

TEST(ActorRecordsTest, AFullTableRefusesANewEntityButStillReplacesAFiledOne) {
    ActorSettings::Reset();
    std::vector<std::unique_ptr<WorldEntity>> entities;
    // Runs to kCapacity inclusive, which makes one entity more than the table can file.
    for (int32_t i = 0; i <= ActorSettings::kCapacity; ++i)
        entities.push_back(std::make_unique<WorldEntity>());
    for (int32_t i = 0; i < ActorSettings::kCapacity; ++i)
        ASSERT_TRUE(ActorSettings::Set(entities[i].get(), {}));
    EXPECT_FALSE(ActorSettings::Set(entities.back().get(), {}));
    EXPECT_EQ(ActorSettings::Find(entities.back().get()), ActorSettings::kNone);
    // Entity 0 was filed first after the reset and so holds id 0; a replacement in the full table
    // has to keep that id.
    EXPECT_TRUE(ActorSettings::Set(entities[0].get(), {{5, 0, 0}, {}}));
    EXPECT_EQ(ActorSettings::Get(0)->first.kind, 5u);
    ActorSettings::Reset();
}

TEST(ActorRecordsTest, SecondaryActorsBodiesAndActorStatesAreTheirOwnClasses) {
    auto secondary = std::make_unique<SecondaryActor>();
    auto plain = std::make_unique<ActorEntity>();
    EXPECT_EQ(SecondaryActor::Cast(secondary.get()), secondary.get());
    EXPECT_EQ(ActorEntity::Cast(secondary.get()), secondary.get()) << "a secondary actor is an actor";
    EXPECT_EQ(SecondaryActor::Cast(plain.get()), nullptr);
    EXPECT_EQ(SecondaryActor::CastAny(nullptr), nullptr);
    EXPECT_EQ(SecondaryActor::GetEngagedEntity(secondary.get()), nullptr);
    // The engaged entity is set as a handle, and the getter turns it back into the live entity;
    // the default handle gave null above.
    secondary->engaged = plain->GetHandle();
    EXPECT_EQ(SecondaryActor::GetEngagedEntity(secondary.get()), plain.get());
    auto* status = static_cast<SecondaryActorStatus*>(secondary->GetStatusObject());
    // Comparing addresses first shows that the cast pointer really is the status member before
    // Refresh is called through it.
    ASSERT_EQ(status, &secondary->status);
    status->Refresh();
    EXPECT_EQ(secondary->status.refreshCount, 1u);

    EXPECT_FALSE(ActorEntity::IsBodySimulated(plain.get()));
    ActorEntity::SetBodySimulated(plain.get(), true);
    // Repeats a state already set. If hand-overs were counted, the single false below would leave
    // the body simulated.
    ActorEntity::SetBodySimulated(plain.get(), true);
    EXPECT_TRUE(ActorEntity::IsBodySimulated(plain.get()));
    EXPECT_FALSE(ActorEntity::IsBodySimulated(secondary.get()));
    ActorEntity::SetBodySimulated(plain.get(), false);
    EXPECT_FALSE(ActorEntity::IsBodySimulated(plain.get())) << "taken back once, though handed over twice";
    EXPECT_FALSE(ActorEntity::IsBodySimulated(nullptr));

    // The class test runs one way: an ActorState also passes for AttachedStateB, but a plain
    // AttachedStateB does not pass for ActorState.
    ActorState state;
    AttachedStateB controller;
    EXPECT_TRUE(IsOfClass(state.typeRecord, AttachedStateB::Descriptor()))
        << "an actor's state is a controller state";
    EXPECT_TRUE(IsOfClass(state.typeRecord, ActorState::Descriptor()));
    EXPECT_FALSE(IsOfClass(controller.typeRecord, ActorState::Descriptor()));
}

// Ignores its context, so RunAll can hand it the int that is meant for AppendTwo.
void AppendOne(void*, FixedString* text) {
    text->AppendFormat("one\n");
}
// The context must point to an int, since it is read without a null test.
void AppendTwo(void* context, FixedString* text) {
    text->AppendFormat("two %d\n", *static_cast<int*>(context));
}

TEST(ActorRecordsTest, ReportsRunByKeyOrAllInFilingOrder) {
    // Reports may already be filed when this test starts, so it measures from the present count:
    // RunAll must return two more.
    const int32_t before = ReportList::Count();
    ASSERT_TRUE(ReportList::Register(0x1111, &AppendOne));
    ASSERT_TRUE(ReportList::Register(0x2222, &AppendTwo));
    // The refused duplicate must leave the first function in place, which is why the last check
    // still finds "one" in the text.
    EXPECT_FALSE(ReportList::Register(0x1111, &AppendTwo)) << "a key is filed once";
    EXPECT_FALSE(ReportList::Register(0x3333, nullptr));
    int value = 7;
    FixedStringOf<64> text;
    EXPECT_TRUE(ReportList::Run(0x2222, &value, &text));
    EXPECT_STREQ(text.Text(), "two 7\n");
    EXPECT_FALSE(ReportList::Run(0x4444, &value, &text));
    FixedStringOf<64> all;
    EXPECT_EQ(ReportList::RunAll(&value, &all), before + 2);
    // Looks for both lines as one piece, since reports filed earlier may write text before them;
    // finding them joined in this order also proves the filing order.
    EXPECT_NE(std::string(all.Text()).find("one\ntwo 7\n"), std::string::npos);
}

}  // namespace
