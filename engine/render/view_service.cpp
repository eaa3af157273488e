/*
 * Keeps one view frame for the process and copies it whole under the lock, so a reader gets
 * position and forward from the same set.
 */
#include "engine/render/view_service.h"

ViewService* ViewService::Get() {
    static ViewService service;
    return &service;
}

ViewFrame* ViewService::GetViewFrame(ViewService* service, ViewFrame* out) {
    service->lock_.Lock();
    *out = service->frame_;
    service->lock_.Unlock();
    return out;
}

void ViewService::SetViewFrame(ViewService* service, const ViewFrame& frame) {
    service->lock_.Lock();
    service->frame_ = frame;
    service->lock_.Unlock();
}
