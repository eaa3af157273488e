/*
 * Hands out a coordinator's group roles and slots and carries group alerts from posting to
 * delivery. Roles, limits, targets and seats live in small fixed arrays inside the coordinator,
 * searched by key and member handle; when an array is full the call that would add to it fails.
 * The order of the holdings is what numbers the holders, so removal closes the gap without
 * reordering. Targets are stored apart from the holdings, so a member can be given one before it
 * takes the role. No lock is taken here.
 */
#include "knowledge/actor_coordinator.h"

#include "character/character_fwd.h"
#include "engine/world/entity_now.h"
#include "knowledge/entries/knowledge_entry_base.h"

namespace {

// Roles whose ranking scores a member by its primary knowledge record: without one the member
// is no candidate, so the group never wants it there (engaging the tracked entity, the first
// hold, group cover).
constexpr uint64_t kRolesScoredByPrimaryRecord[] = {0x150d50340ed615b9, 0x4f8b891466d52a93,
                                                    0xcefe7301d3f21707};

// For a role outside the list anyone passes. For a listed one the member must be a character with
// a primary record, so other entities are refused.
bool IsCandidate(const WorldEntity* member, uint64_t key) {
    for (uint64_t scored : kRolesScoredByPrimaryRecord) {
        if (scored != key) continue;
        const Character* character = CastToCharacter(member);
        return character != nullptr && PrimaryKnowledgeRecordOf(character) != nullptr;
    }
    return true;
}

bool Holds(const CoordinatorRoles::Holding& holding, const EntityHandle& member, uint64_t key) {
    return holding.key == key && holding.member == member;
}

// A role without a limit entry admits one holder, so only roles that admit more need SetRoleLimit.
int32_t LimitOf(const CoordinatorRoles& roles, uint64_t key) {
    for (int32_t i = 0; i < roles.limitCount; ++i)
        if (roles.limits[i].key == key) return roles.limits[i].holders;
    return 1;
}

}  // namespace

bool ActorCoordinator::HasRole(const ActorCoordinator* coordinator, const WorldEntity* member, uint64_t key) {
    return GetRoleNumber(coordinator, member, key) != -1;
}

// Holding is tested before candidacy, so a holder stays wanted even after its primary record is
// gone. Anyone else must be a candidate and find room.
bool ActorCoordinator::IsRoleWanted(const ActorCoordinator* coordinator, const WorldEntity* member,
                                    uint64_t key) {
    if (HasRole(coordinator, member, key)) return true;
    return IsCandidate(member, key) && !IsRoleBlocked(coordinator, member, key);
}

// The question is whether this member is kept out, not whether the role is full: with a limit of 2
// and two holders, a third member is blocked while the two holders are not.
bool ActorCoordinator::IsRoleBlocked(const ActorCoordinator* coordinator, const WorldEntity* member,
                                     uint64_t key) {
    if (HasRole(coordinator, member, key)) return false;
    return CountRoleHolders(coordinator, key) >= LimitOf(coordinator->roles, key);
}

bool ActorCoordinator::TakeRole(ActorCoordinator* coordinator, const WorldEntity* member, uint64_t key,
                                int32_t /*flag*/) {
    if (member == nullptr) return false;
    // Taking a role twice succeeds without a second holding. That keeps a member at one holding
    // per role and leaves its start time and number alone.
    if (HasRole(coordinator, member, key)) return true;
    CoordinatorRoles& roles = coordinator->roles;
    // Two bounds apply: the role's own limit and the 32 holdings shared by all roles. Candidacy is
    // not tested here; that is IsRoleWanted's part.
    if (IsRoleBlocked(coordinator, member, key) || roles.count >= CoordinatorRoles::kCapacity) return false;
    // The time comes from the member's clock, the same one GetRoleElapsed later subtracts it from.
    roles.holdings[roles.count++] = CoordinatorRoles::Holding{key, member->GetHandle(), NowOf(member)};
    return true;
}

void ActorCoordinator::DropRole(ActorCoordinator* coordinator, const WorldEntity* member, uint64_t key) {
    if (member == nullptr) return;
    CoordinatorRoles& roles = coordinator->roles;
    const EntityHandle handle = member->GetHandle();
    for (int32_t i = 0; i < roles.count; ++i) {
        if (!Holds(roles.holdings[i], handle, key)) continue;
        // Later holders move up one place and keep their order.
        for (int32_t j = i + 1; j < roles.count; ++j) roles.holdings[j - 1] = roles.holdings[j];
        --roles.count;
        // One removal is enough, as TakeRole adds no second holding for the same member and key.
        return;
    }
}

