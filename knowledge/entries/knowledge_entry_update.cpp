// An entry's per-tick update and the switches that forget or force a level.

#include "character/character_fwd.h"
#include "character/variants/character_variants.h"
#include "engine/actors/subject_queue.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/awareness_states.h"
#include "knowledge/entries/knowledge_entry.h"
#include "knowledge/entries/knowledge_time.h"
#include "knowledge/events/event_post.h"

namespace {

// Still subjects: seen within this window, and not farther than this from where it was.
constexpr GameTime kStillWindow = Units(600);
constexpr float kStillDistance = 1.0f;
// A tracked tagged entity this near the entry's position makes the owner forget it.
constexpr float kNearPointDistance = 2.0f;
constexpr GameTime kForgetAge = Units(30);
constexpr uint8_t kClassFlag = 1u << 1;

}  // namespace

// Returns a pointer into the owner's knowledge, not a copy, so it must not be kept longer than
// that knowledge lives. Null means that no override is set or that there is no owner to ask.
const float* KnowledgeEntry::MeterCap() const {
    const Character* owner = Character::Cast(Owner.Resolve());
    const ActorKnowledge* knowledge = owner != nullptr ? owner->knowledge : nullptr;
    return knowledge != nullptr && knowledge->OverrideASet != 0 ? &knowledge->OverrideA : nullptr;
}

void KnowledgeEntry::Update() {
    // Runner is synced before the state is read, and again after the state's own update, so that
    // the tests further down work on the state that update left.
    SyncRunner();
    Flags1 = static_cast<uint8_t>((Flags1 & ~kF1CanEngage) | (CanEngage() ? kF1CanEngage : 0));
    if (AwarenessState* state = CurrentState()) state->Update();
    const GameTime now = Now();
    SightLevelStamps[SightLevel] = now;
    PrevSightLevel = SightLevel;
    HearLevelStamps[HearLevel] = now;
    PrevHearLevel = HearLevel;
    // Cleared only after it has been stamped and copied to PrevHearLevel, so hearing has to be
    // reported anew for each update. SightLevel is not cleared here.
    HearLevel = 0;
    SyncRunner();
    const int32_t category = ReactionCategory();
    if (category >= 0 && category < 3) CategoryStamps[category] = now;

    if (!StateTestA() || Kind != 7) {
        Perception.flags &= ~PerceptionRecord::kStill;
    } else {
        GameTime stamp;
        // Inside the window the flag is set without a distance check. After it the flag is only
        // ever removed, once the subject is more than 1.0 from its last known position; if the
        // subject cannot be resolved, the flag stays as it was.
        if (now - *StampC(&stamp) < kStillWindow) {
            Perception.flags |= PerceptionRecord::kStill;
        } else if (const WorldEntity* subject = Perception.subjectHandle.Resolve()) {
            if (Distance3(Perception.lastPosition.transform.position, subject->transform.position) >
                kStillDistance)
                Perception.flags &= ~PerceptionRecord::kStill;
        }
    }
    // Computed again because the state's update may have changed the answer. It must stay ahead of
    // Forget, which clears the bit.
    Flags1 = static_cast<uint8_t>((Flags1 & ~kF1CanEngage) | (CanEngage() ? kF1CanEngage : 0));
    if (ShouldForget()) Forget(now);
    // Runs after Forget so that the level it stores and reports includes a switch made there.
    PostUpdate();
    Flags0 |= kF0Resync;
    EngagementClaim::Update(&Claim, this);
}

// Only threats are forgotten. An owner without a registry entry forgets at once, and past that
// test the later use of the entry relies on it being present. Modes other than 1 can also forget
// through the nearby tagged entity, but go no further.
bool KnowledgeEntry::ShouldForget() {
    if (!IsThreat()) return false;
    Character* owner = ResolveOwner();
    if (owner == nullptr || (owner->flags & kClassFlag) != 0) return false;
    if (Character::GetRegistryEntry(owner) == nullptr) return true;
    const Vec4 position = Perception.lastPosition.transform.position;
    if (HasPosition() && CharacterVariantE::CastAny(owner) == nullptr &&
        Character::IsTrackedTaggedEntityNearPoint(owner, position, kNearPointDistance))
        return true;
    if (GetMode() != 1) return false;
    if (StateTestB() && !StateTestF()) {
        if (!Character::NavTestPoint(owner, position, 0)) return true;
        const Character* subject = SubjectActor();
        if (subject != nullptr && Character::IsKnowledgeSetFlag1(subject)) return true;
    }
    if (!StateTestF() || !StateTestD() || Kind != 12 || IsHolding()) return false;
    GameTime age;
    TimeSince(&age);
    const EventPost* post = Character::GetRegistryEntry(owner);
    GameTime disengaged;
    EventPost::ElapsedSinceDisengaged(post, &disengaged);
    // Both limits must hold: the owner disengaged more recently than the entry's age, and that age
    // is over kForgetAge. Disengaged 35 units ago at age 40 forgets; 50 units ago at age 40, or
    // any age up to 30, does not.
    return disengaged < age && age > kForgetAge;
}

void KnowledgeEntry::Forget(GameTime time, std::source_location loc) {
    Flags1 &= static_cast<uint8_t>(~kF1CanEngage);
    if (Kind == 7 && GetMode() != 1) {
        if (StateTestD() || StateTestC()) return;
        if (GetMode() == 3) (void)StateTestB();
    } else if (Kind == 12) {
        // Kind 12 hands its subject to the queue and keeps its level; only the engage bit has been
        // cleared by then.
        SubjectQueue::Post(Perception.subjectHandle);
        return;
    }
    LevelSince = Later(LevelSince, time);
    // The usual target is level 0. Outside mode 1, an entry that ignores distance goes to 4
    // instead, unless StateTestH holds without an alert, in which case its level is left alone.
    int32_t target = 0;
    if (GetMode() != 1 && IgnoresDistance()) {
        if (StateTestH() && !IsAlerted()) return;
        target = 4;
    }
    SwitchToLevel(target, loc);
    SyncRunner();
}

void KnowledgeEntry::ForceLevel4(GameTime time, std::source_location loc) {
    const AwarenessState* state = CurrentState();
    // Already being at the level returns before LevelSince is touched, so repeated calls do not
    // move its start. ForceLevel3 does the same.
    if (state != nullptr && state->GetLevel() == 4) return;
    LevelSince = Later(LevelSince, time);
    SwitchToLevel(4, loc);
    SyncRunner();
}

void KnowledgeEntry::ForceLevel3(GameTime time, std::source_location loc) {
    const AwarenessState* state = CurrentState();
    if (state != nullptr && state->GetLevel() == 3) return;
    LevelSince = Later(LevelSince, time);
    SwitchToLevel(3, loc);
    SyncRunner();
}
