// Shared libraries of the host: loading one, looking up a name in it, and
// listing the names it exports (its dynamic symbol table), so that a program
// can check what a library offers.
#pragma once

#include <string>
#include <vector>

// The loaded library, or null with the host's message in `*error` (when given).
void* LoadSharedLibrary(const char* path, std::string* error);
// The address of an exported name, null when the library has none.
void* FindSharedSymbol(void* library, const char* name);
void FreeSharedLibrary(void* library);

// Reads the library file at `path` and lists the defined functions and data
// objects of its dynamic symbol table that other modules can see (global or
// weak binding, default or protected visibility), as stored (C++ names
// mangled). False when the file is not a 64-bit little-endian ELF file or is
// damaged; every offset and size of the file is checked before use.
bool ListExportedSymbols(const char* path, std::vector<std::string>* names);
