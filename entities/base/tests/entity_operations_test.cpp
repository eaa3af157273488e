/*
 * Checks entity handles, the cast from an attached state to an actor state, the building of keyed
 * records, the copying of segment lists and the simulated body report. The record tests fill their
 * targets with 0xcc first, so a field that is not written shows up. The report test swaps the
 * installed world walk for one over its own entities and puts the former one back at the end.
 */
#include "entities/base/entity_operations.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/actors/actor_entity.h"
#include "engine/animation/animation.h"
#include "engine/core/report_list.h"
#include "engine/world/entity_state.h"
#include "entities/base/world_walk_hook.h"

namespace {

TEST(EntityOperationsTest, HandlesAndTheActorStateCast) {
    // Both fields start non-zero, so the checks show that FromEntity clears them for a null
    // entity.
    EntityHandle out{reinterpret_cast<HandleSlot*>(8), 3};
    EntityHandle::FromEntity(&out, nullptr);
    EXPECT_EQ(out.slot, nullptr);
    EXPECT_EQ(out.id, 0);
    auto entity = std::make_unique<WorldEntity>();
    EntityHandle copy;
    // The result of FromEntity feeds straight into Copy, which hands back its destination.
    EXPECT_EQ(EntityHandle::Copy(&*EntityHandle::FromEntity(&out, entity.get()), &copy), &copy);
    EXPECT_EQ(copy, entity->GetHandle());

    ActorState actor;
    AttachedStateB other;
    EXPECT_EQ(Entity::GetActorState(nullptr), nullptr);
    EXPECT_EQ(Entity::GetActorState(entity.get()), nullptr) << "no attached state";
    entity->attachedState = &other;
    EXPECT_EQ(Entity::GetActorState(entity.get()), nullptr) << "a controller state of another class";
    entity->attachedState = &actor;
    EXPECT_EQ(Entity::GetActorState(entity.get()), &actor);
    EXPECT_EQ(Entity::GetActorState(copy), &actor);
    // The state is a local that the entity does not own, so it is detached before the entity is
    // destroyed.
    entity->attachedState = nullptr;
    entity.reset();
    EXPECT_EQ(Entity::GetActorState(copy), nullptr) << "a stale handle";
    EXPECT_FALSE(DefaultOperations::False());
}

TEST(EntityOperationsTest, KeyedRecordsTakeThePresentOptionsFromTheFront) {
    KeyedEntryRecord::Header source{};
    source.bytes[3] = 7;
    source.value = 0xabc;
    KeyedEntryRecord::Options options{};
    // Present options are packed without gaps: entry 2 lands at index 0 and entry 5 at index 1,
    // while entry 6 is left out because its last field is 2.
    options.entries[2] = {22, 220, 1, 1};
    options.entries[5] = {55, 550, 1, 1};
    options.entries[6] = {66, 660, 1, 2};  // a present flag must be exactly 1
    KeyedEntryRecord record;
    std::memset(&record, 0xcc, sizeof record);
    KeyedEntryRecord::Init(&record, &source, nullptr, &options);
    EXPECT_EQ(record.header.bytes[3], 7);
    EXPECT_EQ(record.header.value, 0xabcu);
    EXPECT_EQ(record.word, 0u);
    for (const KeyedEntryRecord::Entry& entry : record.entries) {
        EXPECT_EQ(entry.value, 0u);
        EXPECT_EQ(entry.index, 0u);
        // The weight is the one field of an entry whose starting value is not zero.
        EXPECT_EQ(entry.weight, 1.0f);
    }
    for (uint64_t word : record.words) EXPECT_EQ(word, 0u);
    for (const auto& block : record.blocks)
        for (uint8_t byte : block) EXPECT_EQ(byte, 0);
    EXPECT_EQ(record.keys[0], 22u);
    EXPECT_EQ(record.values[0], 220u);
    EXPECT_EQ(record.keys[1], 55u);
    EXPECT_EQ(record.values[1], 550u);
    // The OR is zero only when key and value are both zero.
    for (int32_t i = 2; i < KeyedEntryRecord::kKeys; ++i)
        EXPECT_EQ(record.keys[i] | record.values[i], 0u) << i;
    EXPECT_EQ(record.blocks[1][31], 0);

    // Dirtied again, so the zero key below must come from this Init, which gets no options.
    std::memset(&record, 0xcc, sizeof record);
    KeyedEntryRecord::Init(&record, &source, nullptr, nullptr);
    EXPECT_EQ(record.keys[0], 0u);

    SegmentList a{};
    // The marks sit away from the front of each array, so a copy that stops early is caught.
    a.segments[14] = {{1, 2, 3, 4}, {5, 6, 7, 8}, 9};
    a.words[1] = 11;
    a.vectors[2] = {1, 1, 1, 1};
    a.tail[2] = 12;
    SegmentList b;
    // The cast to void pointer keeps compilers from warning about memset on a class type.
    std::memset(static_cast<void*>(&b), 0xcc, sizeof b);
    EXPECT_EQ(SegmentList::CopyFrom(&b, &a), &b);
    for (int32_t i = 0; i < SegmentList::kSegments; ++i) {
        EXPECT_EQ(b.segments[i].from, a.segments[i].from) << i;
        EXPECT_EQ(b.segments[i].to, a.segments[i].to) << i;
        EXPECT_EQ(b.segments[i].word, a.segments[i].word) << i;
    }
    EXPECT_EQ(b.words[0], a.words[0]);
    EXPECT_EQ(b.words[1], 11u);
    EXPECT_EQ(b.vectors[2], a.vectors[2]);
    EXPECT_EQ(b.tail[0], 0u);
    EXPECT_EQ(b.tail[2], 12u);
}

// A world of the test's own entities: the walk visits them all.
std::vector<WorldEntity*> g_walked;
uint32_t WalkTestWorld(WorldEntityVisit visit, void* context, std::source_location /*loc*/) {
    for (WorldEntity* entity : g_walked) visit(entity, context);
    return static_cast<uint32_t>(g_walked.size());
}

TEST(EntityOperationsTest, TheSimulatedBodyReportCountsAnimatedSimulatedActors) {
    // Kept for the last line of the test. Without that, later tests would walk this list instead
    // of the world.
    const WorldPoolWalker world = GetWorldPoolWalker();
    ASSERT_NE(world, nullptr) << "the world hands its walk over before main";
    ASSERT_TRUE(SetWorldPoolWalker(&WalkTestWorld));
    ActorEntity animatedSimulated;
    ActorEntity alsoAnimatedSimulated;
    ActorEntity animatedOnly;
    ActorEntity simulatedOnly;
    AnimationComponent animation{};
    Entity::SetAnimationComponent(&animatedSimulated, &animation);
    Entity::SetAnimationComponent(&alsoAnimatedSimulated, &animation);
    Entity::SetAnimationComponent(&animatedOnly, &animation);
    // Two entities have only one of the two properties, and they stand between the two that will
    // have both.
    g_walked = {&animatedSimulated, &animatedOnly, &simulatedOnly, &alsoAnimatedSimulated};

    FixedStringOf<256> text;
    ReportSimulatedBodies(nullptr, &text);
    // No body is simulated yet, so the sum on the last line is the budget alone.
    const std::string none = std::string("simulated bodies: 0\nsimulated body budget: ") +
                             std::to_string(SimulatedBodyBudget) +
                             "\nsimulated bodies and budget: " + std::to_string(SimulatedBodyBudget) + "\n";
    EXPECT_EQ(text.Text(), none);

    ActorEntity::SetBodySimulated(&animatedSimulated, true);
    ActorEntity::SetBodySimulated(&alsoAnimatedSimulated, true);
    ActorEntity::SetBodySimulated(&simulatedOnly, true);
    FixedStringOf<256> counted;
    ASSERT_TRUE(ReportList::Run(kSimulatedBodyReportKey, nullptr, &counted)) << "filed under its key";
    // Three bodies are simulated, but simulatedOnly has no animation, so the count is 2 and the
    // sum is the budget plus 2.
    EXPECT_NE(std::string(counted.Text()).find("simulated bodies: 2\n"), std::string::npos) << counted.Text();
    EXPECT_NE(std::string(counted.Text()).find("and budget: " + std::to_string(SimulatedBodyBudget + 2)),
              std::string::npos);

    // The animation was declared after the actors and is destroyed before them, so they must let
    // go of it first.
    Entity::SetAnimationComponent(&animatedSimulated, nullptr);
    Entity::SetAnimationComponent(&alsoAnimatedSimulated, nullptr);
    Entity::SetAnimationComponent(&animatedOnly, nullptr);
    ActorEntity::ResetSimulatedBodies();
    // The list holds pointers to locals and is emptied before they go out of scope.
    g_walked.clear();
    SetWorldPoolWalker(world);
}

}  // namespace
