/*
 * Resolves option ids through a fixed table to an option byte or to one global flag, then reads or
 * writes that place. Single switches go through UnlockState::SetOption, which checks unlocks and
 * clears exclusive partners, while resets write zeros directly. UpdateOptionSuspension joins the
 * two: it stores the active options as bits by unlock-list position, resets them while play is not
 * allowed and later switches them back on through SetOption. Option records and side parameters
 * work on the two keyed parameter tables instead.
 */
#include "options/game_options.h"

#include <cstdio>

#include "engine/core/option_hooks.h"
#include "engine/data/profile_store.h"
#include "engine/world/messages.h"
#include "engine/world/typed_components.h"
#include "engine/world/world.h"
#include "options/options_services.h"
#include "options/parameter_table.h"
#include "options/unlock_state.h"

uint8_t WorldOptionFlag = 0;

namespace {

// Marks the entry whose value is WorldOptionFlag; ByteOf, WriteByte and SetOption test for it
// before they use the number as an option byte index.
constexpr int32_t kWorldByte = -1;
constexpr uint64_t kWorldOptionEvent = 0x6b2445c56757c8d7;
// The entity whose component is told of every change of the world option, and that component.
constexpr uint64_t kWorldOptionListenerName = 0xb79548aa8a35c611;
constexpr uint64_t kWorldOptionListenerComponent = 0x7d043ba4b77c558b;
constexpr uint64_t kOption0 = 0x0de028e6eef09841;
constexpr uint64_t kOption1 = 0x88a75ffa5deb5872;
constexpr int32_t kProfileBusyState = 3;

struct OptionEntry {
    uint64_t id;
    int32_t byte;      // option byte index, kExtraOptionByte, or kWorldByte
    uint64_t partner;  // the other option of an exclusive pair, 0 for none
};

// Partners must name each other, because SetOption follows only the link of the option being
// switched on: bytes 5 and 6 form one pair, 7 and 8 the other.
constexpr OptionEntry kOptions[] = {
    {0x0de028e6eef09841, 0, 0},
    {0x88a75ffa5deb5872, 1, 0},
    {0xd2211b5aefb89fea, 2, 0},
    {0x5730ccd1ec676246, 3, 0},
    {0x375c91627b7a7030, 5, 0x7da30c17096025bc},
    {0x7da30c17096025bc, 6, 0x375c91627b7a7030},
    {0x8d55ea697aea6aad, 7, 0xba1bc568fc1611ad},
    {0xba1bc568fc1611ad, 8, 0x8d55ea697aea6aad},
    {0x8af98bf71a6f6cda, 9, 0},
    {0x96986d5eb1c0d31c, 10, 0},
    {0xfa745ca293e00e51, 12, 0},
    {0xd905a02ff3d82974, 13, 0},
    {0x4bd599e9a46dfdcd, kExtraOptionByte, 0},
    {kWorldOptionId, kWorldByte, 0},
};

// A reset walks these byte indexes and not kOptions, so an option added to that table must be
// added here too, or a reset leaves it on.
constexpr int32_t kAllResetOrder[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, kExtraOptionByte, 13, kWorldByte, 12, 9, 10};
constexpr int32_t kSecondaryResetOrder[] = {2, 3, 4, kExtraOptionByte, 13, kWorldByte, 12, 9, 10};

const OptionEntry* Find(uint64_t id) {
    for (const OptionEntry& entry : kOptions) {
        if (entry.id == id) return &entry;
    }
    return nullptr;
}

uint8_t ByteOf(const OptionEntry& entry) {
    return entry.byte == kWorldByte ? WorldOptionFlag : OptionsAsk::OptionByte(entry.byte);
}

// Writes without the unlock check, the partner handling or the NotifyOptionChanged calls that
// SetOption adds.
void WriteByte(int32_t byte, uint8_t value) {
    if (byte == kWorldByte) {
        WorldOptionFlag = value;  // a reset stores it without the world refresh
        return;
    }
    OptionsAsk::SetOptionByte(byte, value);
}

bool SetWorldOption(uint8_t value) {
    // The flag is stored before the refresh and the notifications, so anything they run that asks
    // GetNamedGameFlag already gets the new value.
    WorldOptionFlag = value;
    ApplyWorldOption(0);
    NotifyOptionChanged(kOptionNotifyKeys[1]);
    WorldEntity* listener = World::FindEntityByName(kWorldOptionListenerName);
    if (TypedComponent* component = Entity::FindComponentOfType(listener, kWorldOptionListenerComponent))
        SendComponentSignal(component, kWorldOptionEvent, MakeComponentIdentity(component));
    EventQueue::PostNamed(GetGlobalMessageQueue(), kWorldOptionEvent);
    return true;
}

template <size_t N>
void ResetInOrder(const int32_t (&order)[N]) {
    for (int32_t byte : order) WriteByte(byte, 0);
}

// Calls `visit(position, entry)` for every entry of the option unlock list.
template <typename Visit>
void ForEachListedOption(Visit visit) {
    const OptionUnlockList* list = GetOptionUnlockList();
    for (uint32_t i = 0; list != nullptr && i < list->count; ++i) {
        // A null entry is skipped but still uses up its position, so later entries do not shift.
        if (list->entries[i] != nullptr) visit(static_cast<int32_t>(i), *list->entries[i]);
    }
}

// Builds one bit per listed option that is on: with the entries at positions 0 and 3 on, the
// result is 1 | 8 = 9. Positions from 64 up are left out, since the word has no bit for them and
// shifting that far is undefined.
uint64_t ActiveOptionBits() {
    uint64_t bits = 0;
    ForEachListedOption([&](int32_t position, const OptionUnlockEntry& entry) {
        if (position < 64 && GetNamedGameFlag(entry.key) != 0) bits |= uint64_t{1} << position;
    });
    return bits;
}

uint64_t SideKeyA(int32_t side) {
    return side == 0 ? kSideParameter0 : kSideParameter1;
}

uint64_t SideKeyB(int32_t kind, int32_t side) {
    if (kind == 3) return side == 0 ? 0x226cdcf298320a8c : 0x70ba08b56a9b22dd;
    return side == 0 ? 0xe2894bc89a31fefb : 0x6f9e0b5e4629587b;
}

}  // namespace

