// The carrier's gates and small queries: who may board from a side point, whether a rider
// vetoes an action, its relation code, the stored request, and the queries it answers from its
// motion object, policies and fields.

#include <atomic>
#include <cmath>
#include <cstdio>

#include "character/class/behaviour_state_record.h"
#include "character/core/hit_response_set.h"
#include "character/variants/carrier_side_point_provider.h"
#include "character/variants/character_variants.h"
#include "components/character_component15.h"
#include "components/character_component16.h"
#include "engine/actors/perception_component.h"
#include "engine/core/name_hash.h"
#include "engine/data/data_ref.h"
#include "engine/interaction/interaction.h"
#include "engine/motion/movement_override.h"
#include "engine/players/controller_link.h"
#include "engine/world/entity_state.h"
#include "engine/world/location_ref.h"
#include "engine/world/world.h"
#include "options/game_clock.h"
#include "options/local_player_team.h"

namespace {

// CanUse looks for each of these four tags on the user entity, and any one of them refuses
// boarding. The stance key is compared with the user's body record instead, so it affects only
// characters that have such a record.
constexpr uint64_t kNoBoardTagA = 0xd23b314cb3a3c050;
constexpr uint64_t kNoBoardTagB = 0xf191a5d0f8309d71;
constexpr uint64_t kNoBoardTagC = 0x1f0d05eb8a0e0f3f;
constexpr uint64_t kNoBoardTagD = 0xb78dfc2e510485db;
constexpr uint64_t kNoBoardStance = 0x86fd8673791cc07e;
// How far the carrier looks for the local player's character, and how near it must stand to be
// shown whatever the query answers.
constexpr float kVisibilityDistance = 60.0f;
constexpr float kVisibilityNearLimit = 4.0f;
// How far above or below the carrier a user may stand and still board, and the clearance its
// path to the carrier needs.
constexpr float kBoardingHeightLimit = 1.5f;
constexpr float kBoardingClearance = 0.3f;
// Requests a carrier's controller never takes.
constexpr uint64_t kRefusedRequestA = 0xa1b073aa819d8bc9;
constexpr uint64_t kRefusedRequestB = 0xc92e387fc4a96e1d;
// The unique name keys: a text from the counter, hashed on from the seed.
constexpr uint64_t kUniqueNameSeed = 0x4b90ad7dc5a8ecb;
constexpr float kSteerScale = 10.0f;
constexpr int32_t kInteractionPointKind = 48;
constexpr float kRelocateLimitA = 10.0f;
constexpr float kRelocateLimitB = 50.0f;
constexpr float kNearbyPointRadius = 5.0f;

// The engine's seeded name hash: the name hash's steps continued from the seed.
uint64_t HashNameFrom(uint64_t seed, const char* text) {
    // Each byte is mixed in by xor first and multiply second; swapping the two would change the
    // resulting keys. The int8_t step sign-extends bytes of 0x80 and above, so 0xE9 enters as
    // 0xFFFFFFFFFFFFFFE9 and also flips the high bits. Reading the text as unsigned would give
    // other keys for such text. An empty text returns the seed unchanged.
    uint64_t hash = seed;
    for (const char* c = text; *c != 0; ++c) {
        hash ^= static_cast<uint64_t>(static_cast<int64_t>(static_cast<int8_t>(*c)));
        hash *= kNameHashPrime;
    }
    return hash;
}

// The slot-15 component's busy and veto states and its action test.
bool IsRiderBusy(const Character* character) {
    // Callers hand in a slot's occupant without testing it. A missing component reads as not busy
    // here, and as not vetoing in the next function, so neither blocks anything by itself.
    const CharacterComponent15* ride = CharacterComponent15::Of(character);
    return ride != nullptr && ride->IsBlocking(false, false, false);
}

bool IsRiderVetoing(const Character* character) {
    const CharacterComponent15* ride = CharacterComponent15::Of(character);
    return ride != nullptr && ride->IsDismountPending();
}

// A stamp holds for its own frame and the one after: stamp 100 is recent in frames 100 and 101 and
// no longer in 102. A stamp ahead of the counter also counts as recent. The counter is made signed
// so that the comparison is between two signed values.
bool IsRecent(int64_t stamp) {
    return static_cast<int64_t>(GetFrameCounter()) <= stamp + 1;
}

const Character* PlayerCharacter() {
    return Character::Cast(GetPlayerCharacter());
}

// The side the carrier's provider chose last; 0 without one.
uint8_t SideChoiceOf(const CharacterVariantB* carrier) {
    // The cast gives null both for a carrier without a provider and for a provider of another
    // type, so both read as side 0.
    const auto* provider = dynamic_cast<const CarrierSidePointProvider*>(carrier->pointProvider);
    return provider != nullptr ? provider->sideChoice : 0;
}

// The player's current carrier is the one its carrier handle names.
bool PlayerRides(const CharacterVariantB* carrier) {
    const Character* player = PlayerCharacter();
    return player != nullptr && player->carrierHandle.Resolve() == carrier;
}

}  // namespace

