/*
 * Defines the error names as separate constant arrays, so two errors differ by address whatever
 * they spell. The header must come first: its extern declarations give these const arrays external
 * linkage, which a namespace-scope const otherwise lacks in C++. After each group a table lists
 * the group's pointers in declaration order. The tables hold addresses of arrays defined here, so
 * both are constant-initialised and can be used before any dynamic initialiser runs.
 */
#include "engine/core/Errors.h"

// The escaped quotation marks are part of the text, so a message that prints this name shows them.
// CHashTable returns this pointer for a null item or key, and when it has no bucket array.
const char ERR_UNKNOWN[] = "\"Unknown error\"";
const char ERR_NOTIMPLEMENTED[] = "\"Not implemented yet\"";
const char ERR_ALLOCFAIL[] = "ALLOCFAIL";
const char ERR_LOCKFAIL[] = "LOCKFAIL";
const char ERR_REALLOCFAIL[] = "REALLOCFAIL";
const char ERR_NOTLOCKED[] = "NOTLOCKED";
const char ERR_INDEXOUTOFRANGE[] = "INDEXOUTOFRANGE";
const char ERR_BUFFERTOOSMALL[] = "BUFFERTOOSMALL";
const char ERR_BADPARAMS[] = "BADPARAMS";
const char ERR_OUTOFRANGE[] = "OUTOFRANGE";
// CHashTable::Remove and Delete return this when no stored key compares equal, which sets a plain
// miss apart from ERR_UNKNOWN.
const char ERR_NOTFOUND[] = "NOTFOUND";
const char ERR_INVALIDFORMAT[] = "INVALIDFORMAT";
const char ERR_WHATAMESS[] = "WHATAMESS";
// This group has no domain word, so index 0 is already a real error and index 12 is the last one.
// The bound is repeated in the header and the two must agree. An initialiser list shorter than the
// bound would still compile and leave null pointers at the end, so change the bound and the list
// together.
const char* const g_aErrGeneral[13] = {
    ERR_UNKNOWN,   ERR_NOTIMPLEMENTED,  ERR_ALLOCFAIL,      ERR_LOCKFAIL,  ERR_REALLOCFAIL,
    ERR_NOTLOCKED, ERR_INDEXOUTOFRANGE, ERR_BUFFERTOOSMALL, ERR_BADPARAMS, ERR_OUTOFRANGE,
    ERR_NOTFOUND,  ERR_INVALIDFORMAT,   ERR_WHATAMESS};

// No domain word here either; the prefix is written into the second text itself, which keeps it
// apart from the BADFILEFORMAT of the file group.
const char ERR_NOBMPFILE[] = "NOBMPFILE";
const char ERR_BMP_BADFILEFORMAT[] = "BMP_BADFILEFORMAT";
const char* const g_aErrBitmapFile[2] = {ERR_NOBMPFILE, ERR_BMP_BADFILEFORMAT};

// The domain word is an array like the others and takes slot 0 of its table, so the first specific
// error is at index 1.
const char ERR_CMAN[] = "CMAN";
const char ERR_CMAN_EXCEEDTYPELIMIT[] = "EXCEEDTYPELIMIT";
const char ERR_CMAN_EXCEEDGENERALLIMIT[] = "EXCEEDGENERALLIMIT";
const char* const g_aErrCman[3] = {ERR_CMAN, ERR_CMAN_EXCEEDTYPELIMIT, ERR_CMAN_EXCEEDGENERALLIMIT};

const char ERR_FILE[] = "FILE";
const char ERR_FILE_NOTENOUGHMEM[] = "NOTENOUGHMEM";
const char ERR_FILE_READFAIL[] = "READFAIL";
const char ERR_FILE_WRITEFAIL[] = "WRITEFAIL";
// The identifier and the string are both unaffected by the EOF macro of <cstdio>, since macros
// replace whole tokens only.
const char ERR_FILE_EOF[] = "EOF";
const char ERR_FILE_BADOPENMODE[] = "BADOPENMODE";
const char ERR_FILE_SEEKFAIL[] = "SEEKFAIL";
const char ERR_FILE_FILENOTFOUND[] = "FILENOTFOUND";
const char ERR_FILE_BADFILEFORMAT[] = "BADFILEFORMAT";
const char ERR_FILE_OPENFAIL[] = "OPENFAIL";
const char ERR_FILE_TRUNCFAIL[] = "TRUNCFAIL";
const char ERR_FILE_FLUSHFAIL[] = "FLUSHFAIL";
const char ERR_FILE_PATHNOTFOUND[] = "PATHNOTFOUND";
const char ERR_FILE_ACCESSDENIED[] = "ACCESSDENIED";
const char ERR_FILE_FILEEXIST[] = "FILEEXIST";
const char ERR_FILE_NOMOREFILES[] = "NOMOREFILES";
const char ERR_FILE_NOTREADY[] = "NOTREADY";
const char ERR_FILE_VOLUMENOTFOUND[] = "VOLUMENOTFOUND";
const char ERR_FILE_TOOMANYOPENFILES[] = "TOOMANYOPENFILES";
const char ERR_FILE_WRITEPROTECTED[] = "WRITEPROTECTED";
const char ERR_FILE_BADVOLUME[] = "BADVOLUME";
const char ERR_FILE_DISKFULL[] = "DISKFULL";
const char ERR_FILE_SHARING[] = "SHARING";
const char ERR_FILE_ALREADYEXISTS[] = "ALREADYEXISTS";
const char ERR_FILE_UNKNOWNPID[] = "UNKNOWNPID";
// Slot 0 is the domain word and the 24 specific errors take 1 to 24: ERR_FILE_EOF is at index 4
// and ERR_FILE_UNKNOWNPID at 24. An entry inserted in the middle shifts the index of those after
// it.
const char* const g_aErrFile[25] = {ERR_FILE,
                                    ERR_FILE_NOTENOUGHMEM,
                                    ERR_FILE_READFAIL,
                                    ERR_FILE_WRITEFAIL,
                                    ERR_FILE_EOF,
                                    ERR_FILE_BADOPENMODE,
                                    ERR_FILE_SEEKFAIL,
                                    ERR_FILE_FILENOTFOUND,
                                    ERR_FILE_BADFILEFORMAT,
                                    ERR_FILE_OPENFAIL,
                                    ERR_FILE_TRUNCFAIL,
                                    ERR_FILE_FLUSHFAIL,
                                    ERR_FILE_PATHNOTFOUND,
                                    ERR_FILE_ACCESSDENIED,
                                    ERR_FILE_FILEEXIST,
                                    ERR_FILE_NOMOREFILES,
                                    ERR_FILE_NOTREADY,
                                    ERR_FILE_VOLUMENOTFOUND,
                                    ERR_FILE_TOOMANYOPENFILES,
                                    ERR_FILE_WRITEPROTECTED,
                                    ERR_FILE_BADVOLUME,
                                    ERR_FILE_DISKFULL,
                                    ERR_FILE_SHARING,
                                    ERR_FILE_ALREADYEXISTS,
                                    ERR_FILE_UNKNOWNPID};

