#include "app/measure/run_reports.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/frame/float_ring.h"
#include "app/frame/frame_job.h"
#include "app/frame/frame_statistics.h"
#include "app/measure/command_registry.h"
#include "app/measure/measurement_run.h"
#include "engine/core/run_log.h"
#include "engine/core/text_stream.h"
#include "engine/data/data_loader.h"
#include "engine/data/file_storage.h"
#include "engine/memory/page_manager.h"
#include "engine/memory/zone_scope.h"
#include "engine/platform/run_object.h"
#include "engine/platform/tcp_client.h"
#include "engine/render/frame.h"
#include "engine/render/run_report_sources.h"
#include "engine/render/statistics_sources.h"
#include "entities/appstate/app_state.h"

namespace {

RunReportCounts g_counts = {};

constexpr const char* kReportExtension = ".json";
constexpr const char* kArrayOpening = "[";
constexpr const char* kArraySeparator = ",";
constexpr const char* kArrayClosing = "]";
constexpr const char* kSeparator = ",";
constexpr size_t kUploadHeaderCapacity = 256;
constexpr size_t kUploadReplyCapacity = 256;
// Series are seconds; reports give milliseconds.
constexpr double kStatisticsScale = 1000.0;
// Below this the engine's bookkeeping of start-up data has gone wrong.
constexpr int64_t kUsedAmountFloor = 0;

constexpr const char* kCategoryNames[kFrameTimingCategoryCount + 1] = {
    "",        "frame",   "world",  "characters", "animation", "physics",        "navigation", "render",
    "effects", "scripts", "events", "streaming",  "audio",     "user interface", "other",
};

const char* Label(const AppState* state) {
    return state->textB[0] != '\0' ? state->textB : state->textA;
}

bool UploadOn(const AppState* state) {
    return state != nullptr && state->reportUploadEnabled != 0 && state->reportUploadReady != 0;
}

void Member(TextStream* stream, bool first, const char* name) {
    if (!first) stream->Write(kSeparator);
    stream->WriteQuoted(name);
    stream->Write(":");
}

void TextMember(TextStream* stream, bool first, const char* name, const char* value) {
    Member(stream, first, name);
    stream->WriteQuoted(value);
}

void NumberMember(TextStream* stream, const char* name, double value) {
    Member(stream, false, name);
    stream->Printf("%.3f", value);
}

void IntegerMember(TextStream* stream, bool first, const char* name, long long value) {
    Member(stream, first, name);
    stream->Printf("%lld", value);
}

void WriteIdentity(TextStream* stream, const MeasurementRun* run, const AppState* state, const char* a,
                   const char* b, const char* c, bool overBudget) {
    TextMember(stream, true, "label", state != nullptr ? Label(state) : "");
    TextMember(stream, false, "folder", run->OutputFolder());
    TextMember(stream, false, "kind", "measurement");
    TextMember(stream, false, "run", run->runName);
    TextMember(stream, false, "group", a);
    TextMember(stream, false, "location", b);
    if (c != nullptr) TextMember(stream, false, "sublocation", c);
    TextMember(stream, false, "budget", overBudget ? "over" : "within");
    TextMember(stream, false, "delivery", UploadOn(state) ? "upload" : "file");
}

float LockedMean(const FloatRing* ring) {
    Mutex* lock = GetStatisticsLock();
    Mutex::Lock(lock, lock);
    const float mean = RingMean(*ring);
    Mutex::Unlock(lock);
    return mean;
}

void WriteUnits(TextStream* stream) {
    Member(stream, false, "units");
    stream->Write("[");
    const EngineUnitList* list = GetEngineUnitList();
    bool first = true;
    for (int32_t i = 0; i < list->count && i < EngineUnitList::kCapacity; ++i) {
        const EngineUnit* unit = list->units[i];
        if (unit == nullptr || !IsReportedUnit(*unit)) continue;
        if (!first) stream->Write(kSeparator);
        first = false;
        stream->Write("{");
        TextMember(stream, true, "name", unit->name != nullptr ? unit->name : "");
        IntegerMember(stream, false, "second", unit->secondField != 0 ? 1 : 0);
        stream->Write("}");
    }
    stream->Write("]");
}

void WritePageManagers(TextStream* stream, const FrameRecord* record) {
    Member(stream, false, "pageManagers");
    stream->Write("[");
    bool first = true;
    for (int32_t i = 0; i < kReportPageManagerCount; ++i) {
        const PageManager* manager = GetReportPageManager(i);
        if (manager == nullptr) continue;
        const PageManagerCounters counters = manager->Counters();
        if (!first) stream->Write(kSeparator);
        first = false;
        stream->Write("{");
        TextMember(stream, true, "name", manager->Name());
        NumberMember(stream, "inUse",
                     static_cast<double>(counters.unitsInUse * counters.unitBytes) * kReportScale);
        NumberMember(stream, "peak",
                     static_cast<double>(counters.peakUnits * counters.unitBytes) * kReportScale);
        NumberMember(stream, "reserved", static_cast<double>(counters.reservedBytes) * kReportScale);
        NumberMember(stream, "grouped", static_cast<double>(GroupedBytes(counters)) * kReportScale);
        const bool hasFrameValue = i < record->heapStatistics.count;
        IntegerMember(stream, false, "frameHeap", hasFrameValue ? 1 : 0);
        stream->Write("}");
    }
    stream->Write("]");
}

void WriteCategories(TextStream* stream, const FrameRecord* record) {
    Member(stream, false, "categories");
    stream->Write("[");
    bool first = true;
    for (int32_t category : kReportCategoryOrder) {
        if (!first) stream->Write(kSeparator);
        first = false;
        const float* timings = record->categoryTimings[category];
        stream->Write("{");
        TextMember(stream, true, "name", kCategoryNames[category]);
        stream->Printf(",\"timings\":[%.3f,%.3f,%.3f,%.3f]}", timings[0] * kStatisticsScale,
                       timings[1] * kStatisticsScale, timings[2] * kStatisticsScale,
                       timings[3] * kStatisticsScale);
    }
    stream->Write("]");
}

// Reads a name from the run's fields into a safe component, or nothing when it is empty.
std::string Component(const char* name) {
    char out[MeasurementRun::kNameCapacity];
    SafeFileComponent(name, out, sizeof(out));
    return out;
}

bool WriteWhole(FileStorage* files, const char* path, const char* text) {
    FileHandle file;
    if (!FileSucceeded(files->Open(&file, path, kFileOpenWrite))) {
        LogRunMessage(kRunLogError, "measure: report %s cannot be opened", path);
        return false;
    }
    FileTextStream stream(files, &file);
    bool written = stream.Write(text, std::strlen(text));
    if (!written) LogRunMessage(kRunLogError, "measure: report %s cannot be written", path);
    if (!FileSucceeded(files->Close(&file))) {
        LogRunMessage(kRunLogError, "measure: report %s cannot be closed", path);
        written = false;
    }
    return written;
}

// A summary file that does not end its array is kept aside, so what it held is not lost.
void SetAsideSummary(FileStorage* files) {
    for (int32_t n = 1; n < 1000; ++n) {
        char name[64];
        std::snprintf(name, sizeof(name), "%s.bad-%d", kSummaryFileName, n);
        if (files->Exists(name)) continue;
        if (FileSucceeded(files->Rename(kSummaryFileName, name))) {
            LogRunMessage(kRunLogError, "measure: %s does not end its array; kept as %s", kSummaryFileName,
                          name);
        }
        return;
    }
}

bool EndsArray(FileStorage* files, FileHandle file, uint64_t size) {
    char last = '\0';
    size_t read = 0;
    return FileSucceeded(files->Read(file, size - 1, 1, &last, 1, &read)) && read == 1 &&
           last == kArrayClosing[0];
}

bool AppendSummary(FileStorage* files, const char* text) {
    FileHandle file;
    if (!FileSucceeded(files->Open(&file, kSummaryFileName, kFileOpenUpdate))) {
        LogRunMessage(kRunLogError, "measure: %s cannot be opened", kSummaryFileName);
        return false;
    }
    uint64_t size = 0;
    files->Size(file, &size);
    if (size > 0 && !EndsArray(files, file, size)) {
        files->Close(&file);
        SetAsideSummary(files);
        if (!FileSucceeded(files->Open(&file, kSummaryFileName, kFileOpenWrite))) return false;
        size = 0;
    }
    const uint64_t position = size > 0 ? size - 1 : 0;
    FileTextStream stream(files, &file);
    bool written = FileSucceeded(files->Seek(file, position));
    written = written && stream.Write(position == 0 ? kArrayOpening : kArraySeparator, 1);
    written = written && stream.Write(text, std::strlen(text));
    written = written && stream.Write(kArrayClosing, 1);
    if (!written) LogRunMessage(kRunLogError, "measure: %s cannot be written", kSummaryFileName);
    if (!FileSucceeded(files->Close(&file))) written = false;
    if (written) ++g_counts.summaryAppends;
    return written;
}

bool RepliedSuccess(const char* reply) {
    // "HTTP/1.x 2xx ..."
    const char* space = std::strchr(reply, ' ');
    return std::strncmp(reply, "HTTP/", 5) == 0 && space != nullptr && space[1] == '2' &&
           std::isdigit(static_cast<unsigned char>(space[2])) &&
           std::isdigit(static_cast<unsigned char>(space[3]));
}

// The folder a report command files under: for an upload, the label's and the run's folder;
// else the reports folder and the run's name.
void EnsureReportFolder(MeasurementRun* run) {
    FileStorage* files = run->Files();
    const AppState* state = AppState::Get();
    if (files == nullptr) return;
    const std::string folder = UploadOn(state)
                                   ? Component(Label(state)) + "/" + Component(run->OutputFolder())
                                   : std::string(kReportsFolder) + "/" + Component(run->runName);
    if (!files->FolderExists(folder.c_str()) && !FileSucceeded(files->CreateFolder(folder.c_str())))
        LogRunMessage(kRunLogError, "measure: report folder %s cannot be made", folder.c_str());
}

}  // namespace

