// Named events the animation and behaviour data raise on a character, the character's notice
// of the player character, and two small requests beside them.

#include <bit>

#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/core/hit_response_set.h"
#include "character/core/interactive_entity.h"
#include "character/core/look_ahead_validator.h"
#include "components/character_component5.h"
#include "components/table_parts.h"
#include "engine/actors/step_driver.h"
#include "engine/bodies/parts_component.h"
#include "engine/camera/screen_feedback.h"
#include "engine/core/diagnostic_events.h"
#include "engine/core/global_mode.h"
#include "engine/core/log.h"
#include "engine/core/log_colour.h"
#include "engine/events/named_event_params.h"
#include "engine/interaction/item_component.h"
#include "engine/interaction/item_entity.h"
#include "engine/interaction/item_object.h"
#include "engine/platform/input_system.h"
#include "engine/platform/session.h"
#include "engine/players/interaction_holder.h"
#include "engine/players/player_signals.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_state.h"
#include "engine/world/entity_targets.h"
#include "engine/world/messages.h"
#include "engine/world/tracked_entity.h"
#include "engine/world/world.h"
#include "entities/events/named_event.h"
#include "entities/types/entity_request_slots.h"
#include "events/event_service.h"
#include "events/sorted_key_vector.h"
#include "knowledge/stimulus_ring.h"
#include "navigation/inventory.h"
#include "options/local_player_team.h"
#include "world/world_entity_manager.h"