uint8_t GetNamedGameFlag(uint64_t id) {
    const OptionEntry* entry = Find(id);
    return entry != nullptr ? ByteOf(*entry) : 0;
}

bool IsGameOption(uint64_t id) {
    return Find(id) != nullptr;
}

// Returns true only when the option changed: a locked option, an unknown id or a value already
// held gives false. Switching off needs no unlock. Switching on the option of byte 5 while byte 6
// is set clears 6 first and then writes 5, so this call does not leave both on.
bool UnlockState::SetOption(uint64_t id, uint8_t value) {
    if (value != 0 && !IsOptionUnlocked(id)) return false;
    const OptionEntry* entry = Find(id);
    if (entry == nullptr || ByteOf(*entry) == value) return false;
    if (entry->byte == kWorldByte) return SetWorldOption(value);
    if (value != 0 && entry->partner != 0) {
        if (const OptionEntry* partner = Find(entry->partner)) OptionsAsk::SetOptionByte(partner->byte, 0);
    }
    OptionsAsk::SetOptionByte(entry->byte, value);
    if (entry->byte == kExtraOptionByte) NotifyOptionChanged(kOptionNotifyKeys[0]);
    if (entry->byte == 12) NotifyOptionChanged(kOptionNotifyKeys[2]);
    // While kOption0 is not unlocked, switching kOption1 off also clears byte 0, which belongs to
    // kOption0.
    if (id == kOption1 && value == 0 && !IsOptionUnlocked(kOption0)) OptionsAsk::SetOptionByte(0, 0);
    return true;
}

bool UnlockState::IsOptionPlayAllowed() const {
    return !OptionsBlockedQuery() && !OptionsAsk::IsRestrictedMode() &&
           ProfileStore::GetState() != kProfileBusyState;
}

