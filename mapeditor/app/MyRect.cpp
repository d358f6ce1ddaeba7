#include "mapeditor/app/MyRect.h"

// Schema 0, made by name.
IMPLEMENT_SERIAL(CMyRect, mfc::CObject, 0)
