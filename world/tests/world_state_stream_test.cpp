/*
 * Writes the state of staged characters into a byte stream, feeds bytes back to the reader, and
 * checks what returns, what is left out and what is reported. The usual path is Add and Fill,
 * Settle, Write, then Fresh, which swaps the written characters for blank ones, and Read.
 * Characters are matched across that swap by scriptId, since their handles go stale. SetUp clears
 * the stream totals and the assert count, which the tests then read to see how much was streamed
 * and whether damage was reported.
 */
#include "world/world_state_stream.h"

#include <gtest/gtest.h>

#include <vector>

#include "character/class/character_stream.h"
#include "engine/core/log.h"
#include "engine/data/state_stream.h"
#include "engine/world/entity_state.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_stream.h"
#include "knowledge/knowledge_tables.h"
#include "navigation/navigation_stream.h"
#include "navigation/timed_status.h"
#include "world/tests/world_fixture.h"

namespace {

// The defaults describe an acting, streamed character; a test flips a field to change what the
// writer sees.
class StreamedCharacter : public Character {
public:
    bool IsOutOfAction() const override { return down; }
    bool IsStreamed() const override { return streamed; }
    bool down = false;
    bool streamed = true;
};

// Characters with script ids and state the stream carries; the stream is written from them
// and read back into fresh characters with the same ids.
class WorldStateStreamTest : public WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        ResetStateStreamTotals();
        ResetAssertCount();
    }

    // The character is only entered here; the caller runs Settle once it has added all it needs.
    StreamedCharacter* Add(uint64_t scriptId, int32_t mode) {
        auto owned = std::make_unique<StreamedCharacter>();
        owned->scriptId = scriptId;
        owned->modeWord = mode;
        return Enter(std::move(owned));
    }

    // Marks a character with values derived from x, so 11 gives position (11, 2, -11) and team 11.
    // Keep x between 0 and 255, as converting a larger or negative float to uint8_t is undefined.
    static void Fill(StreamedCharacter* c, float x) {
        c->transform.position = {x, 2.0f, -x, 1.0f};
        c->team = static_cast<uint8_t>(x);
        c->navAgent.mode = 7;
        c->navAgentMode = 1;
        c->navigationFlags = 0x85;
        c->navigationMode = 2;
        c->path.count = 2;
        c->path.points[0] = {x, 0.0f, 0.0f, 1.0f};
        c->path.points[1] = {x, 0.0f, 5.0f, 1.0f};
        c->path.length = 5.0f;
        c->path.flags = PathObject::kProducedFlag;
    }

    // The bytes one writer run flushed.
    std::vector<uint8_t> Write() {
        WorldEntityManager::WriteStateStream(manager_);
        const StateStream& stream = manager_->frameStepScheduler;
        // Returns a copy of the flushed range, so a test can cut the bytes or keep them past a
        // later flush.
        return {stream.LastFlushed(), stream.LastFlushed() + stream.LastFlushedSize()};
    }

    void Read(const std::vector<uint8_t>& bytes) {
        // Receive has to come first: without it the reader finds nothing to read, even right after
        // a write.
        manager_->frameStepScheduler.Receive(bytes.data(), bytes.size());
        WorldEntityManager::ReadStateStream(manager_);
    }

    // Drops every character (their handles go stale) and enters fresh ones with these ids.
    std::vector<StreamedCharacter*> Fresh(const std::vector<uint64_t>& ids) {
        characters_.clear();
        std::vector<StreamedCharacter*> fresh;
        // The fresh characters have mode 0 and none of Fill's values, so any such value found on
        // them after a read came from the stream.
        for (uint64_t id : ids) fresh.push_back(Add(id, 0));
        Settle();
        return fresh;
    }
};

