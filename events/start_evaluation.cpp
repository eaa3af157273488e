// Start requests: whether the participant may start one, which detail of the definition it
// plays, the key of what is presented, and the outcome code the completion is told.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/actors/held_item.h"
#include "engine/core/random.h"
#include "engine/data/resources.h"
#include "engine/memory/memory.h"
#include "engine/platform/session.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_queries.h"
#include "engine/world/named_entity_set.h"
#include "engine/world/world.h"
#include "events/definition_scopes.h"
#include "events/event_context.h"
#include "events/event_entity_hooks.h"
#include "events/event_service.h"
#include "events/event_utility.h"
#include "events/family_b_entity.h"
#include "events/family_b_performer.h"
#include "events/family_b_switches.h"
#include "events/keyed_registries.h"
#include "events/name_references.h"
#include "events/participant_lookup.h"
#include "events/service/completion_record.h"
#include "events/start_evaluation.h"
#include "events/text_fallback_object.h"
#include "options/frame_state.h"

// Consulted here just during a network session. At 0 the start functions refuse definitions that
// lack flag 26, and StartAnyDetail also refuses modes other than normal and quiet.
uint8_t EventSessionAuthority = 1;
// Non-zero lets StartAnyDetail add network announcements while a session is running.
uint8_t EventNetworkNotices = 0;
// Non-zero makes StartAnyDetail refuse starts, apart from the exclusive key, types 26 and 27, and
// what the game-state check lets through.
uint8_t EventGameStateHeld = 0;

