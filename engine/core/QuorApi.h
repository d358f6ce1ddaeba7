// Marks the names that the library QuorEdit exports. Everything else in the
// library is hidden.
//
// Exported names keep their C++ linkage exactly as declared: overloads stay
// overloads and classes such as CHashIni and CStdRnd are exported whole. There
// is no table of addresses and no extern "C" copy of any name; the editors link
// against the library in the ordinary way. The test program
// library_exports_tests loads the built library, demangles its dynamic symbols
// and checks that every name the editors call is there and resolves.
#pragma once

#define QUOR_API __attribute__((visibility("default")))
