// The characters' components in a whole run of the program on the default start-up data:
// the movement, hit-reaction and use components of every character run their frame work and
// their late step once in every frame, the movement keeps its motion mode, every use
// component stays idle without an object, and the engine poses every character each frame.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "app/tests/built_characters.h"
#include "app/tests/program_reset.h"
#include "character/class/character.h"
#include "character/variants/character_variant_e.h"
#include "components/character_component0.h"
#include "components/character_component10.h"
#include "components/character_component13.h"
#include "components/character_component14.h"
#include "components/character_component18.h"
#include "components/character_component19.h"
#include "components/character_component20.h"
#include "components/character_component4.h"
#include "components/character_component8.h"
#include "components/character_component9.h"
#include "components/component_frame_work.h"
#include "engine/animation/anim_layer_node.h"
#include "engine/animation/animation.h"
#include "engine/animation/animation_update.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/navigation/locomotion.h"
#include "engine/tasks/task_type_registry.h"
#include "engine/world/entity_state.h"

namespace {

constexpr uint32_t kFrames = 30;

class ComponentRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetProgramForTests();
        ComponentFrameWork::Reset();
        MovementModeCounts::Reset();
        ObjectUseCounts::Reset();
        MoveSequenceCounts::Reset();
        CharacterComponent8::ResetRunCounts();
        TaskTypeRegistry::ResetCounts();
        AnimationUpdate::ResetCounts();
        Locomotion::ResetRunTotals();
        AmbientLayerRunCounts::Reset();
        ClipChoiceRunCounts::Reset();
        TravelCounts::Reset();
        UsePointGlobals::Reset();
        CharacterComponent9::ResetRunCounts();
        CharacterComponent10::ResetRunCounts();
    }
    void TearDown() override { EndProgramRunForTests(); }

    static int32_t Run(std::vector<std::string> arguments) { return RunProgram(std::move(arguments)); }

    ScopedAssertThrow assertThrow_;
};

