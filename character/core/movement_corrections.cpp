/*
 * Corrects a character's place once per step and tallies how often each correction took effect.
 * StepMovementCorrections works in a fixed order: separation from neighbours, clearance from
 * players, the move itself, the contact update, and last the push on the player, so contacts are
 * judged at the corrected place. The step raises a set of atomic counters, Read copies them and
 * Reset clears them. DescribeCorrections turns such a copy into the line that is registered with
 * the run summary.
 */
#include "character/core/movement_corrections.h"

#include <atomic>
#include <string>

#include "character/class/character.h"
#include "engine/core/run_summary.h"
#include "engine/motion/mover_registry.h"
#include "engine/players/player_body.h"
#include "world/world_pool_contacts.h"

namespace {

std::atomic<uint64_t> g_separations{0};
std::atomic<uint64_t> g_pushed{0};
std::atomic<uint64_t> g_touchedAhead{0};
std::atomic<uint64_t> g_keptClear{0};
std::atomic<uint64_t> g_contactTests{0};
std::atomic<uint64_t> g_contacts{0};
std::atomic<uint64_t> g_pushedOut{0};

void Add(std::atomic<uint64_t>* count) {
    // Relaxed order is enough because each counter is a tally of its own and no other data is
    // published through it.
    count->fetch_add(1, std::memory_order_relaxed);
}

// "4800 separations (0 pushed, 0 touching ahead), 0 kept clear of a player; 0 player contact
// tests, 0 contacts, 0 pushed out"
std::string DescribeCorrections() {
    const MovementCorrectionCounts::Counts c = MovementCorrectionCounts::Read();
    if (c.separations == 0) return "";
    return std::to_string(c.separations) + " separations (" + std::to_string(c.pushed) + " pushed, " +
           std::to_string(c.touchedAhead) + " touching ahead), " + std::to_string(c.keptClear) +
           " kept clear of a player; " + std::to_string(c.contactTests) + " player contact tests, " +
           std::to_string(c.contacts) + " contacts, " + std::to_string(c.pushedOut) + " pushed out";
}

const RunSummary::Registration kCorrectionSummary{"movement corrections", &DescribeCorrections};

bool IsZero(const Vec4& v) {
    // The test is exact and leaves w out, so even the smallest push counts as one.
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

}  // namespace

void FileAsMover(const Character* character) {
    MoverRegistry::Add(character, MoverEntry::kActive | MoverEntry::kCapsule);
}

void RemoveMover(const Character* character) {
    MoverRegistry::Remove(character);
}

void StepMovementCorrections(Character* character, WorldEntity* player) {
    const Vec4 standing{};
    Vec4 separated;
    uint8_t ahead = 0;
    CharacterBase::SeparateFromNeighbours(character, &separated, standing, standing, nullptr, &ahead, 0, 1);
    Add(&g_separations);
    if (!IsZero(separated)) Add(&g_pushed);
    if (ahead != 0) Add(&g_touchedAhead);
    Vec4 corrected;
    Character::KeepClearOfPlayers(character, &corrected, separated, nullptr);
    // Compared with the separation, not with zero: a neighbour's push that comes through unchanged
    // is not counted as keeping clear.
    if (!(corrected == separated)) Add(&g_keptClear);
    if (!IsZero(corrected)) {
        // The correction is in the character's own frame, so it is rotated before it is added to
        // the world position.
        const Vec4 world =
            character->transform.position + Transform::Rotate(&character->transform, corrected);
        Transform::SetPosition(&character->transform, world);
    }

    WorldPool::UpdateContacts(character, player);
    if (player == nullptr || (CharacterBase::GetContactFlag(character) & 0x01) == 0) return;
    Add(&g_contactTests);
    float radius = 0.0f;
    if (CharacterBase::TestPlayerContact(player, character->GetHandle(), &radius)) Add(&g_contacts);
    // The push makes its own, narrower test against the contact radius.
    const PlayerPhysicsObject* body = PlayerPhysicsObject::Of(player);
    // The push is noticed by the change in the body's move count; a player without a body is still
    // pushed but not counted.
    const int32_t movesBefore = body != nullptr ? body->moves : 0;
    CharacterBase::PushPlayerOut(player, character->GetHandle());
    if (body != nullptr && body->moves != movesBefore) Add(&g_pushedOut);
}

namespace MovementCorrectionCounts {

// Each load is atomic but the set is not, so a step running meanwhile can leave the later counts
// ahead of the earlier ones.
Counts Read() {
    Counts c;
    c.separations = g_separations.load();
    c.pushed = g_pushed.load();
    c.touchedAhead = g_touchedAhead.load();
    c.keptClear = g_keptClear.load();
    c.contactTests = g_contactTests.load();
    c.contacts = g_contacts.load();
    c.pushedOut = g_pushedOut.load();
    return c;
}

void Reset() {
    for (std::atomic<uint64_t>* count : {&g_separations, &g_pushed, &g_touchedAhead, &g_keptClear,
                                         &g_contactTests, &g_contacts, &g_pushedOut})
        count->store(0);
}

}  // namespace MovementCorrectionCounts