void SafeFileComponent(const char* name, char* out, size_t capacity) {
    if (capacity == 0) return;
    size_t length = 0;
    for (const char* c = name; *c != '\0' && length + 1 < capacity; ++c) {
        const unsigned char byte = static_cast<unsigned char>(*c);
        const bool kept = std::isalnum(byte) || byte == '-' || byte == '_' || byte == '.';
        // No two dots in a row, so no component reads as "..".
        const bool doubleDot = byte == '.' && length > 0 && out[length - 1] == '.';
        out[length++] = kept && !doubleDot && byte < 0x80 ? static_cast<char>(byte) : '_';
    }
    out[length] = '\0';
    if (length == 0 || std::strcmp(out, ".") == 0) {
        if (capacity >= 2) std::strcpy(out, "_");
    }
}

const char* MemoryReport2Command(const char* text) {
    return MemoryReportCommand(text, false);
}

const char* MemoryReport3Command(const char* text) {
    return MemoryReportCommand(text, true);
}

const char* MemoryReportCommand(const char* text, bool threeNames) {
    MeasurementRun* run = GetMeasurementRun();
    const char* next = NextCommand(text);
    if (run->resumeSkip) return next;
    const RenderMemoryStatistics memory = ReadRenderMemoryStatistics();
    const double pageScale =
        static_cast<double>(RenderMemoryStatistics::kPageBytes) * kReportScale * kReportScale;
    const double budget =
        static_cast<double>(memory.budget) * RenderMemoryStatistics::kBudgetUnitBytes * kReportScale;
    double pages[3];
    for (int32_t i = 0; i < 3; ++i) pages[i] = memory.pageCounts[i] * pageScale;
    LogRunMessage(kRunLogInfo, "measure: memory %.1f MB in pages, budget %.1f KB",
                  pages[0] + pages[1] + pages[2], budget);
    for (int32_t i = 0; i < 3; ++i) LogRunMessage(kRunLogInfo, "measure: pages %d: %.1f MB", i, pages[i]);
    if (!run->reportsOn) return next;
    ZoneRecord zone = {"run report", 0, 0};
    ZoneScope scope;
    ZoneScope::Begin(&scope, 1, &zone);
    char* buffer = static_cast<char*>(TempAlloc(kRunReportBytes));
    bool sound = true;  // a report without memory is dropped; the script goes on
    if (buffer == nullptr) LogRunMessage(kRunLogError, "measure: no memory for the run report");
    if (buffer != nullptr) {
        TextStream stream("run report", buffer, kRunReportBytes);
        sound = BuildRunReport(&stream, threeNames, false);
        stream.Terminate();
        if (sound) {
            EnsureReportFolder(run);
            ReportSink(buffer, run->nameA, run->nameB, threeNames ? run->nameC : nullptr);
        }
    }
    ZoneScope::End(&scope);
    return sound ? next : nullptr;
}

