/*
 * Activates shot cameras of three kinds and checks the transition time they answer and the state
 * they are left with. The fixture supplies what an activation reads: a view looking along +z, a
 * character for view 0, a live target and, where a test asks for it, a registered service. Make
 * creates the camera and gives it its kind, Activate runs it with the shared params_, and the test
 * then reads camera_. The last two tests leave the fixture aside and check class registration,
 * casts and three orbit camera classes through the type registry.
 */
#include "camera/modes/shot_camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "camera/modes/further_orbit_cameras.h"
#include "character/class/character.h"
#include "engine/core/assert.h"
#include "engine/core/services.h"
#include "engine/core/startable_service.h"
#include "engine/world/entity_state.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "world/handle_and_transform.h"

namespace {

// Times are 64-bit counts with 32 fractional bits, so a whole number of seconds is that number
// times this constant.
constexpr int64_t kTicksPerSecond = int64_t{1} << 32;
constexpr int32_t kShotServiceId = 8;
constexpr float kDegrees = 3.14159265358979f / 180.0f;

class ShotCharacter : public Character {
public:
    bool CameraFilterTest() const override { return filterTest; }
    bool filterTest = false;
};

// What a character knows of its current target: where it was last seen.
class KnownTarget : public KnowledgeEntryBase {
public:
    // Init runs first so that the other fields of the caller's value are set before the position
    // is filled in.
    HandleAndTransform* GetPosition(HandleAndTransform* out) const override {
        HandleAndTransform::Init(out);
        out->transform.position = at;
        return out;
    }
    Vec4 at{};
};

// The entry is borrowed: a test points primary at its own object, and null means that there is no
// current target.
class TargetKnowledge : public ActorKnowledge {
public:
    TargetKnowledge() : ActorKnowledge(0) {}
    KnowledgeEntryBase* GetPrimaryEntry() const override { return primary; }
    KnowledgeEntryBase* primary = nullptr;
};

// The rotation that turns the forward axis (+z) by `yaw` degrees about +y.
Quat Yaw(float yaw) {
    // A quaternion holds the sine and cosine of half the angle: for a yaw of 180 it is about (0,
    // 1, 0, 0), which turns +z to -z.
    return Quat{0.0f, std::sin(yaw * kDegrees * 0.5f), 0.0f, std::cos(yaw * kDegrees * 0.5f)};
}

// Holds one camera at a time through an owning raw pointer. A test that activates again deletes
// the old camera first, because Make overwrites the pointer, and TearDown deletes the last one.
class ShotCameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        TypeRegistry::Build();
        ResetCameraSystemForTests();
        SetViewCharacter(0, &character_);
        // The view looks along +z from the origin.
        ViewCameraState* state = GetViewCameraState(0);
        CameraView::InitDefault(&state->view);
        state->published = 1;
        params_.engine.target = target_.GetHandle();
    }
    void TearDown() override {
        // The service and the character are members of the fixture, so the global tables must let
        // go of them before the fixture is destroyed.
        ServiceLocator::Register(kShotServiceId, nullptr, 0);
        SetViewCharacter(0, nullptr);
        ResetCameraSystemForTests();
        delete camera_;
    }

    ShotCamera* Make(const CameraKindDescriptor& kind) {
        camera_ = static_cast<ShotCamera*>(TypeRegistry::Create(ShotCamera::kTypeHash));
        // The type hash picks the class and not the kind, so the kind is set by hand before
        // Activate. The camera keeps the address, which means the descriptor must outlive it.
        camera_->kind = &kind;
        return camera_;
    }
    CameraActivation Activate(const CameraKindDescriptor& kind) {
        CameraActivation result{};
        Make(kind)->Activate(&result, &params_.engine);
        return result;
    }
    // A null state still registers the service, so its plain values can be read while the third
    // kind finds no state to follow.
    void UseService(EngineStartableService::ShotState* state) {
        service_.shotState = state;
        ServiceLocator::Register(kShotServiceId, &service_, sizeof(service_));
    }

    ScopedAssertThrow assertThrow_;
    ShotCharacter character_;
    WorldEntity target_;
    ShotCameraParams params_{};
    EngineStartableService service_{};
    ShotCamera* camera_ = nullptr;
};

