// CObject: the root of every engine class, with a run-time class identity of its
// own. A class id is the address of the class's name string, kept in one static
// word per class; ids are compared as pointers, never as text.
#pragma once

#include "engine/core/QuorApi.h"

using TClassID = const char*;

class QUOR_API CObject {
public:
    virtual TClassID GetClassID() const;
    // Returns this object when `id` names its class or a base class, else null.
    virtual void* IsA(TClassID id);
    virtual ~CObject();
};

// The class ids of the engine: one static word per class, holding the address
// of the class name. CLASSID_CFileHandlePool and CLASSID_CDbgPtrPool are reserved.
extern QUOR_API const char* const CLASSID_CObject;
extern QUOR_API const char* const CLASSID_CFile;
extern QUOR_API const char* const CLASSID_CFileService;
extern QUOR_API const char* const CLASSID_CHPFile;
extern QUOR_API const char* const CLASSID_CHPFSFile;
extern QUOR_API const char* const CLASSID_CHPFS;
extern QUOR_API const char* const CLASSID_CLzssFile;
extern QUOR_API const char* const CLASSID_CPackFS;
extern QUOR_API const char* const CLASSID_CHandlePool;
extern QUOR_API const char* const CLASSID_CFileHandlePool;
extern QUOR_API const char* const CLASSID_CBFHP;
extern QUOR_API const char* const CLASSID_CDbgPtrPool;
extern QUOR_API const char* const CLASSID_CPalette;
extern QUOR_API const char* const CLASSID_CBitmap;
extern QUOR_API const char* const CLASSID_CCursor;
extern QUOR_API const char* const CLASSID_CDC;
extern QUOR_API const char* const CLASSID_CMemoryDC;
extern QUOR_API const char* const CLASSID_CImage;
extern QUOR_API const char* const CLASSID_CBitmapImage;
extern QUOR_API const char* const CLASSID_CRleImage;
extern QUOR_API const char* const CLASSID_CTextImage;
extern QUOR_API const char* const CLASSID_CButtonImage;

// Formats a printf-style message into one static buffer and returns it; the
// next call overwrites the text.
QUOR_API const char* DebugPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
