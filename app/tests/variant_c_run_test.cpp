// Variant C in a bounded run of the program with the default data: the rider boards the first
// reach carrier as soon as it exists.

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <string>

#include "app/tests/built_characters.h"
#include "app/tests/program_reset.h"
#include "character/variants/character_variants.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"

namespace {

constexpr uint32_t kFrames = 60;

// Holds the counters of the program's variant-C log line, in the order in which the two scans of
// ReadVariantCLine fill them.
struct VariantCLine {
    uint64_t spawned = 0, refused = 0, requested = 0, attempts = 0, waits = 0, drops = 0;
    uint64_t refreshes = 0, bindings = 0, entries = 0, stamps = 0;
};

// Reads the line in two scans, skipping the text between the dropped count and " quiet); ". The
// first line whose six leading counters match settles the result: if its tail is absent or does
// not give four more numbers, the answer is false and no later line is tried. On false, out may
// already be partly filled.
bool ReadVariantCLine(const ScopedLogCapture& capture, VariantCLine* out) {
    for (const LogLine& line : capture.Lines()) {
        const int read = std::sscanf(
            line.text.c_str(),
            "variant-C characters: %" SCNu64 " spawned (%" SCNu64 " rigs refused); %" SCNu64
            " boardings requested in %" SCNu64 " attempts (%" SCNu64 " waits reported, %" SCNu64
            " non-carriers dropped)",
            &out->spawned, &out->refused, &out->requested, &out->attempts, &out->waits, &out->drops);
        // sscanf returns the number of values stored, so a line that departs from the format
        // before the sixth number gives less than 6 and is passed over.
        if (read != 6) continue;
        const size_t at = line.text.find(" quiet); ");
        return at != std::string::npos &&
               std::sscanf(line.text.c_str() + at,
                           " quiet); %" SCNu64 " stance refreshes, %" SCNu64 " slot bindings, %" SCNu64
                           " state entries (%" SCNu64 " presence stamps)",
                           &out->refreshes, &out->bindings, &out->entries, &out->stamps) == 4;
    }
    return false;
}

// A log without the carriers line gives 0, just as a reported count of 0 does; the caller asks for
// at least 1, so either one fails the test.
uint64_t ReadSeatings(const ScopedLogCapture& capture) {
    for (const LogLine& line : capture.Lines()) {
        const size_t at = line.text.find(" contact hits), ");
        // rfind with position 0 can match only at the start of the line, which makes it a prefix
        // test.
        if (line.text.rfind("carriers: ", 0) != 0 || at == std::string::npos) continue;
        uint64_t seatings = 0;
        if (std::sscanf(line.text.c_str() + at, " contact hits), %" SCNu64 " seatings", &seatings) == 1)
            return seatings;
    }
    return 0;
}

TEST(VariantCRun, TheRiderBoardsItsCarrierOnEnteringTheWorld) {
    ResetProgramForTests();
    ScopedAssertThrow assertThrow;
    // The counts are zeroed and the capture is opened before RunProgram, so that the numbers read
    // below belong to this run and its log lines are there to search.
    CharacterVariantC::ResetCounts();
    CharacterVariantB::ResetCounts();
    ScopedLogCapture capture;
    ASSERT_EQ(RunProgram({"game", "-engineframes=" + std::to_string(kFrames)}), 0);

    VariantCLine c;
    ASSERT_TRUE(ReadVariantCLine(capture, &c));
    EXPECT_EQ(c.refused, 0u);
    EXPECT_EQ(c.requested, 1u) << "the rider asks its carrier once";
    EXPECT_EQ(c.attempts, 1u) << "the carrier exists when the rider enters the world";
    EXPECT_EQ(c.waits, 0u);
    EXPECT_EQ(c.drops, 0u);
    EXPECT_GE(ReadSeatings(capture), 1u) << "the carrier seats the rider";
    // Each variant C refreshes its stance profile, binds its slot records and enters its first
    // state as it enters the world; its state handlers stamp its presence record.
    EXPECT_EQ(c.refreshes, c.spawned);
    EXPECT_EQ(c.bindings, c.spawned);
    // Entering the first state gives one entry for each character, and later state changes may add
    // more, hence a lower bound here and equality for the two counts above.
    EXPECT_GE(c.entries, c.spawned);
    EXPECT_GT(c.stamps, 0u);

    const CharacterVariantC* rider = nullptr;
    const CharacterVariantB* carrier = nullptr;
    for (Character* character : BuiltCharacters()) {
        // A carrierId of 0 is taken as having no carrier, so a variant C without one is not picked
        // as the rider.
        if (const CharacterVariantC* found = CharacterVariantC::CastAny(character);
            found && found->carrierId != 0)
            rider = found;
        if (const CharacterVariantB* found = CharacterVariantB::CastAny(character);
            found && found->scriptId == 110)
            carrier = found;
    }
    ASSERT_NE(rider, nullptr);
    ASSERT_NE(carrier, nullptr);
    // The end state is checked from both sides: the rider has no request pending, and the carrier
    // names it both as the occupant of slot 0 and as its owner.
    EXPECT_EQ(rider->boardingPending, 0);
    EXPECT_EQ(CharacterVariantB::GetOccupantCharacter(carrier, 0), rider) << "seated in slot 0";
    EXPECT_EQ(carrier->ownerHandle.Resolve(), rider);
    EndProgramRunForTests();
}

}  // namespace
