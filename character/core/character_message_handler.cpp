/*
 * Handles the named messages sent to a character. A message goes first to the task controller and
 * the active behaviour module, and if neither leaves a result in it, to the listening inventory
 * items, the tracking handler and the character's own switches, with the base class last. The
 * switches are tried in turn, each grouped by the part of the character it works on, and the first
 * to claim the message id ends the search. Claiming an id says only that it was recognised: the
 * message may still have done nothing because a component was absent. Queries reply by writing the
 * message's result.
 */
#include <cmath>

#include "behaviour/behaviour_module.h"
#include "character/class/behaviour_state_record.h"
#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/core/hit_response_set.h"
#include "components/occupant_holder.h"
#include "components/slot_components.h"
#include "components/table_parts.h"
#include "engine/actors/focus_source.h"
#include "engine/actors/message_hooks.h"
#include "engine/actors/step_attachment.h"
#include "engine/actors/step_driver.h"
#include "engine/animation/animation.h"
#include "engine/core/assert.h"
#include "engine/motion/entity_follow.h"
#include "engine/players/reference_list.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_state.h"
#include "engine/world/handle_holder.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "entities/events/event_message.h"
#include "events/message_forwarding.h"
#include "gameplay/knowledge_list.h"
#include "gameplay/pointer_list64.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/event_tracker.h"
#include "navigation/inventory.h"
#include "tasks/task_controller.h"