namespace {

constexpr uint64_t kListedKeyParameter = 0xc4bcadba8e631b86;
constexpr uint64_t kSessionEventKey = 0x4b1e84fb0b3138b4;
constexpr uint64_t kGainParameter = 0x6b6675abcdd74b78;
constexpr uint64_t kNameParameter = 0x1dbaf089c9794ad3;
constexpr uint64_t kFlagParameter = 0x4d09a9ae1d55e0fc;
constexpr uint64_t kValueParameter = 0x85d3b818827131de;
constexpr uint64_t kDefaultStateName = 0xf170dca7466d11c1;
constexpr uint64_t kNoiseStimulus = 0x68afdf69443bdbff;
constexpr uint64_t kReleaseDriverMessage = 0xf70d06c08df67c05;
constexpr uint64_t kDriverValueMessage = 0x547cfc26aedad5cb;
constexpr uint64_t kNoticeEvent = 0x12c1e8a8f73a78e0;
constexpr uint64_t kSelfKey = 0xfbf1ac4d96ebd022;
constexpr uint64_t kPlayerKey = 0x5a2d194b8a8ae591;
constexpr uint8_t kStatusMarkBit = 0x20;   // statusFlags byte 8
constexpr uint8_t kNoticeQuietBit = 0x08;  // statusFlags byte 6
constexpr uint8_t kPlayerFlag = 0x04;      // the player's playerStateFlags
constexpr int32_t kSignalCodeA = 11;
constexpr int32_t kSignalCodeB = 12;
// The one code for which ConsiderPlayer raises the notice event. Other codes that take the notice
// path stop once the target request is set.
constexpr int32_t kNoticeEventCode = 2;
// The step driver's modes that follow an ally, released by an allied player's signal.
constexpr int32_t kFollowModeFirst = 22;
// Inclusive, so modes 22, 23 and 24 count as following.
constexpr int32_t kFollowModeLast = 24;
constexpr int32_t kNoticePriority = 5;
// The whole seconds stand above the low 32 bits: 0x12c is 300, shifted left by 32.
constexpr GameTime kNoticeDuration = 0x12c00000000;  // 300 s
constexpr float kNoticeSeconds = 10.0f;
constexpr float kNoticeRange = 25.0f;
constexpr float kNearRange = 5.0f;
// Compared with the dot product of two directions. For unit vectors 0.5 is the cosine of 60
// degrees, so the player must be less than 60 degrees off the character's forward axis.
constexpr float kFacingLimit = 0.5f;
constexpr uint64_t kTrackingRequest = 0xbedd23be330da460;
constexpr uint64_t kReleasedItemMessage = 0xe4502a1f7509eb7;
constexpr int32_t kRiderSlot = 15;
constexpr uint32_t kWarningColour = 0xff0000ff;
constexpr uint32_t kPlainColour = 0xffffffff;

// Every character class notices the player: the class bit tested is the character class's own,
// so an entity whose type record lacks it (a stripped or foreign type) never does.
bool CarriesNoticingClass(Character* c) {
    return Character::CastAny(c) != nullptr;
}
constexpr float kDefaultNoiseValue = 1.0f;
constexpr float kDefaultGain = 1.0f;
constexpr float kDefaultDriverValue = 0.0f;
constexpr int32_t kWarningLevel3 = 3;
constexpr uint64_t kValidatorValueParameter = 0x8af203ac9dd3208d;
constexpr uint64_t kValidatorFlagParameter = 0xcb181b936d45f626;
constexpr uint64_t kValidatorGateParameter = 0xe6c9f089bef5e2b;
constexpr float kDefaultValidatorValue = 1.0f;
constexpr int32_t kValidatorGlobalMode = 3;
constexpr uint64_t kSelectionParameter = 0x51331ad450cba5c3;
constexpr uint64_t kNamedReceiver = 0x7f63d823c75f7a;
constexpr uint64_t kReceiverMessageA = 0xde3a8599571df91c;
constexpr uint64_t kReceiverMessageB = 0x4d56e49196410865;
constexpr uint64_t kRequestPointParameter = 0x52e7fc8056bc65d7;
constexpr uint64_t kRequestStrengthParameter = 0x6aacb9fbb71a1d91;
constexpr uint64_t kRequestOffsetParameters[3] = {0xcb7b3b3576905b9c, 0xcb7b3c3576905d4f, 0xcb7b3d3576905f02};
constexpr uint64_t kFeedbackChannel = 0x2c41e9d07a5b3f68;
constexpr float kFeedbackNear = 5.0f;
constexpr float kFeedbackFar = 20.0f;
constexpr uint64_t kMarkedItemName = 0x48c90b0612cc8025;
constexpr uint64_t kItemActionState = 0x784a7089a57078e0;
constexpr uint64_t kDiagnosticKey = 0xad496fdeb10ff013;
constexpr int32_t kDiagnosticLevel = 4;
constexpr const char* kDiagnosticText = "character named event";
constexpr float kDefaultDiagnosticValue = 1.0f;
constexpr uint64_t kItemNameParameter = 0x7ffc0cddc16e2cc9;
constexpr uint64_t kForceStateParameter = 0x567e8790c5b15043;
constexpr int32_t kEquippedItemRecord = 1;
// The mode is compared only for the primary item; in this mode the states of kEquipmentStates go
// to the equipment and not to the item's object.
constexpr int32_t kEquipmentKeepsStates = 1;  // the equipment's mode
constexpr int32_t kEquipmentPlain = 0;
// The primary item's states that an equipment in its keeping mode takes as its own code.
constexpr uint64_t kEquipmentStates[7] = {0x78e57ec08f581669, 0x1b4d49838b9a9267, 0x5334ec1c906cc4ba,
                                          0x635747af4ea92ece, 0x7e8bf695fbb4a954, 0x9ea5971ec107a70d,
                                          0xecfdc94ee78ef5ed};
// Keys whose events a holding character ignores while its vitals take no hits.
constexpr uint64_t kListedEventKeys[11] = {0x1a2b, 0x2b3c, 0x3c4d, 0x4d5e, 0x5e6f, 0x6f70,
                                           0x7081, 0x8192, 0x92a3, 0xa3b4, 0xb4c5};

// Zero is not in the list, so an event without the key parameter, which HandleNamedEvent reads as
// 0, is never held back by it.
bool IsListedEventKey(uint64_t key) {
    for (uint64_t listed : kListedEventKeys)
        if (key == listed) return true;
    return false;
}

const NamedEventParams::Parameter* P(const NamedEventParams* event, uint64_t key) {
    return NamedEventParams::Find(event, key);
}

// The fallback stands in only for a missing parameter. One that is present with the value 0 gives
// 0, so callers that must tell the two apart ask P themselves.
uint64_t PName(const NamedEventParams* event, uint64_t key, uint64_t fallback) {
    const NamedEventParams::Parameter* parameter = P(event, key);
    return parameter != nullptr ? parameter->value : fallback;
}

float PFloat(const NamedEventParams* event, uint64_t key, float fallback) {
    const NamedEventParams::Parameter* parameter = P(event, key);
    return parameter != nullptr ? NamedEventParams::AsFloat(parameter) : fallback;
}

// A parameter read as a 32-bit boolean; false when it is missing.
bool PBool(const NamedEventParams* event, uint64_t key) {
    // Only the low 32 bits decide: 0x100000000 reads as false although the stored value is not
    // zero. A missing parameter is false here, while the row that reads kFlagParameter takes a
    // missing one as true.
    const NamedEventParams::Parameter* parameter = P(event, key);
    return parameter != nullptr && (parameter->value & 0xffffffffu) != 0;
}

// A parameter read as a signed 32-bit count.
float PCount(const NamedEventParams* event, uint64_t key) {
    // The low half is reinterpreted as signed before it becomes a float, so 0xffffffff gives -1.0
    // and not 4294967295.
    const NamedEventParams::Parameter* parameter = P(event, key);
    return parameter != nullptr ? static_cast<float>(static_cast<int32_t>(parameter->value & 0xffffffffu))
                                : 0.0f;
}

// The request for an effect under the character that the event names: its named point, its
// offset in the character's frame (three whole counts) and its strength.
void PostDirectionalRequest(Character* c, const NamedEventParams* event) {
    // Starting from the idle request gives each field not set below a defined value. Missing
    // offsets become 0 and a missing point name becomes 0, so an event with no parameters still
    // posts a request at the default strength. Without request slots it is dropped.
    EntityRequest request = EntityRequest::Idle();
    request.target = c->GetHandle();
    request.strength = PFloat(event, kRequestStrengthParameter, EntityRequest::kDefaultStrength);
    request.effectParameter = EntityRequest::kDefaultRate;
    request.pointName = PName(event, kRequestPointParameter, 0);
    request.offset = {PCount(event, kRequestOffsetParameters[0]), PCount(event, kRequestOffsetParameters[1]),
                      PCount(event, kRequestOffsetParameters[2]), 0.0f};
    request.probeIndex = -1;
    request.deferred = 0;
    if (EntityRequestSlots* slots = GetEntityRequestSlots()) EntityRequestSlots::Add(slots, request);
}

// The inventory's marked item takes the state that says whether an item action runs.
void SetInventoryItemState(Character* c) {
    // Each stage passes on "nothing found": no inventory gives index -1, that gives no item, and
    // that gives no object. The one test below therefore covers all of these cases, as well as an
    // entity that is no item object.
    const int32_t index =
        c->inventory != nullptr ? Inventory::FindIndexByName(c->inventory, kMarkedItemName) : -1;
    const InventoryItem* item = index >= 0 ? Inventory::GetItem(c->inventory, index) : nullptr;
    ItemObject* object = item != nullptr ? Entity::AsItemObject(item->entity.Resolve()) : nullptr;
    if (object == nullptr) return;
    uint64_t out = 0;
    ItemObject::SetState(object, std::source_location::current(),
                         Character::IsItemActionActive(c) ? kItemActionState : kDefaultStateName, &out);
}

// Full strength near the event, none from the far distance on, falling linearly between.
float FeedbackStrength(const Character* c, const NamedEventParams* event) {
    const float s = PFloat(event, kRequestStrengthParameter, EntityRequest::kDefaultStrength);
    const float d = Distance3(NamedEvent::GetPosition(event), c->transform.position);
    if (d <= kFeedbackNear) return s;
    if (d >= kFeedbackFar) return 0.0f;
    // At a strength of 1.0 and a distance of 12.5 the fraction is 7.5 / 15 = 0.5, which leaves
    // 0.5. The formula gives s at 5 and 0 at 20, the same as the two early returns, so the
    // strength has no jump at either limit.
    return s + (d - kFeedbackNear) / (kFeedbackFar - kFeedbackNear) * (0.0f - s);
}

// The rows that act on the owner of a kind-2 target; without one the data is wrong, and says so.
bool IsKindTwoTargetRow(uint64_t name) {
    // These names must match the cases of ServeKindTwoTargetRow. A name added only here would be
    // consumed without effect, and one added only there would never reach its case, because
    // ServeNamedEvent asks this function first.
    switch (name) {
        case 0x108467b68878be9f:
        case 0x23cbe44511b3ae0d:
        case 0x37f92b343bf12bc5:
        case 0x48f9900fc1f07f72:
        case 0xdfdf38c015b5bd33:
            return true;
        default:
            return false;
    }
}

// Data that names a row the character cannot serve is wrong: said in the warning colour.
void Warn(const Character* c, const char* what) {
    Log::SetColor(kWarningLevel3, kWarningColour);
    Log::Begin(kWarningLevel3);
    Log::Printf("%s %s", c->GetNameText(), what);
    // The plain colour is set again so that the warning colour does not carry over to later lines
    // of this level.
    Log::SetColor(kWarningLevel3, kPlainColour);
}

// The entity that a pair object of the target links the character with: the other of its two.
WorldEntity* LinkedPartner(const Character* c, const EngineObject* target) {
    // The character must be one of the pair. With ids 7 and 9, character 7 gets 9 and character 9
    // gets 7; a character that is neither gets the entity of the first id, since only the first is
    // compared.
    const uint64_t id =
        target->characterIds[0] == c->scriptId ? target->characterIds[1] : target->characterIds[0];
    return World::FindEntityById(id);
}

// The rows that act on the owner of the character's kind-2 target: its item object or its
// parts.
void ServeKindTwoTargetRow(Character* c, const NamedEventParams* event, uint64_t name) {
    // The target is checked before anything else, so a row with the wrong target warns once and
    // changes nothing. The item is null when the owner is no item object, and each row that needs
    // an item tests for that itself.
    InteractiveEntity* t = InteractiveEntity::CastKind2Any(c->GetCurrentTarget());
    if (t == nullptr) {
        Warn(c, "has no target of kind 2 for its named event");
        return;
    }
    const WorldEntity* o = InteractiveEntity::GetOwnerHandle(t).ResolveAndTouch();
    const NamedEventParams::Parameter* use = P(event, kNameParameter);
    ItemObject* item = Entity::AsItemObject(o);
    uint64_t out = 0;
    switch (name) {
        case 0x108467b68878be9f: {
            if (use == nullptr) return;
            // The use is started for the linked partner and not for the character that received
            // the event. Without a partner or an item the row ends without a warning.
            const WorldEntity* partner = LinkedPartner(c, t);
            if (item != nullptr && partner != nullptr)
                ItemObject::StartUse(item, std::source_location::current(), partner->GetHandle(),
                                     NamedEventParams::AsFloat(use), &out);
            return;
        }
        case 0x23cbe44511b3ae0d: {
            const LogicComponent* rider = Character::GetComponentOfOwner(c, kRiderSlot);
            const auto* riding = dynamic_cast<const TableComponent*>(rider);
            // This comes before the item check, so a busy rider or an event without its value ends
            // quietly, and the warning is given only where a use would have started. An empty
            // slot, or a component that is no TableComponent, counts as not busy because the cast
            // gives null.
            if ((riding != nullptr && riding->IsBusyForModules()) || use == nullptr) return;
            if (item == nullptr) {
                Warn(c, "has a target of kind 2 whose owner is no item object");
                return;
            }
            ItemObject::StartUse(item, std::source_location::current(), c->GetHandle(),
                                 NamedEventParams::AsFloat(use), &out);
            ItemObject::SetFlag(item, 1);
            return;
        }
        case 0x37f92b343bf12bc5:
            PartsComponent::ResetA(Entity::GetPartsComponent(o), -1, 0);
            return;
        case 0x48f9900fc1f07f72:
            PartsComponent::ResetB(Entity::GetPartsComponent(o), -1, 0);
            return;
        case 0xdfdf38c015b5bd33: {
            if (item == nullptr) return;
            ItemObject::Release(item, 0, ItemObject::GetHolderHandle(item), item->storedPosition, false,
                                false);
            TypedValue answer;
            // Sent after the release, to the item's own entity and with an empty handle as sender.
            // The answer is not read.
            SendNamedMessage(&answer, item->entity, kReleasedItemMessage, EntityHandle{});
            return;
        }
        default:
            return;
    }
}

// The quiet names are consumed without an effect of their own.
bool IsQuietEvent(uint64_t name) {
    // Being consumed still matters: ServeNamedEvent returns true for these names, so they do not
    // reach HandleNamedEventDefault and do not raise its count.
    switch (name) {
        case 0x38b2ec24a1b547ef:
        case 0x6da24cd76ca47f7e:
        case 0x7938406d362fc083:
        case 0x94244d2d5ca8b3ec:
        case 0xa39b5ea4f0aae2e4:
        case 0xa814f8a6e3d6864f:
            return true;
        default:
            return false;
    }
}

float ActionAmountAgainstPlayerTeam(const Character* c) {
    // Starts at 0 so that the team has a defined value even if the call below writes none.
    uint8_t team = 0;
    GetLocalPlayerTeam(&team);
    return static_cast<float>(
        Character::ComputeActionAmount(c, nullptr, TeamRelations::Test(c->team, team), false));
}

void StampValidator(Character* c) {
    // Writes the start time without starting a run. The rows that apply an action themselves use
    // it, so the validator's last start then shows the time of that action.
    if (c->lookAheadValidator != nullptr) c->lookAheadValidator->lastStart = NowOf(c);
}

EquipmentComponent* EquipmentOf(const Character* c) {
    const CharacterComponentTable* table = c->GetComponentTable();
    return table != nullptr ? table->GetEquipmentComponent() : nullptr;
}

bool IsSlot5Holding(const Character* c) {
    // The cast gives null both for an empty slot and for a component of another type, so either
    // reads as not holding.
    const auto* c5 = dynamic_cast<const CharacterComponent5*>(Character::GetComponentOfOwner(c, 5));
    return c5 != nullptr && c5->IsHolding();
}

bool IsEquipmentState(uint64_t name) {
    for (uint64_t state : kEquipmentStates)
        if (name == state) return true;
    return false;
}

// The item the state event names: the character's item of the named parameter, else the
// equipment's equipped item, else the primary item.
WorldEntity* ItemOfStateEvent(const Character* c, const NamedEventParams* event, const EquipmentComponent* eq,
                              WorldEntity* primary) {
    // A name in the event is final: when it is present, neither the equipped nor the primary item
    // is tried, whatever the lookup gives. The order of equipped before primary applies only to
    // events that name no item.
    if (const NamedEventParams::Parameter* named = P(event, kItemNameParameter))
        return Entity::GetItem(c->GetItemByName(named->value));
    WorldEntity* equipped = eq != nullptr ? eq->GetItemRecord(kEquippedItemRecord) : nullptr;
    return equipped != nullptr ? equipped : primary;
}

// The animation asks an item for a state. The primary item's state may be the equipment's to
// take instead; otherwise a forced change of state reaches the item's object, and what is left
// reaches the equipment as a code.
void ServeItemStateEvent(Character* c, const NamedEventParams* event) {
    EquipmentComponent* eq = EquipmentOf(c);
    auto* primary = static_cast<WorldEntity*>(c->GetPrimaryItem());
    WorldEntity* o = ItemOfStateEvent(c, event, eq, primary);
    if (o == nullptr || IsOfClass(o->typeRecord, FixedItemEntity::Descriptor())) return;
    uint64_t current = 0;
    c->GetItemKeyFor(&current, Item::GetState(o));
    // Without a name the item's current state counts as the wanted one, so an event that gives no
    // state asks for no change.
    const uint64_t wanted = PName(event, kNameParameter, current);
    const float v = PFloat(event, kGainParameter, 0.0f);
    // Without equipment there is no mode: the item is neither the equipment's nor plain.
    const bool kept = o == primary && eq != nullptr && eq->GetMode() == kEquipmentKeepsStates;
    const bool plain = o == primary && eq != nullptr && eq->GetMode() == kEquipmentPlain;
    const bool listed = kept && IsEquipmentState(wanted);
    const bool same = plain && current == wanted;
    // Example with the force parameter set: the primary item in mode 0, asked for the state it
    // already has, makes same true, so the object is left alone and the equipment gets a code.
    // Asked for another state, the object changes and the function returns before ApplyCode. In
    // mode 1 a state from kEquipmentStates goes to the equipment even when forced.
    if (!listed && !same && PBool(event, kForceStateParameter)) {
        ItemObject* object = Entity::AsItemObject(o);
        if (object == nullptr) return;
        uint64_t out = 0;
        // Only a positive gain makes the change timed; a missing one reads as 0 and takes the
        // plain call.
        if (v > 0.0f)
            ItemObject::SetStateTimed(object, std::source_location::current(), wanted, &out, v);
        else
            ItemObject::SetState(object, std::source_location::current(), wanted, &out);
        return;
    }
    // The gain travels as the bit pattern of the float, not as a rounded number: 1.0 is passed as
    // 0x3f800000. The first argument is false only when the equipment takes a listed state.
    if (eq != nullptr) eq->ApplyCode(!listed, 0, 0, std::bit_cast<uint32_t>(v), false);
}

// A run of the look-ahead validator: the full row asks for a primary event and a free slot-5
// component and reads its value; the short row takes the default value.
void StartValidator(Character* c, const NamedEventParams* event, bool full) {
    if (!c->IsActionAllowed() || c->lookAheadValidator == nullptr) return;
    // The short row skips both tests, so it can start a run on an event that is not primary or
    // while the slot-5 component is holding.
    if (full && (event->isPrimary == 0 || IsSlot5Holding(c))) return;
    const float f =
        full ? PFloat(event, kValidatorValueParameter, kDefaultValidatorValue) : kDefaultValidatorValue;
    const bool b = PName(event, kValidatorFlagParameter, 0) != 0;
    const NamedEventParams::Parameter* gate = P(event, kValidatorGateParameter);
    // A missing or zero gate lets the run start in any global mode. A gate that is not zero limits
    // it to mode 3.
    if (gate == nullptr || gate->value == 0 || GetGlobalMode() == kValidatorGlobalMode)
        LookAheadValidator::Start(c->lookAheadValidator, f, b);
}

// The named receiver of the world is sent a message, from the character or from no one.
void SendToNamedReceiver(Character* c, uint64_t id, bool fromCharacter) {
    WorldEntityManager* manager = GetWorldEntityManager();
    const WorldEntity* receiver =
        manager != nullptr ? WorldEntityManager::FindEntityByNameHash(manager, kNamedReceiver, 0) : nullptr;
    // The message is sent even when the receiver is not found, and then goes to an empty handle.
    TypedValue out;
    SendNamedMessage(&out, receiver != nullptr ? receiver->GetHandle() : EntityHandle{}, id,
                     fromCharacter ? c->GetHandle() : EntityHandle{});
}

// The sender is left empty although the character is the one that sends, and the answer is
// dropped.
void SendToSelf(Character* c, uint64_t id, const TypedValue& a1 = EmptyTypedValue(),
                const TypedValue& a2 = EmptyTypedValue()) {
    TypedValue out;
    SendNamedMessage(&out, c->GetHandle(), id, EntityHandle{}, a1, a2);
}

// True when the row served the name; false hands it to the engine's handling.
bool ServeNamedEvent(Character* c, const NamedEventParams* event, uint64_t name, uint64_t k) {
    // True means that the name belongs to a row here, not that the row did anything: most rows
    // return true even when their conditions fail. This keeps known names out of the count of
    // default events.
    if (IsQuietEvent(name)) return true;
    if (IsKindTwoTargetRow(name)) {
        ServeKindTwoTargetRow(c, event, name);
        return true;
    }
    switch (name) {
        case 0x022547ffb41cf082:
            StimulusRing::PostAtPosition(kNoiseStimulus, c->transform.position, c->GetHandle(),
                                         kDefaultNoiseValue, nullptr);
            return true;
        case 0x3f630964f37a4437:
            c->statusFlags[8] |= kStatusMarkBit;
            return true;
        case 0x3ac833aacb5f3960:
            // An event that is not primary, or comes while actions are not allowed, is consumed
            // here without an effect and without a stamp on the validator.
            if (!c->IsActionAllowed() || event->isPrimary == 0) return true;
            if (c->GetFallbackTrackedEntity() != nullptr) {
                c->ApplyTrackedReaction(nullptr, nullptr, false);
            } else {
                c->ApplyActionAmount(ActionAmountAgainstPlayerTeam(c), 0, nullptr, true);
            }
            StampValidator(c);
            return true;
        case 0x4784eb0dfaa47280:
        case 0x9f6fbfe8b97c4174: {
            if (!c->IsActionAllowed() || event->isPrimary == 0) return true;
            const NamedEventParams::Parameter* flag = P(event, kFlagParameter);
            // A missing flag counts as set; only a flag that is present with the value 0 passes
            // false.
            c->ApplyActionAmount(ActionAmountAgainstPlayerTeam(c), 0, nullptr,
                                 flag == nullptr || flag->value != 0);
            StampValidator(c);
            return true;
        }
        case 0x54172096caf4cc01:
            // The driver is released first and its value message follows with 0.0, both sent to
            // the character itself.
            SendToSelf(c, kReleaseDriverMessage);
            SendToSelf(c, kDriverValueMessage, TypedValue::MakeFloat(kDefaultDriverValue));
            return true;
        case 0x69c05b327d03c516:
            if (InventoryItem* item = Character::FindUsableItem(c))
                Item::SetValue(item, PFloat(event, kValueParameter, 0.0f));
            return true;
        case 0xc0d9313c7f55b23e:
            // This row can hand its name on: unless the event carries the session key and the
            // network session flag is set, the name goes to HandleNamedEventDefault like an
            // unknown one.
            return k == kSessionEventKey && NetworkSessionFlag != 0;
        case 0x260a7e1a69757ac9:
        case 0x6b6a8ceb946e66bb:
            // The two names differ only in the first argument of ApplyCode. The gain is passed as
            // the parameter's raw value and is not converted through PFloat.
            if (EquipmentComponent* eq = EquipmentOf(c))
                eq->ApplyCode(name == 0x6b6a8ceb946e66bb, 0, 0, PName(event, kGainParameter, 0), false);
            return true;
        case 0x65de2c7dfe9a1725:
        case 0xc4bcff526dd8304a:
        case 0xf360973ef4b61fc9:
            if (EquipmentComponent* eq = EquipmentOf(c)) eq->OnNamedEvent(name);
            return true;
        case 0xb8bc6770bb52033c:
            // The parameter must be present, but a value of 0 still counts as a selection and is
            // passed on.
            if (EquipmentComponent* eq = EquipmentOf(c);
                eq != nullptr && P(event, kSelectionParameter) != nullptr)
                eq->SelectByName(PName(event, kSelectionParameter, 0));
            return true;
        case 0x33b93cf2fc67261a:
            // Stopping needs an allowed action just as starting does, so this row does not stop a
            // run while actions are not allowed.
            if (c->IsActionAllowed() && c->lookAheadValidator != nullptr)
                LookAheadValidator::Stop(c->lookAheadValidator);
            return true;
        case 0x76b8e871ed186960:
            StartValidator(c, event, true);
            return true;
        case 0xe4a1c9d9b1936054:
            StartValidator(c, event, false);
            return true;
        case 0x4b63811445b73cb0:
            SendToNamedReceiver(c, kReceiverMessageA, true);
            return true;
        case 0x4c4b3810d23c40d9:
            SendToNamedReceiver(c, kReceiverMessageB, false);
            return true;
        case 0x04c4b1bc5616e97a:
            if (c->endRequestAllowed != 0) PostDirectionalRequest(c, event);
            return true;
        case 0x53cb6f94f89f8e10:
        case 0xc6b1cda1328580e5:
            EventService::RaiseNamedEvent(EventService::Get(), c, event);
            return true;
        case 0x96a2ee88fbf8c7c9:
            // Beyond the far distance the feedback is still added, with a strength of 0.
            ScreenFeedback::Add(0, FeedbackStrength(c, event), kFeedbackChannel, 1);
            return true;
        case 0x9c6f056e8aa8d894:
            DiagnosticEvents::Add(0, kDiagnosticKey,
                                  {std::source_location::current(), kDiagnosticLevel, kDiagnosticText,
                                   NowOf(c), kDefaultDiagnosticValue});
            return true;
        case 0x3f3e78dc638f50f6:
            ServeItemStateEvent(c, event);
            return true;
        case 0x9ca827f60addf828:
            SetInventoryItemState(c);
            return true;
        case 0xa0d32d4ebf7e7043:
            if (ItemComponent* item =
                    Entity::GetItemComponent(static_cast<const WorldEntity*>(c->GetPrimaryItem())))
                ItemComponent::Use(item, 0, -1);
            return true;
        case 0xeafb14bb8c8bb78e:
            // The event's own name serves as the message id, so whatever handles the message sees
            // the same key as the event. Missing parameters become a gain of 1.0 and the default
            // state name.
            SendToSelf(c, name, TypedValue::MakeFloat(PFloat(event, kGainParameter, kDefaultGain)),
                       TypedValue::MakeKey(PName(event, kNameParameter, kDefaultStateName)));
            return true;
        default:
            return false;
    }
}

}  // namespace

