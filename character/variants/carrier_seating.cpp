// Who sits in the carrier: seating and emptying its two slots, who is told, the deferred
// request riders file, the boarding test and the collision filter that follows each change.

#include <string>

#include "behaviour/behaviour_module0.h"
#include "character/core/hit_response_set.h"
#include "character/variants/character_variants.h"
#include "components/character_component15.h"
#include "engine/animation/animation.h"
#include "engine/core/name_hash.h"
#include "engine/data/data_ref.h"
#include "engine/events/script_event.h"
#include "engine/motion/motion_mode.h"
#include "engine/players/controller_link.h"
#include "engine/world/entity_state.h"
#include "engine/world/keyed_values.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "gameplay/requests/request_holder.h"
#include "gameplay/requests/typed_payload.h"
#include "knowledge/event_tracker.h"
#include "options/boarding_point.h"
#include "options/local_player_team.h"

namespace {

// Two paths write the carrier's occupant slots: ReleaseOccupant, which works through Unseat and
// then Seat, and SetSlotObject, which writes the slot itself and has its own rules for type-X
// occupants. SetPendingOccupant only stores a request, and ApplyPendingOccupant later carries it
// out through ReleaseOccupant, directly or by way of ReleaseOccupantAndNotify. Both paths change
// the slot before they refresh the collision filter or choose a payload, because those steps read
// the slots back. The owner handle, last occupant, player relation and request entry are carrier
// state that these steps update along with the slots.
constexpr int32_t kSeatedMode = 4;
constexpr int32_t kReleasedMode = 5;
constexpr float kKeepMode = -1.0f;
// Animation parameters of object occupants and of a type-X occupant.
constexpr uint64_t kObjectSeatParameterA = 0x3180f2a79a90be49;
constexpr uint64_t kObjectSeatParameterB = 0xfa2aacb1fe5640b8;
constexpr uint64_t kObjectReleaseParameter = 0xccb31aacda73f755;
constexpr uint64_t kTypeXParameter = 0x23fd355b8e8f1e88;
// Subjects that may not board.
constexpr uint64_t kNoBoardTagA = 0xd23b314cb3a3c050;
constexpr uint64_t kNoBoardTagB = 0xf191a5d0f8309d71;
constexpr uint64_t kNoBoardState = 0xb4c129c40925f080;
// The texts the occupant's slot and release flags are named from, after its parameter stem.
constexpr const char* kSlotFlagTexts[2] = {"_in_slot_front", "_in_slot_back"};
constexpr const char* kReleaseFlagText = "_released";

// Null both for an entity that is not a character and for a character whose component in that slot
// is of another class, so callers must test the result.
CharacterComponent15* RideComponentOf(WorldEntity* entity) {
    const Character* character = Character::CastAny(entity);
    if (character == nullptr) return nullptr;
    return dynamic_cast<CharacterComponent15*>(
        Character::GetComponentOfOwner(character, CharacterComponent15::kSlot));
}

// Adds the parameter by name and writes 1 or 0 to it; when no parameter comes back the flag is
// dropped without a report.
void SetAnimationFlag(const WorldEntity* entity, uint64_t name, bool on) {
    AnimationComponent* animation = Entity::GetAnimationComponent(entity);
    AnimParameter* parameter = AnimationComponent::AddParameter(animation, name);
    if (parameter != nullptr) AnimParameter::SetFloat(parameter, on ? 1.0f : 0.0f, 0.0f, 0);
}

// The hash covers the character's own stem followed by the text, so a stem "abc" with "_released"
// hashes "abc_released". Characters with different stems therefore use different parameters for
// the same slot.
uint64_t FlagName(const Character* character, const char* text) {
    return HashName64((std::string(character->GetParameterNameStem()) + text).c_str());
}

// An entity without keyed values is skipped, so the key cannot be relied on to exist for every
// occupant.
void SetSeatedKey(const WorldEntity* entity, bool seated) {
    if (EntityKeyedValues* values = entity->GetKeyedValues())
        EntityKeyedValues::Set(values, CharacterVariantB::kSeatedKey, seated ? 1 : 0);
}

bool IsObjectKind(const WorldEntity* entity) {
    return CharacterVariantB::IsTypeX(entity);
}

// False for anything that is not a character, which keeps plain objects out of the slot events and
// payloads guarded by this test.
bool IsAnnounced(WorldEntity* entity) {
    const Character* character = Character::CastAny(entity);
    return character != nullptr && (character->worldFlags & CharacterVariantB::kAnnouncedFlag) != 0;
}

// Events name entities by script id, so entities without one all arrive as 0 and a listener cannot
// tell them apart.
TypedValue EntityArgument(const WorldEntity* entity) {
    return TypedValue::MakeKey(entity->scriptId);
}

// The argument order is fixed for both slot events: the occupant first, the carrier second.
void PostSlotEvent(uint64_t event, const WorldEntity* occupant, const CharacterVariantB* carrier) {
    EventQueue::PostNamed(GetGlobalMessageQueue(), event, EntityArgument(occupant), EntityArgument(carrier));
}

// Does nothing for a carrier without a request entry, so callers need not test for one.
void HandPayload(CharacterVariantB* carrier, const EntityHandle& target, uint64_t name) {
    if (carrier->requestSlot == nullptr) return;
    TypedPayloadA9a0 payload{};
    TypedPayloadA9a0::Construct(&payload, target, name, 0, 0, 0);
    RequestHolder::Assign(carrier->requestSlot, &payload);
}

// The payload in the request entry still names a live entity.
bool HoldsLivePayload(CharacterVariantB* carrier) {
    if (carrier->requestSlot == nullptr) return false;
    if (const TypedPayloadA9a0* a = TypedPayloadA9a0::Cast(carrier->requestSlot)) return a->target.IsLive();
    if (const TypedPayload3419* b = TypedPayload3419::Cast(carrier->requestSlot)) return b->target.IsLive();
    // A payload of neither known kind has no target to check here, so it counts as live as long as
    // the entry is not empty.
    return !RequestHolder::IsEmpty(carrier->requestSlot);
}

// The path the carrier followed belonged to the occupant that drove it before: forget it, keep
// its kind, record curve and scale.
void ResetPath(TravelPath* path) {
    // Guards the writes below, which rely on the members of this one kind of path.
    if (!TravelPath::IsOfKind(path)) return;
    for (Vec4& direction : path->directions) direction = Vec4{};
    for (Vec4& point : path->points) point = Vec4{};
    path->lastPoint = Vec4{};
    path->count = 0;
}

void SetMotionChannel(const WorldEntity* entity, int32_t mode) {
    Entity::SetMotionMode(entity, mode, kKeepMode);
}

// The entity leaves its slot.
void Unseat(CharacterVariantB* carrier, WorldEntity* leaving) {
    // The caller has already emptied the slot, so the filter refresh and the payload choice below
    // see the carrier without this entity.
    if (Character* character = Character::CastAny(leaving)) {
        SetAnimationFlag(character, FlagName(character, kReleaseFlagText), true);
        character->supportState = 1;
        character->carrierHandle.Clear();
        CharacterVariantB::RefreshCollisionFilter(carrier, {0, 0});
        // The two ways of letting go exclude each other: a character with an event tracker only
        // has its flag cleared, and one without is put into the released motion mode here.
        if (character->eventTracker != nullptr)
            character->eventTracker->seatedInCarrier = 0;
        else
            SetMotionChannel(character, kReleasedMode);
    }
    if (IsAnnounced(leaving)) {
        // The slot that is left decides which payload the request entry is handed.
        HandPayload(carrier, leaving->GetHandle(),
                    CharacterVariantB::IsSlotOccupied(carrier, 2) ? CharacterVariantB::kOneLeftPayload
                                                                  : CharacterVariantB::kLastLeftPayload);
        PostSlotEvent(CharacterVariantB::kOccupantReleasedMessage, leaving, carrier);
    }
    // Runs for characters and objects alike, as does the last-occupant record below; the steps
    // above are for characters only.
    SetSeatedKey(leaving, false);
    if (IsObjectKind(leaving)) {
        SetAnimationFlag(leaving, kObjectSeatParameterA, false);
        SetAnimationFlag(leaving, kObjectSeatParameterB, false);
    }
    carrier->lastOccupant = leaving->GetHandle();
}

void Seat(CharacterVariantB* carrier, WorldEntity* occupant, int32_t slot, bool force) {
    // An occupant that changes seats leaves its old one. The entity itself is compared: entities
    // without a script id all share id 0.
    for (EntityHandle& held : carrier->occupantSlots)
        if (held.Resolve() == occupant) held.Clear();
    // Follows Unseat when a slot is taken over. An object that is put into its own slot again has
    // its key cleared there and set again here.
    SetSeatedKey(occupant, true);
    Character* character = Character::CastAny(occupant);
    if (character != nullptr) SetAnimationFlag(character, FlagName(character, kSlotFlagTexts[slot]), true);
    // Written before the type-X tests below, so an occupant that is itself type-X already counts
    // in them.
    carrier->occupantSlots[slot] = occupant->GetHandle();
    CharacterVariantB::GetCounts().seatings.fetch_add(1, std::memory_order_relaxed);
    if (character != nullptr && character->eventTracker != nullptr)
        character->eventTracker->seatedInCarrier = 1;
    // Without force, the seated mode is set only while a type-X occupant holds one of the two
    // slots. An ordinary rider joining another ordinary rider keeps its motion mode here.
    if (force || CharacterVariantB::GetOccupantOfTypeX(carrier, 1) != nullptr ||
        CharacterVariantB::GetOccupantOfTypeX(carrier, 0) != nullptr)
        SetMotionChannel(occupant, kSeatedMode);
    if (WorldEntity* typeX = CharacterVariantB::GetOccupantOfTypeX(carrier, 2))
        SetAnimationFlag(typeX, kTypeXParameter, false);
    if (character != nullptr) {
        character->carrierHandle = carrier->GetHandle();
        character->supportState = 1;
    }
    if (IsAnnounced(occupant)) {
        // A payload whose target is still live is left in place, so a second announced rider does
        // not replace the first one's request.
        if (!HoldsLivePayload(carrier)) CharacterVariantB::PostOccupancyPayload(carrier);
        PostSlotEvent(CharacterVariantB::kOccupantSeatedMessage, occupant, carrier);
    }
    // While someone sits here the relation comes from the occupant's team; ReleaseOccupant goes
    // back to the carrier's own team once neither slot is live.
    carrier->playerRelation =
        TeamRelations::Test(TeamRelations::GetTable(), occupant->team, LocalPlayerTeam()) ? 1 : 0;
    if (character != nullptr) character->freeSimulation = 0;
}

// In the global mode the carrier's scripts hear which slot an object was written to. No entity
// here holds an entry of a global registry, so the event carries the carrier and the slot alone.
void TellScriptsOfSlotObject(const CharacterVariantB* carrier, int32_t slot) {
    ScriptEvent event;
    Event::Construct(&event, CharacterVariantB::kWriteSlotMessage);
    // Listeners read the arguments by position: the carrier's handle, then the slot.
    Event::AddArg(&event, TypedValue::MakeHandle(carrier->GetHandle()));
    Event::AddArg(&event, TypedValue::MakeInt(slot));
    Event::PostToScriptId(&event, carrier->scriptId, 0, -1);
    // Pairs with Construct above, and must come after the post, which still uses the event.
    Event::Destroy(&event);
}

}  // namespace