namespace {

// The inventory items that listen to the character's messages.
constexpr uint64_t kListeningItemType = 0xfe42bbec9ea13b66;
// The hold a message without its argument asks for: 60 seconds.
constexpr float kDefaultHoldSeconds = 60.0f;
// Body keys applied when a message names none, by bit 1 of the entity flags.
constexpr uint64_t kFullBodyKey = 0x125a98770fdf00b4;
constexpr uint64_t kPlainBodyKey = 0xda5b3c5bda25b3a5;
constexpr uint8_t kFullSpawnPartsFlag = 0x02;
constexpr uint64_t kDefaultBodyKeyParameter = 0;
// What one message spawns, and the spawn value it is made with.
constexpr uint64_t kSpawnedType = 0xbcdf9fd2cff05b58;
constexpr uint32_t kSpawnedValue = 0;
// The animation parameter an object message sets.
constexpr uint64_t kObjectParameter = 0x9a7ce19baa54c278;
// Bit 0 of controlFlags, cleared by hook I's message while the control reason is 1.
constexpr uint8_t kControlFlagHookI = 0x01;
// Further handles are dropped, not rotated in, once this many are stored.
constexpr int32_t kMaxLifecycleHandles = 2;
// Follows the object most recently passed to AttachOne.
constexpr uint8_t kEntityFlags2StepBit = 0x04;

// A named record whose first byte says whether it is enabled.
struct EnableRecord {
    // Only this first byte of the registered record is read through the type, so it must stay the
    // first member.
    uint8_t enabled;
};

// now + seconds, truncated toward zero; a value outside the clock's range (an infinity, a
// number too large for the clock) is kept within it, and a NaN answers nothing.
bool TimeAfter(GameTime now, float seconds, GameTime* out) {
    // NaN has to be caught here: it would fail both range comparisons below and reach the
    // conversion to clock units.
    if (std::isnan(seconds)) return false;
    // The sum is formed in floating point first, so a huge number of seconds meets the range test
    // before any clock arithmetic that could overflow.
    const double at =
        static_cast<double>(now) + static_cast<double>(seconds) * static_cast<double>(kTimeUnitsPerSecond);
    if (at >= static_cast<double>(kFarFuture)) {
        *out = kFarFuture;
    } else if (at <= static_cast<double>(kNeverTime)) {
        *out = kNeverTime;
    } else {
        *out = now + SecondsToTime(static_cast<double>(seconds));
    }
    return true;
}

// Hold-until times only ever move later.
void HoldUntilLater(GameTime* stamp, GameTime now, float seconds) {
    // A stamp 60 seconds ahead survives a message that asks for 10 seconds, while one that asks
    // for 90 moves it. An infinite request pins the stamp to the far future, after which no later
    // message can shorten it. NaN leaves it alone.
    GameTime until = 0;
    if (TimeAfter(now, seconds, &until) && until > *stamp) *stamp = until;
}

// Setting comes before clearing, so a bit named in both masks ends up clear. With set 0x10 and
// clear 0x08, a byte of 0x49 becomes 0x59 and then 0x51.
void SetBits(uint8_t* byte, uint8_t set, uint8_t clear = 0) {
    *byte = static_cast<uint8_t>((*byte | set) & ~clear);
}

void ClearBits(uint8_t* byte, uint8_t clear) {
    *byte = static_cast<uint8_t>(*byte & ~clear);
}

void CopyBit(uint8_t* byte, uint8_t bit, bool on) {
    *byte = on ? static_cast<uint8_t>(*byte | bit) : static_cast<uint8_t>(*byte & ~bit);
}

// The cast is unchecked, so the slot number and the type have to belong together; in the calls
// below the number in the class name is the slot. An empty slot gives null, which callers have to
// test.
template <typename T>
T* SlotComponent(const Character* c, int32_t slot) {
    return static_cast<T*>(Character::GetComponentOfOwner(c, slot));
}

// The local handle serves as storage for the call, which is why the result is returned by value
// and not by pointer.
EntityHandle ArgHandle(const NamedMessage* m, int32_t i) {
    EntityHandle handle;
    return *EventArg::GetHandle(m->Arg(i), &handle);
}

// A zero key and a name that is not registered both count as disabled, so callers need no test of
// their own.
bool IsEnabledName(uint64_t key) {
    if (key == 0) return false;
    const auto* record = static_cast<const EnableRecord*>(NameRegistry::Get(key));
    return record != nullptr && record->enabled != 0;
}

// Returns 0 for a character without a body record, which IsEnabledName turns into a plain no.
uint64_t BodyKey(const Character* c) {
    return c->bodyRecord != nullptr ? c->bodyRecord->bodyKey : 0;
}

// Callers that have nothing to report skip this and leave the result as it came, so a sender can
// tell no answer from an answer of false or zero.
void Answer(NamedMessage* m, const TypedValue& value) {
    m->result = value;
}

void AnswerObject(NamedMessage* m, const void* object) {
    TypedValue value;
    EventArg::SetObject(&value, object);
    Answer(m, value);
}

// ---- the steps with a little more to them ----

void AppendLifecycleHandle(Character* c, const NamedMessage* m) {
    Character::LifecycleRecords& records = c->lifecycleRecords;
    // With the limit at 2, the third message and those after it change nothing, and the records
    // array is never written past its second entry.
    if (records.handleCount >= kMaxLifecycleHandles) return;
    // What gets stored is the item behind the named entity, not the entity itself. The count goes
    // up by one whatever the argument resolves to.
    WorldEntity* item = Entity::GetItem(ArgHandle(m, 0).ResolveAndTouch());
    records.handles[records.handleCount++] = EntityHandle::FromEntity(item);
}

void AnswerTargetPointBlock(const Character* c, NamedMessage* m) {
    Vec4 point;
    c->GetTargetPointValue(&point);
    Answer(m, TypedValue::MakeOwnedBlock(&point));
}

void AnswerItemId(const Character* c, NamedMessage* m) {
    // The name is read only if the message has an argument. A missing inventory, a missing
    // argument and an unknown name all leave the message unanswered.
    if (c->inventory == nullptr || m->argCount < 1) return;
    const int32_t index = Inventory::FindIndexByName(c->inventory, m->Arg(0).GetKey());
    if (index < 0) return;
    if (const InventoryItem* item = Inventory::GetItem(c->inventory, index))
        Answer(m, TypedValue::MakeKey(item->id));
}

void AnswerPrimaryRecordState(const Character* c, NamedMessage* m) {
    const KnowledgeEntryBase* record = Character::GetPrimaryKnowledgeRecord(c);
    // Without a primary record there is no answer at all, which differs from the false given when
    // a record exists but is in neither state.
    if (record == nullptr) return;
    Answer(m, TypedValue::MakeBool(record->HasStateB() || record->HasStateA()));
}

void AnswerAnimationValues(const Character* c, NamedMessage* m) {
    AnimParameter* block = AnimationComponent::GetParameterBlock(Entity::GetAnimationComponent(c));
    if (block != nullptr) AnswerObject(m, block);
}

void SetComponentTarget(Character* c, const NamedMessage* m) {
    // The message carries a point followed by two numbers. A missing component or point ends the
    // step before the checks, so they run only on a message that would take effect.
    auto* component = SlotComponent<CharacterComponent21>(c, 21);
    const auto* vector = static_cast<const Vec4*>(EventArg::GetObject(m->Arg(0)));
    if (component == nullptr || vector == nullptr) return;
    const Vec4 v = *vector;
    const float a = m->Arg(1).GetFloat();
    const float b = m->Arg(2).GetFloat();
    Check(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z), "IsFinite(v)",
          "the component target is a finite point");
    Check(std::isfinite(a), "IsFinite(a)", "the component target's first value is finite");
    component->SetTarget(v, a, b);
}

void SetComponentTargetTransform(Character* c, const NamedMessage* m) {
    auto* component = SlotComponent<CharacterComponent21>(c, 21);
    const auto* transform = static_cast<const Transform*>(m->Arg(0).GetPointer());
    if (component == nullptr || transform == nullptr) return;
    // Copied before the entity is resolved, so the component is given the transform as it stood
    // when the message arrived.
    const Transform copy = *transform;
    WorldEntity* entity = ArgHandle(m, 1).ResolveAndTouch();
    component->SetTargetTransform(copy, EntityHandle::FromEntity(entity));
}

