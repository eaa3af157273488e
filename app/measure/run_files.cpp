#include "app/measure/run_files.h"

#include <cstdio>
#include <cstring>

#include "app/measure/measurement_run.h"
#include "engine/core/run_log.h"
#include "engine/data/file_storage.h"

namespace {

constexpr const char* kRunFileFormat = "progress%s.txt";
constexpr const char* kStatusFileName = "status.txt";
constexpr const char* kProgressFormat = "%127s %127s %127s %127s";
constexpr const char* kStatusFormat = "%127s %127s";

void RunFileName(char* out, size_t capacity, const char* suffix) {
    std::snprintf(out, capacity, kRunFileFormat, suffix);
}

// A run name read from a file counts when it is more than a placeholder.
void AdoptRunName(MeasurementRun* run, const char* name) {
    if (name[0] != '0' && std::strlen(name) >= 2) CopyRunName(run->runName, name);
}

void WriteLine(MeasurementRun* run, const char* name, const char* line, int length) {
    FileStorage* files = run->Files();
    FileHandle file;
    if (files == nullptr || !FileSucceeded(files->Open(&file, name, kFileOpenWrite))) {
        LogRunMessage(kRunLogError, "measure: %s cannot be opened", name);
        return;
    }
    if (length < 0 || length > static_cast<int>(kRunFileLineCapacity)) {
        LogRunMessage(kRunLogError, "measure: the line for %s is too long and is not written", name);
    } else if (!FileSucceeded(files->Write(file, line, static_cast<size_t>(length)))) {
        LogRunMessage(kRunLogError, "measure: %s cannot be written", name);
    }
    if (!FileSucceeded(files->Close(&file)))
        LogRunMessage(kRunLogError, "measure: %s cannot be closed", name);
}

}  // namespace

char* ReadRunFile(MeasurementRun* run, const char* name, uint32_t limit, uint32_t* size) {
    *size = 0;
    FileStorage* files = run->Files();
    FileHandle file;
    if (files == nullptr || !FileSucceeded(files->Open(&file, name, kFileOpenRead))) return nullptr;
    uint64_t length = 0;
    char* buffer = nullptr;
    if (!FileSucceeded(files->Size(file, &length))) {
        LogRunMessage(kRunLogError, "measure: %s cannot be read", name);
    } else if (length > limit) {
        LogRunMessage(kRunLogError, "measure: %s holds %llu bytes, more than %u; it is ignored", name,
                      static_cast<unsigned long long>(length), limit);
    } else if ((buffer = static_cast<char*>(run->Allocate(length + 1))) != nullptr) {
        size_t read = 0;
        if (!FileSucceeded(files->Read(file, 0, length, buffer, length, &read))) read = 0;
        buffer[read] = '\0';
        *size = static_cast<uint32_t>(read);
    }
    files->Close(&file);
    return buffer;
}

int32_t ParseProgressLine(MeasurementRun* run, const char* line) {
    char name[MeasurementRun::kNameCapacity] = {};
    char a[MeasurementRun::kNameCapacity] = {};
    char b[MeasurementRun::kNameCapacity] = {};
    char c[MeasurementRun::kNameCapacity] = {};
    const int32_t fields = std::sscanf(line, kProgressFormat, name, a, b, c);
    if (fields != 3 && fields != 4) return fields;
    CopyRunName(run->resumeA, a);
    CopyRunName(run->resumeB, b);
    CopyRunName(run->resumeC, c);
    AdoptRunName(run, name);
    return fields;
}

void ReadProgressFile(MeasurementRun* run) {
    run->resumeA[0] = run->resumeB[0] = run->resumeC[0] = '\0';
    char name[64];
    RunFileName(name, sizeof(name), "");
    uint32_t size = 0;
    char* text = ReadRunFile(run, name, kRunFileLineCapacity, &size);
    if (text == nullptr) return;
    ParseProgressLine(run, text);
    run->Release(text);
}

void ReadStatusFile(MeasurementRun* run) {
    run->statusText[0] = '\0';
    uint32_t size = 0;
    char* text = ReadRunFile(run, kStatusFileName, kRunFileLineCapacity, &size);
    if (text == nullptr) return;
    char name[MeasurementRun::kNameCapacity] = {};
    char status[MeasurementRun::kNameCapacity] = {};
    if (std::sscanf(text, kStatusFormat, name, status) == 2) {
        CopyRunName(run->statusText, status);
        AdoptRunName(run, name);
    }
    run->Release(text);
}

void WriteProgressFile(MeasurementRun* run, const char* a, const char* b, const char* c) {
    char name[64];
    RunFileName(name, sizeof(name), "");
    char line[kRunFileLineCapacity + 1];
    const int length = c != nullptr
                           ? std::snprintf(line, sizeof(line), "%s %s %s %s\n", run->runName, a, b, c)
                           : std::snprintf(line, sizeof(line), "%s %s %s\n", run->runName, a, b);
    WriteLine(run, name, line, length);
    LogRunMessage(kRunLogInfo, "measure: progress %s %s", a, b);
}

void WriteStatusFile(MeasurementRun* run, const char* text) {
    char line[kRunFileLineCapacity + 1];
    const int length = std::snprintf(line, sizeof(line), "%s %s\n", run->runName, text);
    WriteLine(run, kStatusFileName, line, length);
    LogRunMessage(kRunLogInfo, "measure: status %s", text);
}

void ResetRunFile(MeasurementRun* run, const char* suffix) {
    char name[64];
    RunFileName(name, sizeof(name), suffix);
    FileStorage* files = run->Files();
    FileHandle file;
    if (files == nullptr || !FileSucceeded(files->Open(&file, name, kFileOpenWrite))) return;
    files->Close(&file);
}

char* ReadRunScript(MeasurementRun* run, uint32_t* size) {
    char* text = ReadRunFile(run, kRunScriptFileName, kRunScriptMaxSize, size);
    if (text == nullptr)
        LogRunMessage(kRunLogError, "measure: no run script %s under %s; the run ends", kRunScriptFileName,
                      run->BasePath());
    return text;
}