// Puts the occupant into the slot, or empties the slot when the occupant is null. Whoever was
// there goes through Unseat first, and only then does Seat run. The result is normally whether the
// carrier is occupied afterwards, but the occupant link's answer replaces it when the front
// occupant of an already occupied carrier changes.
bool CharacterVariantB::ReleaseOccupant(CharacterVariantB* carrier, WorldEntity* occupant, int32_t slot,
                                        bool force, std::source_location /*loc*/) {
    // Taken before any slot changes; the link test at the end needs the old state to tell a first
    // arrival from a change of occupant.
    const bool wasOccupied = IsSlotOccupied(carrier, 0) || IsSlotOccupied(carrier, 1);
    // Any slot value other than 1 means slot 0, so 2 also lands in the front slot.
    const int32_t index = slot == 1 ? 1 : 0;
    if (WorldEntity* present = carrier->occupantSlots[index].ResolveAndTouch()) {
        // Seating a character where it already sits changes nothing: no events, no counts, no
        // filter refresh. Other entities do not get this shortcut and are unseated and seated
        // again.
        if (Character::CastAny(present) != nullptr && present == occupant) return wasOccupied;
        // The slot is emptied first, so the payload sees whether another occupant stays.
        carrier->occupantSlots[index].Clear();
        ++carrier->occupantsReleased;
        Unseat(carrier, present);
    }
    if (occupant != nullptr)
        Seat(carrier, occupant, index, force);
    else
        carrier->occupantSlots[index].Clear();
    // Tests whether the handles are live, so a slot still naming an entity that is gone counts as
    // empty. The pending request is dropped here because no occupant is left for it.
    if (!carrier->occupantSlots[0].IsLive() && !carrier->occupantSlots[1].IsLive()) {
        carrier->playerRelation =
            TeamRelations::Test(TeamRelations::GetTable(), carrier->team, LocalPlayerTeam()) ? 1 : 0;
        if (carrier->requestSlot != nullptr) RequestHolder::Clear(carrier->requestSlot);
    }
    // Runs after Seat has written the slot, since the filter may copy a bit from the front
    // occupant. When a slot is only emptied, Unseat does the refresh for a leaving character.
    if (occupant != nullptr) RefreshCollisionFilter(carrier, {0, 0});
    // The owner handle is written for slot 0 only; a call for slot 1 leaves it as it was.
    if (index == 0) carrier->ownerHandle = occupant != nullptr ? occupant->GetHandle() : EntityHandle{};
    const bool occupiedNow = IsSlotOccupied(carrier, 2);
    // Needs an occupied carrier both before and after. Seating A in an empty carrier does not
    // notify the link; replacing A with B in slot 0 does, and so does emptying slot 0 while slot 1
    // stays taken.
    if (occupiedNow && wasOccupied && index == 0 && carrier->occupantLink != nullptr)
        return OccupantLink::NotifyPrimaryChanged(carrier->occupantLink);
    return occupiedNow;
}

