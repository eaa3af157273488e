// Response handling: the gate, the response chain through the tables, the choice among the
// tables' candidates, redirects to another role and the binding of instances to members.

#include "events/response_handling.h"
#include "events/event_run_counts.h"

#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cstring>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/data/named_table.h"
#include "engine/memory/profile_scope.h"
#include "engine/memory/zone_scope.h"
#include "engine/script/script_events.h"
#include "engine/world/entity_queries.h"
#include "engine/world/world.h"
#include "events/definition_scopes.h"
#include "events/delayed_response.h"
#include "events/event_context.h"
#include "events/event_entity_hooks.h"
#include "events/family_b_entity.h"
#include "events/keyed_registries.h"
#include "events/name_references.h"
#include "events/participant_lookup.h"
#include "events/response_rules.h"
#include "events/sorted_key_vector.h"
#include "options/frame_state.h"

// While nonzero, finished instances still lose their members but are not ended; see FinishIfDone
// and EndInstance.
uint8_t EventShutDownSwitch = 0;
uint8_t EventRedirectDebug = 0;

namespace {

constexpr int32_t kTeamsWithSwitches = 16;
// Lies below 0, so taking the larger of two levels in SelectResponse prefers any level from 0 up
// to an unset one.
constexpr int8_t kUnsetByte = -1;
constexpr int8_t kChosenPriority = 2;
constexpr int32_t kEventDebugChannel = 2;

std::atomic<EventService::HandlingObserver> g_handlingObserver{nullptr};
std::atomic<uint32_t> g_session{1};
// Redirects nest on the call stack through HandleImmediately and HandleKey, so the depth is
// counted per thread; RedirectToRole refuses once it reaches kMaxRedirectDepth.
thread_local int32_t t_redirectDepth = 0;

EventServiceGlobals* Globals() {
    return GetEventServiceGlobals();
}

uint64_t FirstWord(const TypedValue& value) {
    uint64_t word = 0;
    std::memcpy(&word, value.payload, sizeof(word));
    return word;
}

bool IsGateFree(uint64_t key) {
    return key == kGateFreeKeys[0] || key == kGateFreeKeys[1];
}

// An event without an actor is refused even for a gate-free key. Gate-free keys then skip both the
// actor's own test and the team switch; teams numbered 16 and up have no switch and pass on the
// actor's test alone.
bool PassesGate(EventService* service, const WorldEntity* actor, uint64_t key) {
    if (actor == nullptr) return false;
    if (IsGateFree(key)) return true;
    if (!EventEntity::AcceptsEvents(actor)) return false;
    return actor->team >= kTeamsWithSwitches || EventService::IsTeamEnabled(service, actor->team);
}

FamilyBEntity* ParticipantOf(WorldEntity* entity) {
    return entity != nullptr ? static_cast<FamilyBEntity*>(entity->GetFamilyBEntity()) : nullptr;
}

// Triggers the key in the script machine with the values on the current frame.
void TriggerInScript(uint64_t key, LockedKeyVector* values) {
    if (key == 0) return;
    ScriptVm::Enter();
    ScriptFrame* frame = ScriptVm::CurrentFrame();
    // The values are on the frame only while the key is triggered; push and pop must stay paired
    // between Enter and Leave.
    ScriptFrame::PushValues(frame, values);
    ScriptEvents::Trigger(key);
    ScriptFrame::PopValues(frame);
    ScriptVm::Leave();
}

// Completion callbacks: each acts when its completion was handled, then passes the flag on.
void StampOnHandled(bool handled, EventCompletion* completion) {
    // StartLeaf puts the chain's root key here, so the event that began the chain gets the use
    // time which LatestUseTime later reads.
    if (handled) EventService::StampResponse(EventService::Get(), completion->key);
    EventCompletion::Signal(completion->next, completion->key, handled);
}

void TriggerFollowUpOnHandled(bool handled, EventCompletion* completion) {
    if (handled && completion->key != 0) ScriptEvents::Trigger(completion->key);
    EventCompletion::Signal(completion->next, completion->key, handled);
}

EventCompletion* MakeChained(EventCompletionCallback callback, uint64_t key, EventCompletion* next) {
    EventCompletion* made = EventCompletion::Create();
    // On failure next is not taken over: the caller still holds it and must signal it.
    if (made == nullptr) return nullptr;
    made->callback = callback;
    made->key = key;
    made->next = next;
    return made;
}

bool HasWord(const ExtraRoleKeys* keys) {
    return keys != nullptr && keys->count > 0 && keys->keys != nullptr;
}

ResponseRecord BuildRecord(const ResponseChoice& choice, const ResponseRecord* parent, uint64_t key) {
    // Starts from the parent's record, so a target, objects or a follow-up set at an earlier step
    // last until a later payload names its own. The value, word, byte, instance bytes and delay
    // differ: any payload overwrites them, even with zero, so a delay set at one step is lost if
    // the next step has a payload without one.
    ResponseRecord record = parent != nullptr ? *parent : DefaultResponseRecord();
    if (choice.settings.priority != kUnsetByte) record.settings.priority = choice.settings.priority;
    if (choice.settings.secondLevel != kUnsetByte) record.settings.secondLevel = choice.settings.secondLevel;
    if (HasWord(choice.settings.extraRoles)) record.settings.extraRoles = choice.settings.extraRoles;
    if (choice.settings.lastWord != 0) record.settings.lastWord = choice.settings.lastWord;
    if (const ResponsePayload* payload = choice.payload) {
        if (payload->objectA != nullptr) record.objectA = payload->objectA;
        if (payload->objectB != nullptr) record.objectB = payload->objectB;
        if (payload->targetKey != 0) {
            record.target = payload->target;
            record.targetWord = payload->targetWord;
            record.targetKey = payload->targetKey;
            record.hasTarget = 1;
        }
        record.value = payload->value;
        record.word = payload->word;
        record.byte = payload->byte;
        record.instanceBytes[0] = payload->instanceBytes[0];
        record.instanceBytes[1] = payload->instanceBytes[1];
        if (payload->followUpKey != 0) {
            record.followUpKey = payload->followUpKey;
            record.hasFollowUp = 1;
        }
        record.delay = ResponseDelay(*payload);
        record.hasDelay = record.delay > 0.0f ? 1 : 0;
    }
    // The root key stays the first key of the chain while steps grows: if A leads to B and B to C,
    // the records hold root A with steps 1, then 2.
    record.rootKey = parent != nullptr ? parent->rootKey : key;
    record.steps = static_cast<uint8_t>(parent != nullptr ? parent->steps + 1 : 1);
    return record;
}

bool SpawnDelayedResponse(EventInstanceHandle* instance, const ResponseRecord& parent,
                          LockedKeyVector* values, EventCompletion* completion) {
    DelayedResponseParams params;
    DelayedResponseParams::Construct(&params, *instance, &parent, values, completion);
    WorldEntity* spawned = SpawnEntity(&params.params, nullptr);
    // A spawn that failed after the object took the completion has signalled it already.
    if (spawned == nullptr) {
        EventCompletion::Signal(params.completion, parent.rootKey, false);
        return false;
    }
    CountResponsePaused();
    // The follow-up goes out as soon as the delayed object exists, without waiting for the delay.
    if (parent.hasFollowUp != 0) TriggerInScript(parent.followUpKey, values);
    return true;
}

// The leaf of a chain that is not the delay response: start it and hand it to the actor.
void StartLeaf(EventService* service, WorldEntity* actor, EventInstanceHandle* instance, uint64_t key,
               LockedKeyVector* values, const ResponseRecord* parent, EventCompletion* completion) {
    // A leaf without a parent, where no table offered candidates for the event key itself, runs on
    // the default record and the global default settings.
    const ResponseRecord& record = parent != nullptr ? *parent : DefaultResponseRecord();
    const ResponseSettings* settings = parent != nullptr ? &parent->settings : &Globals()->defaultSettings;
    FamilyBEntity* participant = ParticipantOf(actor);
    if (participant == nullptr) {
        EventCompletion::Signal(completion, key, false);
        return;
    }
    uint64_t setKey = 0;
    participant->GetResponseSetKey(&setKey);
    uint64_t found = 0;
    const ResponseChoiceTable* entry = nullptr;
    ResponseTableIndex::ChooseFromTableLocked(&found, 0, setKey, key, values, &entry);
    // A table whose every candidate was refused names no response: nothing starts.
    if (found == 0) {
        EventCompletion::Signal(completion, key, false);
        return;
    }
    const ResponseDefinition* definition = FindResponseDefinition(found);
    EventInstance::StartResponse(instance, record.rootKey != 0 ? record.rootKey : key, found, definition,
                                 &record, settings, actor, entry, 1);
    EventService::BindInstanceRolesIfUnbound(service, instance, values, settings);
    // Signalling made stamps the root key and then passes the result to the caller's completion,
    // so from here on only made may be handed out.
    EventCompletion* made =
        MakeChained(&StampOnHandled, record.rootKey != 0 ? record.rootKey : key, completion);
    if (made == nullptr) {
        EventCompletion::Signal(completion, key, false);
        return;
    }
    CountResponseStarted();
    EventService::EnqueueResponse(service, actor, instance, record.lineKey, record.secondKey, values, made);
}

// Detaches a finished instance from its members, last to first, then ends it.
void DetachMembers(EventInstanceHandle* instance) {
    // Counts down so that removing a member leaves the indexes still to be visited unchanged.
    for (int32_t i = EventInstance::MemberCount(instance) - 1; i >= 0; --i) {
        WorldEntity* member = EventInstance::GetMember(instance, i);
        if (FamilyBEntity* handler = member != nullptr ? GetEntityRequestHandler(member, false) : nullptr) {
            // A participant that has since moved to another instance keeps it; both the pointer
            // and the id must match before its handle is cleared.
            if (handler->instance.instance == instance->instance && handler->instance.id == instance->id)
                handler->SetInstance(EventInstanceHandle{});
        }
        EventInstance::RemoveMember(instance, i);
    }
}

void FinishIfDone(EventInstanceHandle* instance) {
    // HandleKey sets the finished flag when a chain ends in the delay response without a target.
    // Members are detached while the instance is still live, since End comes last.
    if (!instance->IsLive() || (instance->instance->flags & EventInstance::kFinished) == 0) return;
    if (EventInstance::MemberCount(instance) > 0) DetachMembers(instance);
    if (EventShutDownSwitch == 0) EventInstance::End(instance);
}

bool MembersBound(const EventInstanceHandle* instance) {
    return instance->IsLive() && (instance->instance->flags & EventInstance::kMembersBound) != 0;
}

void TellMembersOfRefusal(EventInstanceHandle* instance, bool notify, uint64_t roleZeroId) {
    // The instance must be live, which the MembersBound test in RedirectToRole ensures. notify
    // only decides whether participants note the instance; the message goes to each member that is
    // found.
    const EventInstance* live = instance->instance;
    for (int32_t i = 0; i < EventInstance::MemberCount(instance); ++i) {
        WorldEntity* member = EventInstance::GetMember(instance, i);
        if (member == nullptr) continue;
        if (FamilyBEntity* handler = GetEntityRequestHandler(member, false); handler != nullptr && notify)
            handler->NoteInstance(*instance);
        TypedValue reply;
        SendNamedMessage(&reply, member->GetHandle(), kRedirectRefusedMessage, EntityHandle{},
                         TypedValue::MakeKey(static_cast<uint64_t>(live->id.load())),
                         TypedValue::MakeKey(reinterpret_cast<uint64_t>(live->data)),
                         TypedValue::MakeKey(roleZeroId));
    }
}

// The refusing actor's busy test, for the developer reading why a redirect went nowhere.
void LogRefusal(uint64_t eventKey, WorldEntity* actor) {
    const FamilyBEntity* participant = ParticipantOf(actor);
    const char* state = participant == nullptr  ? "has no participant"
                        : participant->IsBusy() ? "is busy"
                                                : "is idle";
    LogToChannel(kEventDebugChannel, "redirect of 0x%016" PRIx64 " refused: the actor %s", eventKey, state);
}

}  // namespace