void SetComponentRate(Character* c, const NamedMessage* m) {
    const auto* record = static_cast<const ComponentRateRecord*>(EventArg::GetObject(m->Arg(0)));
    if (record == nullptr) return;
    // The two components are independent: slot 19 is refreshed even if slot 15 is empty. The rate
    // is set first, so a refresh that depends on it sees the new value.
    if (auto* rate = SlotComponent<CharacterComponent15>(c, 15)) rate->SetRate(record->rate);
    if (auto* refresh = SlotComponent<CharacterComponent19>(c, 19)) refresh->Refresh();
}

void ApplyComponentRecord(Character* c, const NamedMessage* m) {
    const void* object = EventArg::GetObject(m->Arg(0));
    if (object == nullptr) return;
    if (auto* level = SlotComponent<CharacterComponent15>(c, 15)) {
        const auto* record = static_cast<const ComponentRateRecord*>(object);
        // The second argument is false only when the object in the message is the very component
        // in slot 27; the same values in a different object give true.
        level->ApplyRecord(record->level, object != Character::GetComponentOfOwner(c, 27));
    }
    if (auto* rebuild = SlotComponent<CharacterComponent19>(c, 19)) rebuild->Rebuild();
}

void AttachMirror(Character* c, const NamedMessage* m) {
    auto* component = SlotComponent<CharacterComponent26>(c, 26);
    if (component == nullptr) return;
    uint64_t id = 0;
    // The argument is a world id, not a handle, so the entity is looked up at the moment the
    // message arrives.
    EventArg::GetInt(m->Arg(0), &id, 0);
    component->SetTarget(Entity::GetAttachTarget(World::FindEntityById(id)));
}

void RestartControlComponent(Character* c) {
    // Either the table or its control component may be missing, and in both cases the restart is
    // skipped.
    const CharacterComponentTable* table = c->GetComponentTable();
    if (ControlComponent* control = table != nullptr ? table->GetControlComponent() : nullptr)
        control->Restart();
}

void AttachPair(Character* c, const NamedMessage* m) {
    // Exactly two arguments are required, and both must be objects: one alone attaches nothing,
    // unlike AttachOne, which takes a single object.
    if (m->argCount != 2) return;
    const void* a = EventArg::GetObject(m->Arg(0));
    const void* b = EventArg::GetObject(m->Arg(1));
    StepAttachment* attachment = c->GetStepAttachment();
    if (attachment == nullptr || a == nullptr || b == nullptr) return;
    attachment->AttachPair(a, b);
}

void AttachOne(Character* c, const NamedMessage* m) {
    const auto* object = static_cast<const AttachableObject*>(EventArg::GetObject(m->Arg(0)));
    if (object == nullptr) return;
    if (StepAttachment* attachment = c->GetStepAttachment()) attachment->Attach(object);
    // Runs even without a step attachment, because the bit describes the object and not the
    // attachment. An object without the step flag clears a bit that an earlier object set.
    CopyBit(&c->flags2, kEntityFlags2StepBit, (object->attachFlags & AttachableObject::kStepFlag) != 0);
}

void SetUsableItemValue(Character* c, const NamedMessage* m) {
    // The value falls back to 0 when the argument does not supply a number, so such a message
    // still writes to the item.
    if (InventoryItem* item = Character::FindUsableItem(c))
        Item::SetValue(item, EventArg::GetFloat(m->Arg(0), 0.0f));
}

void ApplyNamedBodyKey(Character* c) {
    // The character's own key is applied only while its registered record is enabled.
    // ApplyGivenBodyKey makes no such test.
    const uint64_t key = BodyKey(c);
    if (IsEnabledName(key)) c->ApplyBodyKey(key, kDefaultBodyKeyParameter);
}

void ApplyGivenBodyKey(Character* c, const NamedMessage* m) {
    uint64_t key = m->Arg(0).GetKey();
    // A zero key asks for the default, which depends on the spawn parts: entity flags of 0x06 give
    // the full key, flags of 0x05 the plain one.
    if (key == 0) key = (c->flags & kFullSpawnPartsFlag) != 0 ? kFullBodyKey : kPlainBodyKey;
    c->ApplyBodyKey(key, kDefaultBodyKeyParameter);
}

void StartReactionTo(Character* c, const NamedMessage* m) {
    // The stamp is taken before the reaction starts and whether or not the named entity still
    // resolves. A vector the message leaves out is passed on as zero.
    c->actionStampB = NowOf(c);
    WorldEntity* entity = Entity::CastToTrackable(ArgHandle(m, 0).Resolve());
    Vec4 a, b;
    EventArg::GetVector(m->Arg(1), &a, Vec4{});
    EventArg::GetVector(m->Arg(2), &b, Vec4{});
    c->StartReaction(entity, a, b);
}

// Takes neither the character nor the message, so the spawned entity does not depend on who
// received it.
void SpawnMessageEntity() {
    SpawnParams params;
    SpawnParams::InitForType(&params, kSpawnedType, nullptr, kSpawnedValue);
    SpawnEntity(&params);
}