TEST_F(WorldStateStreamTest, AWrittenStreamReadsBackIntoFreshCharacters) {
    // Modes 0 and 1 are listed first; mode 3 is never listed; the first of the others is detailed.
    StreamedCharacter* first = Add(11, 0);
    StreamedCharacter* second = Add(12, 1);
    StreamedCharacter* third = Add(13, 2);
    StreamedCharacter* fourth = Add(14, 5);
    StreamedCharacter* hidden = Add(15, 3);
    StreamedCharacter* down = Add(16, 0);
    for (StreamedCharacter* c : {first, second, third, fourth, hidden, down})
        Fill(c, static_cast<float>(c->scriptId));
    // Out of action but not marked stream-ready, so it is still written, with its core record
    // alone.
    down->down = true;
    TimedStatus status{};
    TimedStatus::Init(&status);
    status.floorStamp = 0x1234;
    first->timedStatus = &status;
    // A detailed character without a timed status: its knowledge follows its path directly.
    second->knowledge = new ActorKnowledge(0);
    second->knowledge->Flags = 0x5;
    second->knowledge->MaxDistance = 12.0f;
    Settle();
    manager_->stepContext->mode = 9;
    manager_->stepContext->steps = 4;

    const std::vector<uint8_t> bytes = Write();
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(manager_->frameStepScheduler.LastFlags(), 0x4009u);
    EXPECT_EQ(manager_->frameStepScheduler.LastChannel(), 6);
    EXPECT_EQ(GetStateStreamTotals().streams, 1u);
    EXPECT_EQ(GetStateStreamTotals().characters, 5u) << "every listed character but mode 3";
    EXPECT_EQ(GetStateStreamTotals().batches, 2u) << "one batch per four characters";

    // `status` is a local, so the character lets go of it before Fresh drops that character.
    first->timedStatus = nullptr;
    // The step context belongs to the manager and survives Fresh, so it is zeroed here; the 9 and
    // 4 checked at the end must then come from the stream.
    manager_->stepContext->mode = 0;
    manager_->stepContext->steps = 0;
    std::vector<StreamedCharacter*> fresh = Fresh({11, 12, 13, 14, 15, 16});
    TimedStatus freshStatus{};
    TimedStatus::Init(&freshStatus);
    // The first two written characters had a timed status and a knowledge, so their fresh
    // counterparts get blank ones for the reader to fill.
    fresh[0]->timedStatus = &freshStatus;
    fresh[1]->knowledge = new ActorKnowledge(0);
    Read(bytes);

    EXPECT_EQ(GetAssertCount(), 0) << "a whole stream reads without a report";
    // Index 5, the character out of action, belongs here because position and team travel in the
    // core record; index 4 was in mode 3 and is checked on its own.
    for (StreamedCharacter* c : {fresh[0], fresh[1], fresh[2], fresh[3], fresh[5]}) {
        const float x = static_cast<float>(c->scriptId);
        EXPECT_EQ(c->transform.position.x, x) << c->scriptId;
        EXPECT_EQ(c->transform.position.z, -x) << c->scriptId;
        EXPECT_EQ(c->team, static_cast<uint8_t>(x)) << c->scriptId;
    }
    EXPECT_EQ(fresh[4]->transform.position.x, 0.0f) << "the mode-3 character was not written";
    // Not out of action: the navigation status; the detailed set (modes 0 and 1, and the first
    // other) also its path and timed status.
    for (int32_t i : {0, 1, 2, 3}) {
        EXPECT_EQ(fresh[i]->navAgent.mode, 7) << i;
        EXPECT_EQ(fresh[i]->navAgentMode, 1) << i;
        EXPECT_EQ(fresh[i]->navigationFlags, 0x85) << i;
        EXPECT_EQ(fresh[i]->navigationMode, 2) << i;
    }
    for (int32_t i : {0, 1, 2}) {
        ASSERT_EQ(fresh[i]->path.count, 2) << i;
        EXPECT_EQ(fresh[i]->path.points[1].z, 5.0f) << i;
        EXPECT_EQ(fresh[i]->path.length, 5.0f) << i;
    }
    EXPECT_EQ(fresh[3]->path.count, 0) << "beyond the detailed set";
    EXPECT_EQ(freshStatus.floorStamp, 0x1234);
    EXPECT_EQ(fresh[1]->knowledge->Flags, 0x5);
    EXPECT_EQ(fresh[1]->knowledge->MaxDistance, 12.0f);
    EXPECT_EQ(fresh[5]->navAgent.mode, NavAgentRecord::kDefaultMode) << "out of action: the core record only";
    EXPECT_EQ(fresh[5]->modeWord, 0);
    EXPECT_EQ(manager_->stepContext->mode, 9);
    EXPECT_EQ(manager_->stepContext->steps, 4u);
    fresh[0]->timedStatus = nullptr;
}

TEST_F(WorldStateStreamTest, ACharacterTheReaderDoesNotHaveIsPassedOverByItsLength) {
    for (uint64_t id : {21, 22, 23}) Fill(Add(id, 0), static_cast<float>(id));
    Settle();
    const std::vector<uint8_t> bytes = Write();

    // Id 22 is missing and the other two are entered in reverse, so the reader has to find
    // characters by id, and must step over the whole of 22's record to reach 23.
    std::vector<StreamedCharacter*> fresh = Fresh({23, 21});
    Read(bytes);

    EXPECT_EQ(GetAssertCount(), 0);
    EXPECT_EQ(fresh[0]->transform.position.x, 23.0f);
    EXPECT_EQ(fresh[1]->transform.position.x, 21.0f);
    EXPECT_EQ(fresh[0]->path.count, 2);
}