const char ERR_GRAPHICS[] = "GRAPHICS";
const char ERR_GRAPHICS_PALNOMEM[] = "PALNOMEM";
const char ERR_GRAPHICS_PALBIGINDEX[] = "PALBIGINDEX";
const char ERR_GRAPHICS_BMPBADTYPE[] = "BMPBADTYPE";
const char ERR_GRAPHICS_BMPNOMEM[] = "BMPNOMEM";
const char ERR_GRAPHICS_BMPNOTLOCKED[] = "BMPNOTLOCKED";
// With the domain word at 0, the palette errors are at 1 and 2 and the bitmap errors at 3 to 5.
const char* const g_aErrGraphics[6] = {
    ERR_GRAPHICS,          ERR_GRAPHICS_PALNOMEM,    ERR_GRAPHICS_PALBIGINDEX, ERR_GRAPHICS_BMPBADTYPE,
    ERR_GRAPHICS_BMPNOMEM, ERR_GRAPHICS_BMPNOTLOCKED};

const char ERR_HASHINI[] = "HASHINI";
const char ERR_HASHINI_BADFILE[] = "BADFILE";
const char ERR_HASHINI_NOTINLIST[] = "NOTINLIST";
const char* const g_aErrHashIni[3] = {ERR_HASHINI, ERR_HASHINI_BADFILE, ERR_HASHINI_NOTINLIST};

const char ERR_NOSUCHBITLENGTHS[] = "NOSUCHBITLENGTHS";
// A table of one, without a domain word, so index 0 is the error itself.
const char* const g_aErrLzss[1] = {ERR_NOSUCHBITLENGTHS};

const char ERR_POOL[] = "POOL";
const char ERR_POOL_COMPACTED[] = "COMPACTED";
const char ERR_POOL_OVERMAXSIZE[] = "OVERMAXSIZE";
const char ERR_POOL_NOTCREATED[] = "NOTCREATED";
const char ERR_POOL_NOTPOOLFILE[] = "NOTPOOLFILE";
const char ERR_POOL_ZEROSIZE[] = "ZEROSIZE";
// A different pointer from ERR_FILE_NOTENOUGHMEM and ERR_ALLOCFAIL; a test for one does not match
// the others.
const char ERR_POOL_NOTENOUGHMEMORY[] = "NOTENOUGHMEMORY";
const char ERR_POOL_NULLPOINTER[] = "NULLPOINTER";
const char ERR_POOL_SIZEOUTOFRANGE[] = "SIZEOUTOFRANGE";
// The order follows the definitions above: ERR_POOL_NOTCREATED is at index 3, and
// ERR_POOL_SIZEOUTOFRANGE closes the table at 8.
const char* const g_aErrPool[9] = {ERR_POOL,
                                   ERR_POOL_COMPACTED,
                                   ERR_POOL_OVERMAXSIZE,
                                   ERR_POOL_NOTCREATED,
                                   ERR_POOL_NOTPOOLFILE,
                                   ERR_POOL_ZEROSIZE,
                                   ERR_POOL_NOTENOUGHMEMORY,
                                   ERR_POOL_NULLPOINTER,
                                   ERR_POOL_SIZEOUTOFRANGE};

const char ERR_MEM_EXCEEDMAXSIZE[] = "MEM_EXCEEDMAXSIZE";
const char* const g_aErrMemFile[1] = {ERR_MEM_EXCEEDMAXSIZE};

const char ERR_MHFULLHEAP[] = "MHFULLHEAP";
const char* const g_aErrMsgHeap[1] = {ERR_MHFULLHEAP};
