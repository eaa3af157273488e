// What service 0 answers in a bounded run of the program with the default data.

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include "app/tests/built_characters.h"
#include "app/tests/program_reset.h"
#include "app/world_from_data.h"
#include "engine/core/assert.h"
#include "engine/world/app_questions.h"
#include "engine/world/owner_registry.h"
#include "engine/world/spawn_attachments.h"
#include "engine/world/world_build.h"
#include "entities/types/modifier_components.h"

namespace {

class AppStateRunTest : public ::testing::Test {
protected:
    void SetUp() override { ResetProgramForTests(); }
    void TearDown() override { EndProgramRunForTests(); }

    ScopedAssertThrow assertThrow_;
};

struct AnswerLine {
    uint64_t asked = 0, frames = 0, gameplay = 0, plain = 0, modifiers = 0, attachments = 0;
    int32_t players = -1, owners = -1;
};

// The end-of-run line of the engine's questions, read back; false when the run wrote none.
bool ReadAnswerLine(const ScopedLogCapture& capture, AnswerLine* out) {
    for (const LogLine& line : capture.Lines()) {
        const int read = std::sscanf(line.text.c_str(),
                                     "service 0: %" SCNu64 " questions asked; in %" SCNu64
                                     " frames gameplay active in %" SCNu64 ", plain mode in %" SCNu64
                                     ", %d players; %" SCNu64 " modifiers and %" SCNu64
                                     " attachments made at spawn; owner registry holds %d",
                                     &out->asked, &out->frames, &out->gameplay, &out->plain, &out->players,
                                     &out->modifiers, &out->attachments, &out->owners);
        if (read == 8) return true;
    }
    return false;
}

// Each frame the engine asks service 0 its three mode tests, whether gameplay is active and
// its player count, then the one player's entity; every spawned entity gets its modifier from
// service 0, and the first watcher's spawn asks for its owner to be registered.
TEST_F(AppStateRunTest, TheRunsQuestionsAndTheOwnerRegistry) {
    ScopedLogCapture capture;
    ASSERT_EQ(RunProgram({"game", "-engineframes=60"}), 0);

    AnswerLine line;
    ASSERT_TRUE(ReadAnswerLine(capture, &line));
    EXPECT_EQ(line.frames, 60u);
    EXPECT_EQ(line.gameplay, 60u);
    EXPECT_EQ(line.plain, 60u);
    EXPECT_EQ(line.players, 1);
    EXPECT_EQ(line.modifiers, SpawnAttachments::ModifiersMade());
    EXPECT_EQ(line.attachments, 0u);
    EXPECT_EQ(line.asked, 60u * 6u + line.modifiers);
    EXPECT_EQ(line.owners, 1);

    // Every character of the data gets its modifier; only the first watcher's is registered.
    const WorldBuildReport& report = WorldBuild::LastReport();
    ASSERT_FALSE(report.entities.empty());
    ASSERT_EQ(OwnerRegistry::Count(), 1);
    EXPECT_TRUE(OwnerRegistry::Contains(report.entities[0])) << "watch_1 asked for it";
    const std::vector<Character*> characters = BuiltCharacters();
    ASSERT_FALSE(characters.empty());
    EXPECT_GE(line.modifiers, characters.size()) << "one for each character at least";
    for (const Character* character : characters) {
        const auto* modifier = dynamic_cast<const OwnerRegistrationComponent*>(character->modifier);
        ASSERT_NE(modifier, nullptr);
        EXPECT_EQ(modifier->IsRegistered(), character->GetHandle() == report.entities[0]);
    }

    // The watchers leave with the build, and so does the registration.
    ReleaseWorldFromStartupData();
    EXPECT_EQ(OwnerRegistry::Count(), 0);
}

}  // namespace