namespace {

// This response key is exempt from the game-state hold, the quiet time and the restriction switch
// in StartAnyDetail.
constexpr uint64_t kExclusiveKey = 0x7e4d1892908685eb;
// During the game-state hold these keys pass, whatever their type, as long as the game-state check
// answers false for that type.
constexpr uint64_t kGatedKeys[] = {0x3df06d4d24689df0, 0x74dc224a931218cb};
// Picked by an override value from 1 to 4, less one.
constexpr uint64_t kOverrideKeys[4] = {0x716b38fa2b9e4e9c, 0xe44db2059179ef15, 0xaa4c66c0db0ba61c,
                                       0x0eeb715ee5775fef};
constexpr uint64_t kScriptValueKey = 0xcee700fb52850dc8;
constexpr uint64_t kFoundObjectValueKey = 0x2c3769444c2537cb;
constexpr uint64_t kAvailabilityEntry = 0xab40ed22d6b801d2;
constexpr uint64_t kSpecialPayload = 0x5683de19e6ea1a10;
constexpr uint64_t kRandomDetailClass = 0xc9fe66aeeb131417;
constexpr const char* kSeparator = "_";
constexpr const char* kStyleTexts[2] = {"a", "b"};
constexpr float kDefaultAvailability = 1.0f;
constexpr float kPercentFactor = 100.0f;
// The display time of a text fallback: the full time for a text at least this long, less in
// proportion for a shorter one.
constexpr size_t kReferenceTextLength = 80;
constexpr float kTextMaximumSeconds = 6.0f;
constexpr float kTextMinimumSeconds = 1.5f;
constexpr float kTextScaleSeconds = 4.5f;
// Larger types count as quiet and restricted, and a definition reference records them as type 1.
constexpr int32_t kLargestType = 27;
constexpr uint64_t kTextFallbackOwnerKey = HashName64("text fallback owner");

Random& ChoiceRandom() {
    return GetEventServiceShared()->choiceRandom;
}

// Availability rolls draw from a stream of their own, so they do not shift the sequence behind the
// chance roll and the choice of a detail.
Random& SetUpRandom() {
    return GetEventServiceShared()->setUpRandom;
}

// The definition is one of the types the quiet time holds back.
bool QuietType(uint8_t type) {
    // Type 0 is left out because StartAnyDetail checks it against its own rest stamp; 22 to 27 are
    // not held back by the quiet time.
    return (type >= 1 && type <= 21) || type > kLargestType;
}

bool RestrictedType(uint8_t type) {
    // Narrower than QuietType: types 7 to 9 and 19 to 21 are quiet types but may still start under
    // the restriction switch.
    return (type >= 1 && type <= 6) || (type >= 10 && type <= 18) || type > kLargestType;
}

bool InNetworkSession() {
    return NetworkSessionFlag != 0;
}

// The participant's policy for picking among details: 0 random, 1 sequential, 2 unused
// details only; 3 defers to the definition.
uint8_t LevelPolicy(const FamilyBEntity* participant, const ResponseDefinition* definition) {
    // The global switches replace the participant's level, and the random one is applied last, so
    // it wins when both are set. A detail's own policy plays no part here; AdmitDetails looks at
    // that.
    uint8_t policy = participant->Level();
    if (EventSequentialDetails != 0) policy = 1;
    if (EventRandomDetails != 0) policy = 0;
    return policy == 3 ? definition->policy : policy;
}

// The index refers to the entry's detail array, not to the admitted list. AdmitDetails gives each
// detail a weight of 1, which makes the weighted draw in PickDetail an even one.
struct Admitted {
    int32_t index;
    int32_t weight;
};

// The details the policy admits, in order; `sawUnused` tells whether a policy-2 detail was met.
int32_t AdmitDetails(const FamilyBEntity* participant, const ResponseDefinition* definition,
                     const DefinitionEntry* entry, Admitted* out, bool* sawUnused) {
    // The list in `out` has no bound of its own: it needs room for as many records as the entry
    // has details. StartAnyDetail therefore passes a copy of the entry whose count is cut to the
    // size of its array.
    int32_t count = 0;
    *sawUnused = false;
    for (int32_t i = 0; i < entry->detailCount; ++i) {
        uint8_t policy = participant->Level();
        if (EventSequentialDetails != 0) policy = 1;
        if (EventRandomDetails != 0) policy = 0;
        // A value of 3 means the question is passed on: from the participant to the detail, and
        // from the detail to the definition.
        if (policy == 3) policy = entry->details[i].policy;
        if (policy == 3) policy = definition->policy;
        if (policy == 2) {
            *sawUnused = true;
            int64_t stamp = 0;
            // A stamp under the detail's use key marks it as used, so it is left out. The flag was
            // set before this test, so a result of no details with the flag set means that used
            // details stood in the way.
            if (StampIndex::Get(entry->details[i].useKey, &stamp)) continue;
        }
        out[count++] = {i, 1};
    }
    return count;
}

int32_t PickDetail(const FamilyBEntity* participant, const ResponseDefinition* definition,
                   const DefinitionEntry* entry, const Admitted* admitted, int32_t count) {
    // Needs at least one admitted detail, since both ways of picking fall back on an element of
    // the list.
    uint8_t policy = LevelPolicy(participant, definition);
    if (EventRandomDetails != 0) policy = 0;
    if (policy == 1) {
        // Takes the first admitted detail after the entry's cursor and wraps to the start of the
        // list. With 0, 2 and 3 admitted, a cursor of 2 gives 3 and a cursor of 3 gives 0.
        for (int32_t i = 0; i < count; ++i)
            if (admitted[i].index > entry->cursor) return admitted[i].index;
        return admitted[0].index;
    }
    int32_t total = 0;
    for (int32_t i = 0; i < count; ++i) total += admitted[i].weight;
    // The draw is scaled to the sum of the weights, and the first detail whose running sum exceeds
    // it wins. With three details of weight 1 and a draw of 0.5, r is 1.5; the sums 1 and 2 are
    // tried, and the second detail is picked.
    const float r = Random::NextFloat(&ChoiceRandom()) * static_cast<float>(total);
    float running = 0.0f;
    for (int32_t i = 0; i < count; ++i) {
        running += static_cast<float>(admitted[i].weight);
        if (running > r) return admitted[i].index;
    }
    // Reached when no running sum exceeds r, as when r equals the total; the last detail is taken
    // so that a valid index is returned.
    return admitted[count - 1].index;
}

bool ResourceKnown(uint64_t key, const ResponseDefinition* definition) {
    // Either source is enough: a key missing from the object index still counts when it is listed
    // under the definition's flags.
    return ObjectIndex::Find(key) != nullptr || IsKeyListed(key, definition->flags);
}

// The target choice of step 16: 0 goes on, otherwise the refusal code.
int32_t ChooseTarget(FamilyBEntity* participant, const WorldEntity* ownerEntity,
                     const ResponseDefinition* definition, DefinitionRef* reference, uint64_t outputs[3],
                     bool teamTest) {
    // The outputs are the companion definition's key, the id of a source entity and a variant key,
    // which StartAnyDetail later stores on the participant. The decision below reads these outputs
    // and not the returned flag.
    const bool chose = participant->ChooseResponse(definition, &outputs[0], &outputs[1], &outputs[2]);
    (void)chose;
    reference->flags = outputs[0] != 0 ? 0x01 : 0x00;
    // Flag 9 asks for the distance test and flag 19 waives it. When the test is needed but no
    // source id was given, the start is not refused; it goes on with reference flag 0x01 set.
    const bool needed = definition->HasFlag(9) && !definition->HasFlag(19);
    const bool given = outputs[1] != 0;
    if (!given && !needed) return 0;
    reference->flags |= 0x01;
    if (given) reference->flags |= 0x02;
    WorldEntity* kept = nullptr;
    if (given) {
        WorldEntity* found = World::FindEntityById(outputs[1]);
        // The id must lead to an entity that has a family B part. One that leads nowhere, or to an
        // entity without that part, refuses the start.
        if (found != nullptr && found->GetFamilyBEntity() != nullptr) kept = found;
        if (kept == nullptr) return kStartNoTarget;
    }
    if (!needed || kept == nullptr || ownerEntity == nullptr) return 0;
    const float radius = InNetworkSession() ? kNetworkApproachRadius : kApproachRadius;
    // Both sides are squared, which saves a square root; an entity exactly at the radius does not
    // count as near.
    bool near = DistanceSquared3(kept->transform.position, ownerEntity->transform.position) < radius * radius;
    // In a session with authority, a source whose team is not allied with the owner's counts as
    // near at whatever distance. StartAnyDetail asks for this test and StartNamedDetail does not.
    if (teamTest && InNetworkSession() && EventSessionAuthority != 0 &&
        !TeamRelations::AreAllied(ownerEntity->team, kept->team))
        near = true;
    // Clears both flags set above, including the 0x01 that came from a companion key in the first
    // output.
    if (near) reference->flags &= static_cast<uint8_t>(~0x03);
    return 0;
}

void FillReference(DefinitionRef* reference, const StartRequest& request,
                   const ResponseDefinition* definition, const DefinitionEntry* entry, int32_t detailIndex,
                   uint64_t responseKey, uint64_t nameKey, const FamilyBEntity* participant, bool named) {
    // Has to run after ChooseTarget, because the flags are added to and not set afresh. A named
    // start leaves out the request's target, its slot and its immediate flag, so those have no
    // effect there.
    reference->definition = definition;
    reference->entry = entry;
    reference->detail = &entry->details[detailIndex];
    reference->detailIndex = detailIndex;
    reference->target = named ? EntityHandle{} : request.target;
    // The slot number means something just together with a live target; -1 stands for none.
    reference->targetSlot = !named && request.target.IsLive() ? request.targetSlot : -1;
    reference->responseKey = responseKey;
    // The address of the resource record is stored as a plain number, so the reference does not
    // keep the record alive.
    reference->overrideWord = reinterpret_cast<uint64_t>(participant->resourceRecord);
    reference->nameKey = nameKey;
    reference->settingsKey = participant->definitionKey;
    reference->type = definition->type > kLargestType ? 1 : definition->type;
    if ((participant->configFlags & (FamilyBEntity::kKindFlag | FamilyBEntity::kPropertyFlag)) != 0)
        reference->flags |= 0x04;
    if (!named && request.immediate != 0) reference->flags |= 0x08;
    if (participant->resourceRecordFlag != 0) reference->flags |= 0x10;
}

bool IsOfClassKey(const WorldEntity* entity, uint64_t key) {
    return IsOfClass(entity->typeRecord, TypeRegistry::Find(key));
}

// Without a function here GameStateCheck answers false, and then types 22 and 25 and the gated
// keys pass the game-state hold.
bool (*g_gameStateCheck)(uint8_t) = nullptr;
NetworkAnnouncements g_announcements = {};

void AnnounceToNetwork(const WorldEntity* owner, uint64_t responseKey, uint64_t composed, bool forced) {
    // A missing owner is announced with id 0.
    GetNetworkAnnouncements()->Add(owner != nullptr ? owner->scriptId : 0, responseKey, composed, forced);
}

bool ScriptForced(LockedKeyVector* values) {
    if (values == nullptr) return false;
    TypedValue found;
    if (!LockedKeyVector::TryGetValue(values, &kScriptValueKey, &found)) return false;
    return EventArg::GetBool(found, false);
}

// Keeps the found object's key in the performer's values and delivers it the found-object event.
void DeliverFoundObject(FamilyBEntity* participant, WorldEntity* found) {
    // The performer is resolved at this point because the start that found the object may have
    // changed it. Without a performer nothing is stored or posted; a performer without values
    // still gets the event.
    auto* played = FamilyBPerformer::Cast(participant->performer.ResolveAndTouch());
    if (played == nullptr || found == nullptr) return;
    if (played->values != nullptr) {
        SortedKeyInsertResult result;
        LockedKeyVector::InsertOrAssign(played->values, &result, &kFoundObjectValueKey,
                                        TypedValue::MakeKey(found->scriptId));
    }
    EventQueue::PostNamed(GetGlobalMessageQueue(), kFoundObjectEvent, TypedValue::MakeKey(found->scriptId),
                          TypedValue::MakeHandle(played->GetHandle()));
}

}  // namespace

