/*
 * Works out how a struck character answers a hit message, returning 1 when the hit counts as taken
 * and 0 when it does not. ReactToHit first handles side effects and early exits, then has
 * BuildHitReactionRequest fill one request on its stack, and the message's kind picks a helper
 * that completes it. The activity mask goes in before the request reaches the reaction component,
 * which starts or cancels the reaction. CanReactToHit puts a smaller request to the same component
 * with the query flag set. State that outlives a call sits in the character, its components and
 * the globals below.
 */
#include "gameplay/hits/hit_reactions.h"
#include "engine/world/entity_now.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "components/character_component27.h"
#include "components/character_component3.h"
#include "components/character_component5.h"
#include "components/hit_reaction_component.h"
#include "components/slot_components.h"
#include "components/table_parts.h"
#include "engine/actors/held_item.h"
#include "engine/actors/item_attributes.h"
#include "engine/actors/sight_world.h"
#include "engine/animation/animation.h"
#include "engine/core/fixed_string.h"
#include "engine/data/named_records.h"
#include "engine/effects/end_hit_object.h"
#include "engine/effects/hit_tables.h"
#include "engine/spatial/struck_parts.h"
#include "engine/world/entity_state.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "entities/events/event_message.h"
#include "events/event_context.h"
#include "events/event_service.h"
#include "events/sorted_key_vector.h"
#include "options/frame_state.h"
#include "options/local_player_team.h"
#include "options/tier_record1.h"

// While on is nonzero, ClassifyHitReaction returns value for any message that is not null, before
// it looks at definitions or categories. ReactKind0 may still replace the result afterwards, for
// instance with the floored kind.
HitReactionOverride g_hitReactionOverride{0, 0};
// HitReactionRate tells two values apart: 1 takes the rate from the character's condition, 4 gives
// kRateA. Any other value gives kRateB.
int32_t g_hitReactionRateMode = 0;
// Nonzero, like g_reactionDebugFlag, turns off the exit in ReactToHit by which some graph states
// take character hits without a reaction.
uint8_t g_developerFullReactionSwitch = 0;

