// The character's own snapshot: made at spawn with the lists its situation block points to,
// prepared and written once a frame by the engine's entity tick.

#include <new>

#include "character/class/character.h"
#include "character/class/character_records.h"
#include "character/class/character_snapshot.h"
#include "character/class/character_snapshot_writer.h"
#include "engine/memory/memory.h"
#include "engine/navigation/point_sequence.h"
#include "tasks/situation_record.h"
#include "world/snapshot_situation.h"

void Character::WriteSnapshot(AttachedState* snapshot) const {
    CharacterBase::WriteSnapshot(snapshot);
    // Other characters' situation writers read the team beside the base stage's transform.
    if (CharacterSnapshot* own = CharacterSnapshot::Cast(snapshot)) own->team = team;
    WriteSnapshotSituation(this, snapshot);
    // An attached object of another class takes only the stages below.
    if (CharacterSnapshot* own = CharacterSnapshot::Cast(snapshot)) WriteCharacterSnapshotMembers(this, own);
}

bool Character::FillSituationRecord(SituationRecord* out) const {
    if (situationRecord == nullptr) return false;
    *out = *situationRecord;
    return true;
}

Vec4 Character::GetPathPoint(const Character* character) {
    const PointSequence* path = character->GetMovementPath();
    if (path == nullptr || path->count == 0) return kDefaultVector;
    Vec4 point;
    path->GetPoint(path->count - 1, &point);
    return point;
}

void Character::CreateOwnedSnapshot(Character* character) {
    if (character->attachedState != nullptr || character->ownedSnapshot != nullptr) return;
    auto* snapshot = static_cast<CharacterSnapshot*>(
        CharacterSnapshot::Create(static_cast<WorldEntity*>(character), nullptr));
    void* lists = MemAlloc(sizeof(SnapshotLists));
    if (snapshot == nullptr || lists == nullptr) {
        // Without both there is no snapshot: nothing is half made.
        if (lists != nullptr) MemFree(lists, sizeof(SnapshotLists));
        if (snapshot != nullptr) ReleaseSnapshot(snapshot);
        return;
    }
    character->ownedSnapshot = snapshot;
    character->snapshotLists = new (lists) SnapshotLists{};
    character->attachedState = snapshot;
}

void Character::ReleaseSnapshot(CharacterSnapshot* snapshot) {
    snapshot->~CharacterSnapshot();
    MemFree(snapshot, sizeof(CharacterSnapshot));
}

void Character::ReleaseOwnedSnapshot(Character* character) {
    if (character->attachedState == character->ownedSnapshot) character->attachedState = nullptr;
    if (character->ownedSnapshot != nullptr) ReleaseSnapshot(character->ownedSnapshot);
    if (character->snapshotLists != nullptr) MemFree(character->snapshotLists, sizeof(SnapshotLists));
    character->ownedSnapshot = nullptr;
    character->snapshotLists = nullptr;
}

void Character::WriteFrameSnapshot(Character* character) {
    AttachedState* state = character->attachedState;
    if (state == nullptr) return;
    if (CharacterSnapshot* snapshot = CharacterSnapshot::Cast(state)) PrepareSnapshot(character, snapshot);
    character->WriteSnapshot(state);
}

void Character::PrepareSnapshot(Character* character, CharacterSnapshot* snapshot) {
    // The writers only set these bits; each frame starts them clear.
    snapshot->pointMaskA = 0;
    snapshot->pointMaskB = 0;
    snapshot->pointMaskC = 0;
    snapshot->statusBits = 0;
    snapshot->allyIsPlayer[0] = snapshot->allyIsPlayer[1] = 0;
    snapshot->goalFlags = 0;
    snapshot->linkFlags = 0;
    SnapshotLists* lists = character->snapshotLists;
    if (lists == nullptr) return;
    snapshot->listCapacity = SnapshotLists::kCapacity;
    snapshot->threats = lists->threats;
    snapshot->allyPositions = lists->allyPositions;
    snapshot->allyPoints = lists->allyPoints;
}
