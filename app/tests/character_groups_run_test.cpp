// Character groups and slots in a bounded run of the program with the default data: the
// watcher that heads a pair and the carrier that mates it join their pair at spawn and are
// bound, the pair update runs once in every frame, choosing the mate as the pair's target and
// sending the head at it, and so does the slot registry's update,
// whose slots stay free while every character acts, so the run's export is an empty list
// that reads back equal from its archive text.

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <string>

#include "app/tests/built_characters.h"
#include "app/tests/program_reset.h"
#include "character/core/character_group_registry.h"
#include "character/variants/character_variants.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "gameplay/pair_link_object.h"
#include "gameplay/requests/request_holder.h"
#include "gameplay/requests/typed_payload.h"

namespace {

constexpr uint32_t kFrames = 120;

struct GroupLine {
    uint64_t kinds[3] = {}, bound = 0, joins = 0, refused = 0, updates = 0, withTarget = 0, requests = 0,
             notices = 0, events = 0;
};

bool ReadGroupLine(const ScopedLogCapture& capture, GroupLine* out) {
    for (const LogLine& line : capture.Lines()) {
        const int read = std::sscanf(
            line.text.c_str(),
            "character groups: %" SCNu64 " of kind 0, %" SCNu64 " of kind 1 (%" SCNu64
            " pairs bound), %" SCNu64 " of kind 2; %" SCNu64 " joins (%" SCNu64 " refused), %" SCNu64
            " pair updates (%" SCNu64 " with a target, %" SCNu64 " target requests, %" SCNu64
            " apart notices), %" SCNu64 " lost-target events",
            &out->kinds[0], &out->kinds[1], &out->bound, &out->kinds[2], &out->joins, &out->refused,
            &out->updates, &out->withTarget, &out->requests, &out->notices, &out->events);
        if (read == 11) return true;
    }
    return false;
}

TEST(CharacterGroupsRun, TheDataPairIsBoundAtSpawnAndUpdatedInEveryFrame) {
    ResetProgramForTests();
    ScopedAssertThrow assertThrow;
    ScopedLogCapture capture;
    ASSERT_EQ(RunProgram({"game", "-engineframes=" + std::to_string(kFrames)}), 0);

    GroupLine line;
    ASSERT_TRUE(ReadGroupLine(capture, &line));
    EXPECT_EQ(line.kinds[1], 1u);
    EXPECT_EQ(line.kinds[0] + line.kinds[2], 0u);
    EXPECT_EQ(line.bound, 1u);
    EXPECT_EQ(line.joins, 2u) << "the mate and the head, each once";
    EXPECT_EQ(line.refused, 0u);
    EXPECT_EQ(line.updates, kFrames) << "one pair, updated once per frame";
    EXPECT_EQ(line.events, CharacterGroupRegistry::GetCounts().lostTargetEvents);
    // The pair takes its mate as its target in every frame and sends the head at it once: the
    // request stands from then on.
    EXPECT_EQ(line.withTarget, kFrames);
    EXPECT_EQ(line.requests, 1u);

    // The pair the data names: the head's mate is the carrier, bound both ways, with the link
    // the join spawned between them.
    const CharacterVariantA* head = nullptr;
    const CharacterVariantC* mate = nullptr;
    for (Character* character : BuiltCharacters()) {
        if (character->scriptId == 101) head = CharacterVariantA::CastAny(character);
        if (character->bodyRecord != nullptr && character->bodyRecord->pairPartnerKey == 101)
            mate = CharacterVariantC::CastAny(character);
    }
    ASSERT_NE(head, nullptr);
    ASSERT_NE(mate, nullptr);
    EXPECT_EQ(head->boundCharacter, mate->GetHandle());
    EXPECT_EQ(mate->boundCharacter, head->GetHandle());
    const PairLinkObject* link = PairLinkObject::Resolve(mate->linkObjectHandle);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->ends[1], head->GetHandle());
    ASSERT_NE(head->requestSlot, nullptr);
    const TypedPayloadA9a0* sent = TypedPayloadA9a0::Cast(head->requestSlot);
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->target, mate->GetHandle());

    uint64_t used = 0, capacity = 0, spheres = 0, updates = 0, restored = 99, unmarked = 99, exported = 99;
    char roundTrip[16] = {};
    bool slotLine = false;
    for (const LogLine& logged : capture.Lines()) {
        slotLine =
            slotLine || std::sscanf(logged.text.c_str(),
                                    "character slots: %" SCNu64 " of %" SCNu64 " used, %" SCNu64
                                    " blocked spheres; %" SCNu64 " updates, %" SCNu64 " restored, %" SCNu64
                                    " unmarked; an export of %" SCNu64 " entries imports back %15s",
                                    &used, &capacity, &spheres, &updates, &restored, &unmarked, &exported,
                                    roundTrip) == 8;
    }
    ASSERT_TRUE(slotLine);
    EXPECT_EQ(used, 0u) << "a character is stored once it stops acting";
    EXPECT_EQ(capacity, 32u);
    EXPECT_EQ(spheres, static_cast<uint64_t>(HeldCharacterCount()))
        << "one for each character held from acting";
    EXPECT_EQ(updates, kFrames);
    EXPECT_EQ(restored, 0u) << "no stored character's entity went";
    EXPECT_EQ(unmarked, 0u);
    EXPECT_EQ(exported, 0u) << "the export after the run is an empty list";
    EXPECT_STREQ(roundTrip, "equal");
    EndProgramRunForTests();
}

}  // namespace