TEST_F(ComponentRunTest, EveryCharactersComponentsWithFrameWorkTickOnceAFrame) {
    ScopedLogCapture capture;
    ASSERT_EQ(Run({"game", "-engineframes=" + std::to_string(kFrames)}), 0);
    const int64_t characters = BuiltCharacterCount();
    ASSERT_GT(characters, 0);
    const std::string each = std::to_string(kFrames * characters);
    // Each component with frame work ticks once a frame in every character that holds its slot
    // (the watchers' type asks for slot 17's step-aside component); those of slots 0, 3, 7, 8
    // and 21 take their late step as well. Slot 27's action node is ticked by the character's
    // own step after the world's, a carrier's slot 16 by its carrier's frame (a rider's holds its occupant),
    // the others by the table.
    const std::vector<Character*> built = BuiltCharacters();
    const auto holders = [&](int32_t slot) {
        int64_t count = 0;
        for (const Character* character : built)
            count += Character::GetComponentOfOwner(character, slot) != nullptr;
        return count;
    };
    const std::vector<LogLine> lines = capture.Lines();
    const auto components = std::find_if(
        lines.begin(), lines.end(), [](const LogLine& l) { return l.text.rfind("components: ", 0) == 0; });
    ASSERT_NE(components, lines.end());
    std::vector<std::string> segments;
    for (size_t from = std::strlen("components: "); from < components->text.size();) {
        const size_t end = std::min(components->text.find("; ", from), components->text.size());
        segments.push_back(components->text.substr(from, end - from));
        from = end + 2;
    }
    for (const int32_t slot : {0, 2, 3, 4, 5, 6, 7, 8, 12, 13, 14, 16, 17, 18, 20, 21, 23, 27}) {
        const bool late = slot == 0 || slot == 3 || slot == 7 || slot == 8 || slot == 21;
        const std::string ticks = std::to_string(kFrames * holders(slot));
        const std::string segment =
            "slot " + std::to_string(slot) + ": " + ticks + " ticked, " + (late ? ticks : "0") + " late";
        EXPECT_GT(holders(slot), 0) << slot;
        EXPECT_NE(std::find(segments.begin(), segments.end(), segment), segments.end())
            << segment << " in " << components->text;
    }
    // Every character's use component started and sat in its first state, never engaged.
    const std::string use = "use components: " + std::to_string(characters) + " started; " + each +
                            " updates: " + each + " in state 0, 0 engaged; 0 uses begun, 0 ended";
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const LogLine& l) { return l.text == use; }))
        << use;
    // Every character's movement updates its motion mode each frame; nothing calls for another
    // motion or action mode.
    const std::string modes =
        "movement: " + each + " mode updates, 0 mode changes, 0 action-mode changes (0 taken on the move)";
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const LogLine& l) { return l.text == modes; }))
        << modes;
    // Every character's kind-11 use component waits in its idle state; no use starts.
    const std::string objectUse = "object use: " + std::to_string(characters) + " attached; " + each +
                                  " updates, " + each + " in UseIdle; 0 uses started";
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const LogLine& l) {
        return l.text == objectUse;
    })) << objectUse;
    // Every variant-C character carries the travel component, which ticks each frame; nothing
    // in the data asks one to travel.
    ASSERT_GT(holders(18), 0);
    const std::string travel = "travel: " + std::to_string(holders(18)) + " attached; " +
                               std::to_string(kFrames * holders(18)) + " ticks, 0 requests, 0 results";
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const LogLine& l) { return l.text == travel; }))
        << travel;
    // The variant-C characters carry the use point and object operation components, updated
    // each frame; nothing in the data asks one to use or operate an object.
    ASSERT_GT(holders(19), 0);
    ASSERT_GT(holders(9), 0);
    const std::string usePoints = "use points: " + std::to_string(holders(19)) + " attached; " +
                                  std::to_string(kFrames * holders(19)) +
                                  " updates, 0 uses requested, 0 started, 0 finished";
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const LogLine& l) {
        return l.text == usePoints;
    })) << usePoints;
    const std::string operations = "object operation: " + std::to_string(holders(9)) + " attached; " +
                                   std::to_string(kFrames * holders(9)) +
                                   " updates, 0 operations started, 0 stopped";
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const LogLine& l) {
        return l.text == operations;
    })) << operations;
    ASSERT_GT(holders(10), 0);
    const std::string kind4 = "kind-4 use: " + std::to_string(holders(10)) + " attached; " +
                              std::to_string(kFrames * holders(10)) + " updates, 0 approaches, 0 uses begun";
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const LogLine& l) { return l.text == kind4; }))
        << kind4;
    for (const Character* character : built) {
        if (const CharacterComponent18* c = CharacterComponent18::Of(character)) {
            EXPECT_TRUE(CharacterComponent18::IsInactive(c));
        }
    }
    // Every character's support component sits in its default state at full weight.
    const std::string support = "support: " + std::to_string(characters) + " components, " +
                                std::to_string(characters) + " in the default state, " +
                                std::to_string(characters) + " at weight 1";
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const LogLine& l) { return l.text == support; }))
        << support;
    // Every character carries a move-sequence component; nothing asks one for a sequence.
    const std::string sequences =
        "move sequences: " + std::to_string(characters) + " components, 0 sequences started";
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const LogLine& l) {
        return l.text == sequences;
    })) << sequences;
    // The engine poses every character after its tick each frame: the movement aligns each
    // one's motion node; nothing registers a node callback, steers root motion or blends feet.
    const std::string poses = "animation update: " + each + " entities posed; 0 node callbacks, " +
                              "0 root-motion turns, " + each +
                              " nodes aligned, 0 poses adjusted, 0 travel nodes followed";
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const LogLine& l) { return l.text == poses; }))
        << poses;
    // No request hands the characters a halt; only a guard whose group gave it a target may
    // take group cover and, with it, that module's tasks.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const LogLine& l) {
        return l.text.rfind("tasks: ", 0) == 0 && l.text.find("Task1D63") == std::string::npos;
    }));
}