uint64_t ResponseRecord::NextEventKey() const {
    return FirstWord(target);
}

const ResponseRecord& DefaultResponseRecord() {
    // Built on first use, once even with several threads calling, and shared by reference for the
    // rest of the run.
    static const ResponseRecord record = [] {
        ResponseRecord made{};
        made.settings.priority = kUnsetByte;
        made.settings.secondLevel = kUnsetByte;
        made.lineKey = kDefaultLineKey;
        return made;
    }();
    return record;
}

float ResponseDelay(const ResponsePayload& payload) {
    // A negative minimum counts as 0, and a maximum not above the minimum gives the minimum: -1
    // and 0 give 0, 2 and 1 give 2, while 1 and 3 give a random delay between them.
    const float minimum = std::max(payload.delayMinimum, 0.0f);
    if (payload.delayMaximum <= minimum) return minimum;
    return RandomRange(minimum, payload.delayMaximum);
}

uint32_t CurrentEventSession() {
    // Relaxed order is enough for a number read on its own; it does not publish other data to the
    // reading thread.
    return g_session.load(std::memory_order_relaxed);
}

void SetCurrentEventSession(uint32_t session) {
    g_session.store(session, std::memory_order_relaxed);
}

void EventService::ObserveHandling(HandlingObserver observer) {
    g_handlingObserver.store(observer, std::memory_order_relaxed);
}

