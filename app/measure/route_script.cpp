#include "app/measure/route_script.h"

#include <cstdio>
#include <cstring>

#include "app/app_services.h"
#include "app/measure/command_registry.h"
#include "app/measure/measurement_run.h"
#include "app/measure/run_commands.h"
#include "app/measure/run_reports.h"
#include "engine/core/name_hash.h"
#include "engine/core/run_log.h"
#include "engine/core/text_stream.h"
#include "engine/data/location_manager.h"
#include "engine/memory/zone_scope.h"

namespace {

RouteCounts g_counts = {};

constexpr const char* kRouteFormat = "route %127s %127s %127s %127s %127s";
constexpr const char* kPathFormat = "%s/%s";
constexpr int32_t kFieldCapacity = 128;

RouteBuild* Build(void* record) {
    return static_cast<RouteBuild*>(record);
}

// A member the data names but cannot give: the route is not generated.
bool DataError(RouteBuild* build, const char* container, uint64_t key) {
    LogRunMessage(kRunLogError, "measure: %s names %016llx, which is nothing; no route", container,
                  static_cast<unsigned long long>(key));
    build->failed = 1;
    return false;
}

// Counts the line, or writes it at the cursor; the write never passes the counted size.
void Emit(RouteBuild* build, const char* format, const char* a, const char* b, const char* c,
          const char* trailer) {
    if (build->failed) return;
    const size_t trailerLength = std::strlen(trailer);
    if (build->text == nullptr) {
        build->size += static_cast<uint32_t>(std::snprintf(nullptr, 0, format, a, b, c)) + trailerLength;
        return;
    }
    const size_t room = build->size - static_cast<size_t>(build->cursor - build->text);
    const int length = std::snprintf(build->cursor, room, format, a, b, c);
    if (length < 0 || static_cast<size_t>(length) + trailerLength + 1 > room) {
        LogRunMessage(kRunLogError, "measure: the route passes its counted %u bytes; no route", build->size);
        build->failed = 1;
        return;
    }
    std::memcpy(build->cursor + length, trailer, trailerLength + 1);
    build->cursor += static_cast<size_t>(length) + trailerLength;
    ++g_counts.lines;
}

void EmitHeader(RouteBuild* build, const char* group) {
    Emit(build, kRouteHeaderFormat, group, nullptr, nullptr, "");
}

// Emits a line of a location with sub-locations unless it is the first one to be dropped.
void EmitSubLine(RouteBuild* build, bool* first, const char* group, const char* location, const char* sub) {
    const bool dropped = *first && build->suppressFirst;
    *first = false;
    if (!dropped) Emit(build, kGoTo3LineFormat, group, location, sub, kRouteThreeNameTrailer);
}

bool EmitLocation(RouteBuild* build, const LocationNode* group, const LocationNode* location) {
    bool hasSubs = false;
    for (uint64_t key : location->members) hasSubs = hasSubs || !IsPlainValueKey(key);
    if (!hasSubs) {
        Emit(build, kGoTo2LineFormat, group->name.c_str(), location->name.c_str(), nullptr,
             kRouteTwoNameTrailer);
        return true;
    }
    const bool resumeHere = build->resumeSubKey != 0 && build->resumeSubKey != kDefaultSubLocationKey &&
                            location->key == build->startKey;
    bool first = true;
    if (!resumeHere)
        EmitSubLine(build, &first, group->name.c_str(), location->name.c_str(), kDefaultSubLocationName);
    bool reached = !resumeHere;
    for (uint64_t key : location->members) {
        if (IsPlainValueKey(key)) continue;
        const LocationNode* sub = LocationData::Resolve(location, key);
        if (sub == nullptr) return DataError(build, location->name.c_str(), key);
        if (!reached && HashName64(sub->name) == build->resumeSubKey) reached = true;
        if (!reached) continue;
        EmitSubLine(build, &first, group->name.c_str(), location->name.c_str(), sub->name.c_str());
    }
    return true;
}

bool NodeVisitor(const LocationNode* group, uint64_t key, void* record) {
    RouteBuild* build = Build(record);
    if (IsPlainValueKey(key)) return true;
    const LocationNode* location = LocationData::Resolve(group, key);
    if (location == nullptr) return DataError(build, group->name.c_str(), key);
    if (build->counter < 0 && location->key == build->startKey) build->counter = build->skipCount + 1;
    if (build->counter > 0) --build->counter;
    if (build->counter == 0 && !EmitLocation(build, group, location)) return false;
    if (build->failed) return false;
    if (location->key == build->stopKey) {
        build->counter = -1;
        build->firstCounter = -1;
        return false;
    }
    return true;
}

bool GroupVisitor(const LocationNode* list, uint64_t key, void* record, LocationVisitor nodes) {
    RouteBuild* build = Build(record);
    if (IsPlainValueKey(key)) return true;
    const LocationNode* group = LocationData::Resolve(list, key);
    if (group == nullptr) return DataError(build, list->name.c_str(), key);
    LocationData::Walk(group, kLocationContainerKind, &RouteFirstNodeVisitor, record);
    if (build->failed) return false;
    if (build->firstCounter == 0 || build->counter == 0) EmitHeader(build, group->name.c_str());
    LocationData::Walk(group, kLocationContainerKind, nodes, record);
    return !build->failed;
}

}  // namespace