bool GameStateCheck(uint8_t type) {
    return g_gameStateCheck != nullptr && g_gameStateCheck(type);
}

void SetGameStateCheck(bool (*check)(uint8_t type)) {
    g_gameStateCheck = check;
}

void NetworkAnnouncements::Add(uint64_t ownerId, uint64_t responseKey, uint64_t composedKey, bool forced) {
    // Once the list is full, further announcements are dropped, and since nothing is returned the
    // caller does not learn of it.
    if (count >= kCapacity) return;
    entries[count++] = {ownerId, responseKey, composedKey, static_cast<uint8_t>(forced ? 1 : 0)};
}

NetworkAnnouncements* GetNetworkAnnouncements() {
    return &g_announcements;
}

void ResetStartEvaluationForTests() {
    g_announcements = {};
    g_gameStateCheck = nullptr;
    EventSessionAuthority = 1;
    EventNetworkNotices = 0;
    EventGameStateHeld = 0;
}

void StorePendingStart(FamilyBEntity* participant, const StartRequest& request, uint64_t responseKey,
                       const ResponseDefinition* definition, EngineRequestSlot* slot) {
    // Replaces whatever start was pending, so the caller must decide beforehand whether the old
    // one should stay. The response key is passed separately because the tables or an override may
    // have turned the request's key into a different one.
    FamilyBStartRequest& pending = participant->startRequest;
    FamilyBStartRequest::Reset(&pending, true);
    pending.key = responseKey;
    EventInstanceHandle::Assign(&pending.instance, request.instance);
    pending.priority = request.priority;
    pending.payload = request.payload;
    pending.mode = request.mode;
    pending.createdStamp = GetFrameTime();
    // Just the two waiting conditions are carried over from the definition. The narrowing to 32
    // bits drops high flags such as 42 before the mask is applied.
    pending.flags =
        static_cast<uint32_t>(definition->flags) &
        (FamilyBStartRequest::kStartUnlessSelfWaiting | FamilyBStartRequest::kStartUnlessPlayerWaiting);
    pending.eventKind = definition->type;
    pending.extra = request.extra;
    pending.hasValues = 0;
    if (request.values != nullptr) {
        // The values are copied because the request belongs to the caller, and the shared lock
        // keeps a writer from changing them halfway through.
        request.values->lock.LockShared();
        LockedKeyVector::CopyFrom(&pending.values, request.values);
        request.values->lock.UnlockShared();
        pending.hasValues = 1;
    }
    pending.target = request.target;
    pending.targetSlot = request.target.IsLive() ? request.targetSlot : -1;
    // The slot leaves the caller here, which is why StartAnyDetail marks its record as taken right
    // after this call.
    if (slot != nullptr) EngineRequestSlot::MoveInto(&pending.slot, slot);
}

