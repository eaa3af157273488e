#include "character/class/request_queue.h"

bool RequestQueue::Add(RequestQueue* queue, const RelayRequest& request) {
    if (queue->count >= kCapacity) return false;
    queue->requests[queue->count++] = request;
    return true;
}
