#include "behaviour/default_states/default_module_state.h"

#include <algorithm>

#include "character/character_fwd.h"
#include "character/class/distinguished_view.h"
#include "character/class/linked_object.h"
#include "character/variants/character_variants.h"
#include "components/character_component15.h"
#include "engine/points/point_query.h"
#include "engine/spatial/shape_query.h"
#include "engine/tasks/task_node.h"
#include "engine/world/world.h"
#include "options/boarding_point.h"
#include "tasks/move_to_task.h"

namespace DefaultModuleStates {
namespace {

// The carrier reach test's navigation limit and its near distance, squared.
constexpr float kCarrierNavLimit = 30.0f;
constexpr float kCarrierNearSquared = 25.0f;
// Bit 1 of the carrier's flag byte: the shorter wait applies.
constexpr uint8_t kCarrierHurryFlag = 0x02;
// The engine's game mode in which carrier requests board at once.
constexpr uint8_t kBoardAtOnceGameMode = 3;
// The probe beside a carrier none of whose points lets the character board: how far out to
// the character's side it reaches, and its radius, which it stops short of what it hits by.
constexpr float kBesideDistance = 2.0f;
constexpr float kBesideProbeRadius = 0.3f;
constexpr uint64_t kBesideProbeFilter = 0x7f;
// The gait of the walk to a carrier: a driven carrier (an occupant of the controlled class at
// the front) may leave, so the character runs to it.
constexpr int32_t kWalkGait = 1, kRunGait = 2;

const CharacterVariantB* CarrierOf(const Character* character) {
    return CharacterVariantB::CastAny(character->controlHandle.Resolve());
}

// A point beside the carrier on the character's side, short of whatever stands there.
Vec4 PointBeside(const Character* character, const CharacterVariantB* carrier) {
    const float sign = CarrierSideOf(character, carrier) == 1 ? 1.0f : -1.0f;
    CameraProbe probe{};
    probe.start = carrier->transform.position;
    probe.segment = Transform::Rotate(&carrier->transform, Vec4{sign * kBesideDistance, 0.0f, 0.0f, 0.0f});
    probe.radius = kBesideProbeRadius;
    QueryExclusions filter;
    QueryExclusions::Init(&filter, kBesideProbeFilter, 1);
    filter.excluded = carrier;
    SphereCastBatch(&probe, &filter, 1);
    const float reach = probe.hitFraction >= 0.0f ? probe.hitFraction : 1.0f;
    return probe.start + probe.segment * reach;
}

// 28 (kind 29; a carrier): walks to the carrier's best boarding point (or beside the carrier
// when none lets the character board) until the reach test hands over to the seat state;
// done once the ride component takes the boarding. Its fields are the module's largest state.
class BoardCarrierState : public DefaultModuleState {
public:
    GameTime stamp = 0;
    int32_t chosen = -1;
    uint8_t flag = 0;
    CarrierCandidate candidates[CharacterVariantB::kBoardingPointCount];