TEST_F(WorldStateStreamTest, AStreamCutShortReportsOnceAndLeavesTheUnreadCharactersAlone) {
    for (uint64_t id : {31, 32, 33}) Fill(Add(id, 0), static_cast<float>(id));
    Settle();
    std::vector<uint8_t> bytes = Write();
    // Cut inside the third record: the first two are whole.
    const size_t record = kStreamRecordHeaderSize + CharacterStream::kCoreRecordSize +
                          NavigationStream::kStatusSize + NavigationStream::PathSize(characters_[0].get()) +
                          KnowledgeStream::Size(nullptr);
    // Keeps the frame header, two whole records and 5 bytes of the third. The first character's
    // record size serves for all three because they were filled alike, and it is measured before
    // Fresh destroys that character.
    bytes.resize(kStreamFrameHeaderSize + 2 * record + 5);

    std::vector<StreamedCharacter*> fresh = Fresh({31, 32, 33});
    // The -1 tells an untouched character from a written one. The third keeps it, so a record that
    // is cut short is not applied even in part.
    for (StreamedCharacter* c : fresh) c->transform.position.x = -1.0f;
    Read(bytes);

    EXPECT_EQ(GetAssertCount(), 1);
    EXPECT_EQ(GetStateStreamTotals().reports, 1u);
    EXPECT_EQ(GetStateStreamTotals().reads, 1u);
    EXPECT_EQ(fresh[0]->transform.position.x, 31.0f);
    EXPECT_EQ(fresh[1]->transform.position.x, 32.0f);
    EXPECT_EQ(fresh[2]->transform.position.x, -1.0f);
    EXPECT_EQ(fresh[2]->path.count, 0);
}

TEST_F(WorldStateStreamTest, AStreamCutAtAnyLengthReportsOnce) {
    Fill(Add(35, 0), 35.0f);
    Settle();
    for (const bool tables : {true, false}) {
        PairTimeTable* pairs = manager_->pairTimeTable;
        ActorRecordTable* actors = manager_->actorRecordTable;
        // The second pass hides both tables from the writer and the reader alike. The stream then
        // ends in its shorter form, and the cuts fall on a different tail.
        if (!tables) manager_->pairTimeTable = nullptr;
        if (!tables) manager_->actorRecordTable = nullptr;
        const std::vector<uint8_t> bytes = Write();
        // Tries each length from one byte to one short of the whole stream, so cuts land on the
        // boundaries between parts as well as inside them.
        for (size_t cut = 1; cut < bytes.size(); ++cut) {
            // Cleared for each cut, so the 1 below means one report for that cut and not a running
            // sum.
            ResetAssertCount();
            Read({bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut)});
            ASSERT_EQ(GetAssertCount(), 1)
                << "tables " << tables << ", cut at " << cut << " of " << bytes.size();
        }
        manager_->pairTimeTable = pairs;
        manager_->actorRecordTable = actors;
    }
}

TEST_F(WorldStateStreamTest, NothingReceivedReadsNothing) {
    StreamedCharacter* c = Add(41, 0);
    Fill(c, 41.0f);
    Settle();
    Write();
    // Moved after the write, so a reader that took up the flushed bytes would put it back to 41.
    c->transform.position.x = 5.0f;
    WorldEntityManager::ReadStateStream(manager_);
    EXPECT_EQ(c->transform.position.x, 5.0f) << "the frame's own writes never replay over it";
    EXPECT_EQ(GetStateStreamTotals().reads, 0u);
}

// Of the four, 51 is acting and 54 is down but not yet stream-ready, so both are written. 52 is
// not streamed and 53 is down and already stream-ready, so both are left out.
TEST_F(WorldStateStreamTest, WhoIsStreamedAndTheRotationOfBankFour) {
    StreamedCharacter* kept = Add(51, 0);
    StreamedCharacter* unstreamed = Add(52, 0);
    StreamedCharacter* readyDown = Add(53, 0);
    StreamedCharacter* down = Add(54, 0);
    unstreamed->streamed = false;
    readyDown->down = true;
    Entity::SetStreamReady(readyDown, true);
    down->down = true;
    Settle();
    manager_->rotationOffsets[4] = 2;

    Write();

    EXPECT_EQ(GetStateStreamTotals().characters, 2u) << "streamed, and either acting or not yet stream-ready";
    // (2 + 3) % 4 = 1: the offset wraps at the four characters in the pool, not at the two that
    // were written.
    EXPECT_EQ(manager_->rotationOffsets[4], (2u + 3u) % 4u);
    (void)kept;
}

