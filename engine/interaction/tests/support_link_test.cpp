#include <gtest/gtest.h>

#include <new>

#include "engine/animation/root_motion.h"
#include "engine/interaction/support_object.h"
#include "engine/navigation/locomotion.h"
#include "engine/navigation/locomotion_link.h"
#include "engine/world/entity.h"
#include "engine/world/typed_object.h"

namespace {

// A link that answers a fixed rate and remembers what it was told.
class RecordingLink : public LocomotionLink {
public:
    static inline ClassDescriptor descriptor{};
    static inline int32_t destroyed = 0;
    static inline float rate = 1.0f;
    static inline uint8_t provider = LocomotionRequest::kMoveTargetProvider;
    static inline uint8_t start = 0;  // the start flag of the start target it gives

    ~RecordingLink() override { ++destroyed; }
    void Attach(WorldEntity* entity) override { owner = entity; }
    void FillRequest(LocomotionRequest* out) const override {
        out->rate = rate;
        out->provider = provider;
        LocomotionRequest::Put(out, 0x51, 2.0f);
    }
    void MoveTargetFor(LocomotionMoveTarget* out, WorldEntity* /*agent*/,
                       float /*recordValue*/) const override {
        out->pointCount = 1;
    }
    void StartTargetFor(LocomotionStartTarget* out, WorldEntity* /*entity*/,
                        const LocomotionStartRecord* /*record*/, float /*frameSpeed*/) const override {
        out->start = start;
    }
    bool TakesTarget(float /*recordValue*/, bool /*flag*/, const Vec4& point) const override {
        return point.z > 0.0f;
    }
    void TakeSample(const LinkSample& sample) override { last = sample; }
    float SpeedScale() const override { return 0.5f; }
    float CornerSpeed(float speed, const LocomotionSpeedQuery& query) const override {
        return query.SpeedAt(Vec4{}) >= 0.0f ? 0.0f : speed;
    }

    WorldEntity* owner = nullptr;
    LinkSample last;
};

// A value object that is no link, and one too large for the support object's room.
class PlainValue : public TypedObjectBase {
public:
    static inline ClassDescriptor descriptor{};
};
class LargeLink : public RecordingLink {
public:
    static inline ClassDescriptor descriptor{};
    unsigned char bulk[SupportObject::kComponentCapacity] = {};
};

// A registered class of its own root, no value object: never built in a support object.
struct UnrelatedClass {
    static inline ClassDescriptor descriptor{};
    static inline int32_t built = 0;
};
void* BuildUnrelated(void* /*argument*/, void* /*place*/) {
    ++UnrelatedClass::built;
    return nullptr;
}

constexpr uint64_t kRecordingLinkType = 0x6c696e6b00000001;
constexpr uint64_t kPlainValueType = 0x6c696e6b00000002;
constexpr uint64_t kLargeLinkType = 0x6c696e6b00000003;
constexpr uint64_t kUnrelatedType = 0x6c696e6b00000004;

template <typename T>
void* BuildInPlace(void* /*argument*/, void* place) {
    return place != nullptr ? static_cast<void*>(new (place) T) : nullptr;
}

[[maybe_unused]] const bool g_registered = [] {
    TypeRegistry::Register(&RecordingLink::descriptor, nullptr, kRecordingLinkType,
                           &BuildInPlace<RecordingLink>, sizeof(RecordingLink), kTypedValueType);
    TypeRegistry::Register(&PlainValue::descriptor, nullptr, kPlainValueType, &BuildInPlace<PlainValue>,
                           sizeof(PlainValue), kTypedValueType);
    TypeRegistry::Register(&LargeLink::descriptor, nullptr, kLargeLinkType, &BuildInPlace<LargeLink>,
                           sizeof(LargeLink), kTypedValueType);
    TypeRegistry::Register(&UnrelatedClass::descriptor, nullptr, kUnrelatedType, &BuildUnrelated, 8, 0);
    return true;
}();

class SupportLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        SupportObject::Reset();
        RecordingLink::destroyed = 0;
        RecordingLink::rate = 1.0f;
        RecordingLink::provider = LocomotionRequest::kMoveTargetProvider;
        RecordingLink::start = 0;
    }
    void TearDown() override {
        SupportObject::Reset();
        Locomotion::Forget(&entity);
    }

    SupportObject* Spawn(uint64_t componentType) {
        SupportObject::SpawnRecord record;
        SupportObject::InitSpawn(&record, 0x5, &entity);
        record.componentType = componentType;
        SupportObject* object = nullptr;
        EXPECT_EQ(SupportObject::Spawn(&record, 0x5, &entity, &object), 0u);
        return object;
    }

    WorldEntity entity;
};