// Acts on changes only. If just the option at position 3 is on when the restriction begins, the
// first call stores snapshot 8 and resets everything; later calls find nothing active and return.
// The first call after the restriction switches that option on again, then zeroes the snapshot.
void UnlockState::UpdateOptionSuspension() {
    if (IsOptionPlayAllowed()) {
        if (static_cast<uint32_t>(optionSnapshot) == 0) return;
        RestoreSuspendedOptions();
        optionSnapshot = 0;
        return;
    }
    if (!AnyOptionActive()) return;
    // The snapshot keeps what was on when the restriction began; an option switched on since
    // is taken back without joining it.
    if (optionSnapshot == 0) SnapshotActiveOptions();
    ResetAllOptions();
}

void UnlockState::SnapshotActiveOptions() {
    optionSnapshot = ActiveOptionBits();
}

// Starts from a full reset, so options outside the snapshot do not stay on. Each saved option then
// passes through SetOption, so one that is no longer unlocked stays off. The bits are positions,
// not ids, so the unlock list must keep its order between snapshot and restore.
void UnlockState::RestoreSuspendedOptions() {
    const uint64_t snapshot = optionSnapshot;
    ResetAllOptions();
    ForEachListedOption([&](int32_t position, const OptionUnlockEntry& entry) {
        if (position < 64 && (snapshot >> position & 1u) != 0) SetOption(entry.key, 1);
    });
}

void ResetAllOptions() {
    ResetInOrder(kAllResetOrder);
}

void ResetSecondaryOptions() {
    ResetInOrder(kSecondaryResetOrder);
}

void ResetPrimaryOptions() {
    WriteByte(0, 0);
    WriteByte(1, 0);
}

bool AnyOptionActive() {
    return ActiveOptionBits() != 0;
}

// Looks at entries of kind 1 only and, unlike AnyOptionActive, has no limit of 64 positions.
bool AnyListedFlagSet() {
    bool any = false;
    ForEachListedOption([&](int32_t, const OptionUnlockEntry& entry) {
        any |= entry.kind == 1 && GetNamedGameFlag(entry.key) != 0;
    });
    return any;
}

bool AreExclusiveOptionsOff() {
    return OptionsAsk::OptionByte(5) == 0 && OptionsAsk::OptionByte(6) == 0;
}

bool IsOptionRecordApplied(const OptionRecord* record) {
    if (record == nullptr) return false;
    switch (record->kind) {
        case 0: {
            const uint64_t key = SideKeyA(record->side);
            const uint64_t requested = ParameterTableA.GetRequestedValue(key);
            // A clearing record also counts as applied when nothing is requested, whatever its own
            // value is.
            if (record->clearOnly != 0 && requested == 0) return true;
            return record->recordValue == requested;
        }
        case 1:
            return record->intValue1 == ParameterTableA.GetCompanionInt1(SideKeyA(record->side));
        case 2:
            return record->intValue2 == ParameterTableA.GetCompanionInt2(SideKeyA(record->side));
        case 3:
        case 4: {
            const uint64_t value = ParameterTableB.GetValue(SideKeyB(record->kind, record->side));
            if (record->clearOnly != 0 && value == 0) return true;
            return record->presetValue == value;
        }
        default:
            std::printf("option record of unknown kind %d\n", record->kind);
            return false;
    }
}

// Works as a toggle: a record already applied is cleared, another is written. With intValue1 at 3
// and the companion at 0, a kind 1 record stores 3, and applying it again stores 0. For kinds 0, 3
// and 4, a set clearOnly or a zero value also leads to the clearing branch.
void UnlockState::ApplyOptionRecord(const OptionRecord* record) {
    if (record == nullptr) return;
    const bool applied = IsOptionRecordApplied(record);
    switch (record->kind) {
        case 0: {
            const uint64_t key = SideKeyA(record->side);
            if (record->clearOnly == 0 && !applied && record->recordValue != 0) {
                ParameterTableA.SetValue(key, record->recordValue, false);
            } else {
                ParameterTableA.ClearValue(key);
            }
            return;
        }
        case 1:
            ParameterTableA.SetCompanionInt1(SideKeyA(record->side), applied ? 0 : record->intValue1);
            return;
        case 2:
            ParameterTableA.SetCompanionInt2(SideKeyA(record->side), applied ? 0 : record->intValue2);
            return;
        case 3:
        case 4: {
            const uint64_t key = SideKeyB(record->kind, record->side);
            if (record->clearOnly == 0 && !applied && record->presetValue != 0) {
                ParameterTableB.SetPresetValue(key, record->presetValue);
            } else {
                ParameterTableB.ClearPresetValue(key);
            }
            return;
        }
        default:
            std::printf("option record of unknown kind %d\n", record->kind);
    }
}