void EventService::HandleImmediately(EventService* service, uint64_t eventKey, LockedKeyVector* values,
                                     const EventInstanceHandle& instance, EventCompletion* completion,
                                     uint8_t flag) {
    // The observer runs before the gate, so it also sees events that are then refused.
    if (HandlingObserver observer = g_handlingObserver.load(std::memory_order_relaxed))
        observer(eventKey, values);
    WorldEntity* actor = nullptr;
    // Role 0 is the actor. With null values there is no actor, and the gate refuses the event.
    for (int32_t role = 0; values != nullptr && role < kEventRoleCount; ++role) {
        WorldEntity* entity = LockedKeyVector::GetRoleEntity(role, values);
        EventEntity::OnEventRole(entity);
        if (role == 0) actor = entity;
    }
    if (!PassesGate(service, actor, eventKey)) {
        EventCompletion::Signal(completion, eventKey, false);
        return;
    }
    CountEventHandled();
    // A live instance, such as a redirect passes on, is continued; only a dead handle leads to a
    // new instance, the one case where flag is used. The local copy needs its Release on the way
    // out.
    EventInstanceHandle copy;
    EventInstanceHandle::Copy(&copy, instance);
    if (!copy.IsLive()) {
        EventInstanceHandle::Release(&copy);
        EventInstance::Create(&copy, eventKey, flag);
    }
    // A nested redirect overwrites these, and they are not put back when this call ends, so they
    // describe the instance handled last.
    Globals()->currentInstanceId = copy.IsLive() ? static_cast<uint64_t>(copy.instance->id.load()) : 0;
    Globals()->currentInstanceData = copy.IsLive() ? copy.instance->data : nullptr;
    HandleKey(service, actor, &copy, eventKey, values, nullptr, completion);
    EventInstanceHandle::Release(&copy);
}

