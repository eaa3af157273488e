/*
 * Covers the per-view override slots, the rules for replacing or redirecting camera requests, the
 * renewed request for a mode-bound camera, and the tests for entities that block looking. Most
 * cases build a request or an entity, attach it to view 0's camera context and ask one predicate
 * or filter. Slots, contexts and CameraRedirectOption are global, so the fixture resets them on
 * both sides of each test. Objects placed in a context are locals, so cameras are detached before
 * they are destroyed.
 */
#include "camera/views/view_overrides.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/camera/mode_bound_camera.h"
#include "engine/core/name_hash.h"

namespace {

class ViewOverridesTest : public ::testing::Test {
protected:
    void SetUp() override {
        TypeRegistry::Build();
        ResetCameraSystemForTests();
        ViewOverride::ResetAll();
        CameraRedirectOption = 0;
    }
    void TearDown() override {
        ResetCameraSystemForTests();
        ViewOverride::ResetAll();
        CameraRedirectOption = 0;
    }
};

// An entity of one of the look-test classes (or of none).
class ClassEntity : public WorldEntity {
public:
    explicit ClassEntity(ClassDescriptor* descriptor) {
        // The record is replaced after the base constructor has run. A null descriptor gives a
        // null record, an entity that belongs to no class.
        typeRecord = descriptor != nullptr ? TypeRegistry::RecordOf(descriptor) : nullptr;
    }
};

TEST_F(ViewOverridesTest, SlotsHoldAPointOrADirection) {
    Vec4 out{};
    EXPECT_FALSE(ViewOverride::GetPoint(0, &out));
    ViewOverride::SetPoint(0, Vec4{1.0f, 2.0f, 3.0f, 1.0f});
    ASSERT_TRUE(ViewOverride::GetPoint(0, &out));
    EXPECT_EQ(out.y, 2.0f);
    EXPECT_FALSE(ViewOverride::GetPoint(1, &out)) << "views keep their own slots";

    // 540 - 360 = 180 and -190 + 360 = 170, so this call and the next must store the same
    // direction.
    ViewOverride::SetDirection(0, 540.0f, -190.0f);
    EXPECT_FALSE(ViewOverride::GetPoint(0, &out)) << "a direction is no point";
    // The slot holds a vector and not the two angles, so the wrapped and the direct call are
    // compared by component, with a tolerance for the trigonometry.
    const Vec4 wrapped = ViewOverride::GetSlot(0)->overrideValue;
    ViewOverride::SetDirection(0, 180.0f, 170.0f);
    const Vec4 direct = ViewOverride::GetSlot(0)->overrideValue;
    EXPECT_NEAR(wrapped.x, direct.x, 1e-5f);
    EXPECT_NEAR(wrapped.y, direct.y, 1e-5f);
    EXPECT_NEAR(wrapped.z, direct.z, 1e-5f);
    EXPECT_NEAR(std::sqrt(Dot3(direct, direct)), 1.0f, 1e-5f);
    // 180 about x then 170 about y turns the reference axis (+z) to about -z, 10 degrees off.
    EXPECT_NEAR(direct.z, std::cos(10.0f * 3.14159265f / 180.0f), 1e-4f);

    ViewOverride::Clear(0);
    EXPECT_EQ(ViewOverride::GetSlot(0)->state, ViewOverride::kNone);
    // The valid views run from 0 to kCameraViewCount - 1; the values just outside both ends must
    // give null and not a neighbouring slot.
    for (const int32_t outside : {-1, kCameraViewCount})
        EXPECT_EQ(ViewOverride::GetSlot(outside), nullptr) << "no slot for view " << outside;
}

TEST_F(ViewOverridesTest, TheLookClassesAreFiledAtStartUp) {
    // The classes are looked up by the hash of their name, so a renamed class would no longer be
    // found here.
    for (const char* name : {"LookBlockerA", "LookBlockerB", "LookBlockerC", "LookBlockerD",
                             "LookBlockerConditional", "LookBlockerExempt"})
        EXPECT_NE(TypeRegistry::Find(HashTypeName(name)), nullptr) << name;
}

TEST_F(ViewOverridesTest, FourteenKindsAreRegisteredAtStartUp) {
    // The camera classes register kinds of their own beside these.
    const CameraKindDescriptor* fourteen[] = {
        &CameraKinds::Posture,       &CameraKinds::Fallback,      &CameraKinds::Preferred,
        &CameraKinds::Excluded,      &CameraKinds::GuardedA,      &CameraKinds::GuardedB,
        &CameraKinds::Redirected[0], &CameraKinds::Redirected[1], &CameraKinds::Redirected[2],
        &CameraKinds::Redirected[3], &CameraKinds::Redirected[4], &CameraKinds::Redirected[5],
        &CameraKinds::Redirected[6], &CameraKinds::Secondary};
    for (const CameraKindDescriptor* kind : fourteen) EXPECT_EQ(CameraKindRegistry::Find(kind->name), kind);
    // The count is only a lower bound, because other camera classes add kinds to the same
    // registry.
    EXPECT_GE(CameraKindRegistry::Count(), 14);
    // The kinds are registered already, so running the registration again adds none and answers 0.
    EXPECT_EQ(CameraKinds::RegisterAll(), 0) << "each name once";
    EXPECT_EQ(CameraKindRegistry::Find(HashName64(std::string_view("ExcludedCameraKind")))->flags,
              0x5ffffffdu);
    EXPECT_EQ(CameraKindRegistry::Find(HashName64(std::string_view("RedirectedCameraKind3")))->dataSize,
              160u);
    // The mode-bound descriptor exists and other tests use it directly, but it is not filed under
    // its name.
    EXPECT_EQ(CameraKindRegistry::Find(CameraKinds::ModeBound.name), nullptr) << "the engine's own kind";
}

TEST_F(ViewOverridesTest, ReplacementOfTheActiveCameraByKind) {
    EngineCamera active;
    CameraContext* context = GetViewCameraContext(0);
    CameraContext::SetActiveCamera(context, &active);
    CameraRequest request{};
    request.descriptor = &CameraKinds::Preferred;
    // The category sits from bit 28 upwards in the flags, so category 3 is 0x30000000.
    request.flags = 3u << 28;
    struct Case {
        const CameraKindDescriptor* activeKind;
        // Says whether the active camera is also handed over as the third argument; null is passed
        // otherwise.
        bool passCurrent;
        uint32_t category;
        bool allowed;
    };
    // The excluded kind appears twice: it blocks a request of category 3 but lets one of category
    // 2 through, so the category matters as well as the kind. In category 3 the preferred kind
    // gives way and the fallback kind does not.
    const Case cases[] = {
        {&CameraKinds::Excluded, false, 3, false}, {&CameraKinds::Preferred, false, 3, true},
        {&CameraKinds::GuardedA, true, 3, false},  {&CameraKinds::GuardedB, true, 3, false},
        {&CameraKinds::Excluded, false, 2, true},  {&CameraKinds::Fallback, false, 3, false},
    };
    for (const Case& k : cases) {
        // One camera stands in for all rows; just its kind changes, since that is what the rows
        // compare.
        active.kind = k.activeKind;
        request.flags = k.category << 28;
        EXPECT_EQ(MayReplaceActiveCamera(context, &request, k.passCurrent ? &active : nullptr), k.allowed)
            << k.activeKind->name << " " << k.category;
    }
    // The request is put back to category 3, the strict case, so the refusal below is checked with
    // no camera at all.
    CameraContext::SetActiveCamera(context, nullptr);
    request.flags = 3u << 28;
    EXPECT_FALSE(MayReplaceActiveCamera(context, &request, nullptr)) << "no active camera to compare";
    EXPECT_FALSE(IsPreferredCameraKind(&CameraKinds::Excluded));
    EXPECT_FALSE(IsPreferredCamera(nullptr));
}

TEST_F(ViewOverridesTest, TheRedirectFilterSendsRedirectableKindsToTheFallback) {
    struct Case {
        const CameraKindDescriptor* kind;
        uint8_t option;
        bool forced;
        uint8_t testByte;
        const CameraKindDescriptor* result;
    };
    // The preferred kind goes to the fallback only with the option on and no force; either change
    // alone keeps it. The mode-bound kind is redirected too, unless the request's test byte is
    // set, and the secondary kind stays as it is even with the option on.
    const Case cases[] = {
        {&CameraKinds::Redirected[0], 1, false, 0, &CameraKinds::Fallback},
        {&CameraKinds::Redirected[6], 1, false, 0, &CameraKinds::Fallback},
        {&CameraKinds::Preferred, 1, false, 0, &CameraKinds::Fallback},
        {&CameraKinds::Preferred, 1, true, 0, &CameraKinds::Preferred},
        {&CameraKinds::Preferred, 0, false, 0, &CameraKinds::Preferred},
        {&CameraKinds::Secondary, 1, false, 0, &CameraKinds::Secondary},
        {&CameraKinds::ModeBound, 1, false, 0, &CameraKinds::Fallback},
        {&CameraKinds::ModeBound, 1, false, 1, &CameraKinds::ModeBound},
    };
    for (const Case& k : cases) {
        CameraRedirectOption = k.option;
        CameraRequest request{};
        request.descriptor = k.kind;
        request.testByte = k.testByte;
        // The filter answers true whether or not it changed the request, so the outcome has to be
        // read from the descriptor.
        EXPECT_TRUE(FilterCameraRequest(&request, k.forced));
        EXPECT_EQ(request.descriptor, k.result) << k.kind->name;
    }
}

TEST_F(ViewOverridesTest, AControlModeChangeReRequestsAModeBoundCamera) {
    ClassEntity followed(nullptr);
    // The camera is built in this aligned block by the class's own Create, so it ends with a
    // direct destructor call and not with delete.
    alignas(32) uint8_t block[sizeof(ModeBoundCamera)];
    ModeBoundCamera& active = *static_cast<ModeBoundCamera*>(ModeBoundCamera::Create(nullptr, block));
    active.kind = &CameraKinds::ModeBound;
    active.followedEntity = followed.GetHandle();
    CameraContext* context = GetViewCameraContext(0);

    // Of the mode-bound kind but of another class, or busy: not asked again.
    EngineCamera plain;
    // The kind matches but the object is a plain EngineCamera, which separates the test of the
    // class from the test of the kind.
    plain.kind = &CameraKinds::ModeBound;
    plain.followedEntity = followed.GetHandle();
    CameraContext::SetActiveCamera(context, &plain);
    // The mode is changed before each refusal, so an unchanged mode cannot be the reason why
    // nothing was requested.
    SetViewControlMode(0, 5);
    RefreshModeBoundRequest(context);
    EXPECT_EQ(context->requestCount, 0) << "not a mode-bound camera";
    active.busy = 1;
    CameraContext::SetActiveCamera(context, &active);
    SetViewControlMode(0, 6);
    RefreshModeBoundRequest(context);
    EXPECT_EQ(context->requestCount, 0) << "busy";
    active.busy = 0;
    // This refresh lets the camera code take note of mode 0. The count is then set back to 0, so
    // that the next refresh is judged on its own and must add nothing.
    SetViewControlMode(0, 0);
    RefreshModeBoundRequest(context);
    context->requestCount = 0;
    RefreshModeBoundRequest(context);
    EXPECT_EQ(context->requestCount, 0) << "the mode has not changed";
    // Going from 0 to 7 is a real change with an idle camera of the right class, so exactly one
    // request must appear.
    SetViewControlMode(0, 7);
    RefreshModeBoundRequest(context);
    ASSERT_EQ(context->requestCount, 1);
    EXPECT_EQ(context->requests[0].name, 0x2914c23e2f37bdbbu);
    EXPECT_EQ(context->requests[0].requestFlags, 256u);
    // The new request carries over the entity that the active camera follows.
    EXPECT_EQ(context->requests[0].target, followed.GetHandle());
    RefreshModeBoundRequest(context);
    EXPECT_EQ(context->requestCount, 1) << "once per change";
    // The context lets go of the camera before its destructor runs, since the block dies with this
    // test.
    CameraContext::SetActiveCamera(context, nullptr);
    active.~ModeBoundCamera();
}

TEST_F(ViewOverridesTest, LookTestsCountActiveEntitiesOfTheirClasses) {
    ClassEntity lock(TypeRegistry::Find(kLookLockTypeHash));
    ClassEntity blocker(LookBlockerClasses::Blocker(2));
    ClassEntity conditional(LookBlockerClasses::Conditional());
    ClassEntity plain(nullptr);
    EXPECT_TRUE(IsLookBlockerEntity(&blocker));
    EXPECT_TRUE(IsLookBlockerEntity(&conditional));
    EXPECT_FALSE(IsLookBlockerEntity(&plain));
    EXPECT_FALSE(IsLookBlockerEntity(nullptr));

    CameraContext* context = GetViewCameraContext(0);
    CameraContext::AddEntity(context, lock.GetHandle());
    CameraContext::AddEntity(context, blocker.GetHandle());
    // Being listed in the view's context is not enough: both entities are there, but neither has
    // been given an activity yet.
    EXPECT_FALSE(IsViewLookLocked(0)) << "inactive entities do not count";
    EXPECT_FALSE(ViewHasLookBlocker(0));
    // Activities 1 and 2 both count as active; 0 does not.
    SetEntityActivity(&lock, 1);
    SetEntityActivity(&blocker, 2);
    EXPECT_TRUE(IsViewLookLocked(0));
    EXPECT_TRUE(ViewHasLookBlocker(0));
    // The entities were added to view 0's context, so view 1 must not see them.
    EXPECT_FALSE(IsViewLookLocked(1));
    // The lock stays in the context, so dropping its activity to 0 is enough to lift the lock.
    SetEntityActivity(&lock, 0);
    EXPECT_FALSE(IsViewLookLocked(0));
}

TEST_F(ViewOverridesTest, TheExemptClassLiftsOnlyTheConditionalBlock) {
    // Records carrying several class bits, as an entity of a class that derives from more
    // than one of the look classes would.
    const auto recordWith = [](std::initializer_list<ClassDescriptor*> classes) {
        // The first class's record is copied as the starting point, so the list must name at least
        // one class. The registry's own record stays unchanged.
        TypeRecord record = *TypeRegistry::RecordOf(classes.begin()[0]);
        for (ClassDescriptor* c : classes) {
            const uint32_t bit = TypeRegistry::RecordOf(c)->bitIndex;
            // Membership is a bit set in 64-bit words: bit index 70, for example, is bit 6 of word
            // 1.
            record.membership[bit / 64] |= uint64_t{1} << (bit % 64);
        }
        return record;
    };
    struct Case {
        TypeRecord record;
        bool blocks;
    };
    // The exempt class cancels the conditional block when both bits are set, but a plain blocker
    // still blocks beside it, with or without the conditional bit.
    const Case cases[] = {
        {recordWith({LookBlockerClasses::Conditional()}), true},
        {recordWith({LookBlockerClasses::Conditional(), LookBlockerClasses::Exempt()}), false},
        {recordWith({LookBlockerClasses::Exempt()}), false},
        {recordWith({LookBlockerClasses::Blocker(0), LookBlockerClasses::Exempt()}), true},
        {recordWith({LookBlockerClasses::Blocker(3), LookBlockerClasses::Conditional(),
                     LookBlockerClasses::Exempt()}),
         true},
    };
    for (const Case& k : cases) {
        ClassEntity entity(nullptr);
        // The entity points into the table and does not own the record; the table outlives each
        // round's entity.
        entity.typeRecord = &k.record;
        // The pointer difference is the row's index, which names the failing case.
        EXPECT_EQ(IsLookBlockerEntity(&entity), k.blocks) << &k - cases;
        CameraContext* context = GetViewCameraContext(0);
        CameraContext::AddEntity(context, entity.GetHandle());
        SetEntityActivity(&entity, 1);
        // The view-level test must agree with the entity-level one for the same record, once the
        // entity is listed and active.
        EXPECT_EQ(ViewHasLookBlocker(0), k.blocks) << &k - cases;
        SetEntityActivity(&entity, 0);
        // The contexts are emptied after each row, so an entity from an earlier row cannot decide
        // a later one.
        ResetCameraSystemForTests();
    }
}

}  // namespace