// Counts the holdings of this key up to the member's own: with (A, x), (B, y), (A, z) in the
// array, z is number 2 of A and y number 1 of B. Numbers are not fixed: once x drops A, z becomes
// number 1. A null argument or a member without the role gives -1, which is what HasRole tests
// for.
int32_t ActorCoordinator::GetRoleNumber(const ActorCoordinator* coordinator, const WorldEntity* member,
                                        uint64_t key) {
    if (coordinator == nullptr || member == nullptr) return -1;
    const CoordinatorRoles& roles = coordinator->roles;
    const EntityHandle handle = member->GetHandle();
    int32_t number = 0;
    for (int32_t i = 0; i < roles.count; ++i) {
        if (roles.holdings[i].key != key) continue;
        ++number;
        if (roles.holdings[i].member == handle) return number;
    }
    return -1;
}

int32_t ActorCoordinator::CountRoleHolders(const ActorCoordinator* coordinator, uint64_t key) {
    int32_t holders = 0;
    for (int32_t i = 0; i < coordinator->roles.count; ++i)
        if (coordinator->roles.holdings[i].key == key) ++holders;
    return holders;
}

bool ActorCoordinator::SetRoleLimit(ActorCoordinator* coordinator, uint64_t key, int32_t holders) {
    CoordinatorRoles& roles = coordinator->roles;
    // Zero and negative limits become 1, so a role cannot be closed through its limit.
    const int32_t limit = holders < 1 ? 1 : holders;
    for (int32_t i = 0; i < roles.limitCount; ++i) {
        if (roles.limits[i].key != key) continue;
        // Lowering a limit removes nobody. Going from 3 to 1 with three holders, a newcomer gets
        // in only once all three are gone.
        roles.limits[i].holders = limit;
        return true;
    }
    if (roles.limitCount >= CoordinatorRoles::kLimitCapacity) return false;
    roles.limits[roles.limitCount++] = CoordinatorRoles::Limit{key, limit};
    return true;
}

// Drops the holders of this one role whose entity no longer resolves; holdings of other roles are
// kept without being checked. Until this runs, a holder that is gone still counts against the
// limit and in the numbering.
void ActorCoordinator::RefreshRole(ActorCoordinator* coordinator, uint64_t key) {
    CoordinatorRoles& roles = coordinator->roles;
    int32_t kept = 0;
    for (int32_t i = 0; i < roles.count; ++i) {
        const CoordinatorRoles::Holding& holding = roles.holdings[i];
        if (holding.key == key && holding.member.Resolve() == nullptr) continue;
        // kept never passes i, so the copy lands on a place already read and the order of the
        // holders survives.
        roles.holdings[kept++] = holding;
    }
    roles.count = kept;
}

namespace {

EntityHandle* Read(const EntityHandle& held, EntityHandle* out, int32_t touch) {
    *out = held;
    // Resolving is done for the touch alone: its result is dropped, and out keeps the handle even
    // if nothing resolves.
    if (touch != 0) held.ResolveAndTouch();
    return out;
}

// Serves the const readers as well as SetMemberRoleTarget, which writes through the result; hence
// the const_cast below. The pointer leads into the coordinator's own array.
CoordinatorRoles::MemberTarget* FindMemberTarget(const ActorCoordinator* coordinator,
                                                 const WorldEntity* member, uint64_t key) {
    if (coordinator == nullptr || member == nullptr) return nullptr;
    auto& roles = const_cast<CoordinatorRoles&>(coordinator->roles);
    const EntityHandle handle = member->GetHandle();
    for (int32_t i = 0; i < roles.memberTargetCount; ++i)
        if (roles.memberTargets[i].key == key && roles.memberTargets[i].member == handle)
            return &roles.memberTargets[i];
    return nullptr;
}

}  // namespace

EntityHandle* ActorCoordinator::GetRoleTarget(const ActorCoordinator* coordinator, uint64_t key,
                                              EntityHandle* out, int32_t touch) {
    *out = EntityHandle{};
    // out has been emptied already, so a null coordinator and a role without a target both answer
    // with an empty handle.
    if (coordinator == nullptr) return out;
    const CoordinatorRoles& roles = coordinator->roles;
    for (int32_t i = 0; i < roles.targetCount; ++i)
        if (roles.targets[i].key == key) return Read(roles.targets[i].target, out, touch);
    return out;
}