bool BuildRunReport(TextStream* stream, bool threeNames, bool overBudget) {
    const MeasurementRun* run = GetMeasurementRun();
    const AppState* state = AppState::Get();
    const int64_t used = StartupDataBytesHeld();
    if (used < kUsedAmountFloor) {
        LogRunMessage(kRunLogError, "measure: the start-up data's used amount %lld is below %lld; no report",
                      static_cast<long long>(used), static_cast<long long>(kUsedAmountFloor));
        return false;
    }
    ++g_counts.built;
    stream->Write("{");
    WriteIdentity(stream, run, state, run->nameA, run->nameB, threeNames ? run->nameC : nullptr, overBudget);
    stream->Write(kSeparator);
    WriteRenderStateReport(stream);
    const EngineStatisticsState& engine = GetEngineStatisticsState();
    const float means[4] = {LockedMean(GetFrameSeriesA()), LockedMean(GetFrameSeriesB()),
                            LockedMean(GetFrameSeriesC()), LockedMean(GetCostSeriesA())};
    Member(stream, false, "means");
    stream->Printf("[%.3f,%.3f,%.3f,%.3f]", means[0] * kStatisticsScale, means[1] * kStatisticsScale,
                   means[2] * kStatisticsScale, means[3] * kStatisticsScale);
    NumberMember(stream, "timingTotal", engine.timingTotal);
    NumberMember(stream, "timingAverage", engine.timingAverage);
    Member(stream, false, "rates");
    stream->Printf("[%.3f,%.3f]", engine.rateFactor, engine.textScale);
    WriteUnits(stream);
    NumberMember(stream, "frameMean", means[0] * kStatisticsScale);
    NumberMember(stream, "renderMean", means[1] * kStatisticsScale);
    NumberMember(stream, "thirdMean", means[2] * kStatisticsScale);
    NumberMember(stream, "costMean", means[3] * kStatisticsScale);
    NumberMember(stream, "dataUsed", static_cast<double>(used) * kReportScale * kReportScale);
    NumberMember(stream, "monitorTotal", engine.timingTotal);
    NumberMember(stream, "monitorAverage", engine.timingAverage);
    NumberMember(stream, "rateFactor", engine.rateFactor);
    NumberMember(stream, "textScale", engine.textScale);
    if (const FrameRecord* record = GetCurrentFrameRecord()) {
        WritePageManagers(stream, record);
        WriteCategories(stream, record);
    }
    if (const StreamingRecord* streaming = GetStreamingRecord(); streaming != nullptr && streaming->active) {
        IntegerMember(stream, false, "streamUsed", static_cast<long long>(streaming->usedBytes));
        IntegerMember(stream, false, "streamTotal", static_cast<long long>(streaming->totalBytes));
    }
    Member(stream, false, "frameCounters");
    stream->Printf("[%u,%u]", static_cast<uint16_t>(engine.pendingItems),
                   static_cast<uint16_t>(engine.connectionCount));
    stream->Write(kSeparator);
    WriteSettingsSection(stream);
    stream->Write("}");
    return true;
}