bool RouteContainsCallback(const LocationNode* member, uint64_t key, void* result) {
    RouteContainsResult* contains = static_cast<RouteContainsResult*>(result);
    contains->called = 1;
    const LocationNode* location = LocationData::Resolve(member, key);
    if (location != nullptr && location->ownerKey == contains->groupKey && key == contains->locationKey) {
        contains->notFound = 0;
        return false;
    }
    return true;
}

bool RouteGroupSizeVisitor(const LocationNode* list, uint64_t groupKey, void* record) {
    return GroupVisitor(list, groupKey, record, &RouteNodeSizeVisitor);
}

bool RouteGroupWriteVisitor(const LocationNode* list, uint64_t groupKey, void* record) {
    return GroupVisitor(list, groupKey, record, &RouteNodeWriteVisitor);
}

bool RouteFirstNodeVisitor(const LocationNode* group, uint64_t locationKey, void* record) {
    RouteBuild* build = Build(record);
    if (IsPlainValueKey(locationKey)) return true;
    const LocationNode* location = LocationData::Resolve(group, locationKey);
    if (location == nullptr) return DataError(build, group->name.c_str(), locationKey);
    // Like the line walk, this one ends at the stop location: a location past it is never the
    // first one written, and its group must not get a header for no lines.
    const bool goOn = location->key != build->stopKey;
    if (build->firstCounter < 0) {
        if (location->key != build->startKey) return goOn;
        build->firstCounter = build->skipCount + 1;
    }
    if (build->firstCounter <= 0) return goOn;
    if (--build->firstCounter == 0) {
        build->firstGroupName = group->name.c_str();
        build->firstNodeName = location->name.c_str();
    }
    return goOn;
}

bool RouteNodeSizeVisitor(const LocationNode* group, uint64_t locationKey, void* record) {
    return NodeVisitor(group, locationKey, record);
}

bool RouteNodeWriteVisitor(const LocationNode* group, uint64_t locationKey, void* record) {
    return NodeVisitor(group, locationKey, record);
}

RouteBuild MakeRouteBuild(const char* startPath, const char* stopPath, const char* resumeSub, bool resumes) {
    RouteBuild build = {};
    build.startKey = HashName64(startPath);
    build.resumeSubKey = resumeSub != nullptr && resumeSub[0] != '\0' ? HashName64(resumeSub) : 0;
    build.stopKey = HashName64(stopPath);
    build.counter = -1;
    build.firstCounter = -1;
    if (build.resumeSubKey != 0) {
        build.skipCount = 0;
        build.suppressFirst = resumes ? 1 : 0;
    } else {
        build.skipCount = resumes ? 1 : 0;
        build.suppressFirst = 0;
    }
    return build;
}

bool CountRoute(const LocationNode* list, RouteBuild* build) {
    LocationData::Walk(list, kLocationContainerKind, &RouteGroupSizeVisitor, build);
    if (build->failed || build->size == 0) return false;
    build->size += 1;
    return true;
}