// The spawn builds the registered link in the object's own room and attaches it to the
// owner; only a registered value object that is a link and fits is kept.
TEST_F(SupportLinkTest, TheObjectBuildsItsLinkFromTheTypeRegistry) {
    SupportObject* object = Spawn(kRecordingLinkType);
    auto* link = static_cast<RecordingLink*>(SupportObject::GetLink(object));
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->owner, &entity);
    EXPECT_EQ(SupportObject::FindLink(&entity), link);
    EXPECT_EQ(SupportObject::LinksBuilt(), 1u);

    struct Case {
        uint64_t type;
        const char* what;
    };
    for (const Case& c : {Case{0, "no type"}, Case{0x6c696e6b000000ff, "not registered"},
                          Case{kUnrelatedType, "no value object"}, Case{kPlainValueType, "no link"},
                          Case{kLargeLinkType, "too large"}}) {
        SupportObject::AttachComponent(object, c.type);
        EXPECT_EQ(SupportObject::GetLink(object), nullptr) << c.what;
        EXPECT_EQ(object->attachedType, c.type) << c.what;
    }
    EXPECT_EQ(RecordingLink::destroyed, 1) << "the link attached first went with the first replacement";
    EXPECT_EQ(UnrelatedClass::built, 0);
    EXPECT_EQ(SupportObject::FindLink(&entity), nullptr);
    EXPECT_EQ(SupportObject::LiveLinks(), 0) << "an object without a link counts for none";
}

// Only the entity's own live object answers for it.
TEST_F(SupportLinkTest, AnEntityFindsOnlyItsOwnLink) {
    WorldEntity other;
    SupportObject::SpawnRecord record;
    SupportObject::InitSpawn(&record, 0x5, &other);
    record.componentType = kRecordingLinkType;
    SupportObject* object = nullptr;
    ASSERT_EQ(SupportObject::Spawn(&record, 0x5, &other, &object), 0u);
    EXPECT_EQ(SupportObject::FindLink(&entity), nullptr);
    EXPECT_EQ(SupportObject::FindLink(&other), SupportObject::GetLink(object));

    // Of two linked objects, the one released takes only its own link out of the finding.
    SupportObject* first = Spawn(kRecordingLinkType);
    SupportObject* second = Spawn(kRecordingLinkType);
    SupportObject::Release(second);
    EXPECT_EQ(SupportObject::FindLink(&entity), SupportObject::GetLink(first));
    EXPECT_EQ(SupportObject::LiveLinks(), 2);
    SupportObject* third = Spawn(kRecordingLinkType);
    SupportObject::Release(first);
    EXPECT_EQ(SupportObject::FindLink(&entity), SupportObject::GetLink(third));
    EXPECT_EQ(SupportObject::LiveLinks(), 2);
}