// Follows a key through the tables by calling itself with each chosen key until a key has no
// candidates, the leaf. Say A has the candidate B and B is in no table: the first call chooses B,
// the second starts B as the response. Each path either signals the completion or hands it on. The
// result is true only when a delayed response was spawned.
bool EventService::HandleKey(EventService* service, WorldEntity* actor, EventInstanceHandle* instance,
                             uint64_t key, LockedKeyVector* values, const ResponseRecord* parent,
                             EventCompletion* completion) {
    // Each key along the chain is tested, so a suppressed key stops the chain even when the event
    // that began it is allowed.
    if (IsEventSuppressedForTeam(key, actor != nullptr ? actor->team : SuppressionLists::kEveryTeam, false)) {
        EventCompletion::Signal(completion, key, false);
        return false;
    }
    ResponseChoice choice;
    SelectResponse(&choice, key, values, parent != nullptr);
    if (choice.found != 0) {
        // Tables can name each other in a circle; the step limit ends such a chain as not handled.
        if (parent != nullptr && parent->steps >= kMaxChainSteps) {
            EventCompletion::Signal(completion, key, false);
            return false;
        }
        CountResponseChosen();
        const ResponseRecord record = BuildRecord(choice, parent, key);
        return HandleKey(service, actor, instance, FirstWord(choice.chosen), values, &record, completion);
    }
    // Candidates existed but none was chosen, which is a refusal; only a key without candidates
    // goes on as a leaf.
    if (choice.evaluated != 0) {
        EventCompletion::Signal(completion, key, false);
        return false;
    }
    // The leaf is reached, so the bytes carried along the chain are written to the instance before
    // anything starts on it.
    if (parent != nullptr && instance->IsLive()) {
        instance->instance->recordBytes[0] = parent->instanceBytes[0];
        instance->instance->recordBytes[1] = parent->instanceBytes[1];
    }
    if (key != kDelayResponseKey) {
        StartLeaf(service, actor, instance, key, values, parent, completion);
        return false;
    }
    // A target sends the event on to another role, at once or through a delayed object; without
    // one the delay is not used and the chain finishes here.
    if (parent != nullptr && parent->hasTarget != 0) {
        if (parent->delay != 0.0f) return SpawnDelayedResponse(instance, *parent, values, completion);
        // The follow-up waits for the redirected event: made triggers it only if that event is
        // handled.
        EventCompletion* made = MakeChained(&TriggerFollowUpOnHandled, parent->followUpKey, completion);
        if (made == nullptr) {
            EventCompletion::Signal(completion, key, false);
            return false;
        }
        RedirectToRole(service, instance, parent, values, false, made);
        return false;
    }
    if (parent != nullptr && parent->hasFollowUp != 0) TriggerInScript(parent->followUpKey, values);
    // Only marks the instance; if a RedirectToRole is further up the call stack, its FinishIfDone
    // detaches the members and ends it.
    if (instance->IsLive()) instance->instance->flags |= EventInstance::kFinished;
    EventCompletion::Signal(completion, key, true);
    return false;
}