void SetAnimationObject(Character* c, const NamedMessage* m) {
    AnimParameter* parameter =
        AnimationComponent::FindParameter(Entity::GetAnimationComponent(c), kObjectParameter);
    const void* object = EventArg::GetObject(m->Arg(0));
    // Both the parameter and the object are needed; a message without an object leaves the
    // parameter's present value in place rather than clearing it.
    if (parameter != nullptr && object != nullptr) AnimParameter::SetObject(parameter, object);
}

// Marks what the character knows of the named character, then passes the message on.
void MarkKnownCharacter(Character* c, NamedMessage* m) {
    const Character* other = Character::CastAny(ArgHandle(m, 0).Resolve());
    if (other != nullptr && c->knowledge != nullptr) {
        PointerList64 records;
        c->knowledge->QueryRecords(&records);
        // Only an entry the character already has is marked; a character it knows nothing about
        // gets no new entry.
        if (KnowledgeEntryBase* entry = KnowledgeList::FindForCharacter(&records, other))
            ActorKnowledge::MarkEntry4(c->knowledge, entry);
    }
    // Outside the test above, so the message goes to the global queue even if nothing was marked.
    EventQueue::ForwardMessage(GetGlobalMessageQueue(), *m);
}

void RunHookI(Character* c, NamedMessage* m, const HandleHolder& holder) {
    const bool taken = MessageHookI(m, &holder);
    // The flag is cleared only if the hook took the message and the control reason is 1. The
    // answer reports the hook's decision alone, whatever happens to the flag.
    if (taken && (c->controlFlags & kControlFlagHookI) != 0 && c->control.reason == 1)
        ClearBits(&c->controlFlags, kControlFlagHookI);
    Answer(m, TypedValue::MakeBool(taken));
}

// ---- the switch ----

bool ServeFlagMessage(Character* c, NamedMessage* m) {
    // Most of these ids come as a pair, one setting a bit and the other clearing it. Bits 0x01 and
    // 0x02 of the message flags have only a setting message here.
    uint8_t& flags = c->messageFlags;
    switch (m->id) {
        case 0x0eccb69b9048778e:
            // Only the lowest bit of the argument counts: 1 and 3 set the flag, 0 and 2 clear it.
            CopyBit(&c->statusFlags[3], 0x20, (m->Arg(0).LowByte() & 0x01) != 0);
            return true;
        case 0x100937fce4e51381:
            ClearBits(&flags, 0x04);
            return true;
        case 0x11ce4a4dabfc6f51:
            // Bits 0x08 and 0x10 exclude each other: setting one through these messages clears the
            // other in the same step. Each can also be cleared alone, so both may be off, but no
            // message here turns both on.
            SetBits(&flags, 0x10, 0x08);
            return true;
        case 0x13ff2c556e7c8827:
            ClearBits(&flags, 0x40);
            return true;
        case 0x1b982cb7eaf91887:
            SetBits(&flags, 0x04);
            return true;
        case 0x1d63f1258ea56925:
            ClearBits(&flags, 0x20);
            return true;
        case 0x2e2af3a27b01143c:
            SetBits(&c->statusFlags[0], 0x04);
            return true;
        case 0x39e7e7b697fdb936:
            SetBits(&flags, 0x40);
            return true;
        case 0x3e97202162bcbebc:
            SetBits(&c->statusFlags[3], 0x02);
            return true;
        case 0x3f8f2348b8a3ed38:
            SetBits(&flags, 0x08, 0x10);
            return true;
        case 0x408667e816e2a52a:
            SetBits(&flags, 0x02);
            return true;
        case 0x42b672bcaf974017:
            ClearBits(&c->statusFlags[0], 0x04);
            return true;
        case 0x56b698dc9de351c7:
            ClearBits(&flags, 0x10);
            return true;
        case 0x67d3d81cf5964ccf:
            SetBits(&c->statusFlags[14], 0x04);
            return true;
        case 0x955e6ec9ea430ba4:
            // Without a behaviour state there is nowhere to keep the option, yet the message still
            // counts as served.
            if (c->behaviourState != nullptr)
                CopyBit(&c->behaviourState->optionFlags, BehaviourStateRecord::kOptionA,
                        EventArg::GetBool(m->Arg(0), false));
            return true;
        case 0xa267a2e25c2a534b:
            ClearBits(&flags, 0x08);
            return true;
        case 0xbb463d7e5eb1060c:
            SetBits(&flags, 0x20);
            return true;
        case 0xbb690a0eabfe54f6:
            ClearBits(&c->statusFlags[0], 0x20);
            return true;
        case 0xc600426ab0cd5920:
            ClearBits(&c->statusFlags[0], 0x10);
            return true;
        case 0xcb72f45f8e9845fc:
            SetBits(&flags, 0x01);
            return true;
        case 0xd2839eff773be315:
            // No message in this switch puts the latch back to 0.
            c->latchByte = 1;
            return true;
        case 0xfc2449218f06da42:
            ClearBits(&c->statusFlags[14], 0x04);
            return true;
        default:
            // False passes the id to the next function in the chain; it does not mean that a step
            // failed.
            return false;
    }
}