// Attaching the same type keeps the link and what it holds; a release destroys it, and a
// stale object is no longer found.
TEST_F(SupportLinkTest, TheLinkLivesAsLongAsItsObject) {
    SupportObject* object = Spawn(kRecordingLinkType);
    auto* link = static_cast<RecordingLink*>(SupportObject::GetLink(object));
    link->last.distance = 3.0f;
    SupportObject::AttachComponent(object, kRecordingLinkType);
    EXPECT_EQ(SupportObject::GetLink(object), link);
    EXPECT_EQ(link->last.distance, 3.0f);
    EXPECT_EQ(RecordingLink::destroyed, 0);
    EXPECT_EQ(SupportObject::LiveLinks(), 1);

    SupportObject::Release(object);
    EXPECT_EQ(RecordingLink::destroyed, 1);
    EXPECT_EQ(SupportObject::LiveLinks(), 0);
    EXPECT_EQ(SupportObject::FindLink(&entity), nullptr);

    Spawn(kRecordingLinkType);
    SupportObject::Reset();
    EXPECT_EQ(RecordingLink::destroyed, 2) << "forgetting every object destroys their links";
}

// The link counts as started once the locomotion took a start target with its start flag from
// it; a start target without the flag, or a request for the move target, leaves it alone.
TEST_F(SupportLinkTest, AStartTargetWithItsStartFlagMarksTheLinkStarted) {
    const struct {
        const char* what;
        uint8_t provider;
        uint8_t start;
        uint8_t started;
    } cases[] = {
        {"the start target with its flag", LocomotionRequest::kStartTargetProvider, 1, 1},
        {"the start target without it", LocomotionRequest::kStartTargetProvider, 0, 0},
        {"the move target", LocomotionRequest::kMoveTargetProvider, 1, 0},
    };
    for (const auto& k : cases) {
        SupportObject::Reset();
        auto* link = static_cast<RecordingLink*>(SupportObject::GetLink(Spawn(kRecordingLinkType)));
        ASSERT_NE(link, nullptr);
        RecordingLink::provider = k.provider;
        RecordingLink::start = k.start;
        Locomotion::Step(&entity, 0.1f);
        EXPECT_EQ(link->startFlag, k.started) << k.what;
    }
}

// A linked step: the link's request rate scales the walk, its answers are kept, and it hears
// how far along the travel the step got and how long the travel is.
TEST_F(SupportLinkTest, TheLocomotionStepAsksTheLinkAndTellsItTheTravel) {
    entity.transform.position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    MoveSettings walk;
    walk.moveMode = 0;  // 1.5 m/s
    Locomotion::MoveTowards(&entity, Vec4{0.0f, 0.0f, 4.0f, 1.0f}, walk);
    auto* link = static_cast<RecordingLink*>(SupportObject::GetLink(Spawn(kRecordingLinkType)));
    RecordingLink::rate = 0.5f;
    const uint64_t before = Locomotion::GetRunTotals().linkSteps;

    Locomotion::LinkStepRecord record;
    EXPECT_FALSE(Locomotion::GetLinkStep(&entity, &record));
    Locomotion::Step(&entity, 1.0f);
    ASSERT_TRUE(Locomotion::GetLinkStep(&entity, &record)) << "after the first linked step";
    EXPECT_EQ(record.steps, 1u);
    EXPECT_NEAR(entity.transform.position.z, 0.75f, 1e-5f);
    EXPECT_NEAR(link->last.distance, 0.75f, 1e-5f);
    EXPECT_NEAR(link->last.length, 4.0f, 1e-5f);
    EXPECT_NEAR(link->last.position.z, 0.75f, 1e-5f);
    Locomotion::Step(&entity, 1.0f);
    EXPECT_NEAR(link->last.distance, 1.5f, 1e-5f);
    EXPECT_NEAR(link->last.length, 4.0f, 1e-5f);

    ASSERT_TRUE(Locomotion::GetLinkStep(&entity, &record));
    EXPECT_EQ(record.steps, 2u);
    EXPECT_EQ(record.request.keyCount, 1);
    EXPECT_EQ(record.moveTarget.pointCount, 1) << "the provider the request names was asked";
    EXPECT_EQ(record.accepted, 1) << "the goal ahead was offered";
    EXPECT_EQ(record.speedScale, 0.5f);
    EXPECT_EQ(record.cornerSpeed, 0.5f) << "a straight walk limits no corner";
    EXPECT_EQ(Locomotion::GetRunTotals().linkSteps, before + 2);

    SupportObject::Reset();
    Locomotion::Step(&entity, 1.0f);
    EXPECT_NEAR(entity.transform.position.z, 3.0f, 1e-5f) << "without the link the walk takes its own speed";
    ASSERT_TRUE(Locomotion::GetLinkStep(&entity, &record));
    EXPECT_EQ(record.steps, 2u);

    // The arriving step tells a travel whose length is what it came to.
    link = static_cast<RecordingLink*>(SupportObject::GetLink(Spawn(kRecordingLinkType)));
    RecordingLink::rate = 1.0f;
    Locomotion::Step(&entity, 1.0f);
    EXPECT_EQ(Locomotion::GetMoveState(&entity), Locomotion::kIdle);
    EXPECT_NEAR(entity.transform.position.z, 4.0f, 1e-5f);
    EXPECT_NEAR(link->last.distance, 4.0f, 1e-5f);
    EXPECT_NEAR(link->last.length, 4.0f, 1e-5f);
}