void EventService::RedirectToRole(EventService* service, EventInstanceHandle* instance,
                                  const ResponseRecord* record, LockedKeyVector* values, bool notify,
                                  EventCompletion* completion) {
    static ProfileRecord profile{"RedirectToRole"};
    const uint64_t profileStart = ProfileScope::Begin(&profile);
    // The result can be values itself, so the block is released at the end only when it differs.
    LockedKeyVector* recentred = RemapRoleValues(service, record->targetKey, values);
    TypedValue roleZero;
    const uint64_t roleKey = kEventRoleKeys[0];
    const bool hasRoleZero =
        recentred != nullptr && LockedKeyVector::TryGetValue(recentred, &roleKey, &roleZero);
    const uint64_t roleZeroId = hasRoleZero ? FirstWord(roleZero) : 0;
    // Once members are bound, the instance cannot spread to an outsider: a redirect to an entity
    // that is not a member is dropped without a refusal message.
    const bool blocked = MembersBound(instance) && !EventInstance::HasMember(instance, roleZeroId);
    if (hasRoleZero && !blocked) {
        WorldEntity* entity = World::FindEntityById(roleZeroId);
        WorldEntity* actor = entity != nullptr ? Entity::AsActor(entity) : nullptr;
        // An entity that is not an actor skips this test and meets only the gate in
        // HandleImmediately.
        const bool accepted = actor == nullptr || EventEntity::AcceptsRedirect(actor, record->byte);
        if (entity != nullptr && accepted && t_redirectDepth < kMaxRedirectDepth) {
            ++t_redirectDepth;
            HandleImmediately(service, record->NextEventKey(), recentred, *instance, completion, 0);
            --t_redirectDepth;
            // HandleImmediately has taken the completion; clearing it keeps the signal below for
            // the paths where nothing was handed over.
            completion = nullptr;
        } else {
            if (EventRedirectDebug != 0) LogRefusal(record->NextEventKey(), actor);
            if (MembersBound(instance)) TellMembersOfRefusal(instance, notify, roleZeroId);
        }
        // The nested call worked on the same live instance through a copied handle, so a finish it
        // marked is visible here.
        FinishIfDone(instance);
    }
    EventCompletion::Signal(completion, record->rootKey, false);
    if (recentred != values) ResponseRules::ReleaseValues(recentred);
    ProfileScope::End(&profile, profileStart);
}