bool IsTextFallbackEnabled() {
    const FrameState* frame = GetFrameState();
    // The frame state's mode byte selects switch B; without a frame state, or with a mode of 0,
    // switch A decides.
    return (frame != nullptr && frame->modeByte != 0 ? EventTextFallbackB : EventTextFallbackA) != 0;
}

bool IsDetailAvailable(const FamilyBEntity*, uint64_t key, const ResponseDefinition* definition, bool check,
                       char* text, size_t textCapacity) {
    // With `check` off this is a pure resource lookup that draws no random number, which lets
    // ComposeDetailKey probe several keys without moving the stream. The text is optional and is
    // written just for a refusal with `check` on.
    if (!ResourceKnown(key, definition)) {
        if (check && text != nullptr) std::snprintf(text, textCapacity, "missing source file");
        return false;
    }
    if (!check || EventAlwaysAvailable != 0) return true;
    float chance = kDefaultAvailability;
    // A registry entry under the primary scope replaces the default chance of 1.
    if (const auto* value = static_cast<const float*>(
            NameRegistry::GetGroup(kAvailabilityEntry, GetEventServiceShared()->primaryScopeKey, 0)))
        chance = *value;
    const float roll = Random::NextFloat(&SetUpRandom());
    // With a chance of 0.25, a roll of 0.20 passes, while a roll of 0.40 is refused with the text
    // "chance 25 below roll 40".
    if (chance >= roll) return true;
    if (text != nullptr)
        std::snprintf(text, textCapacity, "chance %.0f below roll %.0f",
                      static_cast<double>(chance * kPercentFactor),
                      static_cast<double>(roll * kPercentFactor));
    return false;
}

// Tries the most specific key first and takes the first whose resource is known. With the name
// "guard" and the style "a" the suffixes are "_guard_a" and then "_guard"; "_a" is tried when
// there is no name. If none is known, the plain detail key comes back untested, so callers have to
// look that one up themselves.
uint64_t* ComposeDetailKey(const FamilyBEntity* participant, uint64_t* out, uint64_t detailKey,
                           const ResponseDefinition* definition, uint64_t priorityKey, uint64_t payloadKey,
                           LockedKeyVector* values) {
    *out = detailKey;
    if (values == nullptr) return out;
    const char* nameText = nullptr;
    if (priorityKey != 0) {
        if (const WorldEntity* named = LockedKeyVector::FindEntity(&priorityKey, values)) {
            nameText = named->GetDebugName();
            NamedEntitySet::AddName(HashName64(nameText));
        }
    }
    const uint64_t presenterKey = payloadKey != 0 ? payloadKey : StartRequest::kDefaultPayloadKey;
    const WorldEntity* presenting = LockedKeyVector::FindEntity(&presenterKey, values);
    const char* style = nullptr;
    // Style class 1 gives "a" and 2 gives "b". For another class the state flag 0x04 gives "b",
    // and without it there is no style. When the class is 0 and the payload is the special one,
    // the player character's class is used in its place.
    if (presenting != nullptr) {
        int32_t styleClass = EventEntity::StyleClass(presenting);
        if (styleClass == 0 && payloadKey == kSpecialPayload)
            styleClass = EventEntity::StyleClass(GetPlayerCharacter());
        if (styleClass == 1 || styleClass == 2)
            style = kStyleTexts[styleClass - 1];
        else if ((presenting->stateFlags & 0x04) != 0)
            style = kStyleTexts[1];
    }
    // A longer name is cut to fit, and the hash is then made from the shortened text.
    char candidate[256];
    if (nameText != nullptr && style != nullptr) {
        std::snprintf(candidate, sizeof(candidate), "%s%s%s%s", kSeparator, nameText, kSeparator, style);
        const uint64_t key = HashCombine(detailKey, candidate);
        if (IsDetailAvailable(participant, key, definition, false, nullptr, 0)) return *out = key, out;
    }
    const char* one = nameText != nullptr ? nameText : style;
    if (one != nullptr) {
        std::snprintf(candidate, sizeof(candidate), "%s%s", kSeparator, one);
        const uint64_t key = HashCombine(detailKey, candidate);
        if (IsDetailAvailable(participant, key, definition, false, nullptr, 0)) *out = key;
    }
    return out;
}

// A detail key sends the request down the named path, which skips the response tables, the chance
// roll and the quiet, rest and waiting rules. The result is also true when the start was merely
// stored as pending.
bool FamilyBEntity::EnqueueResponse(const StartRequest& request, EngineRequestSlot* slot) {
    WorldEntity* found = nullptr;
    bool started = false;
    {
        EventLockScope lock;
        started = request.detailKey != 0 ? StartNamedDetail(request, slot, &found)
                                         : StartAnyDetail(request, slot, &found);
    }
    // Delivery waits until the event lock's scope has ended, so the found-object event is not
    // posted from inside it.
    if (found != nullptr) DeliverFoundObject(this, found);
    return started;
}

