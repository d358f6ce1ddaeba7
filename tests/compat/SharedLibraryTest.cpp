/*
 * Hands the exported-symbol lister and the library loader files that are no usable library, a
 * missing path and null arguments, and expects plain failure results each time.
 */
#include "compat/SharedLibrary.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

TEST(SharedLibraryTest, DamagedFilesAreRefused) {
    CTempFolder tmp;
    // The start of this program's own file: a real ELF header whose tables
    // lie past the cut.
    std::ifstream self("/proc/self/exe", std::ios::binary);
    std::string elf(4096, '\0');
    self.read(elf.data(), static_cast<std::streamsize>(elf.size()));
    ASSERT_EQ(self.gcount(), 4096);
    tmp.Write("text.so", "not a library at all");
    // 64 bytes are exactly one ELF64 header, so whatever its offsets point to lies outside the
    // file.
    tmp.Write("cut.so", elf.substr(0, 64));
    tmp.Write("head.so", elf.substr(0, 4096));
    std::vector<std::string> names;
    for (const char* name : {"text.so", "cut.so", "head.so", "missing.so"}) {
        std::string path = tmp.Dir() + name;
        EXPECT_FALSE(ListExportedSymbols(path.c_str(), &names)) << name;
    }
    EXPECT_FALSE(ListExportedSymbols(nullptr, &names));

    std::string error;
    std::string path = tmp.Dir() + "text.so";
    EXPECT_EQ(LoadSharedLibrary(path.c_str(), &error), nullptr);
    // A refused load returns null and also fills in the reason.
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(FindSharedSymbol(nullptr, "x"), nullptr);
    FreeSharedLibrary(nullptr);
}

} // namespace