void EventService::EnqueueResponse(EventService*, WorldEntity* actor, EventInstanceHandle* instance,
                                   uint64_t lineKey, const uint64_t* secondKey, LockedKeyVector* values,
                                   EventCompletion* completion) {
    // A kRequestModeKey value of kRequestModeOne gives 1 and kRequestModeZero gives 0; any other
    // value, or none, gives 2.
    uint8_t mode = 2;
    if (values != nullptr) {
        TypedValue found;
        const uint64_t key = kRequestModeKey;
        if (LockedKeyVector::TryGetValue(values, &key, &found)) {
            const uint64_t word = FirstWord(found);
            mode = word == kRequestModeOne ? 1 : word == kRequestModeZero ? 0 : 2;
        }
    }
    // The participant plays the response the leaf started on the instance, told by the
    // line key and the second key which values name its target and its presenter.
    StartRequest request;
    // The instance's own response entry comes first; 0 there, or a dead instance, falls back to
    // the line key.
    request.key = instance->IsLive() && instance->instance->responseEntry != 0
                      ? instance->instance->responseEntry
                      : lineKey;
    EventInstanceHandle::Copy(&request.instance, *instance);
    request.values = values;
    request.context = completion;
    // The participant receives the line key in priority and the second key in payload; a null
    // second key is replaced by the default one.
    request.priority = lineKey;
    request.payload = secondKey != nullptr ? *secondKey : StartRequest::kDefaultPayloadKey;
    request.mode = mode;
    if (FamilyBEntity* participant = ParticipantOf(actor)) {
        participant->EnqueueResponse(request, nullptr);
    } else {
        EventCompletion::Signal(completion, lineKey, false);
    }
    EventInstanceHandle::Release(&request.instance);
}

