/*
 * Checks how one output manages its ring of effects and its started and connected states, using
 * effects that write to a journal instead of lighting a device. A play puts an effect at the
 * front, and pops and removals decide which effect is shown next. The output under test stands
 * alone and is not placed in the global set, yet that set's active flag still decides whether its
 * plays count. Tests therefore start the output first, raise the flag, and then compare the ring
 * and the journal with what they expect.
 */
#include "platform/lighting/device_output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/lighting/tests/lighting_fixture.h"

namespace {

// An output whose effects note each start and reset, so a test sees what was shown.
struct Journal {
    // Entries read like "start 3" or "reset 3". All effects of an output write to the same list,
    // so it also records the order between effects.
    std::vector<std::string> events;
};

// Borrows the journal without owning it. The tests declare the journal before the output, so it is
// destroyed after the effects that point to it.
class NotingEffect : public LightingEffect {
public:
    NotingEffect(Journal* journal, int32_t index) : journal_(journal), index_(index) {}
    void Start() override { journal_->events.push_back("start " + std::to_string(index_)); }
    void Update(float) override { ++updates; }
    void Reset() override { journal_->events.push_back("reset " + std::to_string(index_)); }
    int32_t updates = 0;

private:
    Journal* journal_;
    int32_t index_;
};

class NotingOutput : public DeviceOutput {
public:
    explicit NotingOutput(Journal* journal) : journal_(journal) {}
    // Overrides of this class can no longer be reached once the base destructor runs, so the
    // effects are dropped and the started mark is cleared here.
    ~NotingOutput() override {
        DestroyEffects();
        started.store(0);
    }
    void Connect() override {
        ++connects;
        // A refused connection leaves the mark as it was and does not clear it. Setting `answer`
        // to false therefore has an effect only once the output has been disconnected or before it
        // first connects.
        if (answer) connected.store(1);
    }
    void Disconnect() override { connected.store(0); }
    void SetUpEffects() override {
        for (int32_t index : kEffectSetUpOrder)
            MakeEffect<NotingEffect>(index, EffectParams{}, journal_, index);
    }
    bool answer = true;
    int32_t connects = 0;

private:
    Journal* journal_;
};

// A pop always works on the front, so the number paired with it in a case is ignored.
enum class Step { kPlay, kPop, kRemove };

struct RingCase {
    const char* name;
    std::vector<std::pair<Step, int32_t>> steps;
    std::vector<int32_t> queue;           // front first, after the steps
    // Only as many events as are listed here get compared, so an empty list places no demand on
    // the journal.
    std::vector<std::string> lastEvents;  // the journal's tail after the last step
};

// A removal takes entries off the front until it meets the index, then puts them back behind the
// rest, last taken first. With {6, 4, 2, 1} and index 2, entries 6 and 4 come off, 2 is dropped,
// {1} stays, and 4 then 6 go behind it: {1, 4, 6}. If the index is not queued, everything comes
// off and the ring ends up reversed. In the expected events a reset precedes a start when that
// effect has been started before.
const RingCase kRingCases[] = {
    {"SameIndexTwiceIsQueuedOnceAndRestarted",
     {{Step::kPlay, 2}, {Step::kPlay, 2}},
     {2},
     {"reset 2", "start 2"}},
    {"PoppingTheFrontRestartsTheOneBehind",
     {{Step::kPlay, 3}, {Step::kPlay, 5}, {Step::kPop, 0}},
     {3},
     {"start 5", "reset 3", "start 3"}},
    {"PoppingTheLastEntryQueuesTheIdleEffect",
     {{Step::kPlay, 2}, {Step::kPop, 0}},
     {0},
     {"start 2", "start 0"}},
    {"PoppingAnEmptyRingQueuesTheIdleEffect", {{Step::kPop, 0}}, {0}, {"start 0"}},
    // The entries taken off before the removed one go to the back in reversed order.
    {"RemovingTheBackRequeuesTheOthersReversedAndShowsTheNewFront",
     {{Step::kPlay, 2}, {Step::kPlay, 4}, {Step::kPlay, 6}, {Step::kRemove, 2}},
     {4, 6},
     {"start 6", "reset 4", "start 4"}},
    {"RemovingFromTheMiddleRequeuesTheFrontBehindWhatStayed",
     {{Step::kPlay, 1}, {Step::kPlay, 2}, {Step::kPlay, 4}, {Step::kPlay, 6}, {Step::kRemove, 2}},
     {1, 4, 6},
     {"start 6", "reset 1", "start 1"}},
    {"RemovingTheFrontShowsTheNext",
     {{Step::kPlay, 2}, {Step::kPlay, 4}, {Step::kPlay, 6}, {Step::kRemove, 6}},
     {4, 2},
     {"reset 4", "start 4"}},
    {"RemovingAnIndexNotQueuedReversesTheRing",
     {{Step::kPlay, 2}, {Step::kPlay, 4}, {Step::kPlay, 6}, {Step::kRemove, 7}},
     {2, 4, 6},
     {"reset 2", "start 2"}},
    // Twice round: the second putting back runs the tail past the end of the store.
    {"RemovingAnIndexNotQueuedTwiceRestoresTheRing",
     {{Step::kPlay, 1},
      {Step::kPlay, 2},
      {Step::kPlay, 3},
      {Step::kPlay, 4},
      {Step::kPlay, 5},
      {Step::kPlay, 6},
      {Step::kRemove, 7},
      {Step::kRemove, 7}},
     {6, 5, 4, 3, 2, 1},
     {"reset 1", "start 1", "reset 6", "start 6"}},
    {"RemovingOnlyTheFirstOccurrence",
     {{Step::kPlay, 3}, {Step::kPlay, 1}, {Step::kPlay, 3}, {Step::kRemove, 3}},
     {1, 3},
     {"reset 1", "start 1"}},
    {"RemovingTheOnlyEntryQueuesTheIdleEffect", {{Step::kPlay, 5}, {Step::kRemove, 5}}, {0}, {"start 0"}},
    {"IndicesOutsideTheEightAreIgnored", {{Step::kPlay, 8}, {Step::kPlay, -1}}, {}, {}},
};

// GoogleTest finds this through the argument's type and prints the name instead of the raw bytes
// of the case.
void PrintTo(const RingCase& c, std::ostream* out) {
    *out << c.name;
}

class RingTest : public LightingTest, public ::testing::WithParamInterface<RingCase> {};

TEST_P(RingTest, StepsLeaveTheQueueAndShowTheEffects) {
    Journal journal;
    NotingOutput output(&journal);
    output.Start();
    // Plays are ignored while this flag is 0, even for an output that is outside the set.
    set_->active.store(1);
    for (const auto& [step, index] : GetParam().steps) {
        if (step == Step::kPlay) output.Play(index);
        if (step == Step::kPop) output.PopQueued();
        if (step == Step::kRemove) output.RemoveEffect(index);
    }
    EXPECT_EQ(Queue(&output), GetParam().queue);
    const std::vector<std::string>& events = journal.events;
    // The minimum keeps the iterator from going before the beginning of a short journal. The two
    // lists then differ in length and the check fails normally.
    const size_t tail = std::min(events.size(), GetParam().lastEvents.size());
    EXPECT_EQ(std::vector<std::string>(events.end() - tail, events.end()), GetParam().lastEvents);
}

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Plays, RingTest, ::testing::ValuesIn(kRingCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LightingTest, AFullRingKeepsItsTenAndStillStartsTheNewEffect) {
    Journal journal;
    NotingOutput output(&journal);
    output.Start();
    set_->active.store(1);
    // Indices alternate because playing the index already in front does not add an entry. The
    // plays run 1, 2, 1, 2 and so on: the tenth is a 2 and fills the ring, and the eleventh is a 1
    // that starts without being queued.
    for (int32_t i = 0; i < 11; ++i) output.Play(1 + i % 2);
    EXPECT_EQ(Queue(&output).size(), 10u);
    EXPECT_EQ(journal.events.back(), "start 1");
    EXPECT_EQ(Queue(&output).front(), 2);  // the eleventh was dropped from the ring
}

TEST_F(LightingTest, NothingIsShownWhileInactiveOrUnconnected) {
    Journal journal;
    NotingOutput output(&journal);
    output.Start();
    output.Play(2);
    EXPECT_TRUE(Queue(&output).empty());

    set_->active.store(1);
    // The set is now active, so the missing connection alone must stop the play. A play does not
    // connect the output by itself, although this one would accept.
    output.Disconnect();
    output.Play(2);
    EXPECT_TRUE(Queue(&output).empty());
    EXPECT_TRUE(journal.events.empty());
}

TEST_F(LightingTest, UpdateReachesOnlyTheFrontEffect) {
    Journal journal;
    NotingOutput output(&journal);
    output.Start();
    set_->active.store(1);
    output.Update(0.1f);  // an empty ring updates nothing
    output.Play(3);
    output.Play(5);
    output.Update(0.1f);
    // The cast holds because this output builds each of its effects as a NotingEffect.
    EXPECT_EQ(static_cast<NotingEffect*>(output.effects[5])->updates, 1);
    EXPECT_EQ(static_cast<NotingEffect*>(output.effects[3])->updates, 0);
}

TEST_F(LightingTest, ActivationReplaysTheFrontOrShowsIdleWithThePulseWhenAskedFor) {
    Journal journal;
    NotingOutput output(&journal);
    output.Start();
    set_->active.store(1);
    output.Activate();
    EXPECT_EQ(Queue(&output), std::vector<int32_t>({0}));

    output.Deactivate();
    EXPECT_TRUE(Queue(&output).empty());
    EXPECT_EQ(output.connected.load(), 0);
    // The idle effect is queued first and the pulse on top of it, giving {1, 0}. The fixture
    // installs a predicate that answers false before each test, so this one does not carry over.
    SetActivationPulsePredicate([] { return true; });
    output.Activate();
    EXPECT_EQ(Queue(&output), std::vector<int32_t>({1, 0}));
    LightingEffect* const made = output.effects[0];
    // The ring is not empty this time, so its front is replayed and nothing is added.
    output.Activate();
    EXPECT_EQ(journal.events.back(), "start 1");  // the front again
    EXPECT_EQ(output.effects[0], made) << "a connected output keeps the effects it has";
}

TEST_F(LightingTest, StoppingAnOutputThatNeverStartedLeavesItAlone) {
    Journal journal;
    NotingOutput output(&journal);
    // Connecting directly leaves the output connected but not started. Stopping must then return
    // early, or the connection would be lost.
    output.Connect();
    output.Stop();
    EXPECT_EQ(output.connected.load(), 1);
}

TEST_F(LightingTest, StartBuildsEffectsOnlyWhenConnectedAndALateConnectionBuildsThem) {
    Journal journal;
    NotingOutput output(&journal);
    output.answer = false;
    output.Start();
    EXPECT_EQ(output.started.load(), 1);
    EXPECT_EQ(output.effects[0], nullptr);

    set_->active.store(1);
    output.answer = true;
    // Activation tries to connect again, and since no effects exist yet it has to build them
    // before the idle effect can start.
    output.Activate();
    ASSERT_NE(output.effects[0], nullptr);
    EXPECT_EQ(journal.events.back(), "start 0");
}

TEST_F(LightingTest, RefreshRestartsReconnectsOrStops) {
    Journal journal;
    NotingOutput output(&journal);
    set_->active.store(1);
    // Not started: it starts and shows the idle effect.
    output.Refresh();
    EXPECT_EQ(output.started.load(), 1);
    EXPECT_EQ(Queue(&output), std::vector<int32_t>({0}));

    // Reconnected: it stays started and replays its front.
    output.Play(4);
    // The ring survives the reconnection: effect 4 is still in front, so it is the one started
    // again.
    output.Refresh();
    EXPECT_EQ(output.started.load(), 1);
    EXPECT_EQ(output.connected.load(), 1);
    EXPECT_EQ(journal.events.back(), "start 4");

    // The device is gone: the output stops and keeps no effects.
    output.answer = false;
    output.Refresh();
    EXPECT_EQ(output.started.load(), 0);
    EXPECT_EQ(output.effects[4], nullptr);
    EXPECT_TRUE(Queue(&output).empty());
}

}  // namespace
