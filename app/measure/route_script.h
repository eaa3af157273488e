#pragma once

// The route command: turns a location list of the game's data into a script of location
// commands, from a start location to a stop location, and runs it above the current script.
// A resumed run starts after the location it stopped at. Two walks of the list: the first
// counts the script's bytes, the second writes them into a buffer of exactly that size.

#include <cstdint>

struct LocationNode;

struct RouteBuild {
    char* text;  // null while counting
    uint32_t size;
    char* cursor;
    uint64_t startKey;
    uint64_t resumeSubKey;
    uint64_t stopKey;
    uint64_t unusedKeys[2];
    int32_t counter;       // -1 until the start location; lines are written while it is 0
    int32_t firstCounter;  // the same count, kept to find the first location written
    int32_t skipCount;     // locations passed over from the start location on
    const char* firstGroupName;
    const char* firstNodeName;
    uint8_t suppressFirst;  // the first line of each location with sub-locations is dropped
    uint8_t failed;         // the data or the counted size did not hold: nothing is pushed
};

struct RouteContainsResult {
    uint8_t called;
    uint8_t notFound;
    uint64_t groupKey;
    uint64_t locationKey;
};

// The lines the route writes: a group header, and the location commands with the report
// command after each.
constexpr const char* kRouteHeaderFormat = "# group %s\n";
constexpr const char* kRouteTwoNameTrailer = "report\n";
constexpr const char* kRouteThreeNameTrailer = "report3\n";
constexpr uint64_t kDefaultSubLocationKey = 0xebada5168620c5fe;

const char* RouteScriptCommand(const char* text);

bool RouteContainsCallback(const LocationNode* member, uint64_t key, void* result);
bool RouteGroupSizeVisitor(const LocationNode* list, uint64_t groupKey, void* record);
bool RouteGroupWriteVisitor(const LocationNode* list, uint64_t groupKey, void* record);
bool RouteFirstNodeVisitor(const LocationNode* group, uint64_t locationKey, void* record);
bool RouteNodeSizeVisitor(const LocationNode* group, uint64_t locationKey, void* record);
bool RouteNodeWriteVisitor(const LocationNode* group, uint64_t locationKey, void* record);

// The counting walk: false when the route selects nothing or the data is not sound; else
// `size` holds the buffer's capacity, terminator included.
bool CountRoute(const LocationNode* list, RouteBuild* build);
// The writing walk into a buffer of the run's allocator of the counted size; null (and the
// buffer released) when the data is not sound or the lines do not fill exactly that size.
char* WriteRoute(const LocationNode* list, RouteBuild* build);
// A build set up for a start and stop path, a resume sub-location (null or empty for none),
// and whether the run resumes.
RouteBuild MakeRouteBuild(const char* startPath, const char* stopPath, const char* resumeSub, bool resumes);

struct RouteCounts {
    int64_t generated;
    int64_t lines;
    int64_t refused;
};
RouteCounts GetRouteCounts();
void ResetRouteCounts();