ResponseChoice* EventService::SelectResponse(ResponseChoice* out, uint64_t key, LockedKeyVector* values,
                                             bool) {
    *out = ResponseChoice{};
    out->settings = Globals()->defaultSettings;
    const ResponseEntry* kept[EventServiceGlobals::kTableCapacity];
    int32_t keptCount = 0;
    uint32_t total = 0;
    for (int32_t i = 0; i < Globals()->tableCount && keptCount < EventServiceGlobals::kTableCapacity; ++i) {
        const ResponseTable* table = Globals()->responseTables[i];
        const auto* entry = table != nullptr
                                ? static_cast<const ResponseEntry*>(NamedTable::Find(&table->entries, key))
                                : nullptr;
        if (entry == nullptr) continue;
        kept[keptCount++] = entry;
        total += entry->candidateCount;
    }
    // evaluated stays 0 when the entries hold no candidates, so HandleKey treats the key as a leaf
    // rather than as refused.
    if (total == 0) return out;
    out->evaluated = 1;
    static ProfileRecord profile{"SelectResponse"};
    const uint64_t profileStart = ProfileScope::Begin(&profile);
    ZoneRecord zone{"SelectResponse", 0, 0};
    ZoneScope scope = {};
    ZoneScope::Begin(&scope, 0, &zone);
    SelectionContext context;
    ResponseRules::InitSelection(&context);
    LatestUseTime(Get(), &context.time, kept, keptCount);
    const TypedValue* candidates = kept[0]->candidates;
    const void* const* criteria = kept[0]->criteria;
    const ResponsePayload* const* payloads = kept[0]->payloads;
    bool usable = true;
    if (keptCount == 1) {
        if (kept[0]->settings != nullptr) out->settings = *kept[0]->settings;
    } else {
        // Several entries are merged into parallel arrays, where one index names a candidate, its
        // criteria and its payload. With entries of 2 and 3 candidates, at is 2 when the second
        // entry starts, and that entry's middle candidate lands at index 3.
        auto* allCandidates = static_cast<TypedValue*>(TempAlloc(sizeof(TypedValue) * total));
        auto* allCriteria = static_cast<const void**>(TempAlloc(sizeof(void*) * total));
        auto* allPayloads = static_cast<const ResponsePayload**>(TempAlloc(sizeof(void*) * total));
        // If an allocation fails, the index below becomes -1; as evaluated is already set,
        // HandleKey counts the key as refused.
        usable = allCandidates != nullptr && allCriteria != nullptr && allPayloads != nullptr;
        bool copied = false;
        uint32_t at = 0;
        for (int32_t i = 0; usable && i < keptCount; ++i) {
            const ResponseEntry* entry = kept[i];
            for (uint32_t c = 0; c < entry->candidateCount; ++c, ++at) {
                allCandidates[at] = entry->candidates[c];
                allCriteria[at] = entry->criteria != nullptr ? entry->criteria[c] : nullptr;
                allPayloads[at] = entry->payloads != nullptr ? entry->payloads[c] : nullptr;
            }
            if (entry->settings == nullptr) continue;
            out->settings.priority = std::max(out->settings.priority, entry->settings->priority);
            out->settings.secondLevel = std::max(out->settings.secondLevel, entry->settings->secondLevel);
            // The first entry with both settings and candidates replaces the settings whole, and
            // later entries only raise the two levels: priorities 1 and 3 give 3, with the extra
            // roles and last word still those of the first.
            if (!copied && entry->candidateCount > 0) {
                out->settings = *entry->settings;
                copied = true;
            }
        }
        candidates = allCandidates;
        criteria = allCriteria;
        payloads = allPayloads;
    }
    const int32_t index =
        usable ? ResponseRules::SelectBest(ResponseRules::GetStore(), total, criteria, values, &context, 0, 0)
               : -1;
    if (index >= 0) {
        out->chosen = candidates[index];
        out->payload = payloads != nullptr ? payloads[index] : nullptr;
        out->found = 1;
        // A found choice leaves with a priority set, so BuildRecord replaces the parent's priority
        // at each step; the second level can stay unset, and then the parent's holds.
        if (out->settings.priority == kUnsetByte) out->settings.priority = kChosenPriority;
    }
    ZoneScope::End(&scope);
    ProfileScope::End(&profile, profileStart);
    return out;
}

TypedValue* EventService::LatestUseTime(EventService*, TypedValue* out, const ResponseEntry* const* entries,
                                        int32_t count) {
    // Entries stamped in another session do not count: with last uses of 500 and 900 in this
    // session and 1200 in an earlier one, the result is 900. With no entry from this session,
    // kNeverTime is written out.
    GameTime latest = kNeverTime;
    for (int32_t i = 0; i < count; ++i) {
        const ResponseEntry* entry = entries[i];
        if (entry == nullptr || entry->session != CurrentEventSession()) continue;
        latest = std::max<GameTime>(latest, entry->lastUse);
    }
    *out = TypedValue::MakeKey(static_cast<uint64_t>(latest), 8);
    return out;
}