bool ServeStoredValue(Character* c, NamedMessage* m) {
    switch (m->id) {
        case 0x25cf40c77cd43e1e:
            // Only a message with no arguments at all gets the default of 60 seconds. The second
            // hold, holdUntilB, has no such default.
            HoldUntilLater(&c->holdUntilA, NowOf(c),
                           m->argCount == 0 ? kDefaultHoldSeconds : m->Arg(0).GetFloat());
            return true;
        case 0x39aa6ef728e38ef5:
            Character::SetSecondaryTarget(c, m->sender.ResolveAndTouch());
            return true;
        case 0x3af8ccb324ae9751:
            c->signalStamp = NowOf(c);
            return true;
        case 0x3c42e80a6a66bd74:
            HoldUntilLater(&c->holdUntilB, NowOf(c), m->Arg(0).GetFloat());
            return true;
        // Our handles hold no reference, so releasing a copy of the secondary target changes
        // nothing; the field keeps its value.
        case 0x4037711475d4b2d3:
            return true;
        case 0x821e82314850818f:
            Character::SetIndexedRecordObject(c, nullptr);
            return true;
        case 0x86565f880f10a695:
            // The test keeps a surplus message from taking the count below zero.
            if (c->pendingCount != 0) --c->pendingCount;
            return true;
        case 0xaa7b06b1f2980551:
            // The conversion to unsigned turns an argument of -1 into 0xFFFFFFFF, so readers of
            // the index have to compare it as an unsigned value.
            c->reportedModuleIndex = static_cast<uint32_t>(m->Arg(0).GetInt());
            return true;
        case 0xb92c63b8a1dcf422:
            AppendLifecycleHandle(c, m);
            return true;
        case 0xbde708f43ed087b3:
            c->worldId = m->Arg(0).GetKey();
            return true;
        case 0xe5d45ce906bef45a:
            Character::SetSecondaryTarget(c, nullptr);
            return true;
        default:
            return false;
    }
}

bool ServeQuery(Character* c, NamedMessage* m) {
    // Declared ahead of the switch because two cases use each pointer, and a jump to a later case
    // label may not cross an initialised local. The braces around one case below serve the same
    // purpose.
    const FocusSource* focus = nullptr;
    const StepDriver* driver = nullptr;
    switch (m->id) {
        case 0x0b0a2e186bc57d00:
            focus = c->GetOwnFocusSource();
            // Without a focus source this answers with key 0, whereas the next query leaves the
            // message unanswered in that situation. Senders have to know which queries can stay
            // silent.
            Answer(m, TypedValue::MakeKey(focus != nullptr ? focus->scriptId : 0));
            return true;
        case 0x2972bd7ce2c80369:
            if ((focus = c->GetOwnFocusSource()) != nullptr)
                Answer(m, TypedValue::MakeBool(focus->IsActive()));
            return true;
        case 0x337e20d046d749a8:
            AnswerTargetPointBlock(c, m);
            return true;
        case 0x3dab91b12a7f8744:
            // The answer is true or nothing; false is never given for a missing inventory.
            if (c->inventory != nullptr) Answer(m, TypedValue::MakeBool(true));
            return true;
        case 0x69c74b652e614a78:
            Answer(m, TypedValue::MakeBool(Character::AnyHitResponseActive(c)));
            return true;
        case 0x6e9cb3bbe83e104f:
            if ((driver = c->GetStepDriver()) != nullptr)
                Answer(m, TypedValue::MakeBool(driver->IsEngaged()));
            return true;
        case 0x8af751a35e17fdab:
            AnswerItemId(c, m);
            return true;
        case 0xb5e61db214f853dc:
            AnswerPrimaryRecordState(c, m);
            return true;
        case 0xb690c1269e889245:
            if (auto* holder = SlotComponent<CharacterComponent5>(c, 5))
                AnswerObject(m, holder->GetStateObject());
            return true;
        case 0xce17eff72ca975fd:
            AnswerAnimationValues(c, m);
            return true;
        case 0xe91e8a8bb6926e05:
            AnswerObject(m, Character::GetFactTable(c));
            return true;
        case 0xfa3640207f2f1119: {
            const auto* follower = SlotComponent<CharacterComponent21>(c, 21);
            // An empty slot answers false here, so this query always has a result.
            Answer(m, TypedValue::MakeBool(follower != nullptr && follower->IsActive()));
            return true;
        }
        case 0xfb28a7ce248e1556:
            if ((driver = c->GetStepDriver()) != nullptr)
                Answer(m, TypedValue::MakeBool(driver->IsHolding()));
            return true;
        default:
            return false;
    }
}

