/*
 * Provides class ids that are addresses of constant names, the base class's answers to id queries,
 * and a printf-style formatter. An id is matched by pointer, so its text serves for reading only.
 */
#include "engine/core/Object.h"

#include <cstdarg>
#include <cstdio>

// The names are arrays of their own so that each id is one distinct address.
namespace {
const char kCObject[] = "CObject";
const char kCFile[] = "CFile";
const char kCFileService[] = "CFileService";
const char kCHPFile[] = "CHPFile";
const char kCHPFSFile[] = "CHPFSFile";
const char kCHPFS[] = "CHPFS";
const char kCLzssFile[] = "CLzssFile";
const char kCPackFS[] = "CPackFS";
const char kCHandlePool[] = "CHandlePool";
const char kCFileHandlePool[] = "CFileHandlePool";
const char kCBFHP[] = "CBFHP";
const char kCDbgPtrPool[] = "CDbgPtrPool";
const char kCPalette[] = "CPalette";
const char kCBitmap[] = "CBitmap";
const char kCCursor[] = "CCursor";
const char kCDC[] = "CDC";
const char kCMemoryDC[] = "CMemoryDC";
const char kCImage[] = "CImage";
const char kCBitmapImage[] = "CBitmapImage";
const char kCRleImage[] = "CRleImage";
const char kCTextImage[] = "CTextImage";
const char kCButtonImage[] = "CButtonImage";
} // namespace

// Each public id copies the address of its private array. Code must compare against these
// constants, because another array or literal spelling "CObject" has its own address and does not
// match.
const char* const CLASSID_CObject = kCObject;
const char* const CLASSID_CFile = kCFile;
const char* const CLASSID_CFileService = kCFileService;
const char* const CLASSID_CHPFile = kCHPFile;
const char* const CLASSID_CHPFSFile = kCHPFSFile;
const char* const CLASSID_CHPFS = kCHPFS;
const char* const CLASSID_CLzssFile = kCLzssFile;
const char* const CLASSID_CPackFS = kCPackFS;
const char* const CLASSID_CHandlePool = kCHandlePool;
const char* const CLASSID_CFileHandlePool = kCFileHandlePool;
const char* const CLASSID_CBFHP = kCBFHP;
const char* const CLASSID_CDbgPtrPool = kCDbgPtrPool;
const char* const CLASSID_CPalette = kCPalette;
const char* const CLASSID_CBitmap = kCBitmap;
const char* const CLASSID_CCursor = kCCursor;
const char* const CLASSID_CDC = kCDC;
const char* const CLASSID_CMemoryDC = kCMemoryDC;
const char* const CLASSID_CImage = kCImage;
const char* const CLASSID_CBitmapImage = kCBitmapImage;
const char* const CLASSID_CRleImage = kCRleImage;
const char* const CLASSID_CTextImage = kCTextImage;
const char* const CLASSID_CButtonImage = kCButtonImage;

TClassID CObject::GetClassID() const {
    return CLASSID_CObject;
}

// Returns this object for the base id and null for any other, so the result works both as a test
// and as a pointer.
void* CObject::IsA(TClassID id) {
    return id == CLASSID_CObject ? this : nullptr;
}

CObject::~CObject() = default;

// Only formats; nothing is printed. The result points to one static buffer that the next call
// overwrites, so use or copy it first. Two calls within one expression both yield the later text.
const char* DebugPrintf(const char* format, ...) {
    static char buffer[1024];
    va_list args;
    va_start(args, format);
    // The size includes the terminator, so at most 1023 characters are kept and longer output is
    // cut.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}