// Seats the character first and tells its ride component second, so the carrier's slots are up to
// date when SetCarrier runs. A null character is ignored, so this cannot empty a slot;
// ReleaseOccupant with a null occupant does that.
void CharacterVariantB::ReleaseOccupantAndNotify(CharacterVariantB* carrier, Character* character,
                                                 int32_t slot, bool immediate, bool warp, RideSide side,
                                                 std::source_location loc) {
    if (carrier == nullptr || character == nullptr) return;
    ReleaseOccupant(carrier, character, slot, false, loc);
    if (CharacterComponent15* ride = RideComponentOf(character))
        ride->SetCarrier(carrier, slot == 1, immediate, warp, side);
}

// Writes the slot without Unseat or Seat, so it repeats the parts of their work that it needs:
// seated key, flags, released event and last occupant. Unlike ReleaseOccupant it returns nothing
// and has no shortcut for an occupant that is already there.
void CharacterVariantB::SetSlotObject(CharacterVariantB* carrier, WorldEntity* object, int32_t slot,
                                      std::source_location /*loc*/) {
    const int32_t index = slot == 1 ? 1 : 0;
    WorldEntity* present = carrier->occupantSlots[index].ResolveAndTouch();
    // A null object removes only a type-X occupant; an ordinary rider in the slot stays and
    // nothing else is touched.
    if (object == nullptr && !IsTypeX(present)) return;
    const bool wasOccupied = IsSlotOccupied(carrier, 2);
    carrier->occupantSlots[index] = object != nullptr ? object->GetHandle() : EntityHandle{};
    if (present != nullptr) {
        SetSeatedKey(present, false);
        if (IsObjectKind(present)) {
            SetAnimationFlag(present, kObjectSeatParameterA, false);
            SetAnimationFlag(present, kObjectSeatParameterB, false);
        }
        if (Character* character = Character::CastAny(present)) {
            character->freeSimulation = 1;
            if (IsAnnounced(character)) PostSlotEvent(kOccupantReleasedMessage, character, carrier);
        }
        carrier->lastOccupant = present->GetHandle();
    }
    if (object != nullptr) {
        // An object in the slot sets the relation to 0 outright, with no team test.
        carrier->playerRelation = 0;
        SetSeatedKey(object, true);
        SetAnimationFlag(object, kObjectReleaseParameter, false);
        if (Character* character = Character::CastAny(object)) character->freeSimulation = 0;
    }
    // A type-X occupant takes over: the default module lets go of what it was doing.
    if (IsTypeX(carrier->occupantSlots[index].Resolve()))
        if (auto* module = dynamic_cast<BehaviourModule0*>(Character::GetActiveModule(carrier));
            module != nullptr && module->nameId == BehaviourModule0::kNameId)
            BehaviourModule0::RequestSwitch(module, carrier, 0);
    // Must come before the occupancy payload is posted below. With an object going into slot 0 and
    // an announced rider in slot 1, the old request is cleared first and the new one is filed
    // after it; the other order would wipe the new one.
    if (index == 0 && carrier->requestSlot != nullptr) RequestHolder::Clear(carrier->requestSlot);
    // Looks for a rider after the slot was rewritten, so the displaced entity is not found through
    // that slot. An arriving object puts the rider into the seated mode; a removed one releases
    // it, by flag or by motion mode as in Unseat.
    if (Character* rider = GetOccupantCharacter(carrier, 2)) {
        if (object != nullptr) {
            SetMotionChannel(rider, kSeatedMode);
            SetAnimationFlag(object, kTypeXParameter, false);
        } else if (rider->eventTracker != nullptr) {
            rider->eventTracker->seatedInCarrier = 0;
        } else {
            SetMotionChannel(rider, kReleasedMode);
        }
        if (IsAnnounced(rider)) PostOccupancyPayload(carrier);
    }
    if (GlobalModeFlag != 0) TellScriptsOfSlotObject(carrier, slot);
    // Has to follow the slot write, because a type-X occupant in front changes which filter branch
    // is taken.
    RefreshCollisionFilter(carrier, {0, 0});
    if (index == 0) carrier->ownerHandle = object != nullptr ? object->GetHandle() : EntityHandle{};
    if (ControllerLink* link = ControllerLinks::Get(object)) link->carrier = carrier->GetHandle();
    ResetPath(carrier->GetCurrentPathObject());
    if (IsSlotOccupied(carrier, 2) && wasOccupied && index == 0 && carrier->occupantLink != nullptr)
        OccupantLink::NotifyPrimaryChanged(carrier->occupantLink);
}

