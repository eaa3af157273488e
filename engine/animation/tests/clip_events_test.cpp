/*
 * Plays a one-second clip with three events and checks what the clip event player hands to a
 * recording raiser. The fixture files the clip and installs the raiser first; a test then starts a
 * playback with Play and moves it on with Step. Raise and ReleaseHost are free functions, so they
 * report through file-level globals, which SetUp resets for each test.
 */
#include "engine/animation/clip_events.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/assert.h"

namespace {

struct Raised {
    WorldEntity* entity;
    uint64_t type;
    uint64_t throttleKey;
    uint64_t context;
};

std::vector<Raised>* g_raised = nullptr;
int32_t g_hostsMade = 0;
int32_t g_hostsReleased = 0;
int32_t g_host = 0;

// The slot behind `host` is empty at a playback's first event and keeps what is put there, so
// eight events from one playback still make one host.
void Raise(WorldEntity* entity, const NamedEventSource* source, uint64_t context, void** host) {
    g_raised->push_back({entity, source->params->name, source->throttleKey, context});
    if (*host == nullptr) {
        *host = &g_host;
        ++g_hostsMade;
    }
}

void ReleaseHost(void* host) {
    EXPECT_EQ(host, &g_host);
    ++g_hostsReleased;
}

class ClipEventsTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_raised = &raised_;
        g_hostsMade = g_hostsReleased = 0;
        ClipEvents::SetRaiser(&Raise, &ReleaseHost);
        list_.clipKey = 0xc11;
        list_.duration = 1.0f;
        // Event i gets name 0x100 + i and throttle key 0x200 + i, so the one at 0.25 is 0x101 with
        // key 0x201.
        const float times[3] = {0.0f, 0.25f, 0.75f};
        for (int32_t i = 0; i < 3; ++i) {
            list_.entries[i].time = times[i];
            list_.entries[i].params.name = 0x100 + i;
            list_.entries[i].throttleKey = 0x200 + i;
        }
        list_.count = 3;
        ClipEvents::FileList(&list_);
    }
    void TearDown() override {
        ClipEvents::Reset();
        ClipEvents::SetRaiser(nullptr, nullptr);
        // The global points at a fixture member, so it is cleared before that member is destroyed.
        g_raised = nullptr;
    }

    std::vector<uint64_t> Types() const {
        std::vector<uint64_t> types;
        for (const Raised& r : raised_) types.push_back(r.type);
        return types;
    }

    ScopedAssertThrow assertThrow_;
    ClipEventList list_{};
    std::vector<Raised> raised_;
};

// The entity's own class takes the events it wants before the raiser sees them.
TEST_F(ClipEventsTest, AnOwnerHandlerTakesItsEventsFromTheRaiser) {
    WorldEntity entity;
    ClipEvents::SetOwnerHandler(
        [](WorldEntity*, const NamedEventSource* source) { return source->params->name == 0x101; });
    ASSERT_TRUE(ClipEvents::Play(entity.GetHandle(), 0xc11, 0));
    // The step covers [0, 0.9) and so passes all three events; the handler takes 0x101, which
    // leaves two raised and one taken.
    ClipEvents::Step(0.9f);
    // TearDown does not clear the handler itself, so the test does.
    ClipEvents::SetOwnerHandler(nullptr);
    EXPECT_EQ(Types(), (std::vector<uint64_t>{0x100, 0x102}));
    EXPECT_EQ(ClipEvents::RaisedCount(), 2u);
    EXPECT_EQ(ClipEvents::TakenCount(), 1u);
}

TEST_F(ClipEventsTest, StepsRaiseThePassedEventsInOrderAcrossTheLoop) {
    WorldEntity entity;
    ASSERT_TRUE(ClipEvents::Play(entity.GetHandle(), 0xc11, 0x5e7));
    EXPECT_FALSE(ClipEvents::Play(entity.GetHandle(), 0xc11, 0x5e7)) << "one playback per entity";
    EXPECT_FALSE(ClipEvents::Play(WorldEntity().GetHandle(), 0xbad, 0)) << "no such clip";

    // A step's window excludes its end: the event at 0.25 waits for the next step, which starts
    // there, and is raised once.
    ClipEvents::Step(0.25f);  // [0, 0.25)
    EXPECT_EQ(Types(), (std::vector<uint64_t>{0x100}));
    ClipEvents::Step(0.6f);  // [0.25, 0.85)
    EXPECT_EQ(Types(), (std::vector<uint64_t>{0x100, 0x101, 0x102}));
    ClipEvents::Step(0.5f);  // [0.85, 1) and [0, 0.35)
    EXPECT_EQ(Types(), (std::vector<uint64_t>{0x100, 0x101, 0x102, 0x100, 0x101}));
    // Five seconds from 0.35 would be five loops and fifteen events; one loop gives 0.75, 0 and
    // 0.25, so the total goes from 5 to 8.
    ClipEvents::Step(5.0f);  // a long step passes one loop at most
    EXPECT_EQ(raised_.size(), 8u);
    EXPECT_EQ(ClipEvents::RaisedCount(), 8u);
    EXPECT_EQ(raised_[1].throttleKey, 0x201u);
    EXPECT_EQ(raised_[1].context, 0x5e7u);
    EXPECT_EQ(raised_[1].entity, &entity);
    EXPECT_EQ(g_hostsMade, 1);
    ClipEvents::StopAll();
    EXPECT_EQ(g_hostsReleased, 1);
}

TEST_F(ClipEventsTest, APlaybackEndsWithItsEntityAndReleasesItsHost) {
    auto entity = std::make_unique<WorldEntity>();
    ASSERT_TRUE(ClipEvents::Play(entity->GetHandle(), 0xc11, 0));
    ClipEvents::Step(0.1f);
    EXPECT_EQ(ClipEvents::PlaybackCount(), 1);
    entity.reset();
    // This step would pass the event at 0.25, but the handle's entity is gone, so the playback
    // ends without raising it.
    ClipEvents::Step(0.5f);
    EXPECT_EQ(raised_.size(), 1u);
    EXPECT_EQ(ClipEvents::PlaybackCount(), 0);
    EXPECT_EQ(g_hostsReleased, 1);
}

}  // namespace