// A chain of refusals: each test can only end the attempt, and acceptance comes at the end, from
// the clearance probe or from the lack of a valid reference location. A user that isn't a
// character skips the tests on character state but still faces those on tags, held item, height,
// occupancy and clearance.
bool CarrierSidePointProvider::CanUse(const CarrierSidePointProvider* provider, const EntityHandle& request) {
    // The provider holds its carrier by handle, so one that no longer resolves, or resolves to
    // something else, refuses here before any field is read.
    CharacterVariantB* carrier =
        provider != nullptr ? CharacterVariantB::CastAny(provider->owner.Resolve()) : nullptr;
    if (carrier == nullptr || (carrier->carrierFlags & CharacterVariantB::kEnabledFlag) == 0) return false;
    WorldEntity* userEntity = request.Resolve();
    if (userEntity == nullptr) return false;
    if (PerceptionComponent::ReportsFirstState(carrier->perceptionComponent)) return false;
    if (carrier->ActionGate()) return false;
    if (HasTag(userEntity, kNoBoardTagA) || HasTag(userEntity, kNoBoardTagB)) return false;
    // An occupied slot 2 refuses only while the global mode flag is set; otherwise the occupancy
    // policy further down has its say on the side.
    if (GlobalModeFlag != 0 && CharacterVariantB::IsSlotOccupied(carrier, 2)) return false;
    const Character* user = Character::CastAny(userEntity);
    if (user != nullptr && Character::IsInBlockingState(user)) return false;
    if (user != nullptr && user->bodyRecord != nullptr && user->bodyRecord->stanceKey == kNoBoardStance)
        return false;
    if (HasTag(userEntity, kNoBoardTagC) || HasTag(userEntity, kNoBoardTagD)) return false;
    if (userEntity->GetHeldItem() != nullptr) return false;
    // The difference counts the same above and below, and the limit itself passes: with the
    // carrier at height 10, a user at 11.5 may board and one at 11.6 may not.
    if (std::fabs(userEntity->transform.position.y - carrier->transform.position.y) > kBoardingHeightLimit)
        return false;
    // The owner boards without asking its own gate. For anyone else the owner's ActionGate must
    // answer true, the reverse of the carrier's gate above, where true refuses.
    const Character* owner = CharacterVariantB::GetOwnerCharacter(carrier);
    if (owner != nullptr && owner != user && !owner->ActionGate()) return false;
    if (user != nullptr && HitResponseSet::IsActive(user->hitResponses)) return false;
    // A busy occupant in either slot refuses, whichever side the user comes from.
    for (int32_t slot : {0, 1})
        if (IsRiderBusy(CharacterVariantB::GetOccupantCharacter(carrier, slot))) return false;
    // The policy is asked about the side opposite the provider's last choice: choice 0 asks for
    // side 1, choice 1 for side 0. With no provider the choice reads as 0, so side 1 is asked for.
    // A carrier without a policy skips the test.
    if (carrier->occupancyPolicy != nullptr &&
        !CarrierPolicy::Accepts(carrier->occupancyPolicy, 1 - SideChoiceOf(carrier), userEntity, 0))
        return false;
    // Without a valid reference location the clearance probe is skipped and the user is accepted,
    // so every other refusal has to stand above this line.
    if (!LocationRef::IsValid(carrier->referenceLocation)) return true;
    return Character::ProbeClearToEntity(carrier, userEntity, kBoardingClearance, false, false, 0) != 0;
}