void Character::HandleNamedEvent(Character* c, const NamedEventParams* event) {
    // A character without a component table drops the event here, before the default handling, so
    // it is not counted either.
    if (c->GetComponentTable() == nullptr) return;
    const uint64_t k = PName(event, kListedKeyParameter, 0);
    const auto* c5 = dynamic_cast<const CharacterComponent5*>(Character::GetComponentOfOwner(c, 5));
    // All three conditions must hold: a listed key, a holding slot-5 component and vitals that
    // ignore hits. The test comes before the name is read, so it holds back rows of every name,
    // and what it drops is not counted as a default event.
    if (IsListedEventKey(k) && c5 != nullptr && c5->IsHolding() &&
        VitalsComponent::GetState(&c->vitals, false) == VitalsComponent::kIgnoresHits)
        return;
    uint64_t name = 0;
    NamedEventParams::GetName(event, &name);
    if (!ServeNamedEvent(c, event, name, k)) HandleNamedEventDefault(c, event);
}

void Character::HandleNamedEventDefault(Character* c, const NamedEventParams* /*event*/) {
    ++c->defaultNamedEvents;
}

// Serves two kinds of code. Codes 11 and 12 are signals that can only release the step driver and
// return early; any other code goes on to the notice of the player, which sets a target request
// and, for code 2 alone, may raise an event.
void Character::ConsiderPlayer(Character* c, int32_t code) {
    if (c->IsActionBlocked()) return;
    Character* player = Character::CastAny(GetPlayerCharacter());
    // Codes 11 and 12 read the player's team and flag: without a player there is nothing to read.
    if (player == nullptr) return;
    if (code == kSignalCodeA || code == kSignalCodeB) {
        if (GetSignalWeight(code) <= 0.0f) return;
        const bool allied = TeamRelations::AreAllied(c->team, player->team);
        const bool pflag = (player->playerStateFlags & kPlayerFlag) != 0;
        // For an ally this is true with code 11 and the flag set. For a player who is no ally it
        // is true with code 11 and the flag clear, or code 12 and the flag set. The release below
        // also asks for an ally, so code 12 never leads to it.
        const bool goOn =
            (allied && pflag && code == kSignalCodeA) || (!allied && pflag != (code == kSignalCodeA));
        StepDriver* driver = c->GetStepDriver();
        // Mode 0 stands for a missing driver. It lies outside 22 to 24, so the release below is
        // not reached with a null driver.
        const int32_t mode = driver != nullptr ? driver->GetMode() : 0;
        if (goOn && allied && mode >= kFollowModeFirst && mode <= kFollowModeLast) driver->Release();
        return;
    }
    if (IsPlayerInputLocked()) return;
    const float dist = Distance3(player->transform.position, c->transform.position);
    const ReactionComponent* hold = CharacterComponentTable::GetReactionComponent(c->GetComponentTable());
    // Any one of these ends the notice, and nothing has been changed by then. A character without
    // a reaction component is not held back by that test, and a distance of exactly 25 is already
    // too far.
    if (!CarriesNoticingClass(c) || c->IsSequenceOverridden() || (hold != nullptr && hold->IsEngaged()) ||
        c->GetBusyWith() != nullptr || !Character::IsEntityKnownWithin(c, player, kNoticeSeconds) ||
        dist >= kNoticeRange)
        return;
    // Within 5 units the player is noticed from any side, and a character with a distinguished
    // lookup entry skips the facing test at any distance. The lower bound also keeps the division
    // by dist below away from zero.
    if (dist > kNearRange && !Character::HasDistinguishedLookupEntry(c)) {
        Transform facing;
        const Vec4 f = Transform::Rotate(c->GetFacingTransform(&facing), Vec4{0.0f, 0.0f, 1.0f, 0.0f});
        const Vec4 toPlayer = (player->transform.position - c->transform.position) * (1.0f / dist);
        // A player straight ahead gives 1 and passes; one directly to the side gives 0 and does
        // not. Exactly 0.5 fails, and so does a result that is not a number, because the
        // comparison is negated as a whole.
        if (!(Dot3(toPlayer, f) > kFacingLimit)) return;
    }
    // Set before the quiet tests below, so a quiet or overridden character still takes up the
    // target and only the event is left out.
    TargetRequest::SetToDistinguishedCharacter(&c->targetRequest, c, &kNoticeDuration, kNoticePriority,
                                               &TargetRequest::kDefaultLimits, 1);
    if ((c->statusFlags[6] & kNoticeQuietBit) != 0 || Character::IsModuleZeroActive(c) ||
        c->IsInOverrideState())
        return;
    if (code != kNoticeEventCode) return;
    KeyedValue storage[32];
    LockedKeyVector facts;
    // The vector works on the array of this stack frame, which must outlive the raise. The array
    // is declared first, so it is also still there when facts is destroyed. Only two of the 32
    // places are used.
    facts.vector.items = storage;
    facts.vector.capacity = 32;
    SortedKeyInsertResult out;
    LockedKeyVector::InsertOrAssign(&facts, &out, &kSelfKey, TypedValue::MakeKey(c->scriptId));
    LockedKeyVector::InsertOrAssign(&facts, &out, &kPlayerKey, TypedValue::MakeKey(player->scriptId));
    EventService::RaiseWithValues(EventService::Get(), kNoticeEvent, &facts, EventInstanceHandle{}, nullptr,
                                  0);
    SortedKeyVector::Free(&facts.vector);
}

// Makes up to two separate requests, and one call can post both. Each goes to x, but the first
// carries x itself and the second carries the player. A null c is accepted and leaves the asker
// empty; a null x ends the call.
void Character::RequestTrackingOf(Character* c, WorldEntity* x) {
    if (x == nullptr) return;
    const EntityHandle asker = c != nullptr ? c->GetHandle() : EntityHandle{};
    if (x == GlobalTrackedEntityHandle()->Resolve())
        PostNamedMessage(x->GetHandle(), GetGlobalMessageQueue(), kTrackingRequest, asker,
                         TypedValue::MakeHandle(x->GetHandle()));
    // A busy character the player is interacting with asks to track the player as well.
    const Character* other = Character::CastAny(x);
    const WorldEntity* player = GetPlayerCharacter();
    if (other == nullptr || player == nullptr || !other->IsBusyState()) return;
    // Being busy is not enough: the player's current interaction must be with this same character,
    // so a busy character elsewhere gets no request for the player.
    if (InteractionHolder::GetCurrent(InteractionHolder::Of(player, false)) != other) return;
    PostNamedMessage(x->GetHandle(), GetGlobalMessageQueue(), kTrackingRequest, asker,
                     TypedValue::MakeHandle(player->GetHandle()));
}