void BuildResumeReport(TextStream* stream, const char* a, const char* b, const char* c) {
    const MeasurementRun* run = GetMeasurementRun();
    stream->Write("{");
    WriteIdentity(stream, run, AppState::Get(), a, b, c != nullptr && c[0] != '\0' ? c : nullptr, false);
    stream->Write(",\"means\":[0,0,0,0],");
    WriteSettingsSection(stream);
    stream->Write("}");
}

void WriteSettingsSection(TextStream* stream) {
    const AppState* state = AppState::Get();
    static const AppState kDefaults;
    if (state == nullptr) state = &kDefaults;
    const EngineStatisticsState& engine = GetEngineStatisticsState();
    const StatisticsBudgets& budgets = GetStatisticsBudgets();
    struct Integer {
        const char* name;
        int32_t value;
    };
    struct Float {
        const char* name;
        float value;
    };
    const Integer record[7] = {
        {"topMargin", engine.topMargin},
        {"graphicsMode", engine.graphicsMemoryMode},
        {"pendingItems", engine.pendingItems},
        {"serviceValueA", engine.serviceValues[0]},
        {"serviceValueB", engine.serviceValues[1]},
        {"timingSamples", engine.timingSamples},
        {"connections", engine.connectionCount},
    };
    const Integer integers[33] = {
        {"selectionA", state->selectionA},
        {"selectionB", state->selectionB},
        {"reportValueA", state->reportValueA},
        {"reportValueB", state->reportValueB},
        {"reportValueC", state->reportValueC},
        {"reportValueD", state->reportValueD},
        {"counterA", state->counterA},
        {"counterB", state->counterB},
        {"counterC", state->counterC},
        {"counterD", state->counterD},
        {"counterE", state->counterE},
        {"slotIndexA", state->slotIndexA},
        {"slotIndexB", state->slotIndexB},
        {"slotIndexC", state->slotIndexC},
        {"platformWord", state->platformWordA},
        {"presetLevel", state->presetLevel},
        {"tuningEnabled", state->tuningEnabled},
        {"tuningIndex", state->tuningIndex},
        {"featureWordA", state->featureWordA},
        {"featureWordB", state->featureWordB},
        {"featureWordC", state->featureWordC},
        {"scoreFlags", state->scoreFlagWord},
        {"scoreMode", state->scoreMode},
        {"onlineMode", state->onlineMode},
        {"infoWord", state->infoWord},
        {"debugChoice", state->debugChoice},
        {"onlineRequest", state->onlineRequest},
        {"stateWordB", state->stateWordB},
        {"platformReady", state->platformReady},
        {"stateWordD", state->stateWordD},
        {"runMode", state->runMode},
        {"modeSwitch", state->modeSwitch},
        {"eventFlags", state->eventFlagWord},
    };
    const Float floats[13] = {
        {"tuningScaleA", state->tuningScaleA}, {"tuningScaleB", state->tuningScaleB},
        {"tuningScaleC", state->tuningScaleC}, {"menuFloatA", state->menuFloatA},
        {"menuFloatB", state->menuFloatB},     {"textScale", engine.textScale},
        {"screenWidth", engine.screenWidth},   {"rateFactor", engine.rateFactor},
        {"budget0", budgets.budget[0]},        {"budget1", budgets.budget[1]},
        {"budget2", budgets.budget[2]},        {"budget3", budgets.budget[3]},
        {"budget4", budgets.budget[4]},
    };
    // The tuning members' kinds, in order: integers and floats interleaved as the section lays them out.
    static constexpr char kPattern[] = "IFIFIFFFFIIIIIIIIFIIFFIIIIIIIIIFFFFIIIIIIIIIII";
    static_assert(sizeof(kPattern) - 1 == 46);
    Member(stream, true, "settings");
    stream->Write("{");
    for (int32_t i = 0; i < 7; ++i) IntegerMember(stream, i == 0, record[i].name, record[i].value);
    IntegerMember(stream, false, "systemReserve", static_cast<long long>(engine.systemReserve));
    int32_t nextInteger = 0;
    int32_t nextFloat = 0;
    for (const char* kind = kPattern; *kind != '\0'; ++kind) {
        if (*kind == 'I') {
            IntegerMember(stream, false, integers[nextInteger].name, integers[nextInteger].value);
            ++nextInteger;
        } else {
            Member(stream, false, floats[nextFloat].name);
            stream->Printf("%f", static_cast<double>(floats[nextFloat].value));
            ++nextFloat;
        }
    }
    stream->Write("}");
}