// gateResult tells the refusals apart: it becomes 1 only when ControlGate refuses, while a
// movement override also returns false but leaves it 0. With no type X occupant in slot 0 the
// answer is true and neither condition is asked.
bool CharacterVariantB::ControlGateA(CharacterVariantB* carrier, int32_t a, int32_t b, int32_t c) {
    (void)a, (void)b, (void)c;
    carrier->gateResult = 0;
    if (GetOccupantOfTypeX(carrier, 0) == nullptr) return true;
    if (carrier->ControlGate()) {
        carrier->gateResult = 1;
        return false;
    }
    return !IsMovementOverridden();
}

// The same decision as ControlGateA, except that the caller can leave ControlGate out. With check
// false, gateResult stays 0 whatever that gate would have said, and the movement override still
// refuses.
bool CharacterVariantB::ControlGateB(CharacterVariantB* carrier, bool check) {
    carrier->gateResult = 0;
    if (GetOccupantOfTypeX(carrier, 0) == nullptr) return true;
    if (check && carrier->ControlGate()) {
        carrier->gateResult = 1;
        return false;
    }
    return !IsMovementOverridden();
}

// The order decides the answer. The suspended flag beats everything, and an active item action
// then allows the action even if the block stamp or the rider's veto would refuse it. If none of
// these settles it, a type Y occupant in slot 2 allows it, and without one the carrier must be
// unobserved by the local team.
bool CharacterVariantB::OccupantGate(const CharacterVariantB* carrier, int32_t a, int32_t b) {
    if ((carrier->carrierFlags & kSuspendedFlag) != 0) return false;
    const Character* occupant = GetOccupantCharacter(carrier, 2);
    if (const CharacterComponent15* ride = CharacterComponent15::Of(occupant);
        ride != nullptr && ride->IsItemActionActive(a, b))
        return true;
    if (IsRecent(carrier->occupantBlockFrame)) return false;
    if (IsRiderVetoing(occupant)) return false;
    return GetOccupantOfTypeY(carrier, 2) != nullptr || !IsObservedByLocalTeam(carrier);
}

// A type X occupant in either slot decides before any type Y occupant is looked at. Slot 0 is then
// settled before slot 1, so an allied occupant in slot 0 gives 7 even if the one in slot 1 carries
// the announced flag.
uint8_t CharacterVariantB::GetRelationCode() const {
    constexpr uint8_t kRidden = 6;
    constexpr uint8_t kAllied = 7;
    if (GetOccupantOfTypeX(this, 0) != nullptr || GetOccupantOfTypeX(this, 1) != nullptr) return kRidden;
    for (int32_t slot : {0, 1}) {
        const Character* occupant = GetOccupantOfTypeY(this, slot);
        if (occupant == nullptr) continue;
        if ((occupant->worldFlags & kAnnouncedFlag) != 0) return kRidden;
        if (TeamRelations::Test(TeamRelations::GetTable(), occupant->team, LocalPlayerTeam())) return kAllied;
    }
    const uint8_t base = Character::GetRelationCode();
    // Only the base class's 6 is lowered to 1 while the enabled flag is clear; its other codes
    // pass through. The 6 returned above for an occupant doesn't depend on that flag.
    return base == kRidden && (carrierFlags & kEnabledFlag) == 0 ? 1 : base;
}