// A live object stands in its owner's travel context, placed where the owner stood, and follows
// the owner unless it holds to another entity; the engine keeps the context while objects are
// attached, and a context the owner set takes them instead.
TEST_F(SupportLinkTest, ALiveObjectStandsInItsOwnersTravelContext) {
    entity.transform.position = Vec4{2.0f, 0.0f, 1.0f, 1.0f};
    EXPECT_EQ(RootMotion::GetTravelContext(&entity), nullptr);
    SupportObject* follows = Spawn(0);
    SupportObject::SpawnRecord record;
    SupportObject::InitSpawn(&record, 0x5, &entity);
    WorldEntity other;
    record.target = &other;
    SupportObject* holds = nullptr;
    ASSERT_EQ(SupportObject::Spawn(&record, 0x5, &entity, &holds), 0u);

    SupportObject* alsoFollows = Spawn(0);
    TravelContext* travel = RootMotion::GetTravelContext(&entity);
    ASSERT_NE(travel, nullptr);
    ASSERT_EQ(travel->count, 3);
    EXPECT_EQ(travel->attached[0], &follows->node);
    EXPECT_EQ(follows->node.rootFlag, 1);
    EXPECT_EQ(holds->node.rootFlag, 0);
    EXPECT_EQ(follows->node.output.position.x, 2.0f);

    RootMotion::ResetFollowedCount();
    int32_t visited = 0;
    TravelContext::ForEachAttached(
        travel, [](AnimNode*, void* count) { ++*static_cast<int32_t*>(count); }, &visited);
    EXPECT_EQ(visited, 3);
    EXPECT_EQ(RootMotion::FollowedCount(), 2u) << "only the objects that follow their owner";

    SupportObject::Release(alsoFollows);
    SupportObject::Release(follows);
    ASSERT_EQ(travel->count, 1);
    EXPECT_EQ(travel->attached[0], &holds->node);
    SupportObject::Release(holds);
    EXPECT_EQ(RootMotion::GetTravelContext(&entity), nullptr) << "the kept context went with its last node";

    TravelContext own;
    RootMotion::SetTravelContext(&entity, &own);
    Spawn(0);
    EXPECT_EQ(own.count, 1);
    AnimNode more[TravelContext::kMaxAttached];
    for (int32_t i = 1; i < TravelContext::kMaxAttached; ++i)
        EXPECT_TRUE(TravelContext::Attach(&own, &more[i]));
    EXPECT_FALSE(TravelContext::Attach(&own, &more[0])) << "a full context takes no more";
    for (int32_t i = 1; i < TravelContext::kMaxAttached; ++i) TravelContext::Detach(&own, &more[i]);
    SupportObject::Reset();
    EXPECT_EQ(own.count, 0);
    RootMotion::SetTravelContext(&entity, nullptr);
}

}  // namespace