// Only stores the request, with the caller's source position beside it; no slot changes until
// ApplyPendingOccupant runs. There is room for one request, so a later call replaces an earlier
// one, and a null occupant leaves nothing to apply.
void CharacterVariantB::SetPendingOccupant(CharacterVariantB* carrier, const WorldEntity* occupant,
                                           int32_t slot, std::source_location loc) {
    carrier->pendingOccupant = {occupant != nullptr ? occupant->GetHandle() : EntityHandle{}, slot,
                                loc.file_name(), static_cast<int32_t>(loc.line()), loc.function_name()};
}

void CharacterVariantB::ApplyPendingOccupant(CharacterVariantB* carrier) {
    PendingOccupant& request = carrier->pendingOccupant;
    // An empty handle, or one whose entity is gone, falls through with no effect.
    if (WorldEntity* entity = request.occupant.ResolveAndTouch()) {
        // A character already in either slot counts as seated, even if the request names the other
        // slot, so this path never moves a rider between seats.
        const bool seated =
            Character::CastAny(entity) != nullptr &&
            (carrier->occupantSlots[0].Resolve() == entity || carrier->occupantSlots[1].Resolve() == entity);
        if (!seated) {
            // A type-X occupant in front keeps its place: a request for slot 0 is turned into one
            // for slot 1.
            if (GetOccupantOfTypeX(carrier, 0) != nullptr) request.slot = 1;
            if (Character* character = Character::CastAny(entity))
                ReleaseOccupantAndNotify(carrier, character, request.slot, true, false, RideSide{});
            else
                ReleaseOccupant(carrier, entity, request.slot, false);
        }
        // Cleared once handled, so that the request is not applied again on the next call.
        request.occupant.Clear();
        request.slot = 2;
        if (seated) return;
    }
}