TEST_F(ShotCameraTest, EveryKindEndsFollowingTheTargetWithTheServicesValues) {
    float serviceValue = 0.0f;
    service_.shotFloat = 2.5f;
    service_.shotObject = &serviceValue;
    UseService(nullptr);
    character_.filterTest = true;
    params_.hasPoint = 1;
    params_.point = Vec4{4.0f, 5.0f, 6.0f, 1.0f};
    for (const CameraKindDescriptor* kind : {&ShotCamera::firstKind, &ShotCamera::secondKind}) {
        // On the first round the pointer is still null, and deleting null does nothing.
        delete camera_;
        Activate(*kind);
        EXPECT_EQ(camera_->followedEntity.Resolve(), &target_);
        EXPECT_NE(camera_->flags & ShotCamera::kFollowingFlag, 0u);
        EXPECT_EQ(camera_->characterFlag, 1);
        EXPECT_TRUE(camera_->HasShotPoint());
        EXPECT_EQ(camera_->shotPoint.y, 5.0f);
        EXPECT_EQ(camera_->shotScale, 1.0f);
        EXPECT_EQ(camera_->serviceFloat, 2.5f);
        EXPECT_EQ(camera_->serviceObject, &serviceValue);
        // Or-ing the two words gives 0 only when both are 0.
        EXPECT_EQ(camera_->words[0] | camera_->words[1], 0u);
    }

    // The character's camera component answers the flag; the two words are cleared again.
    character_.filterTest = false;
    delete camera_;
    Make(ShotCamera::secondKind);
    // These fields are made non-zero after creation, so the zeros checked below must come from
    // Activate and not from the zero-filled block that the camera was created in.
    camera_->words[0] = camera_->words[1] = 5;
    camera_->SetTagFlag(1);
    camera_->spareByte = 1;
    CameraActivation result{};
    camera_->Activate(&result, &params_.engine);
    EXPECT_EQ(camera_->characterFlag, 0);
    EXPECT_EQ(camera_->tagFlag, 0);
    EXPECT_EQ(camera_->spareByte, 0);
    EXPECT_EQ(camera_->words[0], 0u);
    EXPECT_EQ(camera_->words[1], 0u);
}

TEST_F(ShotCameraTest, AShotWithoutALiveTargetKeepsTheBasesCut) {
    // With the target cleared, the point is not taken over even though the caller supplies one,
    // and no shot is named. The activation count of 1 shows that the base still ran.
    params_.engine.target.Clear();
    params_.hasPoint = 1;
    const CameraActivation result = Activate(ShotCamera::secondKind);
    EXPECT_EQ(result.transitionTime, 0);
    EXPECT_EQ(camera_->flags & ShotCamera::kFollowingFlag, 0u);
    EXPECT_FALSE(camera_->HasShotPoint());
    EXPECT_EQ(camera_->shotName, 0u);
    EXPECT_EQ(camera_->activations, 1u);
}

TEST_F(ShotCameraTest, TheFirstAndSecondKindsNameTheirShots) {
    CameraActivation result = Activate(ShotCamera::secondKind);
    EXPECT_EQ(result.transitionTime, ShotCamera::kSecondKindWhole * kTicksPerSecond);
    EXPECT_EQ(result.secondTime, -300 * kTicksPerSecond);
    EXPECT_EQ(camera_->shotName, ShotCamera::kSecondKindShotName);
    // No point was supplied here, so a successful activation alone does not create one.
    EXPECT_FALSE(camera_->HasShotPoint());

    delete camera_;
    result = Activate(ShotCamera::firstKind);
    EXPECT_EQ(result.transitionTime, ShotCamera::kFirstKindWhole * kTicksPerSecond);
    EXPECT_EQ(camera_->shotName, 0u) << "an untagged character names no shot";
    delete camera_;
    // The tag goes on the view's character and not on the camera, so a fresh activation is needed
    // for the first kind to see it.
    Entity::AddTag(&character_, ShotCamera::kNamedShotTag);
    Activate(ShotCamera::firstKind);
    EXPECT_EQ(camera_->shotName, ShotCamera::kFirstKindShotName);
}

// The third kind measures how far ahead of the view the start view looks.
TEST_F(ShotCameraTest, TheThirdKindCutsOrBlendsByHowFarAheadTheShotLooks) {
    struct Case {
        float yaw;  // of the start view; the view looks along +z, so c = -cos(yaw)
        int64_t transition;
    };
    // The arc cosine of -0.7 is about 134.4 degrees. It is computed and not typed in, so that c
    // lands on 0.7 as closely as float allows.
    const float blendYaw = std::acos(-0.7f) / kDegrees;  // c = 0.7: 15 s below the start
    // With c = -cos(yaw), the rows give c = -1 for a cut, about 0.17 for 60 s, 1 for 90 s and 0.7
    // for 45 s.
    for (const Case& k : {Case{0.0f, 0}, Case{100.0f, 60 * kTicksPerSecond},
                          Case{180.0f, 90 * kTicksPerSecond}, Case{blendYaw, 45 * kTicksPerSecond}}) {
        delete camera_;
        params_.engine.startViewValid = 1;
        params_.engine.startView.rotation = Yaw(k.yaw);
        // Set to 1 in every round, so the 0 read back below shows that this kind does not keep the
        // caller's mode.
        params_.pointMode = 1;
        const CameraActivation result = Activate(ShotCamera::thirdKind);
        // The angle passes through float trigonometry, so the time is compared to within a
        // thousandth of a second and not exactly.
        EXPECT_NEAR(static_cast<double>(result.transitionTime), static_cast<double>(k.transition),
                    0.001 * kTicksPerSecond)
            << k.yaw;
        EXPECT_EQ(camera_->pointMode, 0);
    }
    // The camera of the last row is still alive, so its start angles are those of blendYaw. The
    // rotation was about +y alone, which leaves the pitch at 0.
    EXPECT_NEAR(camera_->startYaw, blendYaw, 1e-3f);
    EXPECT_NEAR(camera_->startPitch, 0.0f, 1e-3f);
}