bool ServeHitResponse(Character* c, NamedMessage* m) {
    // A character may have no hit response set. Its messages are still claimed then, so they do
    // not travel on to the base class.
    HitResponseSet* set = c->hitResponses;
    switch (m->id) {
        case 0x09e2fa989ae485a5:
            if (set != nullptr) HitResponseSet::ApplyActiveClass(set, c, true);
            return true;
        case 0x6d393fcd050e3941:
            if (set != nullptr) HitResponseSet::ApplyAllWithValue(set, c, true);
            return true;
        case 0xda9f54d599ec7631:
            if (set != nullptr) HitResponseSet::ApplySpecialCategory(set, c, true);
            return true;
        case 0xfc2e27b9d8929e06:
            if (set != nullptr) HitResponseSet::ApplyCategoryNotify(set, c);
            return true;
        default:
            return false;
    }
}

// This list and the switch in ServeStepDriver have to hold the same ids. One listed only here
// would be swallowed without effect, and one handled only there would never reach its case.
bool IsStepDriverMessage(uint64_t id) {
    switch (id) {
        case 0x4e47cd12355a47b1:
        case 0x547cfc26aedad5cb:
        case 0x66d87c456cc7629b:
        case 0xa5c5f390d3914e13:
        case 0xc49f6a3f5091adb6:
        case 0xc8f13bdab953adfb:
        case 0xd9ef3b4f9ec02a88:
        case 0xf70d06c08df67c05:
            return true;
        default:
            return false;
    }
}

// Every step driver row is consumed; without a driver it does nothing.
void ServeStepDriver(Character* c, NamedMessage* m) {
    StepDriver* driver = c->GetStepDriver();
    if (driver == nullptr) return;
    switch (m->id) {
        case 0x4e47cd12355a47b1:
            driver->SetValueA(m->Arg(0).GetFloat());
            return;
        case 0x547cfc26aedad5cb:
            driver->SetValueB(m->Arg(0).GetFloat());
            return;
        case 0x66d87c456cc7629b:
            ForwardMessageToHandlerB(driver, m);
            return;
        case 0xa5c5f390d3914e13:
            driver->SetValueC(m->Arg(0).GetFloat());
            return;
        case 0xc49f6a3f5091adb6:
            ForwardMessageToHandlerA(driver, m);
            return;
        case 0xc8f13bdab953adfb:
            // This message and the next form a pair: the first starts the hold and the second ends
            // it.
            driver->SetHold(true);
            return;
        case 0xd9ef3b4f9ec02a88:
            driver->SetHold(false);
            return;
        case 0xf70d06c08df67c05:
            driver->Release();
            return;
        default:
            return;
    }
}

// Must match the cases of ServeFocus, for the same reason as the step driver list.
bool IsFocusMessage(uint64_t id) {
    switch (id) {
        case 0x01c78a42afece455:
        case 0x02a25df1d89a1eb1:
        case 0x451f23c8b8d713f1:
        case 0x54becea2d9d7bdcb:
        case 0x7c35511fb1371ce1:
        case 0x806c7af78e608162:
        case 0xbefff752c542ebf7:
        case 0xbfa5aaf9025de726:
        case 0xc72e6b6c1e4d7a1a:
        case 0xc918c69a99d881af:
        case 0xddda3abadf22ed44:
        case 0xfb2cf200dea492a3:
            return true;
        default:
            return false;
    }
}

// Every focus row is consumed; without a focus source it does nothing.
void ServeFocus(Character* c, NamedMessage* m) {
    FocusSource* focus = c->GetOwnFocusSource();
    if (focus == nullptr) return;
    switch (m->id) {
        case 0x01c78a42afece455:
            focus->SetOptionC(true);
            return;
        case 0x02a25df1d89a1eb1:
            // Option A is switched off here only while the character's body key is enabled. A
            // separate message below switches it off without that condition, and no case here
            // switches it on.
            if (IsEnabledName(BodyKey(c))) focus->SetOptionA(false);
            return;
        case 0x451f23c8b8d713f1:
            // Any nonzero low byte counts as true, so an argument of 2 is a yes here. The other
            // message for SetForCharacter differs only in its first argument.
            focus->SetForCharacter(true, c, m->Arg(0).LowByte() != 0);
            return;
        case 0x54becea2d9d7bdcb:
            focus->SetOptionD(false);
            return;
        case 0x7c35511fb1371ce1:
            focus->SetOptionC(false);
            return;
        case 0x806c7af78e608162:
            focus->SetOptionA(false);
            return;
        case 0xbefff752c542ebf7:
            focus->SetOptionD(true);
            return;
        case 0xbfa5aaf9025de726:
            // Any argument count other than one is ignored, and the focus source keeps its key.
            if (m->argCount == 1) focus->SetKey(m->Arg(0).GetKey());
            return;
        case 0xc72e6b6c1e4d7a1a:
            focus->SetOptionB(m->Arg(0).LowByte() != 0);
            return;
        case 0xc918c69a99d881af:
            focus->Reset();
            return;
        case 0xddda3abadf22ed44:
            if (m->argCount == 1) focus->SetValue(m->Arg(0).GetFloat());
            return;
        case 0xfb2cf200dea492a3:
            focus->SetForCharacter(false, c, m->Arg(0).LowByte() != 0);
            return;
        default:
            return;
    }
}