    void Enter(const void*) override {
        stamp = kNeverTime;
        chosen = -1;
        flag = 0;
        Character* character = GetCharacter();
        const CharacterVariantB* carrier =
            CharacterVariantB::CastAny(character->controlHandle.ResolveAndTouch());
        if (carrier == nullptr) {
            EndRequest();
            return;
        }
        if (AcceptsBoarding(character, carrier)) {
            Module::ReturnToDefault(GetModule(), character);
            return;
        }
        if (DefaultModuleStates::CarrierReachPasses(character, Now())) {
            flag = 1;
            SwitchTo(kSeatState);
            return;
        }
        ScoreCandidates(character, carrier);
        PushMove(character, carrier);
    }
    bool Tick() override {
        if (flag != 0) return true;
        Character* character = GetCharacter();
        const CharacterVariantB* carrier = CarrierOf(character);
        // A carrier that is gone cannot be walked to.
        if (carrier == nullptr) {
            EndRequest();
            return false;
        }
        if (AcceptsBoarding(character, carrier)) {
            if ((character->controlFlags & Module::kRequestInProgress) == 0) return true;
            EndRequest();
            return false;
        }
        // No candidate point of the carrier was chosen: the seat state takes over.
        if (DefaultModuleStates::CarrierReachPasses(character, Now()) || chosen < 0) {
            SwitchTo(kSeatState);
            return true;
        }
        const TaskNode* task = CurrentTask(character);
        if ((task != nullptr && TaskNode::GetStatus(task) == kTaskFinished) ||
            !ChosenIsValid(character, carrier)) {
            ScoreCandidates(character, carrier);
            PushMove(character, carrier);
        }
        return true;
    }
    void Exit() override {
        Character* character = GetCharacter();
        if (WorldEntity* carrier = character->controlHandle.Resolve()) carrier->touched.store(0);
        AbortAll(character);
    }

private:
    // The boarding point of the candidate index, or null.
    static const BoardingPoint* PointOf(const CharacterVariantB* carrier, int32_t index) {
        int32_t slot = 0, side = 0;
        if (carrier == nullptr || !CharacterVariantB::DecodeBoardingKind(&slot, &side, index)) return nullptr;
        return CharacterVariantB::GetBoardingPoint(carrier, slot, side);
    }
    // Each of the carrier's points scored by its squared distance from the character and
    // flagged when the character may board there; the best first.
    void ScoreCandidates(const Character* character, const CharacterVariantB* carrier) {
        for (int32_t i = 0; i < CharacterVariantB::kBoardingPointCount; ++i) {
            candidates[i] = CarrierCandidate{};
            const BoardingPoint* point = PointOf(carrier, i);
            if (point == nullptr) continue;
            const Vec4 d = point->transform.position - character->transform.position;
            candidates[i] = {i, Dot3(d, d),
                             CharacterVariantB::CanBoard(point, character) ? uint8_t{1} : uint8_t{0}};
        }
        std::sort(std::begin(candidates), std::end(candidates), CandidateBefore);
        chosen = candidates[0].flag != 0 ? candidates[0].index : -1;
    }
    bool ChosenIsValid(const Character* character, const CharacterVariantB* carrier) const {
        const BoardingPoint* point = PointOf(carrier, chosen);
        return point != nullptr && CharacterVariantB::CanBoard(point, character);
    }
    void PushMove(Character* character, const CharacterVariantB* carrier) const {
        MoveToTaskParams params;
        MoveToTaskParams::Init(&params, 0);
        const BoardingPoint* point = PointOf(carrier, chosen);
        params.destination =
            LocationRef::At(point != nullptr ? point->transform.position : PointBeside(character, carrier));
        params.settings.modeValue =
            CharacterVariantB::GetOccupantOfTypeX(carrier, 0) != nullptr ? kRunGait : kWalkGait;
        Push(character, 1, MoveToTaskParams::kTypeId, &params, sizeof(params));
    }
};

constexpr StateDescriptor kDescriptor = MakeStateDescriptor<BoardCarrierState>("board carrier");
const DefaultStateRegistration kFiled{28, &kDescriptor};

}  // namespace

bool CarrierReachPasses(Character* character, GameTime now) {
    const CharacterVariantB* carrier = CarrierOf(character);
    const Character* player = Character::Cast(GetPlayerCharacter());
    if (carrier == nullptr || player == nullptr) return false;
    if (CharacterVariantB::GetOccupantCharacter(carrier, 0) == nullptr &&
        CharacterVariantB::GetOccupantCharacter(carrier, 1) == nullptr)
        return false;
    const float linkedDistance =
        LinkedObject::DistanceTo(player->GetLinkedObject(), carrier->transform.position);
    if (linkedDistance >= 0.0f && linkedDistance < kCarrierMinDistance) return false;
    if (character->control.forceReach != 0) return true;
    const GameTime wait = (carrier->flags & kCarrierHurryFlag) != 0 ? kCarrierShortWait : kCarrierLongWait;
    if (now - character->control.requestTime > wait) return true;
    if (GameModeFlag == kBoardAtOnceGameMode) return true;
    const float navDistance = Character::NavDistanceTo(character, carrier->transform.position, 0);
    if (navDistance < 0.0f || navDistance > kCarrierNavLimit) return true;
    const Vec4 d = carrier->transform.position - character->transform.position;
    if (Dot3(d, d) <= kCarrierNearSquared) return false;
    RefreshDistinguishedLookupEntry(character);
    return true;
}

bool AcceptsBoarding(const Character* character, const WorldEntity* carrier) {
    const CharacterComponent15* ride = CharacterComponent15::Of(character);
    return ride != nullptr && carrier != nullptr && ride->carrier.Resolve() == carrier;
}

bool IsBoardingOver(const Character* character, const WorldEntity* carrier) {
    return AcceptsBoarding(character, carrier) && !CharacterComponent15::Of(character)->IsMounting();
}

int32_t CarrierSideOf(const Character* character, const WorldEntity* carrier) {
    const Vec4 right = Transform::Rotate(&carrier->transform, Vec4{1.0f, 0.0f, 0.0f, 0.0f});
    return Dot3(character->transform.position - carrier->transform.position, right) > 0.0f ? 1 : 0;
}

bool CandidateBefore(const CarrierCandidate& a, const CarrierCandidate& b) {
    if (a.flag != b.flag) return a.flag > b.flag;
    const bool aNegative = a.score < 0.0f, bNegative = b.score < 0.0f;
    if (aNegative != bNegative) return aNegative;
    return a.score < b.score;
}

}  // namespace DefaultModuleStates