char* WriteRoute(const LocationNode* list, RouteBuild* build) {
    MeasurementRun* run = GetMeasurementRun();
    char* block = static_cast<char*>(run->Allocate(build->size));
    if (block == nullptr) {
        LogRunMessage(kRunLogError, "measure: no memory for a route of %u bytes", build->size);
        return nullptr;
    }
    block[0] = '\0';
    build->text = block;
    build->cursor = block;
    build->counter = -1;
    build->firstCounter = -1;
    build->firstGroupName = nullptr;
    build->firstNodeName = nullptr;
    LocationData::Walk(list, kLocationContainerKind, &RouteGroupWriteVisitor, build);
    if (!build->failed && build->cursor - block + 1 != static_cast<ptrdiff_t>(build->size)) {
        LogRunMessage(kRunLogError, "measure: the route wrote other than its counted %u bytes; no route",
                      build->size);
        build->failed = 1;
    }
    if (build->failed) {
        run->Release(block);
        return nullptr;
    }
    build->cursor = block;
    return block;
}

const char* RouteScriptCommand(const char* text) {
    MeasurementRun* run = GetMeasurementRun();
    const char* next = NextCommand(text);
    ZoneRecord zone = {"route", 0, 0};
    ZoneScope scope;
    ZoneScope::Begin(&scope, 1, &zone);
    char fields[5][kFieldCapacity] = {};
    const size_t length = std::strcspn(text, kCommandSeparators);
    if (char* copy = static_cast<char*>(TempAlloc(length + 1))) {
        std::memcpy(copy, text, length);
        copy[length] = '\0';
        std::sscanf(copy, kRouteFormat, fields[0], fields[1], fields[2], fields[3], fields[4]);
    }
    const bool resumes = run->resumeA[0] != '\0';
    char resumeSub[kFieldCapacity] = {};
    if (resumes) {
        std::memcpy(fields[0], run->resumeA, kFieldCapacity);
        std::memcpy(fields[1], run->resumeB, kFieldCapacity);
        std::memcpy(resumeSub, run->resumeC, kFieldCapacity);
        fields[0][kFieldCapacity - 1] = fields[1][kFieldCapacity - 1] = resumeSub[kFieldCapacity - 1] = '\0';
    }
    char startPath[kFieldCapacity];
    char stopPath[kFieldCapacity];
    FormatBounded(startPath, sizeof(startPath), kPathFormat, fields[0], fields[1]);
    FormatBounded(stopPath, sizeof(stopPath), kPathFormat, fields[2], fields[3]);
    RouteBuild build = MakeRouteBuild(startPath, stopPath, resumeSub, resumes);

    const LocationManager* manager = GetLocationManager();
    const LocationNode* list =
        fields[4][0] != '\0' ? manager->FindList(HashName64(fields[4])) : manager->DefaultList();
    RouteContainsResult contains = {0, 1, HashName64(fields[2]), HashName64(fields[3])};
    if (list != nullptr)
        LocationData::WalkFrom(list, HashName64(fields[0]), HashName64(fields[1]), &RouteContainsCallback,
                               &contains);
    if (contains.notFound) list = nullptr;

    if (list == nullptr) {
        LogRunMessage(kRunLogInfo, "measure: no route from %s to %s", startPath, stopPath);
    } else if (run->depth >= MeasurementRun::kMaxDepth) {
        LogRunMessage(kRunLogError, "measure: %u scripts already run; the route is not pushed", run->depth);
        ++g_counts.refused;
    } else if (!CountRoute(list, &build)) {
        if (build.failed) ++g_counts.refused;
    } else {
        if (resumes) {
            if (char* document = static_cast<char*>(TempAlloc(kResumeReportBytes))) {
                TextStream stream("resume report", document, kResumeReportBytes);
                BuildResumeReport(&stream, fields[0], fields[1], resumeSub);
                stream.Terminate();
                ReportSink(document, fields[0], fields[1], resumeSub);
            }
        }
        if (char* block = WriteRoute(list, &build)) {
            run->routeBuffer = block;
            run->recordProgress = 1;
            run->PushScript(block, build.size);
            ++g_counts.generated;
            LogRunMessage(kRunLogInfo, "measure: route from %s %s to %s %s",
                          build.firstGroupName != nullptr ? build.firstGroupName : "",
                          build.firstNodeName != nullptr ? build.firstNodeName : "", fields[2], fields[3]);
        } else if (build.failed) {
            ++g_counts.refused;
        }
    }
    run->resumeA[0] = run->resumeB[0] = run->resumeC[0] = '\0';
    ZoneScope::End(&scope);
    return next;
}

RouteCounts GetRouteCounts() {
    return g_counts;
}

void ResetRouteCounts() {
    g_counts = {};
}
