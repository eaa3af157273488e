/*
 * Writes and reads a character's navigation status, path and timed status as flat runs of values,
 * with no tags between them. Each read takes its values in the order the matching write put them,
 * so a change to one side needs the same change to the other and to the size. Reads gather into
 * locals and touch the character only after the last value has arrived.
 */
#include "navigation/navigation_stream.h"

#include <algorithm>

#include "character/character_fwd.h"
#include "character/character_ops.h"
#include "engine/navigation/path_object.h"
#include "navigation/character_reads.h"
#include "navigation/nav_agent.h"
#include "navigation/timed_status.h"

namespace {

// count, path flags, length, then x, y, z per point.
constexpr size_t kPathHeaderSize = 1 + 1 + 4;
constexpr size_t kPointSize = 12;

}  // namespace

namespace NavigationStream {

size_t StatusSize(const Character*) {
    return kStatusSize;
}

bool WriteStatus(const Character* character, StreamWriter* out) {
    out->PutValue(NavAgentOf(character)->mode);
    out->PutValue(NavAgentModeOf(character));
    out->PutValue(NavigationFlagsOf(character));
    return out->PutValue(NavigationModeOf(character));
}

bool ReadStatus(Character* character, StreamReader* in) {
    int32_t agentMode = 0;
    int32_t worldMode = 0;
    uint8_t flags = 0;
    uint8_t mode = 0;
    in->TakeValue(&agentMode);
    in->TakeValue(&worldMode);
    in->TakeValue(&flags);
    // Only this last take is tested, which relies on the reader staying failed once an earlier
    // take has failed.
    if (!in->TakeValue(&mode)) return false;
    NavAgentOf(character)->mode = agentMode;
    NavAgentModeOf(character) = worldMode;
    NavigationFlagsOf(character) = flags;
    NavigationModeOf(character) = mode;
    return true;
}

bool HasPath(const Character* character) {
    return PathOf(character)->count > 0;
}

size_t PathSize(const Character* character) {
    // The same clamp as in WritePath, so the size and the output agree; three points take 6 + 3 *
    // 12 = 42 bytes.
    const int32_t count = std::clamp(PathOf(character)->count, 0, PathObject::kPointCapacity);
    return kPathHeaderSize + static_cast<size_t>(count) * kPointSize;
}

bool WritePath(const Character* character, StreamWriter* out) {
    const PathObject& path = *PathOf(character);
    const size_t remaining = out->Remaining();
    // Whole points only: 40 bytes left give (40 - 6) / 12 = 2 points. Below the header size the
    // unsigned subtraction would wrap to a huge value, hence the test.
    const size_t room = remaining < kPathHeaderSize ? 0 : (remaining - kPathHeaderSize) / kPointSize;
    const auto count = static_cast<uint8_t>(
        std::min<size_t>(static_cast<size_t>(std::clamp(path.count, 0, PathObject::kPointCapacity)), room));
    out->PutValue(count);
    out->PutValue(static_cast<uint8_t>(path.flags & PathObject::kPathFlagMask));
    out->PutValue(path.length);
    for (uint8_t i = 0; i < count; ++i) {
        out->PutValue(path.points[i].x);
        out->PutValue(path.points[i].y);
        out->PutValue(path.points[i].z);
    }
    return out->ok;
}

bool ReadPath(Character* character, StreamReader* in) {
    uint8_t count = 0;
    uint8_t flags = 0;
    float length = 0.0f;
    in->TakeValue(&count);
    in->TakeValue(&flags);
    in->TakeValue(&length);
    // Checked before the loop, because the count comes from the stream and a larger one would run
    // past the local array.
    if (!in->ok || count > PathObject::kPointCapacity) return false;
    Vec4 points[PathObject::kPointCapacity];
    for (uint8_t i = 0; i < count; ++i) {
        in->TakeValue(&points[i].x);
        in->TakeValue(&points[i].y);
        in->TakeValue(&points[i].z);
        points[i].w = 1.0f;
    }
    if (!in->ok) return false;
    PathObject& path = *PathOf(character);
    path.count = count;
    std::copy(points, points + count, path.points);
    path.length = length;
    // Only the masked bits travel; the character's other path flags keep their values.
    path.flags =
        static_cast<uint8_t>((path.flags & ~PathObject::kPathFlagMask) | (flags & PathObject::kPathFlagMask));
    return true;
}

bool HasTimedStatus(const Character* character) {
    return TimedStatusOf(character) != nullptr;
}

bool WriteTimedStatus(const Character* character, StreamWriter* out) {
    const TimedStatus* status = TimedStatusOf(character);
    // A character without a status still writes a stamp, so the part keeps its size.
    const GameTime stamp = status != nullptr ? status->floorStamp : kNeverTime;
    return out->PutValue(stamp);
}

bool ReadTimedStatus(Character* character, StreamReader* in) {
    GameTime stamp = 0;
    if (!in->TakeValue(&stamp)) return false;
    // Without a status the stamp is consumed and dropped, and the read still succeeds.
    if (TimedStatus* status = TimedStatusOf(character)) status->floorStamp = stamp;
    return true;
}

}  // namespace NavigationStream