void EventService::StampResponse(EventService*, uint64_t key) {
    const GameTime now = GetFrameTime();
    // The key is stamped in each table that has it, because SelectResponse pools the entries of
    // several tables and looks for the latest use among them.
    for (int32_t i = 0; i < Globals()->tableCount; ++i) {
        const ResponseTable* table = Globals()->responseTables[i];
        auto* entry =
            table != nullptr ? static_cast<ResponseEntry*>(NamedTable::Find(&table->entries, key)) : nullptr;
        if (entry == nullptr) continue;
        entry->session = CurrentEventSession();
        entry->lastUse = now;
    }
}

void EventService::BindInstanceRoles(EventService*, EventInstanceHandle* instance,
                                     const ResponseSettings* settings, LockedKeyVector* values) {
    if (!instance->IsLive()) return;
    // The tracked role keys are rebuilt before members are set from the values, and CommitRoles
    // comes last, once all of them are in.
    EventInstance::ClearRoleKeys(instance);
    EventInstance::TrackRoleKey(instance, kEventRoleKeys[0]);
    if (const EventInstanceTemplate* pattern = EventInstance::GetTemplate(instance);
        pattern != nullptr && pattern->nextEventKey != 0)
        EventInstance::TrackRoleKey(instance, pattern->roleKey);
    const ExtraRoleKeys* extra = settings != nullptr ? settings->extraRoles : nullptr;
    for (int32_t i = 0; HasWord(extra) && i < extra->count; ++i)
        if (extra->keys[i] != 0) EventInstance::TrackRoleKey(instance, extra->keys[i]);
    if (values != nullptr) {
        // Held shared so that no writer changes the items during the walk; keys that are not event
        // roles are passed over.
        values->lock.LockShared();
        for (uint64_t i = 0; i < values->vector.count; ++i) {
            const KeyedValue& record = values->vector.items[i];
            if (EventContext::RoleIndexOf(record.key) >= 0)
                EventInstance::SetRoleMember(instance, FirstWord(record.value), record.key);
        }
        values->lock.UnlockShared();
    }
    EventInstance::CommitRoles(instance);
}

void EventService::BindInstanceRolesIfUnbound(EventService* service, EventInstanceHandle* instance,
                                              LockedKeyVector* values, const ResponseSettings* settings) {
    // The first binding holds: a later leaf on a redirected instance keeps the members already
    // set, which the membership test in RedirectToRole depends on.
    if (MembersBound(instance)) return;
    BindInstanceRoles(service, instance, settings, values);
}

void EventService::EndInstance(EventService*, EventInstanceHandle* instance) {
    if (!instance->IsLive()) return;
    // Unlike FinishIfDone, this does not wait for the finished flag.
    if (EventInstance::MemberCount(instance) > 0) DetachMembers(instance);
    if (EventShutDownSwitch == 0) EventInstance::End(instance);
}

bool EventService::AttachInstanceToRoles(EventService*, EventInstanceHandle* instance,
                                         LockedKeyVector* values, WorldEntity* entity) {
    if (!instance->IsLive()) return false;
    // Kind 26 forces a participant for entities that are otherwise excluded from events.
    const bool forced = EventInstance::GetKind(instance) == 26;
    if (values != nullptr) {
        for (int32_t role = 0; role < kEventRoleCount; ++role) {
            if (!EventInstance::TracksRoleKey(instance, kEventRoleKeys[role])) continue;
            WorldEntity* member = LockedKeyVector::GetRoleEntity(role, values);
            if (FamilyBEntity* handler =
                    member != nullptr ? GetEntityRequestHandler(member, forced) : nullptr)
                handler->SetInstance(*instance);
        }
        // entity is looked at only when values is null. True means that the instance was live, not
        // that a participant was found.
        return true;
    }
    if (FamilyBEntity* handler = entity != nullptr ? GetEntityRequestHandler(entity, forced) : nullptr)
        handler->SetInstance(*instance);
    return true;
}

uint64_t EventService::GetCurrentInstanceId() {
    // Reads 0 when the event handled last got no live instance.
    return Globals()->currentInstanceId;
}

void* EventService::GetCurrentInstanceData() {
    return Globals()->currentInstanceData;
}