bool ServeHook(Character* c, NamedMessage* m) {
    // The hooks receive the character through this holder instead of a direct pointer. It is built
    // before the id is looked at, so it is also made for ids that belong to none of the hooks.
    const HandleHolder holder(c);
    switch (m->id) {
        case 0x25cee35d2da0d3fa:
            MessageHookF(m, &holder);
            return true;
        case 0x26bf039412071649:
            MessageHookE(m, &holder);
            return true;
        case 0x600523806daefada:
            MessageHookJ(m, &holder);
            // The reply is true whatever the hook did. Hook I, by contrast, reports its own
            // outcome through RunHookI.
            Answer(m, TypedValue::MakeBool(true));
            return true;
        case 0x72db5561e27a2fa7:
            MessageHookB(m, &holder);
            return true;
        case 0x788ede02698ec30e:
            MessageHookD(m, &holder);
            return true;
        case 0x8474739cda7ad688:
            MessageHookC(m, &holder);
            return true;
        case 0x949be7b7822d4798:
            RunHookI(c, m, holder);
            return true;
        case 0x99e2dda34d83825a:
            MessageHookG(m, &holder);
            return true;
        case 0xb9cba2af4452f305:
            MessageHookL(m, &holder);
            return true;
        case 0xbdce4bca0e725006:
            MessageHookH(m, &holder);
            return true;
        default:
            return false;
    }
}

bool ServeComponent(Character* c, NamedMessage* m) {
    switch (m->id) {
        case 0x1b4c88b4bd024313:
            // The signal is passed on only while the character's actions are blocked; at other
            // times the message is claimed and ignored.
            if (c->IsActionBlocked())
                if (auto* holder = SlotComponent<CharacterComponent5>(c, 5)) holder->OnBlockedSignal();
            return true;
        case 0x1dce64066d861ce1:
            if (auto* component = SlotComponent<CharacterComponent26>(c, 26)) component->Detach();
            return true;
        case 0x2c9d8218ea436aea:
            SetComponentTarget(c, m);
            return true;
        case 0x4f2086f8d75dbffd:
            AttachMirror(c, m);
            return true;
        case 0x88d49da8ef4a0688:
            if (auto* follower = SlotComponent<CharacterComponent21>(c, 21)) follower->Stop();
            return true;
        case 0x9b0f2c4a83e3a94e:
            SetComponentRate(c, m);
            return true;
        case 0xb70232f2527ce19f:
            SetComponentTargetTransform(c, m);
            return true;
        case 0xf887e202e0c9b3a7:
            ApplyComponentRecord(c, m);
            return true;
        case 0xfb284ee28fe966ec:
            RestartControlComponent(c);
            return true;
        case 0x09ad04500db08c1c:
            AttachPair(c, m);
            return true;
        case 0x2422a15378bba03c:
            AttachOne(c, m);
            return true;
        default:
            return false;
    }
}

bool ServeInventory(Character* c, NamedMessage* m) {
    switch (m->id) {
        case 0x17037983f5ab2be9:
            if (c->inventory != nullptr) Inventory::RemoveByName(c->inventory, m->Arg(0).GetKey());
            return true;
        case 0x57118a8b523af202:
            if (c->inventory != nullptr) Inventory::AddByName(c->inventory, m->Arg(0).GetKey(), 0);
            return true;
        case 0xc4350ad8b07c99e8:
            SetUsableItemValue(c, m);
            return true;
        default:
            return false;
    }
}

bool ServeCharacterOperation(Character* c, NamedMessage* m) {
    switch (m->id) {
        case 0x250783950333313a:
            // The occupant's query: its holder answers, then the character's own handling.
            if (auto* holder =
                    dynamic_cast<OccupantHolder*>(Character::GetComponentOfOwner(c, OccupantHolder::kSlot)))
                holder->HandleOwnerMessage(m);
            // Comes after the holder and regardless of whether there was one, so the character's
            // handling sees the message with the holder's answer already in it.
            c->OnGroupMessage(m);
            return true;
        case 0x13d1ee6fce570290:
        case 0x837ba8157f063208:
            c->OnGroupMessage(m);
            return true;
        case 0x5e0b501b58674888:
            ApplyNamedBodyKey(c);
            return true;
        case 0xd0edb0e12c55b1d9:
            ApplyGivenBodyKey(c, m);
            return true;
        case 0xd697861b930efb4c:
            StartReactionTo(c, m);
            return true;
        case 0x25c8265a0533e54b:
            Character::SetNotifyEntity(c, nullptr);
            return true;
        case 0x5d8e408ddc7a84f2:
            SpawnMessageEntity();
            return true;
        case 0x892d0a1ce53c15bf:
            // Records the character's script id in the global list only when its actions are not
            // allowed; otherwise the message has no effect.
            if (!c->IsActionAllowed()) ReferenceList::Add(GetGlobalReferenceList(), c->scriptId);
            return true;
        case 0x910ce8d4bd0f0c12:
            SetAnimationObject(c, m);
            return true;
        case 0xbe475971cbc5efdb:
            MarkKnownCharacter(c, m);
            return true;
        case 0xe7b3796bfabde32a:
            Character::SetNotifyEntity(c, ArgHandle(m, 0).ResolveAndTouch());
            return true;
        default:
            return false;
    }
}

