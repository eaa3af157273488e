/*
 * Checks which entity an attachment request or a held-entity call attaches, and what is recorded
 * about it. The counts, the last request, the last mode and the object keys live in static state
 * shared by all callers, so the fixture resets them around each test.
 */
#include <gtest/gtest.h>

#include "engine/actors/attachment_requests.h"
#include "engine/core/assert.h"
#include "engine/world/entity.h"

namespace {

class AttachmentRequestsTest : public ::testing::Test {
protected:
    void SetUp() override { AttachmentRequests::Reset(); }
    void TearDown() override { AttachmentRequests::Reset(); }
    ScopedAssertThrow assertThrow_;
};

TEST_F(AttachmentRequestsTest, ARequestAttachesItsObjectElseTheLiveEntityOfItsKey) {
    WorldEntity object;
    object.id = 71;
    WorldEntity keyed;
    keyed.id = 72;
    keyed.engineKey = 0x5eed;
    // The first case gives both an object and a key that belongs to another entity, which shows
    // that the object wins. A key that matches nothing, or a key of 0 without an object, attaches
    // nothing.
    const struct {
        const char* what;
        const WorldEntity* object;
        uint64_t key;
        const WorldEntity* attached;
    } cases[] = {
        {"the named object", &object, 0x5eed, &object},
        {"by key", nullptr, 0x5eed, &keyed},
        {"a key no entity has", nullptr, 0x5eee, nullptr},
        {"neither", nullptr, 0, nullptr},
    };
    int64_t submitted = 0;
    for (const auto& k : cases) {
        AttachmentRequest request;
        request.kind = 3;
        request.object = k.object;
        request.key = k.key;
        const EntityHandle attached = AttachmentRequests::Submit(request);
        EXPECT_EQ(attached.Resolve(), k.attached) << k.what;
        // The count rises for each request, including the two that attach nothing.
        EXPECT_EQ(AttachmentRequests::SubmittedCount(), ++submitted) << k.what;
        EXPECT_EQ(AttachmentRequests::LastSubmitted().key, k.key) << "kept as asked: " << k.what;
    }
}

TEST_F(AttachmentRequestsTest, AHeldEntityIsAttachedInItsModeAndAnObjectKeepsTheKeyItWasGiven) {
    WorldEntity held;
    held.id = 81;
    EXPECT_EQ(AttachmentRequests::AttachHeld(&held, EntityHandle{}, 2).Resolve(), &held);
    EXPECT_EQ(AttachmentRequests::LastHeldMode(), 2);
    // A null entity gives an unset handle, yet its mode and the call itself are still recorded, so
    // HeldCount below is 2.
    EXPECT_FALSE(AttachmentRequests::AttachHeld(nullptr, EntityHandle{}, 4).IsSet());
    EXPECT_EQ(AttachmentRequests::LastHeldMode(), 4);
    EXPECT_EQ(AttachmentRequests::HeldCount(), 2);

    EXPECT_EQ(AttachmentRequests::GetObjectKey(&held), 0u);
    AttachmentRequests::SetObjectKey(&held, 0x77);
    // Setting a key on null is ignored, and the key already given to held stays as it was.
    AttachmentRequests::SetObjectKey(nullptr, 0x78);
    EXPECT_EQ(AttachmentRequests::GetObjectKey(&held), 0x77u);
    EXPECT_EQ(AttachmentRequests::GetObjectKey(nullptr), 0u);

    AttachmentRequests::Reset();
    // Reset forgets object keys too, so the entity reads 0 again as if it had never been given
    // one.
    EXPECT_EQ(AttachmentRequests::GetObjectKey(&held), 0u);
    EXPECT_EQ(AttachmentRequests::HeldCount(), 0);
    EXPECT_EQ(AttachmentRequests::SubmittedCount(), 0);
    EXPECT_EQ(AttachmentRequests::LastHeldMode(), 0);
}

}  // namespace