// The data's walker (the one character whose data names locomotion clips) is walked by the
// script from frame 45: the move reaches its movement, whose support object's link the
// locomotion then asks every step until the run ends.
TEST_F(ComponentRunTest, TheScriptedWalkRunsThroughTheMovementAndItsLink) {
    ScopedLogCapture capture;
    ASSERT_EQ(Run({"game", "-engineframes=60"}), 0);
    const std::vector<LogLine> lines = capture.Lines();
    const auto line = std::find_if(lines.begin(), lines.end(),
                                   [](const LogLine& l) { return l.text.rfind("locomotion: ", 0) == 0; });
    ASSERT_NE(line, lines.end());
    std::smatch match;
    ASSERT_TRUE(std::regex_search(line->text, match,
                                  std::regex("; (\\d+) handed to the movement, (\\d+) link steps")))
        << line->text;
    EXPECT_EQ(std::stoi(match[1]), 1) << line->text;
    const int steps = std::stoi(match[2]);
    EXPECT_GT(steps, 0) << line->text;
    EXPECT_LE(steps, 15) << "only from the walk's frame on: " << line->text;
    // While the walk's support object lives it stands in the walker's travel context, and each
    // frame's alignment of the walker's motion node carries it along.
    const auto poses = std::find_if(lines.begin(), lines.end(), [](const LogLine& l) {
        return l.text.rfind("animation update: ", 0) == 0;
    });
    ASSERT_NE(poses, lines.end());
    ASSERT_TRUE(std::regex_search(poses->text, match, std::regex("(\\d+) travel nodes followed$")))
        << poses->text;
    EXPECT_GT(std::stoi(match[1]), 0) << poses->text;
    EXPECT_LE(std::stoi(match[1]), 15) << poses->text;
}

// Every character's ambient layer asks for the default ambient clip once, snapping to it, and
// keeps it playing on the layer node its data gives it; a held character's layer asks nothing.
TEST_F(ComponentRunTest, EveryCharactersAmbientLayerPlaysTheDefaultClipFromItsFirstRequest) {
    ScopedLogCapture capture;
    ASSERT_EQ(Run({"game", "-engineframes=" + std::to_string(kFrames)}), 0);
    const std::vector<Character*> built = BuiltCharacters();
    ASSERT_FALSE(built.empty());
    for (const Character* character : built) {
        const AnimLayerNode* node =
            AnimLayers::Find(Entity::GetAnimationComponent(character), CharacterComponent14::kLayerNode);
        ASSERT_NE(node, nullptr) << character->id;
        if (character->IsActionBlocked()) {
            EXPECT_EQ(node->requests, 0u);
            continue;
        }
        EXPECT_EQ(node->currentClip, CharacterComponent14::kDefaultClip);
        EXPECT_EQ(node->requests, 1u) << "asked once, then kept";
        EXPECT_EQ(node->lastRequest.blend, 0.0f);
        EXPECT_EQ(node->weight, 1.0f);
    }
    const std::string n = std::to_string(static_cast<int64_t>(built.size()) - HeldCharacterCount());
    const std::string line = "ambient layer: " + std::to_string(kFrames * built.size()) + " updates, " + n +
                             " clip requests (" + n + " at blend 0), " + n +
                             " layer nodes playing the default clip";
    const std::vector<LogLine> lines = capture.Lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const LogLine& l) { return l.text == line; }))
        << line;
}

// Every character's clip-choice component starts its runner in the idle state and, asked for
// nothing that finds a clip, sits there every frame.
TEST_F(ComponentRunTest, EveryCharactersClipChoiceRunnerSitsIdle) {
    ScopedLogCapture capture;
    ASSERT_EQ(Run({"game", "-engineframes=" + std::to_string(kFrames)}), 0);
    std::vector<Character*> built;
    // A variant-E character's own component list has no slot 20.
    for (Character* character : BuiltCharacters())
        if (CharacterVariantE::CastAny(character) == nullptr) built.push_back(character);
    ASSERT_FALSE(built.empty());
    for (const Character* character : built) {
        const auto* slot20 =
            dynamic_cast<const CharacterComponent20*>(Character::GetComponentOfOwner(character, 20));
        ASSERT_NE(slot20, nullptr);
        EXPECT_EQ(slot20->runner.GetCurrentNameHash(), HashName64("ClipIdleState"));
        EXPECT_EQ(slot20->GetStateFlags(), 0u);
        EXPECT_EQ(slot20->lastMoveTime, NeverStamp);
        EXPECT_EQ(slot20->lastSideMoveTime, NeverStamp);
    }
    const std::string frames = std::to_string(kFrames * built.size());
    const std::string line = "clip choice: " + std::to_string(built.size()) + " components, " + frames +
                             " of " + frames + " frames idle; 0 clips started (0 path, 0 side)";
    const std::vector<LogLine> lines = capture.Lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const LogLine& l) { return l.text == line; }))
        << line;
}

}  // namespace