bool FamilyBEntity::StartAnyDetail(const StartRequest& request, EngineRequestSlot* slot,
                                   WorldEntity** found) {
    // The checks run in a fixed order, and the first that fails decides the code the completion is
    // told, so moving a check changes which reason is reported.
    CompletionRecord record;
    record.completion = request.context;
    record.eventKey = request.key;
    record.target = owner;
    record.request = &request;
    record.slot = slot;
    const bool quiet = request.mode == StartRequest::kQuietMode;
    // This covers all modes but the quiet one, not just kNormalMode, and decides below whether a
    // start is announced without the definition asking for it.
    const bool normal = !quiet;
    // Normal and quiet requests get past this point without authority; they meet the later
    // authority test, which definition flag 26 can waive.
    if (request.mode != StartRequest::kNormalMode && request.mode != StartRequest::kQuietMode &&
        InNetworkSession() && EventSessionAuthority == 0)
        return CompletionRecord::Refuse(&record, kStartNoAuthority);
    WorldEntity* ownerEntity = owner.ResolveAndTouch();
    if (ownerEntity == nullptr) return CompletionRecord::Refuse(&record, kStartNoOwner);
    EventEntity::OnEventRole(ownerEntity);
    uint64_t responseKey = 0;
    const ResponseChoiceTable* chosenTable = nullptr;
    // A running instance has already settled the response, so the request's key is used as it
    // stands along with the instance's table. Otherwise the tables choose by owner, definition key
    // and request key, and a response key still 0 afterwards refuses the start.
    if (request.instance.IsLive() && (request.instance.instance->flags & EventInstance::kRunning) != 0) {
        responseKey = request.key;
        chosenTable = static_cast<const ResponseChoiceTable*>(request.instance.instance->table);
    } else {
        ResponseTableIndex::ChooseFromTableLocked(&responseKey, ownerEntity->scriptId, definitionKey,
                                                  request.key, request.values, &chosenTable);
    }
    if (responseKey == 0) return CompletionRecord::Refuse(&record, kStartNoResponseKey);
    if (!EventService::IsSetUp()) return CompletionRecord::Refuse(&record, kStartNotSetUp);
    if (IsSuspended()) return CompletionRecord::Refuse(&record, kStartSuspended);
    if (definitionKey == 0) return CompletionRecord::Refuse(&record, kStartNoDefinitionKey);
    const bool allied = EventEntity::TakesAlliedEvents(ownerEntity);
    const int32_t overrideValue = allied ? EventOverrideValueB : EventOverrideValueA;
    const uint8_t overrideGate = allied ? EventOverrideGateB : EventOverrideGateA;
    // Either side's value opens this block, but the value for the owner's own side must lie
    // between 1 and 4 to take effect. Definitions with flag 42 or 30 keep their key, and types
    // from 26 up also need that side's gate. A value of 3 selects the third override key.
    if (EventOverrideValueA > 0 || EventOverrideValueB > 0) {
        const ResponseDefinition* current = FindResponseDefinition(responseKey);
        if (current != nullptr && !current->HasFlag(42) && !current->HasFlag(30) &&
            (current->type < 26 || overrideGate != 0) && overrideValue >= 1 && overrideValue <= 4)
            responseKey = kOverrideKeys[overrideValue - 1];
    }
    // Looked up after the override, since the key may have just changed and the rest must work
    // from the definition that will be played.
    const ResponseDefinition* definition = FindResponseDefinition(responseKey);
    if (definition == nullptr) return CompletionRecord::Refuse(&record, kStartNoDefinition);
    if (IsEventSuppressedForTeam(responseKey, ownerEntity->team,
                                 definition->HasFlag(30) || definition->HasFlag(40)))
        return CompletionRecord::Refuse(&record, kStartTeamSuppressed);
    if (InNetworkSession() && !definition->HasFlag(26) && EventSessionAuthority == 0)
        return CompletionRecord::Refuse(&record, kStartSuspended);
    EventInstanceHandle bound;
    PrepareInstance(&bound, request.instance, responseKey, definition, ownerEntity, request.extra);
    // From here on each return goes through this lambda, which gives up the handle that
    // PrepareInstance filled. A new exit must do the same.
    const auto releaseBound = [&bound](bool result) {
        EventInstanceHandle::Release(&bound);
        return result;
    };
    const uint8_t type = definition->type;
    if (EventGameStateHeld != 0) {
        const bool gated = (type == 22 || type == 25) && GameStateCheck(type);
        const bool gatedKey =
            std::find(std::begin(kGatedKeys), std::end(kGatedKeys), responseKey) != std::end(kGatedKeys);
        // Types 22 and 25 and the gated keys depend on the game-state check answering false; the
        // exclusive key and types 26 and 27 pass without it.
        const bool allowed = responseKey == kExclusiveKey || type == 26 || type == 27 ||
                             ((type == 22 || type == 25) && !gated) || (gatedKey && !GameStateCheck(type));
        if (!allowed) return releaseBound(CompletionRecord::Refuse(&record, kStartUnavailable));
    }
    const GameTime ownerNow = NowOf(ownerEntity);
    // The stamp marks the end of the quiet time, and the participant stays quiet until the clock
    // is past it by the tolerance. A difference of exactly the tolerance is enough to start.
    if (ownerNow - quietUntilStamp < kParticipantTimeTolerance && QuietType(type) &&
        responseKey != kExclusiveKey)
        return releaseBound(CompletionRecord::Refuse(&record, kStartQuiet));
    if (type == 0 && ownerNow - restUntilStamp < kParticipantTimeTolerance)
        return releaseBound(CompletionRecord::Refuse(&record, kStartResting));
    // Flag 13 makes a start wait for this participant's own performance and flag 14 for the
    // player's. An immediate request passes over the whole block.
    if (request.immediate == 0 && (definition->HasFlag(13) || definition->HasFlag(14))) {
        const bool selfPerforming = IsPerforming();
        const auto* player = GetPlayerCharacter();
        const auto* playerParticipant =
            player != nullptr
                ? static_cast<FamilyBEntity*>(const_cast<WorldEntity*>(player)->GetFamilyBEntity())
                : nullptr;
        const bool playerPerforming = playerParticipant != nullptr && playerParticipant->IsPerforming();
        const FamilyBPerformer* playing = FamilyBPerformer::Cast(performer.Resolve());
        // The same response is refused when it is already pending or playing, so a repeated
        // request does not queue it again behind itself.
        if (responseKey == startRequest.key ||
            (selfPerforming && playing != nullptr && playing->definitionRef.responseKey == responseKey))
            return releaseBound(CompletionRecord::Refuse(&record, kStartAlreadyPerforming));
        if ((definition->HasFlag(14) && playerPerforming) || (definition->HasFlag(13) && selfPerforming)) {
            const auto pendingType = static_cast<int8_t>(startRequest.eventKind);
            // A pending start is kept when its type is at least that of the new one: pending 12
            // stays against 12 or 5, while pending 5 gives way to 12. When it is kept, the new
            // request is not stored and goes on to the checks below.
            const bool keepPending = startRequest.key != 0 && (pendingType >= static_cast<int8_t>(type) ||
                                                               (type < 22 && pendingType >= 22));
            if (!keepPending) {
                StorePendingStart(this, request, responseKey, definition, slot);
                // The completion is told that the start is pending, and the result is true
                // although nothing plays yet.
                record.value = kStartPending;
                record.taken = 1;
                CompletionRecord::Finish(&record);
                return releaseBound(true);
            }
        }
    }
    if (ResponseFlags::Restrict() && !definition->HasFlag(21) && RestrictedType(type) &&
        responseKey != kExclusiveKey)
        return releaseBound(CompletionRecord::Refuse(&record, kStartRestricted));
    // The code tells a start blocked by the hold switch apart from one refused for another reason.
    if (type == 0 && !MayStart())
        return releaseBound(
            CompletionRecord::Refuse(&record, ResponseFlags::Hold() ? kStartIdleHeld : kStartIdleRefused));
    // An excluded owner is reported with the same code as a missing one; types 26 and 27 may start
    // all the same.
    if (IsExcluded(ownerEntity) && type != 26 && type != 27)
        return releaseBound(CompletionRecord::Refuse(&record, kStartNoOwner));
    DefinitionRef reference{};
    uint64_t outputs[3] = {};
    if (const int32_t code = ChooseTarget(this, ownerEntity, definition, &reference, outputs, true);
        code != 0)
        return releaseBound(CompletionRecord::Refuse(&record, code));
    const DefinitionEntry* entry = FindDefinitionEntry(definition, definitionKey);
    if (entry == nullptr) return releaseBound(CompletionRecord::Refuse(&record, kStartNoEntry));
    if (EventAlwaysRoll == 0) {
        // The definition's and the entry's chances are multiplied, so 0.5 and 0.5 let about a
        // quarter of the requests through. A product of 1 or more skips the draw and leaves the
        // random stream where it was.
        const float p = HalfToFloat(definition->chance) * HalfToFloat(entry->chance);
        if (p < 1.0f && !(Random::NextFloat(&ChoiceRandom()) < p))
            return releaseBound(CompletionRecord::Refuse(&record, kStartChanceFailed));
    }
    GameTime useStamp = GetFrameTime();
    if (useStamp == kNeverTime) ++useStamp;
    Admitted admitted[kMaxDetails];
    bool sawUnused = false;
    // Keeps AdmitDetails inside the fixed array. The shortened copy shares the detail array with
    // the real entry, so the admitted indices are valid for both.
    const int32_t detailCount = std::min(entry->detailCount, kMaxDetails);
    DefinitionEntry bounded = *entry;
    bounded.detailCount = detailCount;
    int32_t count = AdmitDetails(this, definition, &bounded, admitted, &sawUnused);
    // No detail was admitted, but at least one was left out as used. The stamps of the entry's
    // details are pruned as a group and admission runs once more; if that yields nothing either,
    // the start is refused.
    if (count == 0 && sawUnused) {
        StampGroup group{detailCount, nullptr};
        StampGroup::Entry entries[kMaxDetails];
        for (int32_t i = 0; i < detailCount; ++i)
            entries[i] = {entry->details[i].key, entry->details[i].useKey};
        group.entries = entries;
        StampIndex::PruneGroup(nullptr, &group);
        count = AdmitDetails(this, definition, &bounded, admitted, &sawUnused);
    }
    if (count == 0) return releaseBound(CompletionRecord::Refuse(&record, kStartNoDetail));
    const int32_t picked = PickDetail(this, definition, entry, admitted, count);
    const DefinitionDetail& detail = entry->details[picked];
    uint64_t composed = 0;
    ComposeDetailKey(this, &composed, detail.key, definition, request.priority, request.payload,
                     request.values);
    // The composed key may be the untested plain one, so the lookup is needed here. A text can
    // stand in for the missing resource, but the completion is still told that there was none.
    if (!ResourceKnown(composed, definition)) {
        if (detail.text != nullptr && detail.text[0] != '\0' && IsTextFallbackEnabled()) {
            SpawnTextFallback(&detail, &record);
            // Either of the two top bits of the flag byte lets a quiet request be announced; the
            // bit 0x80 also marks the announcement as forced.
            if ((normal || (definition->flagByte & 0xc0) != 0) && InNetworkSession() &&
                EventNetworkNotices != 0)
                AnnounceToNetwork(ownerEntity, responseKey, composed, (definition->flagByte & 0x80) != 0);
        }
        return releaseBound(CompletionRecord::Refuse(&record, kStartNoResource));
    }
    FillReference(&reference, request, definition, entry, picked, responseKey, composed, this, false);
    // Kept for comparison after the spawn: a start counts as a change when the performer is live
    // and is not the one from before.
    const EntityHandle before = performer;
    const int32_t code = SpawnPerformer(reference, request, &record, found);
    record.value = code;
    record.handled = code == kStartSpawned || code == kStartPending ? 1 : 0;
    bool changed = false;
    if (code == 0 || code == 1 || code == 2 || code == 3 || code == kStartNameFiltered) {
        changed = performer.IsLive() && performer != before;
        companionDefinitionKey = outputs[0];
        companionSourceId = outputs[1];
        companionVariantKey = outputs[2];
        // The opening companion is spawned when the participant has none set, and its handle is
        // kept there. The closing one needs a live companion, and its handle is local, so the
        // participant does not keep it.
        if (const CompanionDefinition* companions = FindCompanionDefinition(companionDefinitionKey)) {
            if (companions->openingKey != 0 && !companion.IsSet())
                SpawnCompanion(&companion, companions->openingKey);
            if (companion.IsLive() && companions->closingKey != 0) {
                EntityHandle closing;
                SpawnCompanion(&closing, companions->closingKey);
            }
        }
        if (changed) {
            const FrameState* frame = GetFrameState();
            const uint64_t counter = frame != nullptr ? frame->frameCounter : 0;
            // Just the low 16 bits of the frame counter fit, so the value wraps: frame 65537 is
            // stored as 1. The definition is shared data, and this write happens inside the event
            // lock that EnqueueResponse holds.
            const_cast<ResponseDefinition*>(definition)->lastUseFrame = static_cast<uint16_t>(counter);
            if (chosenTable != nullptr) {
                chosenTable->frameWord = static_cast<uint32_t>(counter);
                chosenTable->timeWord = GetFrameTime();
            }
        }
    }
    if ((normal || (definition->flagByte & 0xc0) != 0) && InNetworkSession() && EventNetworkNotices != 0)
        AnnounceToNetwork(ownerEntity, responseKey, composed,
                          (definition->flagByte & 0x80) != 0 || ScriptForced(request.values));
    // A code of 0 without a new performer is turned into a report that nothing changed. This must
    // come before the slot is moved, because clearing `handled` is what keeps the slot with the
    // caller.
    if (!changed && code == 0) {
        record.value = kStartNothingChanged;
        record.handled = 0;
    }
    if (record.handled != 0 && slot != nullptr) {
        // The participant takes over the slot just for a handled start, and the record says so
        // before it is finished.
        EngineRequestSlot::MoveInto(&requestSlot, slot);
        record.taken = 1;
    }
    CompletionRecord::Finish(&record);
    return releaseBound(changed);
}