bool CharacterVariantB::IsEngaged() const {
    if (IsSlotOccupied(this, 2) || pendingRequestValue != 0) return true;
    const Character* player = PlayerCharacter();
    // Riding alone isn't enough: the player must also be ready to act and have a target object
    // while its behaviour mode is 9 or 10.
    if (player != nullptr && player->IsReadyToAct() && PlayerRides(this) &&
        player->behaviourState != nullptr && player->behaviourState->targetObject != nullptr &&
        (player->behaviourState->mode == 9 || player->behaviourState->mode == 10))
        return true;
    if ((carrierFlags & kOwnedByDistinguished) != 0) {
        const ControllerLink* link = ControllerLinks::Get(player);
        if (link != nullptr && link->stateB != 0) return true;
    }
    // For a last occupant that is a character, its veto state is the final answer and its
    // controller link isn't consulted. The link counts only for a type X entity that isn't a
    // character.
    WorldEntity* last = lastOccupant.Resolve();
    if (const Character* character = Character::CastAny(last)) return IsRiderVetoing(character);
    const ControllerLink* link = last != nullptr && IsTypeX(last) ? ControllerLinks::Get(last) : nullptr;
    return link != nullptr && link->active != 0;
}

// The request is kept only while slot 0 or 1 holds a character, and a later one overwrites it.
// SnapshotStep acts on pendingRequestSet by ejecting the occupants, and a nonzero value makes
// IsEngaged true meanwhile. The return is slot 1's occupant whether or not anything was stored, so
// null doesn't mean the request was dropped.
Character* CharacterVariantB::StoreRequest(CharacterVariantB* carrier, uint64_t value, uint8_t arg) {
    if (GetOccupantCharacter(carrier, 0) != nullptr || GetOccupantCharacter(carrier, 1) != nullptr) {
        carrier->pendingRequestValue = value;
        carrier->pendingRequestArg = arg;
        carrier->pendingRequestSet = 1;
    }
    return GetOccupantCharacter(carrier, 1);
}

// ---- the override table ----

bool CharacterVariantB::RelocateToInteractionPoint(float value, Transform* out) {
    if (!IsPlayerOrGlobalCarrier(this)) return Character::RelocateToInteractionPoint(value, out);
    InteractionRecord record;
    InteractionRecord::Init(&record);
    // The value is tested first, so a low one costs no search. The point id is checked as well as
    // the search's answer, because the transform is read from that point next.
    if (value > kRelocateLimitA &&
        Character::FindFreeInteractionPoint(this, kInteractionPointKind, &record, false, nullptr, false) &&
        record.pointId != InteractionRecord::kNoPoint) {
        Transform placed{};
        InteractionRecord::GetTransform(&record, &placed);
        // The carrier is placed before out is filled, and out copies the carrier's transform
        // rather than the point's, so the caller gets what the carrier holds after placing.
        PlaceAtTransform(placed, 1.0f, 1, 1);
        *out = transform;
        return true;
    }
    return value > kRelocateLimitB ? Character::RelocateToInteractionPoint(value, out) : false;
}

uint64_t* CharacterVariantB::GetOccupantKey(uint64_t* out) const {
    if (WorldEntity* occupant = GetOccupantOfTypeX(this, 0)) {
        *out = WorldEntity::IsMarked(occupant) ? kOccupiedKeyA : kOccupiedKeyB;
        return out;
    }
    return Character::GetOccupantKey(out);
}

// The character's state is used when slot 2 has no type Y occupant, or when a carrier with the
// distinguished-owner flag has no type X occupant there. In all other cases the caller gets a
// cleared state.
Character::ProviderState* CharacterVariantB::GetProviderState(ProviderState* out) const {
    const bool noRider = GetOccupantOfTypeY(this, 2) == nullptr;
    const bool playerCarrierAlone =
        GetOccupantOfTypeX(this, 2) == nullptr && (carrierFlags & kOwnedByDistinguished) != 0;
    if (noRider || playerCarrierAlone) {
        Character::GetProviderState(out);
        // With the enabled flag clear, an invalid base state falls through to the reset below, so
        // none of its other fields reach the caller.
        if ((carrierFlags & kEnabledFlag) != 0 || out->valid != 0) return out;
    }
    *out = {};
    return out;
}

bool CharacterVariantB::IsNotTeam9() const {
    return (carrierFlags & kOwnedByDistinguished) != 0 || Character::IsNotTeam9(this);
}

bool CharacterVariantB::HasNearbyPoints() const {
    InteractionRecord record;
    InteractionRecord::Init(&record);
    return InteractionPoints::FindNearest(transform.position, kNearbyPointRadius, &record) !=
           InteractionRecord::kNoPoint;
}