EntityHandle* ActorCoordinator::GetMemberRoleTarget(const ActorCoordinator* coordinator,
                                                    const WorldEntity* member, uint64_t key,
                                                    EntityHandle* out, int32_t touch) {
    const CoordinatorRoles::MemberTarget* assigned = FindMemberTarget(coordinator, member, key);
    if (assigned == nullptr) {
        *out = EntityHandle{};
        return out;
    }
    return Read(assigned->target, out, touch);
}

// False when nothing was assigned as well as when the assignment is not yet confirmed.
bool ActorCoordinator::IsRoleConfirmed(const ActorCoordinator* coordinator, const WorldEntity* member,
                                       uint64_t key) {
    const CoordinatorRoles::MemberTarget* assigned = FindMemberTarget(coordinator, member, key);
    return assigned != nullptr && assigned->confirmed != 0;
}

bool ActorCoordinator::SetRoleTarget(ActorCoordinator* coordinator, uint64_t key,
                                     const EntityHandle& target) {
    CoordinatorRoles& roles = coordinator->roles;
    for (int32_t i = 0; i < roles.targetCount; ++i) {
        if (roles.targets[i].key != key) continue;
        roles.targets[i].target = target;
        return true;
    }
    // Replacing the target of a known role still works when the table is full; only a 17th role is
    // refused.
    if (roles.targetCount >= CoordinatorRoles::kLimitCapacity) return false;
    roles.targets[roles.targetCount++] = CoordinatorRoles::Target{key, target};
    return true;
}

bool ActorCoordinator::SetMemberRoleTarget(ActorCoordinator* coordinator, const WorldEntity* member,
                                           uint64_t key, const EntityHandle& target, bool confirmed) {
    if (member == nullptr) return false;
    const uint8_t flag = confirmed ? 1 : 0;
    // A second assignment for the same member and role overwrites target and confirmation
    // together, so confirming an assignment means passing its target again.
    if (CoordinatorRoles::MemberTarget* assigned = FindMemberTarget(coordinator, member, key)) {
        assigned->target = target;
        assigned->confirmed = flag;
        return true;
    }
    CoordinatorRoles& roles = coordinator->roles;
    if (roles.memberTargetCount >= CoordinatorRoles::kCapacity) return false;
    roles.memberTargets[roles.memberTargetCount++] =
        CoordinatorRoles::MemberTarget{key, member->GetHandle(), target, flag};
    return true;
}

GameTime* ActorCoordinator::GetRoleElapsed(const ActorCoordinator* coordinator, const WorldEntity* member,
                                           uint64_t key, GameTime* out) {
    *out = member != nullptr ? NowOf(member) - kNeverTime : 0;
    // Without a holding the answer is the time since kNeverTime on the member's clock; without a
    // member it is 0.
    if (coordinator == nullptr || member == nullptr) return out;
    const EntityHandle handle = member->GetHandle();
    for (int32_t i = 0; i < coordinator->roles.count; ++i) {
        const CoordinatorRoles::Holding& holding = coordinator->roles.holdings[i];
        if (Holds(holding, handle, key)) *out = NowOf(member) - holding.since;
    }
    return out;
}

int32_t ActorCoordinator::GetMemberNumber(const ActorCoordinator* coordinator, const WorldEntity* member) {
    if (coordinator == nullptr || member == nullptr) return -1;
    const uint16_t index = MemberSet::IndexOf(&coordinator->members, member);
    // The set's marker for a missing member becomes -1, the same answer as for a null argument.
    return index == MemberSet::kNoIndex ? -1 : index;
}

bool ActorCoordinator::JoinSlot(ActorCoordinator* coordinator, const EntityHandle& member, uint64_t key,
                                int32_t number, int32_t /*mode*/, int32_t out[3]) {
    CoordinatorRoles& roles = coordinator->roles;
    int32_t place = 0;
    int32_t count = 0;
    for (int32_t i = 0; i < roles.seatCount; ++i) {
        if (roles.seats[i].key != key) continue;
        ++count;
        // place is the member's position among the seats of this key, counted from 1; 0 means it
        // has no seat yet.
        if (roles.seats[i].member == member) place = count;
    }
    bool joined = place != 0;
    // A newcomer goes to the end: with two seats of this key taken it gets place 3, and out
    // becomes {3, 3, number}. With all 32 seats in use the place stays 0 and the call returns
    // false, though the count is still reported.
    if (!joined && roles.seatCount < CoordinatorRoles::kCapacity) {
        roles.seats[roles.seatCount++] = CoordinatorRoles::Seat{key, member, number};
        place = ++count;
        joined = true;
    }
    out[0] = count;
    out[1] = place;
    out[2] = number;
    return joined;
}