bool FamilyBEntity::StartNamedDetail(const StartRequest& request, EngineRequestSlot* slot,
                                     WorldEntity** found) {
    // The request's key serves directly as the response key. Unlike StartAnyDetail, this path
    // leaves the companions, the last-use marks and the network announcements alone, and it does
    // not put the slot into the record.
    CompletionRecord record;
    record.completion = request.context;
    record.eventKey = request.key;
    record.target = owner;
    record.request = &request;
    // The slot is notified and set idle before the checks, so this happens whether or not the
    // start succeeds.
    if (slot != nullptr && slot->IsArmed() && slot->target.IsLive()) {
        EngineRequestSlot::Notify(slot);
        EngineRequestSlot::SetIdle(slot, false);
    }
    if (!EventService::IsSetUp()) return CompletionRecord::Refuse(&record, kStartNotSetUp);
    if (IsSuspended()) return CompletionRecord::Refuse(&record, kStartSuspended);
    if (definitionKey == 0) return CompletionRecord::Refuse(&record, kStartNoDefinitionKey);
    const uint64_t responseKey = request.key;
    const ResponseDefinition* definition = FindResponseDefinition(responseKey);
    if (definition == nullptr) return CompletionRecord::Refuse(&record, kStartNoDefinition);
    if (InNetworkSession() && !definition->HasFlag(26) && EventSessionAuthority == 0)
        return CompletionRecord::Refuse(&record, kStartSuspended);
    WorldEntity* ownerEntity = owner.ResolveAndTouch();
    if (ownerEntity == nullptr) return CompletionRecord::Refuse(&record, kStartNoOwner);
    EventInstanceHandle bound;
    PrepareInstance(&bound, request.instance, responseKey, definition, ownerEntity, 0);
    const auto releaseBound = [&bound](bool result) {
        EventInstanceHandle::Release(&bound);
        return result;
    };
    const DefinitionEntry* entry = FindDefinitionEntry(definition, definitionKey);
    if (entry == nullptr) return releaseBound(CompletionRecord::Refuse(&record, kStartNoEntry));
    // An empty entry has to be refused here, because the random pick below takes a remainder by
    // the detail count.
    if (entry->detailCount < 1 || entry->details == nullptr)
        return releaseBound(CompletionRecord::Refuse(&record, kStartNoDetail));
    int32_t index = -1;
    // For an owner of this class the requested detail key is ignored and one of the details is
    // drawn at random. For others the first detail with the key is used, and later duplicates are
    // not reached.
    if (IsOfClassKey(ownerEntity, kRandomDetailClass)) {
        index = static_cast<int32_t>(RandomUInt() % static_cast<uint32_t>(entry->detailCount));
    } else {
        for (int32_t i = 0; i < entry->detailCount && index < 0; ++i)
            if (entry->details[i].key == request.detailKey) index = i;
    }
    if (index < 0) return releaseBound(CompletionRecord::Refuse(&record, kStartNoDetail));
    DefinitionRef reference{};
    uint64_t outputs[3] = {};
    // The team test is off here, so a source that is not allied is judged by distance alone.
    if (const int32_t code = ChooseTarget(this, ownerEntity, definition, &reference, outputs, false);
        code != 0)
        return releaseBound(CompletionRecord::Refuse(&record, code));
    if (EventEntity::SessionBusy(ownerEntity) && definition->type >= 10 && definition->type <= 12)
        return releaseBound(CompletionRecord::Refuse(&record, kStartSessionBusy));
    const DefinitionDetail& detail = entry->details[index];
    uint64_t composed = 0;
    ComposeDetailKey(this, &composed, detail.key, definition, request.priority, request.payload,
                     request.values);
    if (!ResourceKnown(composed, definition)) {
        if (detail.text != nullptr && detail.text[0] != '\0' && IsTextFallbackEnabled())
            SpawnTextFallback(&detail, &record);
        return releaseBound(CompletionRecord::Refuse(&record, kStartNoResource));
    }
    FillReference(&reference, request, definition, entry, index, responseKey, composed, this, true);
    const EntityHandle before = performer;
    const int32_t code = SpawnPerformer(reference, request, &record, found);
    record.value = code;
    record.handled = code == kStartSpawned || code == kStartPending ? 1 : 0;
    bool changed = false;
    if (code >= 0 && code <= 3) changed = performer.IsLive() && performer != before;
    if (code == kStartNameFiltered) changed = performer.IsLive() && performer != before;
    // As in StartAnyDetail, a code of 0 without a new performer is reported as no change and not
    // as handled.
    if (!changed && code == 0) {
        record.value = kStartNothingChanged;
        record.handled = 0;
    }
    CompletionRecord::Finish(&record);
    return releaseBound(changed);
}