namespace {

// Tuning: the direction a hit without one takes, below which length a direction counts as
// none, and the rates.
constexpr Vec4 kDefaultDirection{0.0f, 0.0f, 1.0f, 0.0f};
// Compared with a squared length, so the shortest direction accepted is 0.001 long, not 0.000001.
constexpr float kNormaliseThresholdSq = 1e-6f;
constexpr float kDefaultRate = 1.0f;
constexpr float kRateA = 1.5f;
constexpr float kRateB = 1.0f;
constexpr float kRateC = 0.75f;
constexpr float kOutcomeThreshold = 0.5f;
// Unsigned on purpose of the comparison in BuildHitReactionRequest, where the strength is cast to
// the same type.
constexpr uint32_t kStrengthFloor = 20;
// Read from the struck character, whereas kFloorBit is read from the sender of the hit. Both live
// in the same field, so mixing up the two characters would still compile.
constexpr uint8_t kAllowBit = 0x20;  // Character::hitFlags
constexpr uint8_t kFloorBit = 0x02;
constexpr uint32_t kItemDefinitionActivityBit = 0x1000;  // flag word bit 12
constexpr uint32_t kItemAttributeA = 187;
constexpr uint32_t kItemAttributeB = 188;

// The w of the input is dropped and the result has w 0. For example (0, 3, 4) has squared length
// 25 and becomes (0, 0.6, 0.8), while (0, 0, 0.0005) falls under the threshold and becomes the
// default direction.
Vec4 NormalisedOrDefault(const Vec4& v) {
    const float lengthSq = v.x * v.x + v.y * v.y + v.z * v.z;
    if (lengthSq < kNormaliseThresholdSq) return kDefaultDirection;
    const float inverse = 1.0f / std::sqrt(lengthSq);
    return Vec4{v.x * inverse, v.y * inverse, v.z * inverse, 0.0f};
}

// Toward zero; an amount beyond the 32-bit range is held at its end, NaN gives 0.
int32_t TruncateToInt(float value) {
    // NaN is the one value that differs from itself. It must be caught here because it would pass
    // both range tests below and reach the cast, which is undefined for it.
    if (!(value == value)) return 0;
    // The bound is 2 to the power 31, which a float holds exactly; INT32_MAX itself has no exact
    // float. Casting a float outside the int32_t range is undefined, so both ends are tested
    // before the cast. An amount of 20.9 gives 20 and 3e9 gives INT32_MAX.
    if (value >= 2147483648.0f) return INT32_MAX;
    if (value <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(value);
}

float Distance(const Vec4& a, const Vec4& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Without a frame state the time reads 0, so callers need no null test of their own.
GameTime ClockTime() {
    const FrameState* clock = GetFrameState();
    return clock != nullptr ? clock->time : 0;
}

// A sender whose handle resolves to nothing gives id 0, so events and notes about the hit still go
// out, with 0 in the sender's place.
uint64_t ScriptIdOf(const WorldEntity* entity) {
    return entity != nullptr ? entity->scriptId : 0;
}

// The cast is unchecked: the slot must hold a CharacterComponent3 or nothing. An empty slot stays
// null through the cast, and the functions that use the result test for that.
CharacterComponent3* ReactionComponentOf(const Character* character) {
    return static_cast<CharacterComponent3*>(
        ComponentTable::Get(character->componentTable, CharacterComponentTable::kHitReactionSlot));
}

CharacterComponent5* HolderOf(const Character* character) {
    return static_cast<CharacterComponent5*>(ComponentTable::Get(character->componentTable, 5));
}

// Goes through FromTableInterface because the table gives out a LogicComponent pointer, which is
// not the type that carries stateA and stateB. Null means the character has no such component.
const CharacterComponent27* ActionsOf(const Character* character) {
    LogicComponent* component = Character::GetComponent27(character);
    return component != nullptr ? CharacterComponent27::FromTableInterface(component) : nullptr;
}

// A busy character keeps what it does, unless its slot-27 component keeps it reacting (or,
// for an incapacitated character, lets it react).
bool BusyKeepsItsAction(const Character* character, bool incapacitated) {
    if (!character->IsBusy()) return false;
    const CharacterComponent27* actions = ActionsOf(character);
    // Without the component nothing can lift the busy state, so the action is kept.
    if (actions == nullptr) return true;
    if (actions->KeepsReacting()) return false;
    // KeepsReacting has already said no here. A character that is not incapacitated therefore
    // keeps its action, and an incapacitated one reacts if the state bit is set.
    return !incapacitated || (actions->stateB & CharacterComponent27::kStateBIncapacitatedReacts) == 0;
}

// What an active component of the slot reports of its owner's activity; false when the slot
// is empty or its component is not active.
bool ActiveReport(const Character* character, int32_t slot, uint64_t* mask) {
    // A true result means that a component was active, not that it reported a bit. An active
    // component with an empty flag word still ends the search in ActivityOf, with mask 0.
    const LogicComponent* component = ComponentTable::Get(character->componentTable, slot);
    if (component == nullptr || !component->IsActive()) return false;
    *mask |= component->GetFlagWord().low;
    return true;
}

// What an engaged character is doing: the handler of its current target tells it, or, without
// one, the character counts as acting unless its engagement is of a particular kind.
uint64_t EngagementReport(const Character* character, const CharacterComponentTable* table) {
    const TableComponent* handler =
        table != nullptr ? table->GetTargetHandler(character->GetCurrentTarget()) : nullptr;
    if (handler != nullptr) return handler->GetFlagWord().low;
    // A result of 0 is not the last word: if nothing else adds a bit,
    // ComputeCharacterActivityFlags turns the empty mask into 4.
    return character->GetEngagementKind(0) != 0 ? 0 : 1;
}

// Bit 40 is set for any held item, and the attributes and the definition add to it. An item that
// passes only the test for kItemAttributeA, with no definition, gives 0x10000000000 |
// 0x20000000000 = 0x30000000000.
uint64_t HeldItemReport(const HeldItem* item) {
    uint64_t mask = 0x10000000000;
    const ItemAttributeRecord* defaults = ItemAttributes::GetDefaultRecord();
    if (ItemAttributes::Test(item, kItemAttributeA, defaults)) mask |= 0x20000000000;
    if (ItemAttributes::Test(item, kItemAttributeB, defaults)) mask |= 0x80000000000;
    if (item->definition != nullptr && (item->definition->flags & kItemDefinitionActivityBit) != 0)
        mask |= 0x20000000;
    return mask;
}

// Unlike ActiveReport this does not ask whether the component is active; callers that care test it
// first.
bool Reports(const LogicComponent* component, uint64_t* mask) {
    if (component == nullptr) return false;
    *mask |= component->GetFlagWord().low;
    return true;
}

// The first of the character's pursuits that applies tells what the character is busy with.
uint64_t ActivityOf(const Character* character) {
    // Stays 0 until one report succeeds, and the function returns right after that, so the reports
    // of two pursuits are not mixed. The order of the tests below is thus a priority list, and
    // moving one changes what characters with several pursuits tell.
    uint64_t mask = 0;
    const CharacterComponentTable* table = character->GetComponentTable();
    const CharacterComponent27* actions = ActionsOf(character);
    // Being busy is not enough: the slot-27 component must be in its reacting state and must not
    // hold. A busy character that fails this goes on through the list like any other.
    if (character->IsBusy() && actions != nullptr &&
        (actions->stateB & CharacterComponent27::kStateBReacting) != 0 &&
        (actions->stateA & CharacterComponent27::kStateAHolds) == 0)
        return 1;
    // Engagement ends the search even when its report is 0, so a held item or a ride is not looked
    // at for an engaged character.
    if (character->IsEngaged()) return EngagementReport(character, table);
    const auto* rider =
        static_cast<const CharacterComponent15*>(ComponentTable::Get(character->componentTable, 15));
    if (rider != nullptr && rider->IsRiding(true, true) && Reports(rider, &mask)) return mask;
    if (ActiveReport(character, 19, &mask)) return mask;
    const ItemActionComponent* itemAction = table != nullptr ? table->GetItemActionComponent() : nullptr;
    if (itemAction != nullptr && itemAction->IsActive() && Reports(itemAction, &mask)) return mask;
    // A held item answers for itself whether or not it is in use, which is why the item action,
    // the more specific pursuit, is asked before it.
    if (const auto* item = static_cast<const HeldItem*>(character->GetHeldItem()))
        return HeldItemReport(item);
    // The second call runs only if slot 20 has no active component, so the mask holds the flag
    // word of one slot.
    if (ActiveReport(character, 20, &mask) || ActiveReport(character, 4, &mask)) return mask;
    const TableComponent* second = table != nullptr ? table->GetSecondObject() : nullptr;
    if (second != nullptr && second->IsActive()) return 4;
    if (ActiveReport(character, 13, &mask)) return mask;
    // The last resort. With no fallback handler the mask is returned as 0.
    Reports(character->GetActivityFallbackHandler(), &mask);
    return mask;
}

// What an incapacitated character's pose tells: pose 3 one bit, poses below 2 another, the
// rest that bit too but only for classes with the pose class bit.
uint64_t PoseReport(const Character* character) {
    const uint16_t pose = character->poseState;
    // Pose 3 is tested first and needs no class bit. Poses 0 and 1 report whatever the class,
    // while pose 2 and those above 3 give 0 without the class bit.
    if (pose == 3) return 0x4000000000;
    if (pose < 2 || character->HasPoseClassBit()) return 0x2000000000;
    return 0;
}

// Steps 4 to 6 of the classifier for the categories that look their type up.
bool ClassifyTyped(const EventMessage* message, bool incapacitated, bool allow, int32_t* value) {
    // The return value tells the caller whether the value is final, that is, whether it skips the
    // allow test at the end of ClassifyHitReaction. An unknown type and a special one are final. A
    // heavy type in category 1 gives 256 and is still subject to that test.
    const HitType* type = HitTables::FindType(message->typeHash);
    if (type == nullptr) return true;  // the category's value as it is
    if (message->hitCategory == 1 && type->heavy != 0) {
        *value = 256;
        return false;
    }
    // For an incapacitated character a special type counts as an ordinary one: the category's
    // value stands and is not final.
    if (type->special != 0 && !incapacitated) {
        *value = allow ? HitReactionKind::kSpecial : HitReactionKind::kDefault;
        return true;
    }
    return false;
}

// Categories 4, 5 and the default return without touching final, so the caller must set it to
// false beforehand. Categories 1 to 3 start from 16, 32 or 64 and let ClassifyTyped replace that.
// Category 2 with an unknown type, for example, gives 32 and is final.
int32_t ByCategory(const EventMessage* message, bool incapacitated, bool allow, bool* final) {
    int32_t value = HitReactionKind::kDefault;
    switch (message->hitCategory) {
        case 1:
            value = 16;
            break;
        case 2:
            value = 32;
            break;
        case 3:
            value = 64;
            break;
        case 4:
            return (message->flagsB & 0x40) != 0 ? HitReactionKind::kCategory4Flagged
                                                 : HitReactionKind::kCategory4;
        case 5:
            return message->definitionId == HitReactionKeys::kCategory5Definition ? 0x20000 : 1;
        default:
            return HitReactionKind::kDefault;
    }
    *final = ClassifyTyped(message, incapacitated, allow, &value);
    return value;
}

// Finds the struck part: the first entry whose reference, key or position gives one.
const BodyPart* FindHitPart(const Character* character, const EventMessage* message) {
    const BodyPartList* parts = character->physicsParts;
    // The points are stored in an array of kMaxHitPoints, so a larger count in the message must
    // not carry the loop past its end.
    for (uint32_t i = 0; i < message->hit.pointCount && i < kMaxHitPoints; ++i) {
        const HitPoint& entry = message->hit.points[i];
        if (const BodyPart* part = PartRef::Get(&entry.part)) return part;
        // Without a part list neither a key nor a position can be looked up, but a later entry may
        // still carry a direct reference, so the loop goes on.
        if (parts == nullptr) continue;
        if (entry.partKey != 0) {
            // A key that the list does not know is no failure: the same entry is then tried by its
            // position.
            const int32_t index = BodyPartList::FindByName(parts, entry.partKey);
            if (index >= 0) return &parts->parts[index];
        }
        if (IsUnsetPoint(entry.position) || parts->count <= 0) continue;
        const BodyPart* nearest = &parts->parts[0];
        // The strict comparison keeps the lower index when two parts are equally near. Once an
        // entry has a usable position some part is always returned, however far away, so later
        // entries are not reached.
        for (int32_t p = 1; p < parts->count; ++p) {
            if (Distance(parts->parts[p].transform.position, entry.position) <
                Distance(nearest->transform.position, entry.position))
                nearest = &parts->parts[p];
        }
        return nearest;
    }
    return nullptr;
}

// The values may be null for an event that carries none. ReactBlast passes a list from its own
// stack, which ends when that function returns.
void RaiseAround(const Character* character, uint64_t event, LockedKeyVector* values) {
    EventContextWithNearby context;
    EventContext::ConstructWithNearby(&context, character->GetHandle(), 0, 1, nullptr);
    EventService::RaiseFromContext(EventService::Get(), event, &context, values, nullptr, 0);
}

// A hit drops the item equip in progress.
void ResetItemEquip(const Character* character) {
    const CharacterComponentTable* table = character->GetComponentTable();
    EquipObject* equip = table != nullptr ? table->GetEquipObject() : nullptr;
    if (equip != nullptr) equip->Reset(0);
}

// The end of a consumed reaction.
uint8_t EndReaction(Character* character, CharacterComponent3* component) {
    // The table is refreshed before the time is noted. The result is 1 even without a table or a
    // component, as callers return it directly to say that the hit was consumed.
    if (character->componentTable != nullptr) ComponentTable::Refresh(character->componentTable);
    if (component != nullptr) HitReactionComponent::NoteTime(component, NowOf(character));
    return 1;
}

// An incapacitated character's request is cancelled and the hit consumed.
uint8_t EndIncapacitated(Character* character, CharacterComponent3* component,
                         const HitReactionRequest* request) {
    if (component != nullptr) HitReactionComponent::Cancel(component, request, 0);
    return EndReaction(character, component);
}

// Path B: the hits the incapacitated character deals end first.
uint8_t EndHitsAndIncapacitated(Character* character, CharacterComponent3* component,
                                const HitReactionRequest* request) {
    if (EndHitObject* object = character->GetEndHitObject()) EndHitObject::EndHits(object, nullptr);
    return EndIncapacitated(character, component, request);
}

// A hit taken without a reaction puts the component back to the default rate.
uint8_t ResetRate(CharacterComponent3* component) {
    // Returns 1 with or without a component: the hit counts as taken even though no reaction
    // starts.
    if (component == nullptr) return 1;
    HitReactionComponent::SetRate(component, kDefaultRate);
    return 1;
}

// A missing component counts as a refusal. Callers then return 0, yet still raise their events,
// since those do not depend on the result.
bool TryStart(CharacterComponent3* component, const HitReactionRequest* request) {
    return component != nullptr && HitReactionComponent::TryStart(component, request);
}

uint8_t ReactKind0(Character* character, const EventMessage* message, const HitOutcome* outcome,
                   HitReactionRequest* request, CharacterComponent3* component, bool incapacitated,
                   bool allow, bool suppressEvents, WorldEntity* sender) {
    // The struck part may have supplied a name already, so the default fills only an empty one.
    // The flag test that follows then replaces any name, the default included, except
    // kKeepsFlaggedReaction.
    if (request->reactionName == 0) request->reactionName = HitReactionKeys::kDefaultReaction;
    if ((message->flagsA & 0x01) != 0 && request->reactionName != HitReactionKeys::kKeepsFlaggedReaction)
        request->reactionName = HitReactionKeys::kFlaggedReaction;
    const bool hasHit = message->hit.pointCount > 0;
    // Without hit points a zero vector is passed in, which NormalisedOrDefault turns into (0, 0,
    // 1, 0). The position then remains the character's own, set by BuildHitReactionRequest.
    request->direction = NormalisedOrDefault(hasHit ? message->hit.points[0].direction : Vec4{});
    if (hasHit) request->position = message->hit.points[0].position;
    request->outcomeScalar = outcome != nullptr ? outcome->scalar : 0.0f;
    request->flagA = message->flagsA & 0x01;
    request->flagB = (message->flagsB >> 1) & 0x01;
    request->extra = ((message->flagsB & 0x08) != 0 && allow) ? 1 : 0;
    request->rate = HitReactionRate(character);

    // From here the kind is settled by overwriting, so the last rule that applies wins: first the
    // classifier, then special, then the typed hit, then floored. A typed hit with flagsB bit 0x04
    // on a character that is not incapacitated ends as kFloored.
    int32_t kind = ClassifyHitReaction(message, incapacitated, allow);
    if (request->extra != 0 && !incapacitated && allow) {
        kind = HitReactionKind::kSpecial;
    } else if (kind == HitReactionKind::kCategory4 || kind == HitReactionKind::kCategory4Flagged) {
        // Sent by the kind as it stands here, before a typed or floored hit can replace it, and
        // regardless of suppressEvents.
        EventQueue::PostNamed(GetGlobalMessageQueue(), HitReactionKeys::kCategory4Event,
                              TypedValue::MakeKey(ScriptIdOf(character)),
                              TypedValue::MakeKey(ScriptIdOf(sender)));
        TypedValue reply;
        SendNamedMessage(&reply, character->GetHandle(), HitReactionKeys::kCategory4Event, EntityHandle{});
    }
    if (message->typeHash == HitReactionKeys::kTypedHit) kind = HitReactionKind::kTyped;
    if ((message->flagsB & 0x04) != 0 && !incapacitated) kind = HitReactionKind::kFloored;
    request->reactionKind = kind;
    ComputeCharacterActivityFlags(character, request, outcome, message);

    // Leaves before the start and the events, so an incapacitated character raises no hit event
    // here and its last hit time stays as it was.
    if (incapacitated) return EndHitsAndIncapacitated(character, component, request);
    const bool started = TryStart(component, request);
    if (!suppressEvents) {
        // Depends on the final kind but not on whether the reaction started: a refused reaction
        // still updates the time, a floored one does not.
        if (character->KeepsLastHitTime() && kind != HitReactionKind::kFloored)
            character->lastHitTime = NowOf(character);
        // Tests the message's category, not the kind, so the event with values also goes out when
        // the kind was overridden by a definition, a typed hit or the floored flag.
        if (message->hitCategory == 4) {
            KeyedValueList<2> values;
            values.Set(HitReactionKeys::kCharacterIdKey, TypedValue::MakeKey(ScriptIdOf(character)));
            values.Set(HitReactionKeys::kTypeHashKey, TypedValue::MakeKey(message->typeHash));
            EventService::RaiseWithValues(EventService::Get(), HitReactionKeys::kCategory4ValuesEvent,
                                          &values.values, EventInstanceHandle{}, nullptr, 0);
        } else {
            RaiseAround(character, HitReactionKeys::kCharacterHitEvent, nullptr);
        }
    }
    return started ? EndReaction(character, component) : 0;
}

// Kinds 3 and 4: an exposure raises its event at most once per interval and never reacts.
uint8_t ReactExposure(Character* character, const EventMessage* message, const HitOutcome* outcome,
                      HitReactionRequest* request, CharacterComponent3* component, bool incapacitated,
                      bool suppressEvents, GameTime* stamp, uint64_t event) {
    // The caller has already set the reaction kind; this function adds just the activity mask to
    // the request.
    ComputeCharacterActivityFlags(character, request, outcome, message);
    if (incapacitated) return EndIncapacitated(character, component, request);
    if (suppressEvents) return 0;
    const GameTime now = ClockTime();
    // An exact interval is not enough, the time must exceed it. The stamp is written before the
    // event is raised, and since the caller passes a different stamp for each of the two kinds,
    // neither silences the other.
    if (now - *stamp > kExposureEventInterval) {
        *stamp = now;
        RaiseAround(character, event, nullptr);
    }
    return 0;
}

// Kinds 1 and 5: an impact or a strike, with the hit's direction and position.
uint8_t ReactImpact(Character* character, const EventMessage* message, const HitOutcome* outcome,
                    HitReactionRequest* request, CharacterComponent3* component, bool incapacitated,
                    bool suppressEvents, bool strike) {
    if (request->reactionName == 0) request->reactionName = HitReactionKeys::kDefaultReaction;
    if (message->hit.pointCount > 0) {
        request->direction = NormalisedOrDefault(message->hit.points[0].direction);
        request->position = message->hit.points[0].position;
    } else {
        request->direction = kDefaultDirection;
    }
    // Only an impact fills the part value; a strike leaves it as the request was built.
    if (!strike) request->partValue = message->impact.value;
    request->outcomeScalar = outcome != nullptr ? outcome->scalar : 0.0f;
    request->rate = HitReactionRate(character);
    if (strike) {
        request->reactionKind = 0x8000000;
    } else if (message->impact.flags < 0) {
        request->reactionKind = 0x2000000;
    } else {
        // An unknown type is treated like one of another kind and gives 0x200000.
        const HitType* type = HitTables::FindType(message->typeHash);
        request->reactionKind = type != nullptr && type->kind == 21 ? 0x400000 : 0x200000;
    }
    ComputeCharacterActivityFlags(character, request, outcome, message);
    if (incapacitated) return EndHitsAndIncapacitated(character, component, request);
    const bool started = TryStart(component, request);
    if (!suppressEvents) {
        if (!strike && component != nullptr) {
            // The item whose action the impact interrupted goes to the holder with the hit.
            EntityHandle itemHolder;
            HeldItem* item = HitReactionComponent::TakePendingItem(component, &itemHolder);
            CharacterComponent5* holder = HolderOf(character);
            if (item != nullptr && holder != nullptr) holder->TakeHitItem(item, message);
        }
        if (strike) {
            RaiseAround(character, HitReactionKeys::kStrikeEvent, nullptr);
        } else if (const HitDefinition* definition =
                       HitTables::FindDefinition(message->impact.definitionId)) {
            if (definition->eventKey != 0) RaiseAround(character, definition->eventKey, nullptr);
        }
    }
    return started ? EndReaction(character, component) : 0;
}

// An impact whose named record carries its flag byte blasts heavily; without a record, not.
bool IsHeavyImpact(const ImpactRecord& impact) {
    NamedEntry entry{};
    if (impact.nameHash == 0) return false;
    // Both a failed lookup and an entry without a record give false, so the record is read only
    // once it is known to exist.
    if (!NameRegistry::FindNamed(kNamedRecordNamespace, impact.nameHash, &entry)) return false;
    return entry.record != nullptr && static_cast<const HitImpactRecord*>(entry.record)->flags != 0;
}

// Sub-kinds 3 and 4 ignore heavy; 5 and 6 differ from the default only with light blasts on or an
// incapacitated character. A heavy blast of sub-kind 5 on an incapacitated character gives 0x8000,
// and 0x10000 on another while light blasts are off. ReactBlast handles sub-kind 0 before it calls
// this.
int32_t BlastKind(int32_t subKind, bool heavy, bool allow, bool incapacitated) {
    switch (subKind) {
        case 1:
            return heavy ? 0x10000 : 8192;
        case 3:
        case 4:
            return allow ? 1024 : HitReactionKind::kBlast;
        case 5:
        case 6:
            if (GetTierRecord1()->lightBlasts != 0 || incapacitated)
                return heavy ? 0x8000 : HitReactionKind::kBlastLight;
            return heavy ? 0x10000 : HitReactionKind::kBlast;
        default:
            return heavy ? 0x10000 : HitReactionKind::kBlast;
    }
}

// Kind 2: a blast from its origin point, reacted to by sub-kind.
uint8_t ReactBlast(Character* character, const EventMessage* message, const HitOutcome* outcome,
                   HitReactionRequest* request, CharacterComponent3* component, bool incapacitated,
                   bool allow, bool suppressEvents) {
    // The direction runs from the blast's origin to the character. With the origin at (0, 0, 0),
    // the reference at (4, 0, 0) and a contact radius of 0.5, it is (1, 0, 0) and the position
    // becomes (3.5, 0, 0), on the side facing the blast.
    const Vec4 reference = BlastReferencePoint(character);
    const Vec4 away{reference.x - message->originPoint.x, reference.y - message->originPoint.y,
                    reference.z - message->originPoint.z, 0.0f};
    const float lengthSq = away.x * away.x + away.y * away.y + away.z * away.z;
    // A blast at the reference point itself gets a zero direction, not the default one, so the
    // position below stays on the reference point instead of being moved toward an arbitrary side.
    request->direction = lengthSq < kNormaliseThresholdSq ? Vec4{} : NormalisedOrDefault(away);
    request->originPoint = message->originPoint;
    const float radius = character->contactRadius;
    request->position =
        Vec4{reference.x - request->direction.x * radius, reference.y - request->direction.y * radius,
             reference.z - request->direction.z * radius, reference.w};
    request->outcomeScalar = outcome != nullptr ? outcome->scalar : 0.0f;
    request->rate = HitReactionRate(character);
    // Sub-kind 0 has no reaction: no kind, no mask and no event. An incapacitated character still
    // consumes the hit, without a cancel.
    if (message->subKind == 0) return incapacitated ? EndReaction(character, component) : 0;
    request->reactionKind = BlastKind(message->subKind, IsHeavyImpact(message->impact), allow, incapacitated);
    ComputeCharacterActivityFlags(character, request, outcome, message);
    if (incapacitated) {
        // The cancel comes before the named action, and no blast event is raised on this path.
        if (component != nullptr) HitReactionComponent::Cancel(component, request, 0);
        if (Character::IsFlaggedNotClassX(character))
            Character::StartNamedAction(character, kIncapacitatedBlastAction);
        return EndReaction(character, component);
    }
    const bool started = TryStart(component, request);
    if (!suppressEvents) {
        KeyedValueList<2> values;
        values.Set(HitReactionKeys::kSubKindKey, TypedValue::MakeInt(message->subKind));
        RaiseAround(character, HitReactionKeys::kBlastEvent, &values.values);
    }
    return started ? EndReaction(character, component) : 0;
}

// Kind 7: a swing, reacted to even by an incapacitated character.
uint8_t ReactSwing(Character* character, const EventMessage* message, const HitOutcome* outcome,
                   HitReactionRequest* request, CharacterComponent3* component, bool incapacitated,
                   bool suppressEvents) {
    if (message->hit.pointCount > 0) {
        request->position = message->hit.points[0].position;
        // Copied as it comes, without normalising or a default, unlike the direction of an impact
        // or a strike.
        request->direction = message->hit.points[0].direction;
    }
    request->reactionKind = 0x10000000;
    ComputeCharacterActivityFlags(character, request, outcome, message);
    const bool started = TryStart(component, request);
    if (!incapacitated && !suppressEvents) RaiseAround(character, HitReactionKeys::kSwingEvent, nullptr);
    // Groups as (started || incapacitated): an incapacitated character consumes the swing even if
    // the component refuses it, while any other returns 0 on a refusal.
    return started || incapacitated ? EndReaction(character, component) : 0;
}

}  // namespace

void BuildHitReactionRequest(const Character* character, const EventMessage* message,
                             HitReactionRequest* request) {
    *request = HitReactionRequest{};
    // A negative distance marks one that was not measured. It stays when the sender or the player
    // character cannot be found, since a real distance is 0 or more.
    request->sourceDistance = -1.0f;
    request->playerDistance = -1.0f;
    request->source = message->source;
    const WorldEntity* sender = message->source.Resolve();
    request->strength = TruncateToInt(message->hit.amount);
    // Raises weak hits from a sender that has the floor bit: a strength of 7 becomes 20. A
    // negative strength is left alone, as -5 read unsigned is 4294967291, well above the floor.
    const Character* senderCharacter = Character::Cast(const_cast<WorldEntity*>(sender));
    // Compared unsigned: the floor is 20 itself.
    if (senderCharacter != nullptr && (senderCharacter->hitFlags & kFloorBit) != 0 &&
        static_cast<uint32_t>(request->strength) < kStrengthFloor)
        request->strength = static_cast<int32_t>(kStrengthFloor);
    request->messageScalar = message->strength;
    request->position = character->transform.position;
    request->aware = Character::PrimaryRecordFlag(character) ? 1 : 0;
    // Besides filling the request this marks the part as struck, so building a request has an
    // effect outside it. Without a part the reaction name stays empty and the character and impact
    // reactions supply the default.
    if (const BodyPart* part = FindHitPart(character, message)) {
        StruckParts::Mark(part);
        request->partData = part->data;
        request->reactionName = part->reactionName;
    }
    if (sender != nullptr)
        request->sourceDistance = Distance(character->transform.position, sender->transform.position);
    if (const WorldEntity* player = GetPlayerCharacter())
        request->playerDistance = Distance(character->transform.position, player->transform.position);
}

float HitReactionRate(const Character* character) {
    // A character without a type record gets kRateC whatever the mode, as this test comes first.
    if (character->typeRef.typeRecord == nullptr) return kRateC;
    if (g_hitReactionRateMode == 1) return ConditionComponent::GetRate(&character->condition);
    return g_hitReactionRateMode == 4 ? kRateA : kRateB;
}

Vec4 BlastReferencePoint(const Character* character) {
    Vec4 point{};
    // Falls back on the character's own position when the entity has no such named point.
    if (Entity::GetNamedPoint(character, kBlastReferencePoint, &point)) return point;
    return character->transform.position;
}

int32_t ClassifyHitReaction(const EventMessage* message, bool incapacitated, bool allow) {
    if (message == nullptr) return HitReactionKind::kDefault;
    if (g_hitReactionOverride.on != 0) return g_hitReactionOverride.value;
    int32_t value = 0;
    const HitDefinition* definition = HitTables::FindDefinition(message->definitionId);
    // Both 0 and 0x40000000 send the choice on to the message's category. Any other value of the
    // definition is used as it is, subject to the allow test below.
    if (definition != nullptr && definition->reactionValue != 0 && definition->reactionValue != 0x40000000) {
        value = definition->reactionValue;
    } else {
        bool final = false;
        value = ByCategory(message, incapacitated, allow, &final);
        if (final) return value;
    }
    // Applies to a definition's value as well as to a category's, unless the category returned
    // early as final. A value with a bit of kNeedsAllow becomes the default kind for a character
    // without the allow bit.
    if (!allow && (value & HitReactionKind::kNeedsAllow) != 0) return HitReactionKind::kDefault;
    return value;
}

// Writes only the activity mask of the request, so it may run before or after the other fields are
// filled, but it must precede the hand-over to the component.
void ComputeCharacterActivityFlags(Character* character, HitReactionRequest* request,
                                   const HitOutcome* outcome, const EventMessage* message) {
    if (request == nullptr) return;
    uint64_t mask = 0;
    // The special state replaces what the character's components would tell. The bits from the
    // outcome and the message are still added to the 2.
    if (character->IsInSpecialState()) {
        mask = 2;
    } else {
        if (const LogicComponent* slot22 = ComponentTable::Get(character->componentTable, 22))
            mask |= slot22->GetFlagWord().low;
        if (character->interactionModeWord == 1) mask |= 0x1000000000;
        if (character->control.aimOverride.overrideActive != 0 ||
            character->control.aimOverride.overrideTargeted != 0)
            mask |= 1;
        // Added to what slot 22, the interaction mode and the aim override told, so these can
        // appear beside any pursuit.
        mask |= ActivityOf(character);
    }
    // A character doing nothing, or only idling in its graph's two idle states, tells 4.
    if (mask == 0) mask = 4;
    // The idle 4 is settled before these bits, so it can stand beside them: an idle character with
    // an outcome scalar of 0.8 gives 0x800000004. When both outcome flags are set, B wins and A
    // leaves no bit.
    if (outcome != nullptr) {
        if (outcome->outcomeFlagB != 0) {
            mask |= 0x2000000;
        } else if (outcome->outcomeFlagA != 0) {
            mask |= 0x1000000;
        }
        if (outcome->outcomeDetail != 0 && character->IsIncapacitated()) mask |= PoseReport(character);
        if (outcome->scalar > kOutcomeThreshold) mask |= 0x800000000;
    }
    if (message != nullptr) {
        if ((message->flagsC & 0x40) != 0 && character->TestStateForFlag39()) mask |= 0x8000000000;
        if ((message->flagsD & 0x02) != 0) mask |= 1;
    }
    request->activityMask = mask;
}

// Names the set bits from low to high, up to bit 59; higher bits are passed over. A mask of 5 with
// the separator ", " appends "activity 0, activity 2". No separator goes before the first name,
// even if the text already holds something.
void AppendActivityFlagNames(uint64_t mask, FixedString* text, const char* separator) {
    bool first = true;
    for (int32_t bit = 0; bit < 60; ++bit) {
        if ((mask >> bit & 1u) == 0) continue;
        text->AppendFormat("%sactivity %d", first ? "" : separator, bit);
        first = false;
    }
}

void DescribeActivityFlags(const Character*, uint64_t mask) {
    FixedStringOf<256> text;
    AppendActivityFlagNames(mask, &text, ", ");
}

uint8_t Character::ReactToHit(Character* character, const EventMessage* message, const HitOutcome* outcome) {
    uint8_t localTeam = 0;
    // Events are held back only when the engine mode bit is set and the character's team is allied
    // with the local player's.
    GetLocalPlayerTeam(&localTeam);
    const bool suppressEvents =
        (EngineModeFlag & 0x01) != 0 && TeamRelations::AreAllied(character->team, localTeam);
    CharacterComponent3* component = ReactionComponentOf(character);
    const bool incapacitated = character->IsIncapacitated();
    const bool allow = (character->hitFlags & kAllowBit) != 0;
    WorldEntity* sender = message->source.Resolve();
    CharacterComponent5* holder = HolderOf(character);
    // Comes before every early exit, so the holder learns of an impact even when the character
    // takes it without reacting.
    if (holder != nullptr && message->kind == HitMessageKind::kImpact && message->hit.pointCount > 0)
        holder->NoteHit(ScriptIdOf(sender), message->hit.points[0].position,
                        message->hit.points[0].direction);
    // No outcome counts the same as one whose flag A is clear. Like the release of the cues after
    // it, this happens before the exits below.
    if ((outcome == nullptr || outcome->outcomeFlagA == 0) && character->IsHitReactionWindowOpen())
        ResetItemEquip(character);
    Character::ReleaseHitCues(character);
    const AnimSubGraph* graph =
        AnimationComponent::FindSubGraph(Entity::GetAnimationComponent(character), kHitReactionGraph);
    // A graph state that takes character hits without a reaction: the hit falls back on the
    // character's condition instead.
    const bool fullReactions = g_developerFullReactionSwitch != 0 || g_reactionDebugFlag != 0;
    if (!fullReactions && message->kind == HitMessageKind::kCharacter &&
        AnimSubGraph::HasTag(graph, kTakesHitsWithoutReaction)) {
        // The fallback is given the condition's level plus 100, so a level of 30 passes 130. The
        // request is not built on this path, and no part is marked as struck.
        const float level = static_cast<float>(ConditionComponent::GetLevel(&character->condition));
        character->OnHitFallback(level + 100.0f, 0, false, false);
        return ResetRate(component);
    }
    // Tested before the busy state, because this exit also resets the component's rate, which the
    // busy exit does not.
    if (incapacitated && graph != nullptr && (graph->stateFlags & kNoReactionWhileIncapacitated) != 0)
        return ResetRate(component);
    // A busy character keeps what it does; the hit counts as taken.
    if (BusyKeepsItsAction(character, incapacitated)) return 1;
    // A holder that refuses blasts makes the hit count as not taken, so the result is 0, unlike
    // the exits above that return 1.
    if (message->kind == HitMessageKind::kBlast && holder != nullptr && !holder->AcceptsHitKind2()) return 0;

    HitReactionRequest request{};
    // Done after the early exits, so only hits that get this far mark a struck part. The helpers
    // below rely on the source, strength, distances and position set here.
    BuildHitReactionRequest(character, message, &request);

    CharacterReactionState* state = character->GetReactionState();
    switch (message->kind) {
        case HitMessageKind::kCharacter:
            return ReactKind0(character, message, outcome, &request, component, incapacitated, allow,
                              suppressEvents, sender);
        case HitMessageKind::kImpact:
            return ReactImpact(character, message, outcome, &request, component, incapacitated,
                               suppressEvents, false);
        case HitMessageKind::kStrike:
            return ReactImpact(character, message, outcome, &request, component, incapacitated,
                               suppressEvents, true);
        case HitMessageKind::kBlast:
            return ReactBlast(character, message, outcome, &request, component, incapacitated, allow,
                              suppressEvents);
        case HitMessageKind::kSwing:
            return ReactSwing(character, message, outcome, &request, component, incapacitated,
                              suppressEvents);
        case HitMessageKind::kVolume:
            // ReactExposure chooses no kind itself, so this case and kState must set it before the
            // call.
            request.reactionKind = 0x4000;
            return ReactExposure(character, message, outcome, &request, component, incapacitated,
                                 suppressEvents, &state->firstStamp, HitReactionKeys::kVolumeEvent);
        case HitMessageKind::kState:
            request.reactionKind = 0x40000;
            return ReactExposure(character, message, outcome, &request, component, incapacitated,
                                 suppressEvents, &state->secondStamp, HitReactionKeys::kStateEvent);
        default:
            // An unknown kind changes nothing for a character that can act. The leading :: names
            // the function of this file, whatever the class scope holds.
            return incapacitated ? ::EndReaction(character, component) : 0;
    }
}

bool Character::PlayNamedHitReaction(Character* character, const EventMessage*, uint64_t name) {
    // The equip in progress is dropped even if no component is found and the result is false.
    ResetItemEquip(character);
    CharacterComponent3* component = ReactionComponentOf(character);
    return component != nullptr &&
           HitReactionComponent::PlayNamed(component, name, 0, ItemAttributes::GetDefaultRecord(), -1.0f);
}

uint8_t Character::CanReactToHit(Character* character, const EventMessage* message) {
    CharacterComponent3* component = ReactionComponentOf(character);
    // A busy character answers 1 at once, without its component being asked.
    if (character->IsBusy()) return 1;
    const CharacterComponent5* holder = HolderOf(character);
    if (message->kind == HitMessageKind::kCharacter && holder != nullptr && !holder->AcceptsHitKind0(0.0f))
        return 0;
    // Only character hits and blasts can be asked about; the other kinds answer 0 whatever the
    // component would say.
    if (message->kind != HitMessageKind::kCharacter && message->kind != HitMessageKind::kBlast) return 0;
    // Filled by hand instead of through BuildHitReactionRequest, so a mere question marks no
    // struck part. The distances get the same -1 for not measured.
    HitReactionRequest request{};
    request.sourceDistance = -1.0f;
    request.playerDistance = -1.0f;
    const bool hasHit = message->hit.pointCount > 0;
    request.direction = NormalisedOrDefault(hasHit ? message->hit.points[0].direction : Vec4{});
    request.reactionName = HitReactionKeys::kQueryReaction;
    request.flagA = message->flagsA & 0x01;
    request.position = hasHit ? message->hit.points[0].position : character->transform.position;
    request.outcomeScalar = HitReactionRate(character);
    request.rate = request.outcomeScalar;
    const bool allow = (character->hitFlags & kAllowBit) != 0;
    if (message->kind != HitMessageKind::kBlast) {
        request.reactionKind = ClassifyHitReaction(message, character->IsIncapacitated(), allow);
    } else {
        // A query does not look at the blast's sub-kind or weight, so its kind can differ from the
        // one ReactBlast chooses for the same message.
        request.reactionKind =
            GetTierRecord1()->lightBlasts != 0 ? HitReactionKind::kBlastLight : HitReactionKind::kBlast;
    }
    ComputeCharacterActivityFlags(character, &request, nullptr, message);
    // Must be set before TryStart, the same call that starts real reactions, as it is what marks
    // this request as a question. EndReaction is not called afterwards, so no reaction time is
    // noted here.
    request.query = 1;
    return TryStart(component, &request) ? 1 : 0;
}