void ActorCoordinator::LeaveSlot(ActorCoordinator* coordinator, const EntityHandle& member, uint64_t key,
                                 int32_t out[3]) {
    CoordinatorRoles& roles = coordinator->roles;
    int32_t kept = 0;
    int32_t count = 0;
    for (int32_t i = 0; i < roles.seatCount; ++i) {
        const CoordinatorRoles::Seat& seat = roles.seats[i];
        // Seats of this key behind the removed one move up, so the places of their members drop by
        // one. If the member has no seat, nothing changes and out still reports the count.
        if (seat.key == key && seat.member == member) continue;
        if (seat.key == key) ++count;
        roles.seats[kept++] = seat;
    }
    roles.seatCount = kept;
    out[0] = count;
    out[1] = 0;
    out[2] = 0;
}

int32_t ActorCoordinator::CountSlot(const ActorCoordinator* coordinator, uint64_t key, int32_t out[4]) {
    int32_t count = 0;
    int32_t lowest = -1;
    int32_t highest = -1;
    int32_t gone = 0;
    for (int32_t i = 0; i < coordinator->roles.seatCount; ++i) {
        const CoordinatorRoles::Seat& seat = coordinator->roles.seats[i];
        if (seat.key != key) continue;
        // Seats whose member no longer resolves are counted apart and stay out of the number
        // range: seats numbered 4 and 2 plus one that is gone give out {2, 2, 4, 1}. With nobody
        // present both ends of the range stay -1.
        if (seat.member.Resolve() == nullptr) {
            ++gone;
            continue;
        }
        ++count;
        if (lowest == -1 || seat.number < lowest) lowest = seat.number;
        if (seat.number > highest) highest = seat.number;
    }
    out[0] = count;
    out[1] = lowest;
    out[2] = highest;
    out[3] = gone;
    return count;
}

bool ActorCoordinator::PostAlert(GroupAlert* alert, const WorldEntity* character,
                                 const KnowledgeEntryBase* record, GroupAlertCallback callback, void* context,
                                 bool forced) {
    if (character == nullptr || record == nullptr) return false;
    // An alert record holds one alert at a time; a pending one is overwritten, callback included,
    // only when forced.
    if (alert->pending != 0 && !forced) return false;
    EntityHandle subject;
    record->GetSubjectHandle(&subject);
    if (!subject.IsValid()) return false;
    alert->request = GroupAlertRequest{character->GetHandle(), subject};
    alert->callback = callback;
    alert->context = context;
    // The character's own clock is preferred and the entity clock stands in. DeliverAlert compares
    // its frame with this one, so both must count the same frames.
    alert->postFrame = character->clock != nullptr ? character->clock->frame : GetEntityClock()->frame;
    alert->pending = 1;
    return true;
}

void ActorCoordinator::DeliverAlert(GroupAlert* alert, uint64_t frame) {
    // Delivery needs a strictly later frame: posted in frame 10, an alert waits through 10 and
    // goes out at 11 or after.
    if (alert->pending == 0 || frame <= alert->postFrame) return;
    // The flag is cleared and the request copied before the callback runs. A callback that posts a
    // new alert is then not refused, its alert is not wiped afterwards, and the request it is
    // reading does not change.
    alert->pending = 0;
    const GroupAlertRequest request = alert->request;
    if (alert->callback != nullptr) alert->callback(alert->context, !request.subject.IsValid(), &request);
}

// Holdings keep the order in which they were taken, so the first match is holder number 1. The
// handle is returned unresolved and may name an entity that is gone.
EntityHandle ActorCoordinator::GetKeyHolder(const ActorCoordinator* coordinator, uint64_t key) {
    for (int32_t i = 0; i < coordinator->roles.count; ++i)
        if (coordinator->roles.holdings[i].key == key) return coordinator->roles.holdings[i].member;
    return EntityHandle{};
}

// Membership is decided by comparing handles; nothing is resolved, so a member whose entity is
// gone still matches its own handle.
bool ActorCoordinator::AllowsMember(const ActorCoordinator* coordinator, const WorldEntity* character) {
    if (character == nullptr) return false;
    const EntityHandle handle = character->GetHandle();
    MemberSet::Iterator end = MemberSet::End(&coordinator->members);
    for (MemberSet::Iterator h = MemberSet::Begin(&coordinator->members); h != end; ++h)
        if (*h == handle) return true;
    return false;
}