uint64_t CharacterVariantB::MakeUniqueNameKey() {
    // One counter serves all carriers, and the atomic add gives concurrent callers different
    // numbers. Texts run from carrier_0 up to carrier_4294967295, 18 characters and so well inside
    // the buffer, before the counter wraps and texts repeat.
    static std::atomic<uint32_t> counter{0};
    char text[48];
    std::snprintf(text, sizeof text, "carrier_%u", counter.fetch_add(1));
    ++uniqueNames;
    return HashNameFrom(kUniqueNameSeed, text);
}

void CharacterVariantB::RepickGait() {
    // The gait is selected before the notice goes out, so a listener that reads it back finds the
    // new choice.
    SelectGait(this, true);
    if (ControllerLink* link = ControllerLinks::Get(GetOccupantOfTypeX(this, 2)))
        ControllerLink::Tell(link, kGaitRepickedNotice);
}

// The return value only says that the query is answered; the flag itself is in out.
bool CharacterVariantB::GetRiderFlag(uint8_t* out) const {
    *out = GetOccupantOfTypeX(this, 2) != nullptr ? 1 : 0;
    return true;
}

const void* CharacterVariantB::RiderQuery(int32_t a, int32_t b) const {
    const Character* rider = Character::CastAny(GetOccupantOfTypeX(this, 2));
    return rider != nullptr ? rider->RiderQuery(a, b) : nullptr;
}

Vec4* CharacterVariantB::GetMotionPolicyVector(Vec4* out) const {
    *out = motionPolicy != nullptr ? motionPolicy->query : Vec4{};
    return out;
}

// Without a policy the value is dropped, not kept for a policy attached later. SetOccupancySide
// behaves the same way.
void CharacterVariantB::SetOccupancyLimit(int32_t value) {
    if (occupancyPolicy != nullptr) occupancyPolicy->limit = value;
}

void CharacterVariantB::SetOccupancySide(int32_t value) {
    if (occupancyPolicy != nullptr) occupancyPolicy->side = value;
}

bool CharacterVariantB::HasActiveInteractionPoint() const {
    const CharacterComponent16* component = Character::GetComponent16(this);
    return component != nullptr && component->activePoint != nullptr;
}

bool CharacterVariantB::IsInteractionPointWaiting() const {
    const CharacterComponent16* component = Character::GetComponent16(this);
    return component != nullptr && component->candidateWaiting != 0;
}

bool CharacterVariantB::TestComponentTableAlone() const {
    return Character::TestComponentTable() && !HasActiveInteractionPoint();
}

bool CharacterVariantB::AcceptsControllerRequestType(uint64_t type) const {
    return type != kRefusedRequestA && type != kRefusedRequestB;
}

// The answer is in the return value, true while movement isn't overridden; out receives 0 in both
// cases.
bool CharacterVariantB::TestMovementOverride(uint8_t* out) const {
    *out = 0;
    return !IsMovementOverridden();
}

// A recent stamp beats both flags, so the answer stays false for the stamped frame and the next
// even on a carrier with the distinguished-owner flag.
bool CharacterVariantB::QueryFlag4() const {
    if (IsRecent(flag4Frame)) return false;
    if ((carrierFlags & kOwnedByDistinguished) != 0) return true;
    return (carrierFlags & kSpawnOptionFlag) != 0;
}

bool CharacterVariantB::IsGaitBlocked() const {
    const GaitEntry* entry = GetCurrentGaitEntry(this);
    return entry != nullptr && gaitNavHelper != nullptr &&
           GaitTestObject::TestSecond(gaitNavHelper, entry->navBlocked != 0);
}

// Without a motion object the result is a zero vector, which is no direction, so a caller that
// normalises it must allow for zero length.
Vec4* CharacterVariantB::GetDesiredHeading(Vec4* out) const {
    *out = motionObject != nullptr ? motionObject->heading : Vec4{};
    return out;
}

