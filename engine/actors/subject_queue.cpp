/*
 * Keeps one first-in, first-out queue of handles behind a mutex; a subject posted twice is taken
 * twice.
 */
#include "engine/actors/subject_queue.h"

#include <deque>
#include <mutex>

namespace {

struct Queue {
    std::mutex mutex;
    std::deque<EntityHandle> subjects;
};

// Built on first use, so a post made during another file's static initialisation still finds a
// constructed queue.
Queue& GetQueue() {
    static Queue queue;
    return queue;
}

}  // namespace

namespace SubjectQueue {

void Post(const EntityHandle& subject) {
    Queue& q = GetQueue();
    const std::lock_guard<std::mutex> hold(q.mutex);
    q.subjects.push_back(subject);
}

bool Take(EntityHandle* out) {
    Queue& q = GetQueue();
    const std::lock_guard<std::mutex> hold(q.mutex);
    // Testing and popping under one lock keeps two takers from getting the same entry.
    if (q.subjects.empty()) return false;
    *out = q.subjects.front();
    q.subjects.pop_front();
    return true;
}

size_t Count() {
    Queue& q = GetQueue();
    const std::lock_guard<std::mutex> hold(q.mutex);
    return q.subjects.size();
}

void Clear() {
    Queue& q = GetQueue();
    const std::lock_guard<std::mutex> hold(q.mutex);
    q.subjects.clear();
}

}  // namespace SubjectQueue
