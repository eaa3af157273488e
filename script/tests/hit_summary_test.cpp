// The hit summary scripts are handed with an award: made from the event record, and reached by
// the characters' event handling through the maker the bindings register.

#include "script/hit_summary.h"

#include <gtest/gtest.h>

#include "character/class/character.h"
#include "character/core/hit_event_fields.h"
#include "character/core/hit_summary_maker.h"

namespace {

TEST(HitSummary, ASummarySaysWhatStruckHowAndHowHard) {
    Character source;
    source.scriptId = 0x50;
    EventMessage e(HitEvent::kImpact);
    e.source = source.GetHandle();
    e.typeHash = 0xca05e;
    e.hit.amount = 12.5f;
    e.hit.pointCount = 2;
    const HitSummary* summary = MakeHitSummary(&e);
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(summary->kind, HitEvent::kImpact);
    EXPECT_EQ(summary->cause, 0xca05eu);
    EXPECT_FLOAT_EQ(summary->amount, 12.5f);
    EXPECT_EQ(summary->sourceId, 0x50u);
    EXPECT_EQ(summary->locationCount, 2u);
    EXPECT_EQ(MakeHitSummary(nullptr), nullptr);

    // The characters reach the same maker, registered before main.
    const auto* reached = static_cast<const HitSummary*>(MakeHitSummaryOf(&e));
    ASSERT_NE(reached, nullptr);
    EXPECT_NE(reached, summary) << "each summary takes its own place in the ring";
    EXPECT_EQ(reached->cause, 0xca05eu);
}

}  // namespace
