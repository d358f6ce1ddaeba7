// Error values of the engine. An operation returns null for success or one of
// these constant names; callers compare the pointer, never the text. Each group
// is also kept as an array that starts with its domain word, where it has one.
#pragma once

#include "engine/core/QuorApi.h"

using TError = const char*;

// General
extern QUOR_API const char ERR_UNKNOWN[];
extern QUOR_API const char ERR_NOTIMPLEMENTED[];
extern QUOR_API const char ERR_ALLOCFAIL[];
extern QUOR_API const char ERR_LOCKFAIL[];
extern QUOR_API const char ERR_REALLOCFAIL[];
extern QUOR_API const char ERR_NOTLOCKED[];
extern QUOR_API const char ERR_INDEXOUTOFRANGE[];
extern QUOR_API const char ERR_BUFFERTOOSMALL[];
extern QUOR_API const char ERR_BADPARAMS[];
extern QUOR_API const char ERR_OUTOFRANGE[];
extern QUOR_API const char ERR_NOTFOUND[];
extern QUOR_API const char ERR_INVALIDFORMAT[];
extern QUOR_API const char ERR_WHATAMESS[];
extern QUOR_API const char* const g_aErrGeneral[13];

// BitmapFile
extern QUOR_API const char ERR_NOBMPFILE[];
extern QUOR_API const char ERR_BMP_BADFILEFORMAT[];
extern QUOR_API const char* const g_aErrBitmapFile[2];

// Cman (domain word CMAN)
extern QUOR_API const char ERR_CMAN[];
extern QUOR_API const char ERR_CMAN_EXCEEDTYPELIMIT[];
extern QUOR_API const char ERR_CMAN_EXCEEDGENERALLIMIT[];
extern QUOR_API const char* const g_aErrCman[3];

// File (domain word FILE)
extern QUOR_API const char ERR_FILE[];
extern QUOR_API const char ERR_FILE_NOTENOUGHMEM[];
extern QUOR_API const char ERR_FILE_READFAIL[];
extern QUOR_API const char ERR_FILE_WRITEFAIL[];
extern QUOR_API const char ERR_FILE_EOF[];
extern QUOR_API const char ERR_FILE_BADOPENMODE[];
extern QUOR_API const char ERR_FILE_SEEKFAIL[];
extern QUOR_API const char ERR_FILE_FILENOTFOUND[];
extern QUOR_API const char ERR_FILE_BADFILEFORMAT[];
extern QUOR_API const char ERR_FILE_OPENFAIL[];
extern QUOR_API const char ERR_FILE_TRUNCFAIL[];
extern QUOR_API const char ERR_FILE_FLUSHFAIL[];
extern QUOR_API const char ERR_FILE_PATHNOTFOUND[];
extern QUOR_API const char ERR_FILE_ACCESSDENIED[];
extern QUOR_API const char ERR_FILE_FILEEXIST[];
extern QUOR_API const char ERR_FILE_NOMOREFILES[];
extern QUOR_API const char ERR_FILE_NOTREADY[];
extern QUOR_API const char ERR_FILE_VOLUMENOTFOUND[];
extern QUOR_API const char ERR_FILE_TOOMANYOPENFILES[];
extern QUOR_API const char ERR_FILE_WRITEPROTECTED[];
extern QUOR_API const char ERR_FILE_BADVOLUME[];
extern QUOR_API const char ERR_FILE_DISKFULL[];
extern QUOR_API const char ERR_FILE_SHARING[];
extern QUOR_API const char ERR_FILE_ALREADYEXISTS[];
extern QUOR_API const char ERR_FILE_UNKNOWNPID[];
extern QUOR_API const char* const g_aErrFile[25];

// Graphics (domain word GRAPHICS)
extern QUOR_API const char ERR_GRAPHICS[];
extern QUOR_API const char ERR_GRAPHICS_PALNOMEM[];
extern QUOR_API const char ERR_GRAPHICS_PALBIGINDEX[];
extern QUOR_API const char ERR_GRAPHICS_BMPBADTYPE[];
extern QUOR_API const char ERR_GRAPHICS_BMPNOMEM[];
extern QUOR_API const char ERR_GRAPHICS_BMPNOTLOCKED[];
extern QUOR_API const char* const g_aErrGraphics[6];

// HashIni (domain word HASHINI)
extern QUOR_API const char ERR_HASHINI[];
extern QUOR_API const char ERR_HASHINI_BADFILE[];
extern QUOR_API const char ERR_HASHINI_NOTINLIST[];
extern QUOR_API const char* const g_aErrHashIni[3];

// Lzss
extern QUOR_API const char ERR_NOSUCHBITLENGTHS[];
extern QUOR_API const char* const g_aErrLzss[1];

// Pool (domain word POOL)
extern QUOR_API const char ERR_POOL[];
extern QUOR_API const char ERR_POOL_COMPACTED[];
extern QUOR_API const char ERR_POOL_OVERMAXSIZE[];
extern QUOR_API const char ERR_POOL_NOTCREATED[];
extern QUOR_API const char ERR_POOL_NOTPOOLFILE[];
extern QUOR_API const char ERR_POOL_ZEROSIZE[];
extern QUOR_API const char ERR_POOL_NOTENOUGHMEMORY[];
extern QUOR_API const char ERR_POOL_NULLPOINTER[];
extern QUOR_API const char ERR_POOL_SIZEOUTOFRANGE[];
extern QUOR_API const char* const g_aErrPool[9];

// MemFile
extern QUOR_API const char ERR_MEM_EXCEEDMAXSIZE[];
extern QUOR_API const char* const g_aErrMemFile[1];

// MsgHeap: the game's timed message heap has no free record.
extern QUOR_API const char ERR_MHFULLHEAP[];
extern QUOR_API const char* const g_aErrMsgHeap[1];
