// Version numbers of the library and of every stored format.
#pragma once

#include "compat/WinTypes.h"
#include "engine/core/QuorApi.h"

QUOR_API DWORD GetQuorVersion();
QUOR_API DWORD GetQuorMajorVersion();
QUOR_API DWORD GetQuorMinorVersion();
// "1.00", in a static buffer.
QUOR_API const char* GetQuorVersionStr();
QUOR_API DWORD GetMapFileVersion();
QUOR_API DWORD GetSaveGameVersion();
QUOR_API DWORD GetDemoVersion();
// 33, or 666 while the alternate network flag is set.
QUOR_API DWORD GetNetVersion();
QUOR_API DWORD GetExeTimeDateStamp();
// Every file passes.
QUOR_API DWORD CheckMapFileVersion(const char* path);
QUOR_API DWORD CheckCampaignFileVersion(const char* path);

// Set by the host program: the library itself never changes them.
QUOR_API void SetAlternateNetVersion(bool alternate);
QUOR_API void SetExeTimeDateStamp(DWORD stamp);