TEST_F(ShotCameraTest, TheThirdKindFollowsTheServicesStateWhenItHasOne) {
    params_.engine.startViewValid = 1;
    // Without a state this yaw gives 90 s, so the 0 below can only come from the state's value.
    params_.engine.startView.rotation = Yaw(180.0f);  // straight ahead: the standard time
    EngineStartableService::ShotState state{0.0f};
    UseService(&state);
    EXPECT_EQ(Activate(ShotCamera::thirdKind).transitionTime, 0) << "a value of 0 always cuts";

    // With a state the angle never cuts: behind the view is the longest blend.
    state.value = 1.0f;
    // A yaw of 0 gives c = -1, which cuts when the service has no state; here the same angle must
    // give 60 s.
    params_.engine.startView.rotation = Yaw(0.0f);
    delete camera_;
    EXPECT_EQ(Activate(ShotCamera::thirdKind).transitionTime, 60 * kTicksPerSecond);
}

TEST_F(ShotCameraTest, TheThirdKindWithNothingToMeasureHasNoPoint) {
    // The supplied point is dropped: with neither a known target nor a valid start view, the third
    // kind answers 60 s and keeps no point.
    params_.hasPoint = 1;
    const CameraActivation result = Activate(ShotCamera::thirdKind);
    EXPECT_EQ(result.transitionTime, 60 * kTicksPerSecond);
    EXPECT_FALSE(camera_->HasShotPoint());
    EXPECT_EQ(camera_->pointMode, 0);
}

// The view's character's current target is what the third kind measures, before any start view.
TEST_F(ShotCameraTest, TheThirdKindMeasuresWhereTheViewsCharacterLastKnewItsTarget) {
    KnownTarget known;
    TargetKnowledge knowledge;
    knowledge.primary = &known;
    character_.knowledge = &knowledge;
    params_.engine.startViewValid = 1;
    params_.engine.startView.rotation = Yaw(0.0f);  // would cut on its own
    struct Case {
        Vec4 at;
        int64_t transition;
    };
    // A target 10 ahead gives c = 1 and 90 s, although the start view would cut. A target 10
    // behind gives c = -1 and a cut, which the start view would give too, so the stored point is
    // what proves where the answer came from.
    for (const Case& k :
         {Case{{0.0f, 0.0f, 10.0f, 1.0f}, 90 * kTicksPerSecond}, Case{{0.0f, 0.0f, -10.0f, 1.0f}, 0}}) {
        delete camera_;
        known.at = k.at;
        EXPECT_EQ(Activate(ShotCamera::thirdKind).transitionTime, k.transition) << k.at.z;
        EXPECT_TRUE(camera_->HasShotPoint());
        EXPECT_EQ(camera_->shotPoint, k.at);
    }
    // Not a character: nothing known, so the start view decides.
    delete camera_;
    // A plain world entity has no knowledge to ask, so the activation falls back to the start view
    // at yaw 0 and cuts without storing a point.
    WorldEntity prop;
    SetViewCharacter(0, &prop);
    EXPECT_EQ(Activate(ShotCamera::thirdKind).transitionTime, 0);
    EXPECT_FALSE(camera_->HasShotPoint());
    // The knowledge object is local to this test while the character belongs to the fixture, so
    // the link is cut before the object goes out of scope.
    character_.knowledge = nullptr;
}

TEST_F(ShotCameraTest, QueryNotifyAndSettersReachTheBaseAndTheRegistry) {
    Make(ShotCamera::firstKind);
    EXPECT_EQ(camera_->Query(0, 0, 0), 1);
    EXPECT_EQ(camera_->Query(1, 0, 0), 0);
    // One notification must show up twice: in the camera's own counter and in the registry's touch
    // count for the same id, 77.
    camera_->Notify(77, 0, 0, 0);
    EXPECT_EQ(camera_->notifications, 1u);
    EXPECT_EQ(CameraRegistry::TouchCount(77), 1);
    camera_->SetShotName(9);
    camera_->SetTagFlag(1);
    EXPECT_EQ(camera_->shotName, 9u);
    EXPECT_EQ(camera_->tagFlag, 1);
}