// With all set, side is ignored; otherwise 1 picks side 1 and any other number picks side 0.
bool AreSideParametersClear(bool all, int32_t side) {
    const auto clearA = [](uint64_t key) { return ParameterTableA.GetValue(key) == 0; };
    const auto clearB = [](uint64_t key) { return ParameterTableB.GetValue(key) == 0; };
    const bool side0 = clearA(kSideParameter0) && ParameterTableA.GetCompanionInt1(kSideParameter0) == 0 &&
                       ParameterTableA.GetCompanionInt2(kSideParameter0) == 0 && clearB(0xe2894bc89a31fefb) &&
                       clearB(0x226cdcf298320a8c);
    const bool side1 = clearA(kSideParameter1) && ParameterTableA.GetCompanionInt1(kSideParameter1) == 0 &&
                       clearB(0x6f9e0b5e4629587b) && clearB(0x70ba08b56a9b22dd);
    if (all) return side0 && side1;
    return side == 1 ? side1 : side0;
}

// The second flag alone clears side 1, neither flag clears side 0, and the first flag clears both
// sides whatever the second is.
void ClearSideParameters(bool first, bool second) {
    if (first || !second) {
        ParameterTableA.ClearValue(kSideParameter0);
        ParameterTableA.SetCompanionInt1(kSideParameter0, 0);
        ParameterTableA.SetCompanionInt2(kSideParameter0, 0);
        for (uint64_t key :
             {0x226cdcf298320a8cull, 0xe2894bc89a31fefbull, 0xd5faf4a8f770dab0ull, 0xedb78c8290e58d29ull})
            ParameterTableB.ClearValue(key);
    }
    if (!first && !second) return;
    ParameterTableA.ClearValue(kSideParameter1);
    for (uint64_t key :
         {0x70ba08b56a9b22ddull, 0x6f9e0b5e4629587bull, 0xde27bcb4523cc830ull, 0x7bc878d925393ea9ull})
        ParameterTableB.ClearValue(key);
}

// Both checks must pass before a table is written. A false result does not mean that nothing was
// stored: the value is already in its table when ShouldCommitOptions declines or the commit
// request returns false.
bool UnlockState::SetParameterChoice(uint64_t parameterKey, uint64_t value, bool tableB) {
    if (!IsChoiceUnlocked(value, tableB)) return false;
    if (!IsParameterValueAllowed(nullptr, parameterKey)) return false;
    if (tableB) {
        ParameterTableB.SetPresetValue(parameterKey, value);
    } else {
        ParameterTableA.SetValue(parameterKey, value, false);
    }
    if (!ShouldCommitOptions()) return false;
    return ProfileStore::RequestCommit();
}

bool UnlockState::ApplyPreset(uint64_t key) {
    if (IsPresetUnlocked(key)) OptionsAsk::RefreshPresetVisual(GetPlayerCharacter(), key);
    return false;
}

uint64_t GetAppliedParameterValue(uint64_t key, bool tableB) {
    return (tableB ? ParameterTableB : ParameterTableA).GetAppliedValue(key);
}

bool IsChoiceValueAllowed(uint64_t key) {
    return IsParameterValueAllowed(nullptr, key);
}

bool RefreshPlayerPresetVisual(uint64_t key) {
    OptionsAsk::RefreshPresetVisual(GetPlayerCharacter(), key);
    return false;
}
