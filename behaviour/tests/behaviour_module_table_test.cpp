/*
 * Checks how a character's table of behaviour modules is built from the entries its type lists,
 * and how the pointers between character, table and modules are corrected when memory is moved.
 * ListedCharacter ties an entry list to a character through a type record, and a table constructed
 * from that character builds its modules. Tests that need a hand-made module put it in through
 * SetModule, which links it to its slot and owner. The relocation tests narrow down from a whole
 * character, to a block holding a module and a slot array, to one owner pointer at the block's
 * edges.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "behaviour/behaviour_module.h"
#include "behaviour/behaviour_module0.h"
#include "behaviour/behaviour_module_table.h"
#include "character/class/character.h"
#include "character/class/tests/failing_heap.h"
#include "engine/core/assert.h"
#include "engine/tick/tick_scheduler.h"
#include "engine/world/world.h"

namespace {

// Gives a runner a current state, whose own owner pointer must then follow a moved module.
class IdleTestState : public RunnerState {};
constexpr StateDescriptor kIdleTestState = MakeStateDescriptor<IdleTestState>("idle test state");

TypeModuleEntry Entry(int32_t slot, int32_t optIn = 0) {
    return TypeModuleEntry{slot, {}, optIn, 0};
}

// A character whose type lists the given entries.
struct ListedCharacter {
    // The type record points at the list and the list at the entries' storage, all belonging to
    // this object. A copy would still point into the original, so it has to be used where it was
    // constructed.
    explicit ListedCharacter(std::vector<TypeModuleEntry> entries) : entries(std::move(entries)) {
        // The parameter of the same name has been moved from by now, so the data must be read
        // through this->entries.
        list = TypeModuleList{this->entries.data(), static_cast<uint32_t>(this->entries.size())};
        type.modules = &list;
        CharacterTypeRef::FromKey(&character.typeRef, 0x7e57, &type);
    }
    std::vector<TypeModuleEntry> entries;
    TypeModuleList list{};
    CharacterTypeRecord type;
    // Being the last member, it is destroyed first, while the type record and the list are still
    // there.
    Character character;
};

class BehaviourModuleTableTest : public ::testing::Test {
protected:
    // Turns a failed engine check into an AssertionFailure exception for the length of each test.
    ScopedAssertThrow assertThrow_;
};

TEST_F(BehaviourModuleTableTest, BuildsOnlyListedSlotsInTheBuildOrder) {
    // The entries follow neither slot order nor the expected build order, so a table that built
    // them in list order would fail the tick order check below.
    ListedCharacter c({Entry(62), Entry(1), Entry(12), Entry(41), Entry(0), Entry(59), Entry(43, 1)});
    BehaviourModuleTable table(&c.character);

    std::vector<int32_t> built;
    for (uint32_t slot = 0; slot < 64; ++slot)
        if (BehaviourModuleTable::GetModule(&table, slot) != nullptr)
            built.push_back(static_cast<int32_t>(slot));
    EXPECT_EQ(built, (std::vector<int32_t>{0, 1, 41, 43, 59, 62})) << "slot 12 is never built";

    // Each module registered its runner as it was built: that is the order they tick in.
    std::vector<int32_t> tickOrder = built;
    // A lower serial means an earlier registration, so sorting by it turns the slot order 0, 1,
    // 41, 43, 59, 62 into the order of building.
    std::sort(tickOrder.begin(), tickOrder.end(), [&](int32_t a, int32_t b) {
        return BehaviourModuleTable::GetModule(&table, a)->runner.serial <
               BehaviourModuleTable::GetModule(&table, b)->runner.serial;
    });
    EXPECT_EQ(tickOrder, (std::vector<int32_t>{59, 0, 43, 41, 1, 62}));

    for (int32_t slot : built) {
        const BehaviourModule* module = BehaviourModuleTable::GetModule(&table, slot);
        EXPECT_EQ(module->slot, slot);
        EXPECT_EQ(module->owner, &c.character);
        EXPECT_TRUE(module->runner.IsRegistered());
    }
    // The module in slot 41 has to start on a 32-byte boundary, which an ordinary heap block meets
    // only by chance.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(BehaviourModuleTable::GetModule(&table, 41)) % 32, 0u);
    EXPECT_EQ(BehaviourModuleTable::GetModule(&table, 0)->nameId, BehaviourModule0::kNameId);
    EXPECT_NE(dynamic_cast<BehaviourModule0*>(BehaviourModuleTable::GetModule(&table, 0)), nullptr);
}

TEST_F(BehaviourModuleTableTest, AFailedAllocationLeavesOnlyItsSlotEmpty) {
    ListedCharacter c({Entry(0), Entry(43)});
    FailingHeap heap;
    // The tables below are declared later and so destroyed earlier, while this heap is still in
    // place.
    ScopedHeap scope(&heap);
    // The slot array, then each module (slot 0 first) followed by its runner's block.
    heap.FailAllocation(4);
    // Allocation 1 is the slot array, 2 is module 0, 3 its runner's block and 4 is module 43, so
    // failing the fourth costs slot 43 alone.
    BehaviourModuleTable table(&c.character);
    EXPECT_NE(BehaviourModuleTable::GetModule(&table, 0), nullptr);
    EXPECT_EQ(BehaviourModuleTable::GetModule(&table, 43), nullptr);

    // The count starts afresh, so this hits the slot array of the next table. Without an array
    // even the listed slot 0 answers null.
    heap.FailAllocation(1);
    BehaviourModuleTable noArray(&c.character);
    EXPECT_EQ(BehaviourModuleTable::GetModule(&noArray, 0), nullptr);
}

TEST_F(BehaviourModuleTableTest, AccessorsAnswerNullOutsideTheTableAndForEmptySlots) {
    ListedCharacter c({Entry(0)});
    BehaviourModuleTable table(&c.character);
    const uint32_t minusOne = static_cast<uint32_t>(-1);
    // 63 is the first index past the table, -1 becomes 4294967295 as an unsigned index, and 5 is
    // in range but empty.
    for (uint32_t index : {63u, 64u, minusOne, 5u}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(BehaviourModuleTable::GetModule(&table, index), nullptr);
        EXPECT_EQ(BehaviourModuleTable::GetModuleName(&table, index), nullptr);
    }
    EXPECT_STREQ(BehaviourModuleTable::GetModuleName(&table, 0),
                 BehaviourModuleTable::GetModule(&table, 0)->name);

    auto* module = new BehaviourModule("spare");
    // The refused call leaves the module as it was, so the same one can be set again below.
    BehaviourModuleTable::SetModule(&table, &c.character, 63, module);
    EXPECT_EQ(module->owner, nullptr) << "a slot outside the table takes nothing";
    // Slot 7 is not among the type's entries: the list decides what the constructor builds, not
    // what SetModule accepts.
    BehaviourModuleTable::SetModule(&table, &c.character, 7, module);
    EXPECT_EQ(BehaviourModuleTable::GetModule(&table, 7), module);
    EXPECT_EQ(module->slot, 7);
    EXPECT_EQ(module->owner, &c.character);
}

TEST_F(BehaviourModuleTableTest, InitSetsRequestAOnlyForAKeepRequestModuleListedOptIn) {
    struct Case {
        const char* what;
        int32_t optIn;
        uint8_t flagsBefore;
        uint8_t requestsAfter;
    };
    // The last case goes in with only request B and comes out with only request A: B is dropped
    // and the opt-in entry raises A. With optIn 0 nothing raises A, but an A that was already set
    // survives.
    const Case cases[] = {
        {"keep-request-A, opt-in", 1, 0, BehaviourModule::kRequestA},
        {"keep-request-A, plain entry", 0, 0, 0},
        {"keep-request-A, plain entry, A already set stays", 0, BehaviourModule::kRequestA,
         BehaviourModule::kRequestA},
        {"request B is always cleared", 1, BehaviourModule::kRequestB, BehaviourModule::kRequestA},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ListedCharacter c({Entry(0, k.optIn)});
        BehaviourModuleTable table;
        auto* module = new BehaviourModule0;
        // Or-ing adds to the flags the module was constructed with; a plain assignment would wipe
        // them.
        module->flags |= k.flagsBefore;
        BehaviourModuleTable::SetModule(&table, &c.character, 0, module);
        EXPECT_EQ(module->flags & (BehaviourModule::kRequestA | BehaviourModule::kRequestB), k.requestsAfter);
    }
    // Without the keep bit request A is cleared whatever the listing.
    ListedCharacter c({Entry(3, 1)});
    BehaviourModuleTable table;
    auto* plain = new BehaviourModule("plain");
    // The hardest case for clearing: request A is already set and the entry is opt-in, yet it must
    // go. The assignment also leaves no other flag that could keep it.
    plain->flags = BehaviourModule::kRequestA;
    BehaviourModuleTable::SetModule(&table, &c.character, 3, plain);
    EXPECT_EQ(plain->flags & BehaviourModule::kRequestA, 0);
}

TEST_F(BehaviourModuleTableTest, IsIdleWithoutAStateAnswersTrue) {
    ListedCharacter c({Entry(0)});
    BehaviourModuleTable table(&c.character);
    EXPECT_TRUE(BehaviourModule::IsIdle(BehaviourModuleTable::GetModule(&table, 0)));
}

TEST_F(BehaviourModuleTableTest, MovingTheCharacterRebasesEveryOwner) {
    // Raw storage instead of Character objects: the character is constructed in the first block
    // and relocated into the second, where no constructor has run.
    alignas(32) static uint8_t oldBlock[sizeof(Character)];
    alignas(32) static uint8_t newBlock[sizeof(Character)];
    std::vector<TypeModuleEntry> entries{Entry(0), Entry(43)};
    const TypeModuleList list{entries.data(), 2};
    CharacterTypeRecord type;
    type.modules = &list;
    auto* c = new (oldBlock) Character;
    CharacterTypeRef::FromKey(&c->typeRef, 0x7e57, &type);
    c->behaviourModules = BehaviourModuleTable::Create(c);
    BehaviourModuleTable* table = c->behaviourModules;
    BehaviourModule* first = BehaviourModuleTable::GetModule(table, 0);
    BehaviourModule* second = BehaviourModuleTable::GetModule(table, 43);
    BehaviourModule** array = table->modules;

    auto* moved = static_cast<Character*>(RelocateEntity(c, sizeof(Character), newBlock));

    // The table is a separate allocation that the character only points to, so the move must leave
    // its address alone and correct just the owners inside its modules.
    ASSERT_EQ(moved->behaviourModules, table);
    EXPECT_EQ(table->modules, array) << "the slot array lies outside the block";
    EXPECT_EQ(BehaviourModuleTable::GetModule(table, 0), first);
    EXPECT_EQ(BehaviourModuleTable::GetModule(table, 43), second);
    EXPECT_EQ(first->owner, moved);
    EXPECT_EQ(second->owner, moved);
    EXPECT_EQ(first->runner.owner, first) << "a module outside the block did not move";
    // Only the moved character is destroyed, and by hand, because it lives in static storage. The
    // old block no longer holds an object to destroy.
    moved->~Character();
}

// Modules and the slot array that lie in the moved block follow it; what lies outside stays.
TEST_F(BehaviourModuleTableTest, PointersIntoTheMovedBlockFollowItAndNoOthers) {
    // Puts a slot array and a module in one address range, so that a single move has to shift
    // both.
    struct Block {
        BehaviourModule* slots[BehaviourModuleTable::kSlotCount];
        alignas(32) uint8_t module[sizeof(BehaviourModule0)];
    };
    ListedCharacter c({Entry(0), Entry(43)});
    BehaviourModuleTable table(&c.character);
    BehaviourModule* outside = BehaviourModuleTable::GetModule(&table, 43);
    // Kept so that the table gets its own array back at the end; otherwise it would be destroyed
    // while pointing into static storage.
    BehaviourModule** ownArray = table.modules;

    alignas(32) static Block oldBlock;
    alignas(32) static Block newBlock;
    // Leaves the slots other than 0 and 43 null.
    std::memset(&oldBlock, 0, sizeof(Block));
    auto* inside = new (oldBlock.module) BehaviourModule0;
    BehaviourModule::Init(inside, &c.character, 0);
    // Switch and sync together make the state current, which the check on the current state's
    // owner needs.
    StateRunner::SwitchTo(&inside->runner, &kIdleTestState);
    StateRunner::Sync(&inside->runner);
    oldBlock.slots[0] = inside;
    oldBlock.slots[43] = outside;
    table.modules = oldBlock.slots;

    std::memcpy(&newBlock, &oldBlock, sizeof(Block));
    const ptrdiff_t delta = reinterpret_cast<uint8_t*>(&newBlock) - reinterpret_cast<uint8_t*>(&oldBlock);
    // The copied pointers still hold old addresses, so the range passed is the old block's, ending
    // one past its last byte. Those that fall inside it are shifted by delta, and the pointer to
    // the outside module is not.
    BehaviourModuleTable::Relocate(&table, delta, &oldBlock, &oldBlock + 1);

    auto* movedModule = reinterpret_cast<BehaviourModule0*>(newBlock.module);
    EXPECT_EQ(table.modules, newBlock.slots);
    EXPECT_EQ(newBlock.slots[0], movedModule);
    EXPECT_EQ(newBlock.slots[43], outside);
    EXPECT_EQ(movedModule->owner, &c.character) << "the owner lies outside the block";
    EXPECT_EQ(movedModule->runner.owner, movedModule);
    EXPECT_EQ(movedModule->runner.GetCurrent()->owner, movedModule);
    EXPECT_EQ(outside->owner, &c.character);

    // The old copy is raw memory now; the moved module is destroyed in place.
    table.modules = ownArray;
    movedModule->~BehaviourModule0();
}

// The block is half-open: an owner at its first byte moves, one right after its end stays.
TEST_F(BehaviourModuleTableTest, AnOwnerMovesOnlyWhenItLiesInsideTheMovedBlock) {
    alignas(32) static uint8_t block[64];
    constexpr ptrdiff_t kDelta = 4096;
    const uintptr_t begin = reinterpret_cast<uintptr_t>(block);
    const uintptr_t end = begin + sizeof(block);
    struct Case {
        uintptr_t owner;
        uintptr_t after;
    };
    // With a 64-byte block, offset 0 becomes 4096 and offset 63 becomes 4159, while offsets 64 and
    // -32 stay as they are.
    for (const Case& c : {Case{begin, begin + kDelta}, Case{end - 1, end - 1 + kDelta}, Case{end, end},
                          Case{begin - 32, begin - 32}}) {
        BehaviourModule0 module;
        // These addresses are not characters. Relocate may only compare and shift them; reading
        // through one would be an error.
        module.owner = reinterpret_cast<Character*>(c.owner);
        module.Relocate(kDelta, block, block + sizeof(block));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(module.owner), c.after)
            << static_cast<intptr_t>(c.owner - begin);
        module.owner = nullptr;  // never a real character: its run counts stay untouched
    }
}

}  // namespace