Vec4* CharacterVariantB::GetMotionObjectVelocity(Vec4* out) const {
    *out = motionObject != nullptr ? motionObject->desiredVelocity : Vec4{};
    return out;
}

float CharacterVariantB::GetMotionObjectSpeed() const {
    return motionObject != nullptr ? CarrierMotionObject::VelocityLength(motionObject) : 0.0f;
}

// A 0 can also mean that there is no motion object.
int32_t CharacterVariantB::GetMotionModeWord() const {
    return motionObject != nullptr ? motionObject->mode : 0;
}

// Only the valid mark is cleared when there is no point; the coordinates in out keep what the
// caller had there, so valid has to be tested first.
Character::StoredPoint* CharacterVariantB::GetStoredPoint(StoredPoint* out) const {
    out->valid = 0;
    if (motionObject != nullptr && motionObject->pointValid != 0) *out = {motionObject->point, 1};
    return out;
}

const void* CharacterVariantB::GetMotionLink() const {
    return motionObject != nullptr ? motionObject->owner : nullptr;
}

uint64_t* CharacterVariantB::GetProfileKey(uint64_t* out) const {
    *out = profileKey;
    return out;
}

uint64_t* CharacterVariantB::GetSecondaryKey(uint64_t* out) const {
    *out = secondaryKey;
    return out;
}

const void* CharacterVariantB::GetAuxRecord() const {
    return NamedRef::Get(&auxRecordRef);
}

// steerValue is the change of speed per second from UpdateSpeedChange, so a gain of 5 per second
// reads as 0.5 and slowing down gives a negative rate.
float CharacterVariantB::GetSteerRate() const {
    return steerValue / kSteerScale;
}

void CharacterVariantB::OnDebugDisplay() {
    Character::OnDebugDisplay();
}

void CharacterVariantB::ApplyVisibility(CharacterVariantB* carrier) {
    PerceptionComponent* perception = carrier->perceptionComponent;
    if (perception == nullptr) return;
    MotionCounts& counts = GetMotionCounts();
    counts.visibilityTellings.fetch_add(1, std::memory_order_relaxed);
    bool visible = false;
    // The query may replace this starting distance. If it isn't asked or leaves the value alone,
    // 60 stays and the near test against 4 fails.
    float distance = kVisibilityDistance;
    if (IsWorldHeld(carrier)) {
        // A type X occupant in slot 2 keeps the query from being asked, and while the world isn't
        // held this whole branch is skipped. In both cases the carrier is told it isn't visible.
        if (GetOccupantOfTypeX(carrier, 2) == nullptr) visible = carrier->VisibilityQuery(0, &distance);
        // Near enough to the engine's own sensing, it is shown whatever the query said.
        if (kVisibilityNearLimit > distance && perception->nearSensed != 0) {
            carrier->visibilityFlags |= kShownBit;
            PerceptionComponent::Show(perception, true);
            counts.shownTellings.fetch_add(1, std::memory_order_relaxed);
            return;
        }
    }
    // Only the shown bit is rewritten; the other bits of visibilityFlags keep their values.
    carrier->visibilityFlags =
        static_cast<uint8_t>((carrier->visibilityFlags & ~kShownBit) | (visible ? kShownBit : 0));
    PerceptionComponent::Show(perception, visible);
    if (visible) counts.shownTellings.fetch_add(1, std::memory_order_relaxed);
}

// The script name and the control name are the same constant for every carrier of this class,
// whatever its flags or occupants.
uint64_t* CharacterVariantB::GetScriptNameKey(uint64_t* out) const {
    *out = kPlayerCarrierName;
    return out;
}

uint64_t* CharacterVariantB::GetControlNameKey(uint64_t* out) const {
    *out = kPlayerCarrierName;
    return out;
}

uint64_t* CharacterVariantB::GetClassNameKey(uint64_t* out) const {
    *out = kClassNameKey;
    return out;
}

uint64_t* CharacterVariantB::GetEngineObjectKind(uint64_t* out) const {
    *out = kEngineObjectKind;
    return out;
}

uint64_t* CharacterVariantB::GetClassGroupKey(uint64_t* out) const {
    *out = kClassGroupKey;
    return out;
}