bool ReportSink(const char* text, const char* a, const char* b, const char* c) {
    const MeasurementRun* run = GetMeasurementRun();
    if (run == nullptr || !run->reportsOn) return false;
    const bool delivered = UploadOn(AppState::Get()) ? UploadReport(text) : SaveReportFile(text, a, b, c);
    if (!delivered) ++g_counts.failed;
    return delivered;
}

bool SaveReportFile(const char* text, const char* a, const char* b, const char* c) {
    MeasurementRun* run = GetMeasurementRun();
    FileStorage* files = run->Files();
    if (files == nullptr) {
        LogRunMessage(kRunLogError, "measure: no base path for reports");
        return false;
    }
    if (a == nullptr) return AppendSummary(files, text);
    const std::string folder = std::string(kReportsFolder) + "/" + Component(run->runName);
    std::string path = folder + "/" + Component(a) + "_" + Component(b);
    if (c != nullptr && c[0] != '\0') path += "_" + Component(c);
    path += kReportExtension;
    if (!FileSucceeded(files->CreateFolder(folder.c_str()))) {
        LogRunMessage(kRunLogError, "measure: report folder %s cannot be made", folder.c_str());
        return false;
    }
    const bool written = WriteWhole(files, path.c_str(), text);
    if (written) ++g_counts.filesWritten;
    return written;
}

