#pragma once

// The script machine's start-up script: native calls the start-up data lists under "script",
// each made in the frame it names, in list order, as a script would make them:
//   "script": [{"frame": 30, "native": "0xfd75b7c78938b668", "arguments": [101, 0.5, "name"]}]
// An integer argument passes as itself (an entity is named by its script id), a fraction as
// its float bits and a text as its key (ParseKeyText). A list of three numbers is a point: it
// passes as a transform the script side holds for the call (that position, no rotation), so
// natives that take a vector or a transform can be called from data.

#include <cstdint>
#include <vector>

class PropertyTree;

namespace StartupScript {

struct Call {
    int64_t frame;
    uint64_t native;
    std::vector<uint64_t> arguments;
    // Per point argument: its index and its position (x, y, z).
    struct Point {
        uint32_t index;
        float position[3];
    };
    std::vector<Point> points;
};

struct Counts {
    uint64_t made = 0;      // calls the script made
    uint64_t unknown = 0;   // of them, calls of a hash no native is filed under
    uint64_t reported = 0;  // script errors the natives reported
};

// Reads the root's "script" list; an item that is no call is logged and left out. Replaces
// any earlier script, starts the counts afresh and answers how many calls it holds.
int32_t Load(const PropertyTree& root);
const std::vector<Call>& Calls();
// Makes every call of the frame.
void RunFrame(int64_t frame);
Counts Read();
// Forgets the script and its counts.
void Reset();

}  // namespace StartupScript
