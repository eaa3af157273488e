/*
 * Keeps the latest knowledge events in a ring of slots supplied by the caller and prints them
 * oldest first. The Add functions take a slot from Allocate, which drops the oldest record when
 * the ring is full, and overwrite it completely; Print turns records into log lines through
 * FormatRecord. ValueA, ValueB and Extra change meaning with Kind, so writer and formatter must
 * agree on each kind. Init must come before the first add.
 */
#include "knowledge/entries/history_log.h"

#include <cstring>

#include "engine/core/assert.h"
#include "engine/core/fixed_string.h"
#include "engine/core/log.h"
#include "knowledge/entries/knowledge_switches.h"
#include "knowledge/entries/knowledge_time.h"
#include "knowledge/entries/tracked_record.h"

namespace {

double SecondsSince(GameTime now, GameTime then) {
    return static_cast<double>(now - then) * kClockToSeconds;
}

const char* BaseName(const char* path) {
    const char* slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

// False when the record prints no line at all.
bool FormatRecord(FixedString& line, const HistoryRecord& record, GameTime now, bool header) {
    line.AppendFormat("%8.2fs%s ", SecondsSince(now, record.Time), header ? " [head]" : "");
    switch (record.Kind) {
        case HistoryRecord::kReceived:
            line.AppendFormat("received %016llx from %llu", static_cast<unsigned long long>(record.ValueA),
                              static_cast<unsigned long long>(record.ValueB));
            if (record.Extra != 0)
                line.AppendFormat(" event %016llx", static_cast<unsigned long long>(record.Extra));
            break;
        case HistoryRecord::kTransition:
            line.AppendFormat("level %016llx -> %016llx", static_cast<unsigned long long>(record.ValueA),
                              static_cast<unsigned long long>(record.ValueB));
            break;
        case HistoryRecord::kPosition:
            // A false result makes PrintRecord drop the text begun above, along with its separator
            // line. The record itself stays in the ring.
            if (KnowledgeSwitches::historyPositions == 0) return false;
            line.AppendFormat("position seen %.2fs reported %.2fs %s",
                              SecondsSince(now, static_cast<GameTime>(record.ValueA)),
                              SecondsSince(now, static_cast<GameTime>(record.ValueB)),
                              (record.Extra & 0xff) != 0 ? "reported" : "direct");
            break;
        default:
            line.AppendFormat("kind %u", record.Kind);
            break;
    }
    if (KnowledgeSwitches::historySources != 0 && record.File != nullptr && record.Function != nullptr)
        line.AppendFormat(" at %.128s:%u %.128s", BaseName(record.File), record.Line, record.Function);
    return true;
}

void PrintRecord(const HistoryRecord& record, GameTime now, bool header) {
    FixedString256 line;
    if (!FormatRecord(line, record, now, header)) return;
    LogToChannel(HistoryLog::kChannel, "%s", line.Text());
    LogToChannel(HistoryLog::kChannel, "----");
}

uint16_t LineOf(int32_t line) {
    // Line numbers wrap at 16 bits: 70000 is kept as 4464.
    return static_cast<uint16_t>(line);
}

}  // namespace

// Each field is overwritten, since the slot may hold an older record. File and Function are kept
// as pointers, so those strings must outlive the record. An anchor that doesn't resolve gives
// ValueB 0.
HistoryRecord* HistoryRecord::FromDescriptor(HistoryRecord* record, GameTime time, const TrackedRecord* d) {
    record->Time = time;
    record->ValueA = d->TypeHash();
    EntityHandle anchor;
    const WorldEntity* entity = d->GetAnchorHandle(&anchor)->Resolve();
    record->ValueB = entity != nullptr ? entity->scriptId : 0;
    // The cast to TrackedRecordA relies on the type hash just stored; other types leave 0, which
    // the formatter prints as no event.
    record->Extra =
        record->ValueA == kTrackedRecordATypeHash ? static_cast<const TrackedRecordA*>(d)->eventName : 0;
    record->File = d->SourceFile;
    record->Line = LineOf(d->SourceLine);
    record->Function = d->SourceFunction;
    record->Kind = kReceived;
    return record;
}

// The log borrows records, which must have room for capacity entries and outlive it. Old contents
// aren't cleared; Count 0 keeps them from being printed.
void HistoryLog::Init(HistoryLog* log, HistoryRecord* records, int32_t capacity) {
    std::memset(&log->current, 0, sizeof(log->current));
    log->Head = 0;
    log->Next = 0;
    log->Count = 0;
    log->Records = records;
    log->Capacity = capacity;
}

HistoryRecord* HistoryLog::Allocate(HistoryLog* log) {
    // Dropping the oldest moves Head on and frees the slot at Next. With capacity 3, Head 0, Next
    // 0 and Count 3, Head becomes 1, slot 0 is returned, and Next ends at 1 with Count 3 again.
    if (log->Count == log->Capacity && log->Count > 0) {
        log->Head = log->Head + 1 == log->Capacity ? 0 : log->Head + 1;
        --log->Count;
    }
    // A capacity of 0 skips the drop above and is caught by this check.
    if (log->Count >= log->Capacity) AssertFail("log->Count < log->Capacity", "history log without records");
    HistoryRecord* record = &log->Records[log->Next];
    ++log->Count;
    log->Next = log->Next + 1 == log->Capacity ? 0 : log->Next + 1;
    return record;
}

HistoryRecord* HistoryLog::AddDescriptor(HistoryLog* log, GameTime time, const TrackedRecord* descriptor) {
    return HistoryRecord::FromDescriptor(Allocate(log), time, descriptor);
}

HistoryRecord* HistoryLog::AddTransition(HistoryLog* log, GameTime time, uint64_t first, uint64_t second,
                                         const char* file, int32_t line, const char* function) {
    HistoryRecord* record = Allocate(log);
    *record = HistoryRecord{time, first, second, 0, file, LineOf(line), HistoryRecord::kTransition, function};
    return record;
}

void HistoryLog::AddPosition(HistoryLog* log, GameTime time, GameTime first, GameTime second, uint8_t flag,
                             const char* file, int32_t line, const char* function) {
    // Tested before Allocate, so a suppressed position doesn't push an older record out of the
    // ring.
    if (KnowledgeSwitches::suppressPositions != 0) return;
    HistoryRecord* record = Allocate(log);
    *record = HistoryRecord{time,
                            static_cast<uint64_t>(first),
                            static_cast<uint64_t>(second),
                            flag,
                            file,
                            LineOf(line),
                            HistoryRecord::kPosition,
                            function};
}

void HistoryLog::Print(const HistoryLog* log, const EntityClock* clock) {
    const GameTime now = clock->now;
    if (log->Count > 0 && KnowledgeSwitches::historyHeader != 0) PrintRecord(log->current, now, true);
    // The index wraps from Head: capacity 4, Head 3 and i = 2 read slot 1.
    for (int32_t i = 0; i < log->Count; ++i)
        PrintRecord(log->Records[(log->Head + i) % log->Capacity], now, false);
}

// Serves a block of memory that moves by delta bytes: the pointer is shifted if the records start
// in the range from up to but not including to, and kept otherwise. The records themselves aren't
// copied here.
void HistoryLog::Relocate(HistoryLog* log, ptrdiff_t delta, const void* from, const void* to) {
    const auto at = reinterpret_cast<uintptr_t>(log->Records);
    if (at >= reinterpret_cast<uintptr_t>(from) && at < reinterpret_cast<uintptr_t>(to))
        log->Records = reinterpret_cast<HistoryRecord*>(at + delta);
}