bool UploadReport(const char* text) {
    char host[128];
    uint16_t port = 0;
    if (!ParseEndpoint(ReportUploadEndpoint(), host, sizeof(host), &port)) {
        LogRunMessage(kRunLogError, "measure: the upload endpoint \"%s\" is not host[:port]",
                      ReportUploadEndpoint());
        return false;
    }
    TcpClient client;
    if (!client.Connect(host, port)) {
        LogRunMessage(kRunLogError, "measure: the upload endpoint %s:%u cannot be reached", host, port);
        return false;
    }
    char header[kUploadHeaderCapacity];
    const size_t length = std::strlen(text);
    std::snprintf(header, sizeof(header),
                  "POST /report HTTP/1.1\r\nHost: %s\r\nContent-Type: application/json\r\n"
                  "Content-Length: %zu\r\nConnection: close\r\n\r\n",
                  host, length);
    header[sizeof(header) - 1] = '\0';
    char reply[kUploadReplyCapacity + 1] = {};
    bool sent = client.Send(header, std::strlen(header)) && client.Send(text, length);
    const int64_t got = sent ? client.Receive(reply, kUploadReplyCapacity) : -1;
    client.Close();
    if (got > 0) reply[got] = '\0';
    if (!sent || got <= 0 || !RepliedSuccess(reply)) {
        LogRunMessage(kRunLogError, "measure: the upload to %s:%u was not taken", host, port);
        return false;
    }
    ++g_counts.uploads;
    return true;
}

void WriteQuickReport() {
    if (GetRunReadiness()->quickReportsClosed) return;
    const RenderMemoryStatistics memory = ReadRenderMemoryStatistics();
    const bool overBudget = memory.budget < memory.pageCounts[0];
    ZoneRecord zone = {"quick report", 0, 0};
    ZoneScope scope;
    ZoneScope::Begin(&scope, 1, &zone);
    char* buffer = static_cast<char*>(TempAlloc(kQuickReportBytes));
    if (buffer != nullptr && GetMeasurementRun() != nullptr) {
        TextStream stream("quick report", buffer, kQuickReportBytes);
        const bool sound = BuildRunReport(&stream, false, overBudget);
        stream.Terminate();
        if (sound) SaveReportFile(buffer, nullptr, nullptr, nullptr);
    }
    ZoneScope::End(&scope);
}

RunReportCounts GetRunReportCounts() {
    return g_counts;
}

void ResetRunReportCounts() {
    g_counts = {};
}