// Answers yes or no and changes no state. Each test can only refuse, so the subject boards when it
// passes them all.
bool CharacterVariantB::CanBoard(const BoardingPoint* point, const WorldEntity* subjectEntity) {
    const CharacterVariantB* carrier = point != nullptr ? CastAny(point->carrier.Resolve()) : nullptr;
    if (carrier == nullptr || (carrier->carrierFlags & kEnabledFlag) == 0) return false;
    const Character* subject = Character::CastAny(const_cast<WorldEntity*>(subjectEntity));
    if (subject == nullptr) return false;
    if (Character::IsInBlockingState(carrier) || carrier->ActionGate()) return false;
    if (HasTag(subject, kNoBoardTagA) || HasTag(subject, kNoBoardTagB)) return false;
    // In the global mode one occupant is enough to refuse; otherwise an occupied carrier may still
    // be boarded.
    if (GlobalModeFlag != 0 && IsSlotOccupied(carrier, 2)) return false;
    const Character* owner = GetOwnerCharacter(carrier);
    // The gate counts the other way round from the carrier's own above: the carrier refuses while
    // its gate is true, while an owner other than the subject refuses while its gate is false. A
    // subject that is itself the owner skips this test.
    if (owner != nullptr && owner != subject && !owner->ActionGate()) return false;
    if (HitResponseSet::IsActive(subject->hitResponses)) return false;
    const AnimGraph* graph = AnimationComponent::GetGraph(Entity::GetAnimationComponent(subject));
    return AnimGraph::GetActiveStateId(graph) != kNoBoardState;
}

