// A media-control layer for CD audio with the few commands the game sends. On
// this platform there is no CD-audio device: the default backend answers every
// open with an error. A test (or a future device) can install another backend.
#pragma once

#include "compat/WinTypes.h"

#include <cstdint>

using MCIERROR = DWORD;
using MCIDEVICEID = UINT;

// Commands.
constexpr UINT MCI_OPEN = 0x0803;
constexpr UINT MCI_CLOSE = 0x0804;
constexpr UINT MCI_PLAY = 0x0806;
constexpr UINT MCI_STOP = 0x0808;
constexpr UINT MCI_PAUSE = 0x0809;
constexpr UINT MCI_SET = 0x080D;
constexpr UINT MCI_STATUS = 0x0814;
constexpr UINT MCI_RESUME = 0x0855;

// Flags.
constexpr DWORD MCI_FROM = 0x00000004;
constexpr DWORD MCI_WAIT = 0x00000002;
constexpr DWORD MCI_TRACK = 0x00000010;
constexpr DWORD MCI_STATUS_ITEM = 0x00000100;
constexpr DWORD MCI_SET_TIME_FORMAT = 0x00000400;
constexpr DWORD MCI_OPEN_TYPE_ID = 0x00001000;
constexpr DWORD MCI_OPEN_TYPE = 0x00002000;

// Device types, status items, time formats.
constexpr DWORD MCI_DEVTYPE_CD_AUDIO = 516;
constexpr DWORD MCI_STATUS_LENGTH = 1;
constexpr DWORD MCI_STATUS_NUMBER_OF_TRACKS = 3;
constexpr DWORD MCI_FORMAT_TMSF = 10;

// Errors (0 is success).
constexpr MCIERROR MCIERR_INVALID_DEVICE_ID = 257;
constexpr MCIERROR MCIERR_DEVICE_NOT_INSTALLED = 262;
constexpr MCIERROR MCIERR_UNRECOGNIZED_COMMAND = 261;

struct MCI_GENERIC_PARMS {
    std::uintptr_t dwCallback;
};

struct MCI_OPEN_PARMS {
    std::uintptr_t dwCallback;
    MCIDEVICEID wDeviceID;  // out: the device opened
    LPCSTR lpstrDeviceType; // a name, or with MCI_OPEN_TYPE_ID a type id in the pointer
    LPCSTR lpstrElementName;
    LPCSTR lpstrAlias;
};

struct MCI_STATUS_PARMS {
    std::uintptr_t dwCallback;
    std::uintptr_t dwReturn; // out
    DWORD dwItem;
    DWORD dwTrack;
};

struct MCI_SET_PARMS {
    std::uintptr_t dwCallback;
    DWORD dwTimeFormat;
    DWORD dwAudio;
};

struct MCI_PLAY_PARMS {
    std::uintptr_t dwCallback;
    DWORD dwFrom;
    DWORD dwTo;
};

// Sends one command; params points at the command's parameter block.
MCIERROR mciSendCommand(MCIDEVICEID device, UINT message, DWORD flags, void* params);

using MciBackend = MCIERROR (*)(MCIDEVICEID device, UINT message, DWORD flags, void* params);

// Installs a backend; null restores the default one, which has no device.
void SetMciBackend(MciBackend backend);
