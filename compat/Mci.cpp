/*
 * Forwards each command to the installed backend, or to NoDevice while none is set, which fails
 * opens with one error and every other message with another.
 */
#include "compat/Mci.h"

#include <atomic>

namespace {

MCIERROR NoDevice(MCIDEVICEID, UINT message, DWORD, void*) {
    return message == MCI_OPEN ? MCIERR_DEVICE_NOT_INSTALLED : MCIERR_INVALID_DEVICE_ID;
}

std::atomic<MciBackend> g_backend{nullptr};

} // namespace

MCIERROR mciSendCommand(MCIDEVICEID device, UINT message, DWORD flags, void* params) {
    MciBackend backend = g_backend.load();
    return (backend ? backend : NoDevice)(device, message, flags, params);
}

void SetMciBackend(MciBackend backend) {
    g_backend.store(backend);
}