void CharacterVariantB::RefreshCollisionFilter(CharacterVariantB* carrier, FilterRequest request) {
    carrier->BeginCollisionFilterChange(0.0f);
    PhysicsProxy& proxy = carrier->physicsProxy;
    // Cleared first, so the branches below only ever have to add the bit.
    proxy.filterFlags &= ~kOccupiedFilterBit;
    const bool playerCarrier = (carrier->carrierFlags & kOwnedByDistinguished) != 0;
    const bool typeXInFront = GetOccupantOfTypeX(carrier, 0) != nullptr;
    // A forced request decides the bit by its value alone, before flags or occupants are
    // considered. The calls in this file pass zeros and leave the choice to the carrier's state.
    if (request.forced != 0) {
        if (request.value != 0) proxy.filterFlags |= kOccupiedFilterBit;
    } else if (playerCarrier) {
        if (typeXInFront) return;
        proxy.filterFlags |= kOccupiedFilterBit;
    } else if (const Character* front = GetOccupantCharacter(carrier, 0);
               front != nullptr && (front->physicsProxy.filterFlags & kOccupiedFilterBit) != 0) {
        proxy.filterFlags |= kOccupiedFilterBit;
    }
    PhysicsProxy::CommitCollisionFilter(&proxy, 0, 0.0f);
}

// The payload targets the player's character whoever is seated, whereas Unseat targets the entity
// that is leaving.
void CharacterVariantB::PostOccupancyPayload(CharacterVariantB* carrier) {
    HandPayload(carrier, GetPlayerCharacterHandle(),
                IsSlotOccupied(carrier, 2) ? kOneLeftPayload : kLastLeftPayload);
}