TEST_F(WorldStateStreamTest, BankThreeRotatesOnlyWhenCharactersOutsideModesZeroAndOneAreListed) {
    Add(61, 0);
    Add(62, 1);
    Settle();
    // Starts at 1 so that both a step and a reset to 0 would show.
    manager_->rotationOffsets[3] = 1;
    Write();
    EXPECT_EQ(manager_->rotationOffsets[3], 1u) << "modes 0 and 1 only";
    Add(63, 2);
    Settle();
    Write();
    EXPECT_EQ(manager_->rotationOffsets[3], 2u);
    // Two streams moved this offset: 3 % 2 = 1 with two characters, then (1 + 3) % 3 = 1 with
    // three.
    EXPECT_EQ(manager_->rotationOffsets[4], (3u % 2u + 3u) % 3u) << "bank 4 moves by three each stream";
}

TEST_F(WorldStateStreamTest, AStreamWithoutTheTablesSaysSoAndACharacterWithoutAnIdIsNeverReadBack) {
    StreamedCharacter* nameless = Add(0, 0);
    Fill(nameless, 5.0f);
    Settle();
    PairTimeTable* pairs = manager_->pairTimeTable;
    ActorRecordTable* actors = manager_->actorRecordTable;
    manager_->pairTimeTable = nullptr;
    manager_->actorRecordTable = nullptr;
    const std::vector<uint8_t> bytes = Write();
    // The tables are back before the read, so the reader has both while the stream carries
    // neither, and that alone must not raise a report.
    manager_->pairTimeTable = pairs;
    manager_->actorRecordTable = actors;
    // Measured while `nameless` is still alive, as Fresh destroys it below. It has no knowledge,
    // so that part is sized for null.
    const size_t record = kStreamRecordHeaderSize + CharacterStream::kCoreRecordSize +
                          NavigationStream::kStatusSize + NavigationStream::PathSize(nameless) +
                          KnowledgeStream::Size(nullptr);
    // The last two single bytes are the tables' presence bytes. When a table is there, its
    // kStreamSize bytes follow its own byte, as the empty-pool test below adds up.
    EXPECT_EQ(bytes.size(), kStreamFrameHeaderSize + record + 1 + 8 + 1 + 1)
        << "each table's byte says it is absent";

    // The fresh character has id 0 as well, so a plain comparison of ids would match; 0 has to
    // count as no id at all.
    std::vector<StreamedCharacter*> fresh = Fresh({0});
    Read(bytes);
    EXPECT_EQ(GetAssertCount(), 0);
    EXPECT_EQ(fresh[0]->transform.position.x, 0.0f) << "no id: nothing to find it by";
}

TEST_F(WorldStateStreamTest, TheWriterLogsItsSizesAndCharactersOnlyWhileTheStreamLogSwitchIsOn) {
    Add(71, 0);
    Settle();
    auto streamLines = [](const ScopedLogCapture& capture) {
        int32_t lines = 0;
        // rfind with position 0 can match only at the start of the text, so this counts channel 6
        // lines that begin with the prefix.
        for (const LogLine& line : capture.Lines())
            lines += line.channel == 6 && line.text.rfind("state stream:", 0) == 0 ? 1 : 0;
        return lines;
    };
    {
        ScopedLogCapture capture;
        Write();
        EXPECT_EQ(streamLines(capture), 0);
    }
    StateStreamLogSwitch = 1;
    ScopedLogCapture capture;
    Write();
    // The switch is global, so it is turned off again before the check and later tests write
    // without these lines.
    StateStreamLogSwitch = 0;
    EXPECT_EQ(streamLines(capture), 3) << "the sizes, the record count and one line per character";
}

TEST_F(WorldStateStreamTest, AnEmptyPoolWritesTheTablesAndLeavesTheRotationAlone) {
    // Starts at 2 so that a reset to 0 would show. The wrap divides by the number of characters,
    // which an empty pool cannot supply, so the offset must stay as it was.
    manager_->rotationOffsets[4] = 2;
    const std::vector<uint8_t> bytes = Write();
    EXPECT_EQ(manager_->rotationOffsets[4], 2u);
    // With no character records, the frame header is followed directly by the fixed tail, here
    // with both tables present behind their bytes.
    EXPECT_EQ(bytes.size(), kStreamFrameHeaderSize + 1 + 8 + 1 + PairTimeTable::kStreamSize + 1 +
                                ActorRecordTable::kStreamSize);
    EXPECT_EQ(GetStateStreamTotals().batches, 0u);
}

}  // namespace
