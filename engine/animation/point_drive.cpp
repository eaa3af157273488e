/*
 * Moves a drive between idle and running and counts what happens to it. Start gives it a fresh id
 * and record, Tick adds time only while it runs, and Reset idles it but leaves id, elapsed time
 * and counters readable.
 */
#include "engine/animation/point_drive.h"

#include <atomic>

#include "engine/animation/animation.h"

namespace {

std::atomic<uint32_t> g_driveSerial{0};

}  // namespace

bool PointDrive::Start(PointDrive* drive, AnimationComponent* component, uint64_t node, const void* data,
                       int32_t flag) {
    if (component == nullptr || node == 0) return false;
    drive->state = kRunning;
    drive->active = flag != 0 ? 1 : 0;
    // The serial is shared by all drives and incremented first, so the first id is 1 and a
    // restarted drive gets a new one.
    drive->id = ++g_driveSerial;
    drive->node = node;
    drive->data = data;
    drive->record = Record{};
    drive->record.key = node;
    drive->elapsed = 0.0f;
    ++drive->starts;
    return true;
}

void PointDrive::Reset(PointDrive* drive) {
    drive->state = 0;
    drive->active = 0;
    drive->node = 0;
    drive->data = nullptr;
    drive->record = Record{};
    // Only the flag is cleared; the old target value stays in place.
    drive->targetSet = 0;
    ++drive->resets;
}

PointDrive::Record PointDrive::FillBlendRecord(const Record& from, uint64_t key, float weightA, float weightB,
                                               int32_t mode) {
    Record record = from;
    record.key = key;
    record.weights[0] = weightA;
    record.weights[1] = weightB;
    record.mode = mode;
    return record;
}

void PointDrive::Tick(PointDrive* drive, float step) {
    ++drive->ticks;
    if (drive->state == kRunning) drive->elapsed += step;
}

void PointDrive::PostRequest(PointDrive* drive, Request request, int32_t line) {
    // The request is a by-value copy, so the caller's own is untouched; other kinds keep the
    // driveId they came with.
    if (request.kind == 3) request.driveId = drive->id;
    request.line = line;
    drive->lastRequest = request;
    ++drive->requests;
}