int32_t FamilyBEntity::SpawnPerformer(const DefinitionRef&, const StartRequest&, CompletionRecord*,
                                      WorldEntity**) {
    // The performer spawn with its outranking rules is not built: nothing is spawned.
    return kStartNothingChanged;
}

void FamilyBEntity::SpawnTextFallback(const DefinitionDetail* detail, CompletionRecord* record) {
    WorldEntity* ownerEntity = owner.ResolveAndTouch();
    if (detail == nullptr || detail->text == nullptr || detail->text[0] == '\0') return;
    const size_t length = std::strlen(detail->text);
    const HeapTag heap{TextFallbackObject::kTextHeap, 0};
    // The extra byte is for the terminator. The same size and heap tag have to be used when the
    // copy is freed.
    auto* copy = static_cast<char*>(MemAllocTagged(length + 1, &heap));
    if (copy == nullptr) return;
    std::memcpy(copy, detail->text, length + 1);
    // A text of 40 characters is shown for 40 / 80 * 4.5 + 1.5 = 3.75 seconds. At 80 characters
    // the formula would reach 6 seconds, which is the maximum, so the time does not jump at that
    // length.
    const float seconds =
        length >= kReferenceTextLength
            ? kTextMaximumSeconds
            : static_cast<float>(length) / static_cast<float>(kReferenceTextLength) * kTextScaleSeconds +
                  kTextMinimumSeconds;
    // This record lives on the stack and is passed by pointer, so the spawned object must take
    // what it needs during the SpawnEntity call. Its text pointer, read again afterwards, tells
    // who owns the copy: null means that it was taken.
    TextFallbackSpawn spawn{copy, length + 1, seconds};
    SpawnParams params;
    SpawnParams::ConstructWithOwner(&params, TextFallbackObject::kType, WorldGroup::ServiceObjects);
    SpawnParams::Init(&params, 0);
    SpawnParameterSet::Set(&params.parameters, TextFallbackObject::kSpawnKey,
                           TypedValue::MakePointer(&spawn));
    if (ownerEntity != nullptr)
        SpawnParameterSet::Set(&params.parameters, kTextFallbackOwnerKey,
                               TypedValue::MakeHandle(ownerEntity->GetHandle()));
    auto* spawned = TextFallbackObject::Cast(SpawnEntity(&params, nullptr));
    // A failed spawn may have taken the copy with it; one it did not take goes back.
    if (spawn.text != nullptr) MemFreeTagged(spawn.text, length + 1, &heap);
    // Without a spawned object the slot stays in the record's hands and is not marked as taken, so
    // the caller still has it to deal with.
    if (spawned == nullptr || record == nullptr || record->slot == nullptr) return;
    EngineRequestSlot::MoveInto(&spawned->requestSlot, record->slot);
    record->taken = 1;
}
