/*
 * Counts the commands handed to Send and keeps the fields of the latest, all under one mutex, so
 * Read returns a copy whose count and fields belong together.
 */
#include "engine/players/command_broadcast.h"

#include <mutex>

namespace {

std::mutex g_lock;
CommandBroadcast::Sent g_sent;

}  // namespace

namespace CommandBroadcast {

void Send(const EntityHandle& entity, uint64_t commandId, int32_t target) {
    const std::lock_guard<std::mutex> hold(g_lock);
    ++g_sent.count;
    g_sent.entity = entity;
    g_sent.commandId = commandId;
    g_sent.target = target;
}

Sent Read() {
    const std::lock_guard<std::mutex> hold(g_lock);
    return g_sent;
}

void Reset() {
    const std::lock_guard<std::mutex> hold(g_lock);
    g_sent = Sent{};
}

}  // namespace CommandBroadcast
