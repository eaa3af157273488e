/*
 * Sends named messages to a character and checks what each one changes, answers or passes on. Send
 * builds a message, runs it through HandleMessage and returns it, so a test reads the result and
 * the character's fields afterwards. The order under test is the running task, the active module,
 * the listening inventory items and last the base, where a counting agent records what got
 * through. Parts such as the step driver, focus source and components are installed by each test,
 * and many are locals that must be detached before they die.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <vector>

#include "behaviour/behaviour_module.h"
#include "character/class/behaviour_state_record.h"
#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/class/tests/failing_heap.h"
#include "character/core/hit_response_set.h"
#include "components/slot_components.h"
#include "components/table_parts.h"
#include "engine/actors/character_agent.h"
#include "engine/actors/focus_source.h"
#include "engine/actors/message_hooks.h"
#include "engine/actors/step_attachment.h"
#include "engine/actors/step_driver.h"
#include "engine/animation/animation.h"
#include "engine/core/assert.h"
#include "engine/memory/memory.h"
#include "engine/motion/entity_follow.h"
#include "engine/players/reference_list.h"
#include "engine/tasks/task_node.h"
#include "engine/tasks/task_type_registry.h"
#include "engine/world/entity_state.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "knowledge/character_knowledge.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/event_tracker.h"
#include "navigation/inventory.h"
#include "tasks/task_controller.h"

namespace {

// Every id the character serves with a single step.
constexpr uint64_t kServedIds[] = {
    0x0eccb69b9048778e, 0x100937fce4e51381, 0x11ce4a4dabfc6f51, 0x13ff2c556e7c8827, 0x1b982cb7eaf91887,
    0x1d63f1258ea56925, 0x2e2af3a27b01143c, 0x39e7e7b697fdb936, 0x3e97202162bcbebc, 0x3f8f2348b8a3ed38,
    0x408667e816e2a52a, 0x42b672bcaf974017, 0x56b698dc9de351c7, 0x67d3d81cf5964ccf, 0x955e6ec9ea430ba4,
    0xa267a2e25c2a534b, 0xbb463d7e5eb1060c, 0xbb690a0eabfe54f6, 0xc600426ab0cd5920, 0xcb72f45f8e9845fc,
    0xd2839eff773be315, 0xfc2449218f06da42, 0x25cf40c77cd43e1e, 0x39aa6ef728e38ef5, 0x3af8ccb324ae9751,
    0x3c42e80a6a66bd74, 0x4037711475d4b2d3, 0x821e82314850818f, 0x86565f880f10a695, 0xaa7b06b1f2980551,
    0xb92c63b8a1dcf422, 0xbde708f43ed087b3, 0xe5d45ce906bef45a, 0x0b0a2e186bc57d00, 0x2972bd7ce2c80369,
    0x337e20d046d749a8, 0x3dab91b12a7f8744, 0x69c74b652e614a78, 0x6e9cb3bbe83e104f, 0x8af751a35e17fdab,
    0xb5e61db214f853dc, 0xb690c1269e889245, 0xce17eff72ca975fd, 0xe91e8a8bb6926e05, 0xfa3640207f2f1119,
    0xfb28a7ce248e1556, 0x09e2fa989ae485a5, 0x6d393fcd050e3941, 0xda9f54d599ec7631, 0xfc2e27b9d8929e06,
    0x4e47cd12355a47b1, 0x547cfc26aedad5cb, 0x66d87c456cc7629b, 0xa5c5f390d3914e13, 0xc49f6a3f5091adb6,
    0xc8f13bdab953adfb, 0xd9ef3b4f9ec02a88, 0xf70d06c08df67c05, 0x01c78a42afece455, 0x02a25df1d89a1eb1,
    0x451f23c8b8d713f1, 0x54becea2d9d7bdcb, 0x7c35511fb1371ce1, 0x806c7af78e608162, 0xbefff752c542ebf7,
    0xbfa5aaf9025de726, 0xc72e6b6c1e4d7a1a, 0xc918c69a99d881af, 0xddda3abadf22ed44, 0xfb2cf200dea492a3,
    0x25cee35d2da0d3fa, 0x26bf039412071649, 0x600523806daefada, 0x72db5561e27a2fa7, 0x788ede02698ec30e,
    0x8474739cda7ad688, 0x949be7b7822d4798, 0x99e2dda34d83825a, 0xb9cba2af4452f305, 0xbdce4bca0e725006,
    0x1b4c88b4bd024313, 0x1dce64066d861ce1, 0x2c9d8218ea436aea, 0x4f2086f8d75dbffd, 0x88d49da8ef4a0688,
    0x9b0f2c4a83e3a94e, 0xb70232f2527ce19f, 0xf887e202e0c9b3a7, 0xfb284ee28fe966ec, 0x09ad04500db08c1c,
    0x2422a15378bba03c, 0x17037983f5ab2be9, 0x57118a8b523af202, 0xc4350ad8b07c99e8, 0x13d1ee6fce570290,
    0x250783950333313a, 0x5e0b501b58674888, 0x837ba8157f063208, 0xd0edb0e12c55b1d9, 0xd697861b930efb4c,
    0x25c8265a0533e54b, 0x5d8e408ddc7a84f2, 0x892d0a1ce53c15bf, 0x910ce8d4bd0f0c12, 0xbe475971cbc5efdb,
    0xe7b3796bfabde32a, 0x0112193b7c493f11, 0xa0b42aaffc768215, 0xb4d3682377aa72be, 0x197ad423ccebbe0b,
    0xf03d493e5ba8603c, 0x2be205e466125211, 0x74ac59589a1e3ccd, 0x7a6b3b96f18ef789, 0x89732a48bf30e671,
    0x8999f4b447454f42, 0xace1f4ed2d993f4f, 0xbde1af99ecf62e0e, 0xc5bcd236b96e363b, 0xcdd58c68ad146da8,
    0xe6ea0d0a0681192f,

};

// Records what reaches CharacterBase::HandleMessage: the agent sees it first there.
class CountingAgent : public CharacterAgent {
public:
    using CharacterAgent::CharacterAgent;
    // Leaves an empty reply, so the agent records the message without answering it. An empty list
    // means the message was consumed before it reached the base.
    void HandleMessage(NamedMessage* message, AgentReply* out) override {
        seen.push_back(message->id);
        *out = AgentReply{};
    }
    std::vector<uint64_t> seen;
};

// A character whose parts the test installs.
class PartsCharacter : public Character {
public:
    // The part getters hand out fields that start null, so a character has none of these parts
    // until a test installs one.
    StepDriver* GetStepDriver() const override { return driver; }
    FocusSource* GetOwnFocusSource() const override { return focus; }
    StepAttachment* GetStepAttachment() const override { return attachment; }
    Vec4* GetTargetPointValue(Vec4* out) const override {
        *out = targetPoint;
        return out;
    }
    void OnGroupMessage(NamedMessage* message) override { groupMessages.push_back(message->id); }
    // The key and its parameter go into parallel lists, so entry n of one belongs to entry n of
    // the other.
    void ApplyBodyKey(uint64_t key, uint64_t parameter) override {
        bodyKeys.push_back(key);
        bodyParameters.push_back(parameter);
    }
    // Keeps the arguments of the latest call and a count, which tells one reaction from several.
    void StartReaction(WorldEntity* entity, const Vec4& a, const Vec4& b) override {
        reactionEntity = entity;
        reactionA = a;
        reactionB = b;
        ++reactions;
    }
    // By default the character is neither blocked nor refused its actions; a test changes one of
    // the two to open the rows that depend on it.
    bool IsActionBlocked() const override { return blocked; }
    bool IsActionAllowed() const override { return allowed; }

    // These pointers are not owned. Tests that set them to locals put them back to null at the
    // end.
    StepDriver* driver = nullptr;
    FocusSource* focus = nullptr;
    StepAttachment* attachment = nullptr;
    // Four different components, so a copy that loses or reorders one is noticed.
    Vec4 targetPoint{1.0f, 2.0f, 3.0f, 4.0f};
    std::vector<uint64_t> groupMessages, bodyKeys, bodyParameters;
    WorldEntity* reactionEntity = nullptr;
    Vec4 reactionA, reactionB;
    int32_t reactions = 0;
    bool blocked = false;
    bool allowed = true;
};

class AnsweringModule : public BehaviourModule {
public:
    // Writes its reply over whatever result the message already carries. A reply without a tag
    // therefore counts as no answer.
    void OnMessage(Character*, NamedMessage* message) override {
        ++seen;
        message->result = reply;
    }
    TypedValue reply;
    int32_t seen = 0;
};

class ListeningItem : public InventoryItem {
public:
    ListeningItem(uint64_t id, uint64_t type, Inventory* inventory = nullptr, uint64_t removes = 0)
        : InventoryItem(id, type), inventory(inventory), removes(removes) {}
    void OnMessage(NamedMessage* message, int32_t) override {
        // The id is noted before anything is removed, so the item that changes the inventory has
        // still heard the message.
        heard.push_back(message->id);
        // Changes the inventory while the character is passing the message to its items. The
        // inventory pointer is used only when removes is not 0, which is why it may be left null
        // otherwise.
        if (removes != 0) Inventory::RemoveByName(inventory, removes);
    }
    Inventory* inventory;
    uint64_t removes;
    std::vector<uint64_t> heard;
};

// The item type that hears messages; the tests use another type for the item that must stay deaf.
constexpr uint64_t kListeningType = 0xfe42bbec9ea13b66;

// A running task that answers what it is offered while `answers` is set.
struct AnswerParams {
    // Read once, when the task is constructed. A test changes the task's own copy later.
    uint8_t answers;
};
constexpr uint64_t kAnsweringTaskType = 0x7a50000000000101;
class AnsweringTask : public TaskNode {
public:
    // Construct and the Destroy in the destructor belong together as a pair around the node's
    // life.
    explicit AnsweringTask(const AnswerParams* params) : answers(params->answers) {
        TaskNode::Construct(this, kAnsweringTaskType);
    }
    ~AnsweringTask() override { TaskNode::Destroy(this); }
    // Counts the message before deciding whether to answer, so a silent task can still be shown to
    // have been offered it.
    void OnMessage(NamedMessage* message) override {
        ++seen;
        if (answers != 0) message->result = TypedValue::MakeBool(true);
    }
    uint8_t answers;
    int32_t seen = 0;
};
TaskTypeDescriptor g_answeringType{};
// Runs during static initialisation, before any test. The descriptor above is at namespace scope
// and is initialised earlier in this unit, and it lasts as long as the registration does.
const bool kAnsweringRegistered = [] {
    TaskTypeRegistry::Register(&g_answeringType, "Answering", kAnsweringTaskType,
                               CreateTaskNode<AnsweringTask, AnswerParams>, sizeof(AnsweringTask),
                               sizeof(AnswerParams), kTaskNodeTypeId);
    return true;
}();

class CharacterMessages : public ::testing::Test {
protected:
    void SetUp() override {
        // The fixture keeps its own pointer to read what was seen and does not delete the agent,
        // having handed it to the character.
        agent_ = new CountingAgent(&c_);
        c_.agent = agent_;
        // The clock starts at 100 s and not at 0, so a written timestamp differs from a zero one
        // and there is room for a time before now.
        clock_.now = SecondsToTime(100.0);
        c_.clock = &clock_;
        MessageHooks::Reset();
    }
    void TearDown() override {
        // A table on the test's stack is not the character's to free.
        if (c_.componentTable != table_) c_.componentTable = nullptr;
        // The queue and the reference list are global, so entries left by one test would be
        // counted in the next.
        GetGlobalMessageQueue()->Clear();
        ReferenceList::Clear(GetGlobalReferenceList());
    }

    // The sender is a plain entity, not a character. Arguments are added in the order given, and
    // an empty list tests how a message copes without them.
    NamedMessage Send(uint64_t id, std::initializer_list<TypedValue> args = {}) {
        NamedMessage message;
        message.id = id;
        message.sender = sender_.GetHandle();
        for (const TypedValue& arg : args) message.AddArg(arg);
        c_.HandleMessage(&message);
        return message;
    }
    // A component table whose slots the test fills with its own components.
    void GiveTable() {
        // Remembered in table_ so that TearDown can tell this table from one on a test's stack,
        // which it detaches from the character.
        table_ = CharacterComponentTable::Create();
        c_.componentTable = table_;
    }
    // Needs GiveTable first, since table_ is null until then.
    void Put(int32_t slot, LogicComponent* component) { ComponentTable::Set(table_, slot, component); }

    // Turns a failed assertion into an exception that a test can expect. As the first member it is
    // destroyed last, so it covers the tear-down of the others too.
    ScopedAssertThrow assertThrow_;
    // Declared before the character, so the clock outlives the character that points to it.
    EntityClock clock_{};
    WorldEntity sender_;
    PartsCharacter c_;
    CountingAgent* agent_ = nullptr;
    CharacterComponentTable* table_ = nullptr;
};

TEST_F(CharacterMessages, EveryServedIdIsConsumedAlsoWhenItFindsNothingToActOn) {
    // Ids that answer whatever the character has; the others leave the result empty here.
    const uint64_t alwaysAnswered[] = {0x0b0a2e186bc57d00, 0x337e20d046d749a8, 0x69c74b652e614a78,
                                       0x600523806daefada, 0x949be7b7822d4798, 0xe91e8a8bb6926e05,
                                       0xfa3640207f2f1119};
    // The same character takes all the ids in turn, without arguments or installed parts. Each row
    // must cope with that, and being consumed does not depend on leaving an answer.
    for (uint64_t id : kServedIds) {
        const NamedMessage message = Send(id);
        const bool answers =
            std::find(std::begin(alwaysAnswered), std::end(alwaysAnswered), id) != std::end(alwaysAnswered);
        EXPECT_EQ(message.result.tag != ValueTag::None, answers) << std::hex << id;
    }
    // The streamed front() is evaluated only when the check fails, and then the list has an
    // element.
    EXPECT_TRUE(agent_->seen.empty()) << std::hex << agent_->seen.front();

    Send(0x1234);
    ASSERT_EQ(agent_->seen.size(), 1u) << "an id outside the tables goes on exactly once";
    EXPECT_EQ(agent_->seen[0], 0x1234u);
}

TEST_F(CharacterMessages, AnAnswerFromTheActiveModuleEndsTheChainBeforeTheItems) {
    AnsweringModule module;
    // The module is a local, so the pointer to it is cleared before the test returns.
    c_.activeModule = &module;
    c_.inventory = new Inventory;
    auto* item = new ListeningItem(1, kListeningType);
    Inventory::AddItem(c_.inventory, item);

    // False is an answer as well: it is the tag that ends the chain, not the value under it.
    module.reply = TypedValue::MakeBool(false);
    Send(0x1234);
    EXPECT_EQ(module.seen, 1);
    EXPECT_TRUE(item->heard.empty());
    EXPECT_TRUE(agent_->seen.empty());

    // Unanswered, it reaches the listening items, then the base.
    module.reply = TypedValue();
    Send(0x1234);
    EXPECT_EQ(item->heard.size(), 1u);
    EXPECT_EQ(agent_->seen.size(), 1u);
    c_.activeModule = nullptr;
}

TEST_F(CharacterMessages, TheRunningTaskHearsEachMessageFirstAndItsAnswerEndsTheChain) {
    ASSERT_NE(c_.taskController, nullptr) << "made with the character";
    const AnswerParams answering{1};
    ASSERT_TRUE(
        TaskControllerBase::Push(c_.taskController, 1, kAnsweringTaskType, &answering, sizeof(answering)));
    // The cast relies on the push above having made this task the current one.
    auto* task = static_cast<AnsweringTask*>(TaskControllerBase::GetCurrentState(c_.taskController));

    NamedMessage message = Send(0x1234);
    EXPECT_EQ(task->seen, 1);
    EXPECT_NE(message.result.tag, ValueTag::None);
    EXPECT_TRUE(agent_->seen.empty()) << "the task's answer ends the chain";

    // The running task is changed in place, so the second message goes to the same object and its
    // count reaches 2.
    task->answers = 0;
    Send(0x1234);
    EXPECT_EQ(task->seen, 2);
    EXPECT_EQ(agent_->seen.size(), 1u) << "unanswered, it goes on to the base";

    // The module answers after the task: its answer is the one left.
    task->answers = 1;
    AnsweringModule module;
    // An integer, so its tag differs from the task's bool and shows whose answer was left.
    module.reply = TypedValue::MakeInt(7);
    c_.activeModule = &module;
    message = Send(0x1234);
    // The module is offered the message although the task has already answered; the items and the
    // base are what an answer cuts off.
    EXPECT_EQ(module.seen, 1);
    EXPECT_EQ(message.result.tag, module.reply.tag);
    EXPECT_EQ(agent_->seen.size(), 1u);
    c_.activeModule = nullptr;
}

TEST_F(CharacterMessages, OnlyListeningItemsHearMessagesAndTheCountIsReadForEachItem) {
    c_.inventory = new Inventory;
    // Hearing a message makes this item take out item 2 in the middle of the walk. Three items
    // then remain, so a count of 4 read beforehand would be one too many.
    auto* first = new ListeningItem(1, kListeningType, c_.inventory, 2);  // removes the second
    auto* second = new ListeningItem(2, kListeningType);
    auto* third = new ListeningItem(3, kListeningType);
    auto* other = new ListeningItem(4, 0x99);
    for (InventoryItem* item : {static_cast<InventoryItem*>(first), static_cast<InventoryItem*>(second),
                                static_cast<InventoryItem*>(third), static_cast<InventoryItem*>(other)})
        Inventory::AddItem(c_.inventory, item);

    // The character serves this id itself, and its listening items hear it all the same.
    Send(0x1dce64066d861ce1);
    EXPECT_EQ(first->heard.size(), 1u);
    // The third item must be reached exactly once in spite of the removal before it. The second is
    // not looked at again, since it has left the inventory.
    EXPECT_EQ(third->heard.size(), 1u);
    EXPECT_TRUE(other->heard.empty());
    EXPECT_EQ(Inventory::GetItemCount(c_.inventory), 3);
}

TEST_F(CharacterMessages, FlagMessagesSetAndClearTheirBits) {
    // Rows that clear a bit start from 0xff and most rows that set one start from 0x00, so a
    // change to a neighbouring bit shows. For example, 0xff to 0xfb clears bit 2 alone.
    const struct {
        uint64_t id;
        uint8_t before, after;
    } messageFlags[] = {
        {0x100937fce4e51381, 0xff, 0xfb}, {0x11ce4a4dabfc6f51, 0x08, 0x10}, {0x13ff2c556e7c8827, 0xff, 0xbf},
        {0x1b982cb7eaf91887, 0x00, 0x04}, {0x1d63f1258ea56925, 0xff, 0xdf}, {0x39e7e7b697fdb936, 0x00, 0x40},
        {0x3f8f2348b8a3ed38, 0x10, 0x08}, {0x408667e816e2a52a, 0x00, 0x02}, {0x56b698dc9de351c7, 0xff, 0xef},
        {0xa267a2e25c2a534b, 0xff, 0xf7}, {0xbb463d7e5eb1060c, 0x00, 0x20}, {0xcb72f45f8e9845fc, 0x00, 0x01},
    };
    // Two rows do two things at once: 0x08 becomes 0x10 and 0x10 becomes 0x08, so bits 3 and 4
    // take each other's place and are not both left set.
    for (const auto& k : messageFlags) {
        c_.messageFlags = k.before;
        Send(k.id);
        EXPECT_EQ(c_.messageFlags, k.after) << std::hex << k.id;
    }
    // The byte column is an index into the status flags; the rows here reach bytes 0, 3 and 14.
    const struct {
        uint64_t id;
        int32_t byte;
        uint8_t before, after;
    } statusFlags[] = {
        {0x2e2af3a27b01143c, 0, 0x00, 0x04},  {0x42b672bcaf974017, 0, 0xff, 0xfb},
        {0xbb690a0eabfe54f6, 0, 0xff, 0xdf},  {0xc600426ab0cd5920, 0, 0xff, 0xef},
        {0x3e97202162bcbebc, 3, 0x00, 0x02},  {0x67d3d81cf5964ccf, 14, 0x00, 0x04},
        {0xfc2449218f06da42, 14, 0xff, 0xfb},
    };
    for (const auto& k : statusFlags) {
        c_.statusFlags[k.byte] = k.before;
        Send(k.id);
        EXPECT_EQ(c_.statusFlags[k.byte], k.after) << std::hex << k.id;
    }

    // Only bit 0 of the argument's first byte is copied.
    c_.statusFlags[3] = 0;
    // 0xfe has every bit but the lowest set, so nothing is copied. With 0x03 the lowest bit is on
    // and lands in bit 5 of the byte, 0x20, while its second bit is ignored.
    Send(0x0eccb69b9048778e, {TypedValue::MakeInt(0xfe)});
    EXPECT_EQ(c_.statusFlags[3], 0);
    Send(0x0eccb69b9048778e, {TypedValue::MakeInt(0x03)});
    EXPECT_EQ(c_.statusFlags[3], 0x20);

    Send(0xd2839eff773be315);
    EXPECT_EQ(c_.latchByte, 1);
    // Created just before the rows that need it, as the option is kept in this record and not in
    // the character.
    c_.behaviourState = BehaviourStateRecord::Create();
    Send(0x955e6ec9ea430ba4, {TypedValue::MakeBool(true)});
    EXPECT_EQ(c_.behaviourState->optionFlags, BehaviourStateRecord::kOptionA);
    // Sent without an argument, the same message switches the option off again.
    Send(0x955e6ec9ea430ba4);
    EXPECT_EQ(c_.behaviourState->optionFlags, 0);
}

TEST_F(CharacterMessages, HoldUntilTimesOnlyMoveLater) {
    const GameTime now = clock_.now;
    Send(0x25cf40c77cd43e1e);
    // The constant is 60 shifted up by 32 bits, since a second is 2^32 units of game time.
    EXPECT_EQ(c_.holdUntilA, now + 0x3c00000000) << "60 s without an argument";
    Send(0x25cf40c77cd43e1e, {TypedValue::MakeFloat(5.0f)});
    EXPECT_EQ(c_.holdUntilA, now + 0x3c00000000) << "an earlier time does not move it back";
    // 90.5 s lies beyond the 60 s already held, so the time moves; the half second checks that the
    // fraction is kept.
    Send(0x25cf40c77cd43e1e, {TypedValue::MakeFloat(90.5f)});
    EXPECT_EQ(c_.holdUntilA, now + SecondsToTime(90.5));
    Send(0x25cf40c77cd43e1e, {TypedValue::MakeFloat(std::numeric_limits<float>::quiet_NaN())});
    EXPECT_EQ(c_.holdUntilA, now + SecondsToTime(90.5)) << "no time from a NaN";
    // Infinity is later than any held time, but it is turned into the far-future limit and not
    // converted as it stands.
    Send(0x25cf40c77cd43e1e, {TypedValue::MakeFloat(std::numeric_limits<float>::infinity())});
    EXPECT_EQ(c_.holdUntilA, kFarFuture) << "kept within the clock's range";

    Send(0x3c42e80a6a66bd74);
    EXPECT_EQ(c_.holdUntilB, now) << "no default: now";
    // Three seconds back would be 97 s on a clock at 100 s, and the hold time does not fall below
    // the value it has.
    Send(0x3c42e80a6a66bd74, {TypedValue::MakeFloat(-3.0f)});
    EXPECT_EQ(c_.holdUntilB, now);
    Send(0x3c42e80a6a66bd74, {TypedValue::MakeFloat(2.0f)});
    EXPECT_EQ(c_.holdUntilB, now + SecondsToTime(2.0));
}

TEST_F(CharacterMessages, StoredValuesAndHandles) {
    Send(0x3af8ccb324ae9751);
    EXPECT_EQ(c_.signalStamp, clock_.now);
    // One pending entry and two messages: the first takes the count from 1 to 0, the second must
    // not wrap it round.
    c_.pendingCount = 1;
    Send(0x86565f880f10a695);
    Send(0x86565f880f10a695);
    EXPECT_EQ(c_.pendingCount, 0) << "counted down, never below 0";
    Send(0xaa7b06b1f2980551, {TypedValue::MakeInt(5)});
    EXPECT_EQ(c_.reportedModuleIndex, 5u);
    Send(0xbde708f43ed087b3, {TypedValue::MakeKey(0xfeedface12345678)});
    EXPECT_EQ(c_.worldId, 0xfeedface12345678u);

    // The handle stored is the sender's, so the message needs no argument.
    Send(0x39aa6ef728e38ef5);
    EXPECT_EQ(c_.secondaryTarget, sender_.GetHandle());
    Send(0x4037711475d4b2d3);
    EXPECT_EQ(c_.secondaryTarget, sender_.GetHandle()) << "releasing a copy keeps the field";
    Send(0xe5d45ce906bef45a);
    EXPECT_EQ(c_.secondaryTarget, EntityHandle{});

    // The field takes any address, so a local int is enough to tell a pointer that is set from one
    // that was cleared.
    int record = 0;
    c_.indexedRecordObject = &record;
    Send(0x821e82314850818f);
    EXPECT_EQ(c_.indexedRecordObject, nullptr);

    Send(0xe7b3796bfabde32a, {TypedValue::MakeHandle(sender_.GetHandle())});
    EXPECT_EQ(c_.notifyHandle, sender_.GetHandle());
    // A message without arguments resets the handle that the one before it stored.
    Send(0x25c8265a0533e54b);
    EXPECT_EQ(c_.notifyHandle, EntityHandle{});
}

TEST_F(CharacterMessages, AtMostTwoLifecycleHandlesAreKeptAndOnlyItemsKeepTheirs) {
    WorldEntity item, plain, third;
    // Two of the three entities are marked as items; the plain one in the middle is what separates
    // a used place from a stored handle.
    Entity::MarkAsItem(&item, true);
    Entity::MarkAsItem(&third, true);
    Send(0xb92c63b8a1dcf422, {TypedValue::MakeHandle(item.GetHandle())});
    Send(0xb92c63b8a1dcf422, {TypedValue::MakeHandle(plain.GetHandle())});
    Send(0xb92c63b8a1dcf422, {TypedValue::MakeHandle(third.GetHandle())});
    // The plain entity takes up the second place although its handle is stored empty. The third
    // entity is an item, yet it finds both places used.
    EXPECT_EQ(c_.lifecycleRecords.handleCount, 2);
    EXPECT_EQ(c_.lifecycleRecords.handles[0], item.GetHandle());
    EXPECT_EQ(c_.lifecycleRecords.handles[1], EntityHandle{}) << "not an item: the empty handle";
    // The item marks are dropped while the entities still exist, as all three are locals.
    for (WorldEntity* e : {&item, &plain, &third}) Entity::ForgetState(e);
}

class PrimaryRecordKnowledge : public ActorKnowledge {
public:
    PrimaryRecordKnowledge() : ActorKnowledge(0) {}
    // Hands out a record the test owns, null until one is set.
    KnowledgeEntryBase* GetPrimaryEntry() const override { return primary; }
    KnowledgeEntryBase* primary = nullptr;
};

class StateRecord : public KnowledgeEntryBase {
public:
    bool HasStateA() const override { return a; }
    bool HasStateB() const override { return b; }
    bool a = false, b = false;
};

// A record about one subject.
class SubjectRecord : public KnowledgeEntryBase {
public:
    // Fills the caller's handle and returns the same pointer, so no reference into the record is
    // given away.
    EntityHandle* GetSubjectHandle(EntityHandle* out) const override {
        *out = subject;
        return out;
    }
    EntityHandle subject;
};

// Keeps the last mark code it was asked for.
class MarkingKnowledge : public CharacterKnowledge {
public:
    // Records the call and leaves the entry itself alone. The code starts at -1, which tells "not
    // yet called" from any code the test expects.
    void Mark(KnowledgeEntryBase* entry, int32_t code) override {
        marked = entry;
        lastCode = code;
    }
    KnowledgeEntryBase* marked = nullptr;
    int32_t lastCode = -1;
};

TEST_F(CharacterMessages, QueriesAnswerWhatThePartsSayAndNothingWithoutThem) {
    // The focus source's id: 0 under tag 7 without one.
    NamedMessage m = Send(0x0b0a2e186bc57d00);
    // Without a focus source the answer is a key of 0 and not an empty result, so the tag alone
    // does not show that a source exists.
    EXPECT_EQ(m.result.tag, ValueTag::Key);
    EXPECT_EQ(m.result.GetKey(), 0u);
    FocusSource focus;
    focus.scriptId = 77;
    focus.active = 1;
    // The focus source is a local; the pointer is set back to null at the end of the test.
    c_.focus = &focus;
    EXPECT_EQ(Send(0x0b0a2e186bc57d00).result.GetKey(), 77u);
    m = Send(0x2972bd7ce2c80369);
    EXPECT_EQ(m.result.tag, ValueTag::Bool);
    EXPECT_TRUE(m.result.GetBool());

    // With an inventory only: true; without one the result stays empty, not false.
    EXPECT_EQ(Send(0x3dab91b12a7f8744).result.tag, ValueTag::None);
    // The message before this one found no inventory, so the two together show that the query
    // never answers false here.
    c_.inventory = new Inventory;
    EXPECT_TRUE(Send(0x3dab91b12a7f8744).result.GetBool());
    Inventory::AddItem(c_.inventory, new InventoryItem(0xaaa));
    m = Send(0x8af751a35e17fdab, {TypedValue::MakeKey(0xaaa)});
    EXPECT_EQ(m.result.tag, ValueTag::Key);
    EXPECT_EQ(m.result.GetKey(), 0xaaau);
    // An item that is not held gives no answer at all, as opposed to a key of 0.
    EXPECT_EQ(Send(0x8af751a35e17fdab, {TypedValue::MakeKey(0xbbb)}).result.tag, ValueTag::None);
    EXPECT_EQ(Send(0x8af751a35e17fdab).result.tag, ValueTag::None) << "needs its argument";

    // The primary record's states.
    EXPECT_EQ(Send(0xb5e61db214f853dc).result.tag, ValueTag::None);
    auto* knowledge = new PrimaryRecordKnowledge;
    StateRecord record;
    record.a = true;
    knowledge->primary = &record;
    // The knowledge object is handed to the character, while the record it points to stays the
    // test's own.
    c_.knowledge = knowledge;
    EXPECT_TRUE(Send(0xb5e61db214f853dc).result.GetBool());
    record.a = false;
    // Once there is a primary record, a state that does not hold is answered with false, unlike
    // the empty result when there was no knowledge.
    EXPECT_FALSE(Send(0xb5e61db214f853dc).result.GetBool());
    // The knowledge object may outlive this test's local record, so it must not keep the pointer.
    knowledge->primary = nullptr;

    // References into the character and its parts, under tag 13.
    m = Send(0xe91e8a8bb6926e05);
    EXPECT_EQ(m.result.tag, ValueTag::Record);
    // Compared by address: the answer refers to the character's own table and is not a copy of it.
    EXPECT_EQ(m.result.GetPointer(), Character::GetFactTable(&c_));
    GiveTable();
    auto* holder = CharacterComponent5::Create(&c_);
    int stateObject = 0;
    // The address alone matters here, so an int serves as the object.
    holder->stateObject = &stateObject;
    Put(5, holder);
    EXPECT_EQ(Send(0xb690c1269e889245).result.GetPointer(), &stateObject);
    EXPECT_EQ(Send(0xce17eff72ca975fd).result.tag, ValueTag::None) << "no animation component";
    AnimationComponent animation{};
    Entity::SetAnimationComponent(&c_, &animation);
    EXPECT_EQ(Send(0xce17eff72ca975fd).result.GetPointer(), animation.parameters);
    // The animation component is a local, so the entity's state is dropped before it goes.
    Entity::ForgetState(&c_);

    auto* follower = new CharacterComponent21;
    Put(21, follower);
    // The component is present but idle, so the answer is false; setting its state to 1 turns the
    // same query to true.
    EXPECT_FALSE(Send(0xfa3640207f2f1119).result.GetBool());
    follower->state = 1;  // performing
    EXPECT_TRUE(Send(0xfa3640207f2f1119).result.GetBool());

    EXPECT_EQ(Send(0x6e9cb3bbe83e104f).result.tag, ValueTag::None) << "no step driver";
    StepDriver driver;
    driver.engaged = 1;
    c_.driver = &driver;
    EXPECT_TRUE(Send(0x6e9cb3bbe83e104f).result.GetBool());
    // This query reads something else from the driver: it is false while the engaged query is
    // true.
    EXPECT_FALSE(Send(0xfb28a7ce248e1556).result.GetBool());
    c_.driver = nullptr;
    c_.focus = nullptr;
}

TEST_F(CharacterMessages, TheTargetPointIsAnsweredInABlockTheResultOwns) {
    NamedMessage m = Send(0x337e20d046d749a8);
    // The tag is settled first, because reading the value as an owned block makes sense under that
    // tag alone.
    ASSERT_EQ(m.result.tag, ValueTag::OwnedBlock);
    const auto* block = static_cast<const Vec4*>(m.result.GetOwnedBlock());
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(*block, c_.targetPoint);
    // Copying the value copies the block too, so neither copy depends on the life of the other.
    const TypedValue copy = m.result;
    EXPECT_NE(copy.GetOwnedBlock(), m.result.GetOwnedBlock()) << "each value owns its own block";

    // A failed allocation answers a null block under the same tag.
    FailingHeap failing;
    // Register takes the address of the id, so the constant is first copied into a local.
    const int32_t heapId = TypedValue::kOwnedBlockHeap;
    HeapRegistry::Register(&heapId, &failing);
    failing.FailAllocation(1);
    m = Send(0x337e20d046d749a8);
    // The local heap is taken out of the registry before the checks and before it goes out of
    // scope.
    HeapRegistry::Register(&heapId, nullptr);
    EXPECT_EQ(m.result.tag, ValueTag::OwnedBlock);
    // The tag stays the same when the allocation fails, so whoever reads this answer has to test
    // the block for null.
    EXPECT_EQ(m.result.GetOwnedBlock(), nullptr);
}

TEST_F(CharacterMessages, StepDriverAndFocusRowsCallTheirObject) {
    StepDriver driver;
    c_.driver = &driver;
    // Three different numbers for three messages, so a value that ends up in another message's
    // place is noticed.
    Send(0x4e47cd12355a47b1, {TypedValue::MakeFloat(1.5f)});
    Send(0x547cfc26aedad5cb, {TypedValue::MakeFloat(2.5f)});
    Send(0xa5c5f390d3914e13, {TypedValue::MakeFloat(3.5f)});
    EXPECT_EQ(driver.values[0], 1.5f);
    EXPECT_EQ(driver.values[1], 2.5f);
    EXPECT_EQ(driver.values[2], 3.5f);
    Send(0xc8f13bdab953adfb);
    EXPECT_TRUE(driver.IsHolding());
    Send(0xd9ef3b4f9ec02a88);
    EXPECT_FALSE(driver.IsHolding());
    Send(0xf70d06c08df67c05);
    EXPECT_EQ(driver.releases, 1u);
    // Forwarded with enough arguments, the handler marks the result done.
    EXPECT_EQ(Send(0xc49f6a3f5091adb6).result.tag, ValueTag::None);
    EXPECT_TRUE(Send(0xc49f6a3f5091adb6, {TypedValue::MakeInt(1)}).result.GetBool());
    EXPECT_EQ(driver.forwardedA, 0xc49f6a3f5091adb6u);
    // The second forwarded message needs two arguments, so one leaves the result empty and two
    // mark it done.
    EXPECT_EQ(Send(0x66d87c456cc7629b, {TypedValue::MakeInt(1)}).result.tag, ValueTag::None);
    EXPECT_TRUE(Send(0x66d87c456cc7629b, {TypedValue::MakeInt(1), TypedValue::MakeInt(2)}).result.GetBool());
    EXPECT_EQ(driver.forwardedB, 0x66d87c456cc7629bu);
    c_.driver = nullptr;

    FocusSource focus;
    c_.focus = &focus;
    Send(0x01c78a42afece455);
    Send(0xbefff752c542ebf7);
    Send(0xc72e6b6c1e4d7a1a, {TypedValue::MakeBool(true)});
    // Three messages reach three different options, and the third takes its value from the
    // argument.
    EXPECT_EQ(focus.options[2], 1);
    EXPECT_EQ(focus.options[3], 1);
    EXPECT_EQ(focus.options[1], 1);
    Send(0x7c35511fb1371ce1);
    Send(0x54becea2d9d7bdcb);
    EXPECT_EQ(focus.options[2], 0);
    EXPECT_EQ(focus.options[3], 0);
    // Set by hand because the next message clears this option; starting from 0 would prove
    // nothing.
    focus.options[0] = 1;
    Send(0x806c7af78e608162);
    EXPECT_EQ(focus.options[0], 0);

    // Exactly one argument, or nothing happens.
    Send(0xbfa5aaf9025de726, {TypedValue::MakeKey(5), TypedValue::MakeKey(6)});
    // Two keys are refused outright and the first is not taken, so the key is still 0.
    EXPECT_EQ(focus.key, 0u);
    Send(0xbfa5aaf9025de726, {TypedValue::MakeKey(5)});
    EXPECT_EQ(focus.key, 5u);
    // Without its argument the row leaves the value at 0.
    Send(0xddda3abadf22ed44);
    EXPECT_EQ(focus.value, 0.0f);
    Send(0xddda3abadf22ed44, {TypedValue::MakeFloat(0.75f)});
    EXPECT_EQ(focus.value, 0.75f);

    // Activating does three things: the source becomes active, remembers the character and takes
    // its flag from the argument.
    Send(0x451f23c8b8d713f1, {TypedValue::MakeBool(true)});
    EXPECT_TRUE(focus.IsActive());
    EXPECT_EQ(focus.character, &c_);
    EXPECT_EQ(focus.characterFlag, 1);
    Send(0xfb2cf200dea492a3);
    EXPECT_FALSE(focus.IsActive());
    Send(0xc918c69a99d881af);
    EXPECT_EQ(focus.resets, 1u);
    // The key was 5 from the message above, so 0 shows that the reset reached it.
    EXPECT_EQ(focus.key, 0u);

    // The body-key row acts only for an enabled named record.
    struct {
        // The one field this test's record needs; it starts at 0, so the row is first tried on a
        // disabled record.
        uint8_t enabled;
    } named{0};
    // The second field is the name under which the record is registered, so the body leads to it
    // through the registry.
    const BodyRecord body{0, 0x5eed};
    c_.bodyRecord = &body;
    NameRegistry::Register(0x5eed, &named);
    focus.options[0] = 1;
    // The record is found but not enabled, so option 0 must survive this message and fall to the
    // same message once the byte is 1.
    Send(0x02a25df1d89a1eb1);
    EXPECT_EQ(focus.options[0], 1);
    named.enabled = 1;
    Send(0x02a25df1d89a1eb1);
    EXPECT_EQ(focus.options[0], 0);
    Send(0x5e0b501b58674888);
    EXPECT_EQ(c_.bodyKeys, std::vector<uint64_t>{0x5eed});
    // Both locals are still known elsewhere, the record by its name and the body by the character,
    // so both ties are cut here.
    NameRegistry::Unregister(0x5eed);
    c_.bodyRecord = nullptr;
    c_.focus = nullptr;
}

TEST_F(CharacterMessages, HookMessagesPassTheMessageAndTheCharactersHandle) {
    const struct {
        uint64_t id;
        MessageHook hook;
    } cases[] = {
        {0x25cee35d2da0d3fa, MessageHook::F}, {0x26bf039412071649, MessageHook::E},
        {0x600523806daefada, MessageHook::J}, {0x72db5561e27a2fa7, MessageHook::B},
        {0x788ede02698ec30e, MessageHook::D}, {0x8474739cda7ad688, MessageHook::C},
        {0x949be7b7822d4798, MessageHook::I}, {0x99e2dda34d83825a, MessageHook::G},
        {0xb9cba2af4452f305, MessageHook::L}, {0xbdce4bca0e725006, MessageHook::H},
    };
    for (const auto& k : cases) {
        Send(k.id);
        const MessageHookRecord record = MessageHooks::Get(k.hook);
        // Exactly one call, which relies on SetUp having reset the hooks.
        EXPECT_EQ(record.calls, 1u) << std::hex << k.id;
        EXPECT_EQ(record.lastMessageId, k.id);
        // The hook is given the character's handle and not the sender's.
        EXPECT_EQ(record.lastHolder, c_.GetHandle());
    }
    EXPECT_TRUE(Send(0x600523806daefada).result.GetBool());

    // Hook I's answer; a taken message clears bit 0 of the control flags under reason 1 only.
    c_.controlFlags = 0x03;
    // Reason 2 with a message that is taken: the answer is true, yet both control bits stay.
    c_.control.reason = 2;
    MessageHooks::SetHookIAnswer(true);
    EXPECT_TRUE(Send(0x949be7b7822d4798).result.GetBool());
    EXPECT_EQ(c_.controlFlags, 0x03);
    c_.control.reason = 1;
    // Now the reason fits but the hook declines, so the flags stay again. Both conditions hold
    // only in the last send, where 0x03 becomes 0x02.
    MessageHooks::SetHookIAnswer(false);
    EXPECT_FALSE(Send(0x949be7b7822d4798).result.GetBool());
    EXPECT_EQ(c_.controlFlags, 0x03);
    MessageHooks::SetHookIAnswer(true);
    Send(0x949be7b7822d4798);
    EXPECT_EQ(c_.controlFlags, 0x02);
}

class RoleTable : public CharacterComponentTable {
public:
    // Lets the control component be a local of the test, reached through this role query and not
    // through a slot.
    ControlComponent* GetControlComponent() const override { return control; }
    ControlComponent* control = nullptr;
};

TEST_F(CharacterMessages, ComponentRowsReachTheirSlots) {
    RoleTable table;
    // Built on the stack and not by Create, so the slots have to be set up before a component can
    // be put in.
    ASSERT_TRUE(ComponentTable::Init(&table, CharacterComponentTable::kSlotCount));
    ControlComponent control;
    table.control = &control;
    // This table is not the one in table_, so TearDown detaches it from the character.
    c_.componentTable = &table;
    auto* holder = CharacterComponent5::Create(&c_);
    auto* rate = new CharacterComponent15;
    auto* refresh = new CharacterComponent19;
    auto* follower = new CharacterComponent21;
    auto* subject = CharacterComponent26::Create(&c_);
    ComponentTable::Set(&table, 5, holder);
    ComponentTable::Set(&table, 15, rate);
    ComponentTable::Set(&table, 19, refresh);
    ComponentTable::Set(&table, 21, follower);
    ComponentTable::Set(&table, 26, subject);

    Send(0x1b4c88b4bd024313);
    EXPECT_EQ(holder->blockedSignals, 0u) << "only while the character is blocked";
    // The same message is sent before and after this change, so the count of 1 comes from the
    // second send alone.
    c_.blocked = true;
    Send(0x1b4c88b4bd024313);
    EXPECT_EQ(holder->blockedSignals, 1u);

    const Vec4 point{4.0f, 5.0f, 6.0f, 0.0f};
    TypedValue pointArg;
    // The argument refers to the local vector, so that vector has to live until the message has
    // been handled.
    EventArg::SetObject(&pointArg, &point);
    Send(0x2c9d8218ea436aea, {pointArg, TypedValue::MakeFloat(0.5f), TypedValue::MakeFloat(0.25f)});
    // The fourth component goes in as 0 and is stored as 1, making the argument a point.
    EXPECT_EQ(follower->target.position, (Vec4{4.0f, 5.0f, 6.0f, 1.0f}));
    // The message's third argument, 0.25, ends up in the second place of the values.
    EXPECT_EQ(follower->pointValues[1], 0.25f);
    EXPECT_TRUE(follower->IsActive());
    Send(0x88d49da8ef4a0688);
    EXPECT_FALSE(follower->IsActive());

    Transform transform;
    transform.position = {7.0f, 8.0f, 9.0f, 1.0f};
    // The transform goes by pointer, and the handle after it is kept beside the target.
    Send(0xb70232f2527ce19f,
         {TypedValue::MakePointer(&transform), TypedValue::MakeHandle(sender_.GetHandle())});
    EXPECT_EQ(follower->target.position, transform.position);
    EXPECT_EQ(follower->targetValue, sender_.GetHandle());

    // The two values differ because each message takes its own one: the first uses 0.8 as the
    // rate, the second 0.4 as the level.
    const ComponentRateRecord record{0.4f, 0.8f};
    TypedValue recordArg;
    EventArg::SetObject(&recordArg, &record);
    Send(0x9b0f2c4a83e3a94e, {recordArg});
    EXPECT_EQ(rate->rate, 0.8f);
    // Both messages also reach the component in slot 19, the first as a refresh and the second as
    // a rebuild, so its two counters tell them apart.
    EXPECT_EQ(refresh->refreshes, 1u);
    Send(0xf887e202e0c9b3a7, {recordArg});
    EXPECT_EQ(rate->level, 0.4f);
    EXPECT_EQ(rate->levelFromOtherSource, 1);
    EXPECT_EQ(refresh->rebuilds, 1u);
    Send(0xf887e202e0c9b3a7);
    EXPECT_EQ(refresh->rebuilds, 1u) << "without its object the row does nothing";

    // The next message carries an id and not a handle, so the entity needs a script id by which it
    // can be found.
    sender_.scriptId = 0x5c1;
    Send(0x4f2086f8d75dbffd, {TypedValue::MakeKey(0x5c1)});
    EXPECT_EQ(subject->attached, sender_.GetHandle()) << "the mirror attaches to the entity of the id";
    // Attaching switches the character's own animation off, and detaching has to switch it back
    // on.
    EXPECT_FALSE(Entity::IsOwnAnimationEnabled(&c_));
    Send(0x1dce64066d861ce1);
    EXPECT_FALSE(subject->IsAttached());
    EXPECT_TRUE(Entity::IsOwnAnimationEnabled(&c_));

    Send(0xfb284ee28fe966ec);
    EXPECT_EQ(control.restarts, 1u);
}

TEST_F(CharacterMessages, AComponentTargetMustBeFinite) {
    GiveTable();
    Put(21, new CharacterComponent21);
    // One infinite component is enough to be refused, even though the other three are plain zeros.
    const Vec4 bad{std::numeric_limits<float>::infinity(), 0.0f, 0.0f, 0.0f};
    const Vec4 good{1.0f, 0.0f, 0.0f, 0.0f};
    TypedValue badArg, goodArg;
    EventArg::SetObject(&badArg, &bad);
    EventArg::SetObject(&goodArg, &good);
    EXPECT_THROW(Send(0x2c9d8218ea436aea, {badArg, TypedValue::MakeFloat(0.5f)}), AssertionFailure);
    // Here the point is valid and the number is not, so the float argument is shown to be checked
    // separately.
    EXPECT_THROW(
        Send(0x2c9d8218ea436aea, {goodArg, TypedValue::MakeFloat(std::numeric_limits<float>::quiet_NaN())}),
        AssertionFailure);
    // The same message with finite values passes, so it is the values and not the message that
    // raised the assertion.
    EXPECT_NO_THROW(Send(0x2c9d8218ea436aea, {goodArg, TypedValue::MakeFloat(0.5f)}));
}

TEST_F(CharacterMessages, AttachmentRowsPassTheirObjects) {
    StepAttachment attachment;
    c_.attachment = &attachment;
    AttachableObject a, b;
    TypedValue aArg, bArg;
    EventArg::SetObject(&aArg, &a);
    EventArg::SetObject(&bArg, &b);

    Send(0x09ad04500db08c1c, {aArg});
    // With one object of the two the call is not made at all, not even for the object that is
    // there.
    EXPECT_EQ(attachment.attachCalls, 0u) << "exactly two arguments";
    Send(0x09ad04500db08c1c, {aArg, bArg});
    EXPECT_EQ(attachment.attached[0], &a);
    EXPECT_EQ(attachment.attached[1], &b);

    // The object's own flag decides: attaching it with the flag sets bit 2 of the character's
    // second flag byte, and attaching it without the flag clears that bit.
    a.attachFlags = AttachableObject::kStepFlag;
    Send(0x2422a15378bba03c, {aArg});
    EXPECT_EQ(attachment.attached[0], &a);
    EXPECT_EQ(c_.flags2 & 0x04, 0x04);
    a.attachFlags = 0;
    Send(0x2422a15378bba03c, {aArg});
    EXPECT_EQ(c_.flags2 & 0x04, 0);
    c_.attachment = nullptr;
}

TEST_F(CharacterMessages, InventoryAndCharacterOperations) {
    c_.inventory = new Inventory;
    Send(0x57118a8b523af202, {TypedValue::MakeKey(0x17e)});
    // Index 0 shows that the item was added to the empty inventory under the name in the argument.
    EXPECT_EQ(Inventory::FindIndexByName(c_.inventory, 0x17e), 0);
    Send(0x17037983f5ab2be9, {TypedValue::MakeKey(0x17e)});
    EXPECT_EQ(Inventory::GetItemCount(c_.inventory), 0);

    for (uint64_t id :
         {uint64_t{0x13d1ee6fce570290}, uint64_t{0x250783950333313a}, uint64_t{0x837ba8157f063208}})
        Send(id);
    // All three ids end in the same virtual call, which records one entry for each.
    EXPECT_EQ(c_.groupMessages.size(), 3u);

    // A zero key picks the body key by bit 1 of the entity flags.
    Send(0xd0edb0e12c55b1d9, {TypedValue::MakeKey(0)});
    // The first zero key was sent with this bit clear and the next one goes out with it set, so
    // they give the first two keys of the expected list. The key 0x42 is not zero and passes
    // through, whatever the bit says.
    c_.flags |= 0x02;
    Send(0xd0edb0e12c55b1d9, {TypedValue::MakeKey(0)});
    Send(0xd0edb0e12c55b1d9, {TypedValue::MakeKey(0x42)});
    EXPECT_EQ(c_.bodyKeys, (std::vector<uint64_t>{0xda5b3c5bda25b3a5, 0x125a98770fdf00b4, 0x42}));
    EXPECT_EQ(c_.bodyParameters, (std::vector<uint64_t>{0, 0, 0})) << "applied without a parameter";

    Character other;
    Send(0xd697861b930efb4c,
         {TypedValue::MakeHandle(other.GetHandle()), TypedValue::MakeVector({1, 2, 3, 0})});
    // The message has the entity and one vector; the second vector is left out on purpose of the
    // check on reactionB.
    EXPECT_EQ(c_.reactions, 1);
    EXPECT_EQ(c_.reactionEntity, &other);
    EXPECT_EQ(c_.reactionA, (Vec4{1, 2, 3, 0}));
    EXPECT_EQ(c_.reactionB, Vec4{}) << "a missing vector reads as zero";
    // The stamp is the character's clock, which stands still in these tests, so it can be compared
    // exactly.
    EXPECT_EQ(c_.actionStampB, clock_.now);

    c_.scriptId = 0x5c;
    Send(0x892d0a1ce53c15bf);
    EXPECT_FALSE(ReferenceList::Contains(GetGlobalReferenceList(), 0x5c))
        << "only when the character may not act";
    // The same message is sent before and after this change; the id 0x5c enters the global list
    // only when actions are refused.
    c_.allowed = false;
    Send(0x892d0a1ce53c15bf);
    EXPECT_TRUE(ReferenceList::Contains(GetGlobalReferenceList(), 0x5c));

    AnimationComponent animation{};
    // The parameter is added under its name before the message, and the pointer kept here shows
    // where the object was written.
    AnimParameter* parameter = AnimationComponent::AddParameter(&animation, 0x9a7ce19baa54c278);
    Entity::SetAnimationComponent(&c_, &animation);
    int object = 0;
    TypedValue objectArg;
    EventArg::SetObject(&objectArg, &object);
    Send(0x910ce8d4bd0f0c12, {objectArg});
    EXPECT_EQ(parameter->object, &object);
    // The animation component is a local, so the entity has to forget it before the test ends.
    Entity::ForgetState(&c_);
}

TEST_F(CharacterMessages, KnowledgeOfTheNamedCharacterIsMarkedAndTheMessagePassedOn) {
    Character other;
    auto* knowledge = new MarkingKnowledge;
    c_.knowledge = knowledge;
    SubjectRecord entry;
    entry.subject = other.GetHandle();
    // The entry is a local whose subject is the other character's handle, which is how the
    // message's argument can be matched to it.
    knowledge->AppendEntry(&entry);
    // Starts the count from an empty queue, so the size below covers these two messages alone.
    GetGlobalMessageQueue()->Clear();

    // The sender is a plain entity, so nothing is marked, but the message is still counted in the
    // queue.
    Send(0xbe475971cbc5efdb, {TypedValue::MakeHandle(sender_.GetHandle())});
    EXPECT_EQ(knowledge->marked, nullptr) << "not a character";
    Send(0xbe475971cbc5efdb, {TypedValue::MakeHandle(other.GetHandle())});
    EXPECT_EQ(knowledge->marked, &entry);
    EXPECT_EQ(knowledge->lastCode, 4);
    // One entry for each send, the one that marked nothing included.
    EXPECT_EQ(GetGlobalMessageQueue()->Size(), 2u) << "passed on in every case";
}

// The three hit-response rows spend (set to zero) the entries each one chooses: the class
// entries with a value, every entry with a value, or the special category's entries.
TEST_F(CharacterMessages, HitResponseRowsSpendTheEntriesTheyChoose) {
    // The entries differ in two fields: the first two share category 0xca7 with 1 and 0 in the
    // next field, and the third has the special category with 1. The first message spends entry 0
    // alone, so that 1 is not enough for an entry of the special category.
    const HitEntryDefinition definitions[3] = {
        {nullptr, 0, 0xca7, 1, 0, 0, 0.5f, nullptr},
        {nullptr, 0, 0xca7, 0, 0, 0, 0.5f, nullptr},
        {nullptr, 0, kSpecialCategory, 1, 0, 0, 0.5f, nullptr},
    };
    const float thresholds[1] = {50.0f};
    // The record points to the local arrays and the set is initialised from the record, so all of
    // them stay in scope for the whole loop.
    const HitThresholdRecord record{40.0f, 1, thresholds, 3, definitions, 1.0f};
    const struct {
        uint64_t id;
        bool kept[3];
    } cases[] = {
        {0x09e2fa989ae485a5, {false, true, true}},
        {0x6d393fcd050e3941, {false, false, false}},
        {0xda9f54d599ec7631, {true, true, false}},
    };
    HitResponseSet set;
    c_.hitResponses = &set;
    for (const auto& k : cases) {
        // Each message spends entries, so the set is filled again to give the next row its full
        // values.
        set.Init(&record);
        Send(k.id);
        for (int32_t i = 0; i < 3; ++i)
            EXPECT_EQ(set.entries[i].value > 0.0f, k.kept[i]) << std::hex << k.id << " entry " << i;
    }
    // The set is a local, so the character must not keep the pointer.
    c_.hitResponses = nullptr;
}

}  // namespace