TEST(FurtherCameraClasses, EachIsFiledUnderItsParentAndCastByItsBit) {
    // There is no fixture here, so the test builds the registry itself before it looks anything
    // up.
    TypeRegistry::Build();
    struct Case {
        uint64_t type, parent;
    };
    for (const Case& k : {Case{ShotCamera::kTypeHash, 0x443b2314c0949ba3},
                          Case{InvertedQueryOrbitCamera::kTypeHash, 0xa2f09a09bdd09dc0},
                          Case{QuickBlendOrbitCamera::kTypeHash, 0x5fa1a64ebb6dd3f6},
                          Case{MediumBlendOrbitCamera::kTypeHash, 0xa2f09a09bdd09dc0}}) {
        const ClassDescriptor* descriptor = TypeRegistry::Find(k.type);
        ASSERT_NE(descriptor, nullptr) << std::hex << k.type;
        EXPECT_EQ(descriptor->parentHash, k.parent);
    }
    // The camera is created in storage supplied by the caller. Filling it with 0x77 first makes
    // the zero fields below meaningful, since fields left unset would read as 0x77 bytes.
    alignas(32) uint8_t block[sizeof(ShotCamera)];
    std::memset(block, 0x77, sizeof(block));
    auto* shot = static_cast<ShotCamera*>(TypeRegistry::Create(ShotCamera::kTypeHash, nullptr, block));
    EXPECT_EQ(static_cast<void*>(shot), static_cast<void*>(block));
    EXPECT_EQ(shot->shotName, 0u) << "zero-filled before construction";
    EXPECT_EQ(shot->words[1], 0u);
    EXPECT_EQ(ShotCamera::Cast(shot), shot);
    EXPECT_EQ(ShotCamera::CastAny(nullptr), nullptr);
    EXPECT_EQ(ShotCamera::GetTypeDescriptor(), ShotCamera::Descriptor());
    auto* orbit = static_cast<EngineCamera*>(TypeRegistry::Create(MediumBlendOrbitCamera::kTypeHash));
    ASSERT_NE(orbit, nullptr);
    // An orbit camera is an engine camera but not a shot camera, so the cast answers null instead
    // of a wrong pointer.
    EXPECT_EQ(ShotCamera::Cast(orbit), nullptr);
    delete orbit;
    // The block is on the stack, so the destructor is called directly; delete is for the orbit
    // camera, which the registry allocated itself.
    shot->~ShotCamera();
    // Looking a kind up by name must return the very same descriptor object, not an equal copy.
    for (const CameraKindDescriptor* kind : {&ShotCamera::firstKind, &ShotCamera::thirdKind,
                                             &QuickBlendOrbitCamera::kind, &InvertedQueryOrbitCamera::kind})
        EXPECT_EQ(CameraKindRegistry::Find(kind->name), kind);
}

TEST(FurtherCameraClasses, TheOrbitClassesAnswerTheirOwnTransitionsAndQuery) {
    TypeRegistry::Build();
    WorldEntity target;
    CameraStartParams params;
    params.target = target.GetHandle();
    struct Case {
        uint64_t type;
        int64_t transition;
    };
    for (const Case& k : {Case{InvertedQueryOrbitCamera::kTypeHash, 0},
                          Case{QuickBlendOrbitCamera::kTypeHash, 90 * kTicksPerSecond},
                          Case{MediumBlendOrbitCamera::kTypeHash, 150 * kTicksPerSecond}}) {
        auto* camera = static_cast<EngineCamera*>(TypeRegistry::Create(k.type));
        ASSERT_NE(camera, nullptr);
        CameraActivation result{};
        // The call goes through the base pointer, so the differing times show that each class
        // answers with its own override.
        camera->Activate(&result, &params);
        EXPECT_EQ(result.transitionTime, k.transition) << std::hex << k.type;
        EXPECT_EQ(result.secondTime, -300 * kTicksPerSecond);
        EXPECT_EQ(result.unsetValues[0], -1.0f);
        EXPECT_EQ(camera->followedEntity.Resolve(), &target);
        delete camera;
    }

    // The result of the orbit's query is flipped for both questions: 0 answers 0 and 1 answers 1,
    // where the shot camera answers 1 and 0.
    auto* inverted = static_cast<EngineCamera*>(TypeRegistry::Create(InvertedQueryOrbitCamera::kTypeHash));
    CameraActivation result{};
    inverted->Activate(&result, &params);
    EXPECT_EQ(inverted->Query(0, 0, 0), 0) << "the orbit's yes, inverted";
    EXPECT_EQ(inverted->Query(1, 0, 0), 1);
    delete inverted;
}

}  // namespace