bool ServeOtherPart(Character* c, NamedMessage* m) {
    switch (m->id) {
        case 0x0112193b7c493f11:
            // The links are told first and the drop runs while the inventory has not yet been
            // cleared. A later case clears without dropping, so the two messages are not
            // interchangeable.
            Character::NotifyLifecycleLinks(c);
            Character::DropInventory(c);
            Character::ClearInventory(c);
            return true;
        case 0xa0b42aaffc768215:
            // The player number is read only if there is an argument, so an empty message does not
            // stand for player 0.
            if (m->argCount >= 1) Character::ConsiderPlayer(c, m->Arg(0).GetInt());
            return true;
        case 0xb4d3682377aa72be:
            Character::ClearInventory(c);
            return true;
        case 0x197ad423ccebbe0b:
            if (c->eventTracker != nullptr) EventTracker::OnSignalA(c->eventTracker, c);
            return true;
        case 0xf03d493e5ba8603c:
            if (c->eventTracker != nullptr) EventTracker::OnSignalB(c->eventTracker, c);
            return true;
        default:
            return false;
    }
}

// Listing an id here has one effect: it is claimed, and so does not go on to
// CharacterBase::HandleMessage.
bool IsConsumedWithoutEffect(uint64_t id) {
    switch (id) {
        case 0x2be205e466125211:
        case 0x74ac59589a1e3ccd:
        case 0x7a6b3b96f18ef789:
        case 0x89732a48bf30e671:
        case 0x8999f4b447454f42:
        case 0xace1f4ed2d993f4f:
        case 0xbde1af99ecf62e0e:
        case 0xc5bcd236b96e363b:
        case 0xcdd58c68ad146da8:
        case 0xe6ea0d0a0681192f:
            return true;
        default:
            return false;
    }
}

// True when the character serves the id itself.
bool ServeOwnMessage(Character* c, NamedMessage* m) {
    // These two groups are settled before the logic handler is asked, so their ids never reach
    // HandleMessageWithLogic, even if the character has no driver or focus source.
    if (IsStepDriverMessage(m->id)) {
        ServeStepDriver(c, m);
        return true;
    }
    if (IsFocusMessage(m->id)) {
        ServeFocus(c, m);
        return true;
    }
    // Evaluation stops at the first function that returns true. An id claimed by the logic handler
    // therefore never reaches the switches after it, and a new id should be given to one function
    // only.
    return Character::HandleMessageWithLogic(c, m) || ServeFlagMessage(c, m) || ServeStoredValue(c, m) ||
           ServeQuery(c, m) || ServeHitResponse(c, m) || ServeHook(c, m) || ServeComponent(c, m) ||
           ServeInventory(c, m) || ServeCharacterOperation(c, m) || ServeOtherPart(c, m) ||
           IsConsumedWithoutEffect(m->id);
}

// The items count is read again for each item: an item may leave the inventory on a message.
void OfferToItems(Character* c, NamedMessage* m) {
    // Not every message is meant for items, so the filter comes first and most of the work is
    // skipped when it says no.
    if (!MessageAppliesToItems(m) || c->inventory == nullptr) return;
    for (int32_t i = 0; i < Inventory::GetItemCount(c->inventory); ++i) {
        InventoryItem* item = Inventory::GetItem(c->inventory, i);
        // Only items of the listening type receive the message; others, and empty entries, are
        // passed over.
        if (item != nullptr && item->typeName == kListeningItemType) item->OnMessage(m, 0);
    }
}

}  // namespace

// The order of the steps decides who can hold back a message. The task controller and the active
// module both always see it, even if the first has already answered.
void Character::HandleMessage(NamedMessage* message) {
    if (taskController != nullptr) TaskControllerBase::DeliverMessage(taskController, message);
    if (const BehaviourModule* module = GetActiveModuleConst(this))
        const_cast<BehaviourModule*>(module)->OnMessage(this, message);
    // Only a result stops the message here. A controller or module that acts on it without
    // answering lets it continue to the items and the character.
    if (message->result.tag != ValueTag::None) return;
    // No result test follows, so an item that answers does not keep the character from serving the
    // message too, and the character's answer then replaces the item's.
    OfferToItems(this, message);
    if (HandleTrackingMessage(this, message)) return;
    if (ServeOwnMessage(this, message)) return;
    // The base class gets only the ids that nothing above has claimed.
    CharacterBase::HandleMessage(message);
}

bool Character::AnyHitResponseActive(const Character* character) {
    return HitResponseSet::AnyActive(character->hitResponses);
}

bool Character::AnyHitPieceActive(const Character* character) {
    return HitResponseSet::AnyPieceActive(character->hitResponses);
}
