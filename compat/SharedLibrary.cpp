/*
 * Wraps the host's dynamic loader and, apart from it, reads the exported names of an ELF library
 * straight from its file without loading it. ListExportedSymbols walks the section headers to the
 * dynamic symbol table, follows its link to the string table, reads both into memory and keeps the
 * symbols other modules can use. Its reads go through CFileParts, which refuses a range that
 * leaves the file.
 */
#include "compat/SharedLibrary.h"

#include <dlfcn.h>
#include <elf.h>

#include <cstring>
#include <cstdint>
#include <fstream>

void* LoadSharedLibrary(const char* path, std::string* error) {
    // RTLD_NOW makes a library with unresolved functions fail here instead of at a later call;
    // RTLD_LOCAL keeps its names from libraries loaded afterwards.
    void* library = path ? dlopen(path, RTLD_NOW | RTLD_LOCAL) : nullptr;
    if (!library && error) {
        const char* message = dlerror();
        *error = message ? message : "no path";
    }
    return library;
}

void* FindSharedSymbol(void* library, const char* name) {
    if (!library || !name)
        return nullptr;
    return dlsym(library, name);
}

void FreeSharedLibrary(void* library) {
    if (library)
        dlclose(library);
}

namespace {

// The parts of a file that are read, each checked against the file's size:
// only the headers and the symbol tables are read, not the whole library.
class CFileParts {
public:
    explicit CFileParts(const char* path) : m_in(path, std::ios::binary) {
        if (m_in) {
            m_in.seekg(0, std::ios::end);
            const std::streamoff end = m_in.tellg();
            m_size = end > 0 ? static_cast<std::uint64_t>(end) : 0;
        }
    }

    bool Open() const { return static_cast<bool>(m_in); }

    // `count` bytes from `offset`, false when they run past the file.
    bool Read(std::uint64_t offset, void* out, std::uint64_t count) {
        // Subtracting avoids the overflow that offset + count could have: in a file of 100 bytes,
        // offset 90 leaves 10, so a count of 20 is refused.
        if (offset > m_size || m_size - offset < count)
            return false;
        m_in.seekg(static_cast<std::streamoff>(offset));
        m_in.read(static_cast<char*>(out), static_cast<std::streamsize>(count));
        return static_cast<bool>(m_in);
    }

    template <typename T> bool ReadAt(std::uint64_t offset, T* out) { return Read(offset, out, sizeof(T)); }

    // A span of the file as bytes.
    bool ReadBytes(std::uint64_t offset, std::uint64_t count, std::string* out) {
        // Checked before the resize, so a damaged size cannot ask for more memory than the file is
        // long.
        if (offset > m_size || m_size - offset < count)
            return false;
        out->resize(count);
        return count == 0 || Read(offset, out->data(), count);
    }

private:
    std::ifstream m_in;
    std::uint64_t m_size = 0;
};

} // namespace

bool ListExportedSymbols(const char* path, std::vector<std::string>* names) {
    if (!path || !names)
        return false;
    CFileParts file(path);
    if (!file.Open())
        return false;

    Elf64_Ehdr header;
    // The entry size must match because the sections are indexed by sizeof(Elf64_Shdr) below.
    if (!file.ReadAt(0, &header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB ||
        header.e_shentsize != sizeof(Elf64_Shdr))
        return false;

    for (unsigned i = 0; i < header.e_shnum; ++i) {
        Elf64_Shdr section;
        if (!file.ReadAt(header.e_shoff + std::uint64_t(i) * sizeof(Elf64_Shdr), &section))
            return false;
        if (section.sh_type != SHT_DYNSYM)
            continue;
        Elf64_Shdr strings;
        if (section.sh_link >= header.e_shnum ||
            !file.ReadAt(header.e_shoff + std::uint64_t(section.sh_link) * sizeof(Elf64_Shdr), &strings))
            return false;
        std::string table;
        std::string symbols;
        const std::uint64_t count = section.sh_size / sizeof(Elf64_Sym);
        if (!file.ReadBytes(strings.sh_offset, strings.sh_size, &table) ||
            !file.ReadBytes(section.sh_offset, count * sizeof(Elf64_Sym), &symbols))
            return false;
        for (std::uint64_t s = 0; s < count; ++s) {
            Elf64_Sym symbol;
            // Copied out because the byte buffer need not be aligned for an Elf64_Sym.
            std::memcpy(&symbol, symbols.data() + s * sizeof(Elf64_Sym), sizeof(Elf64_Sym));
            int binding = ELF64_ST_BIND(symbol.st_info);
            int type = ELF64_ST_TYPE(symbol.st_info);
            int visibility = ELF64_ST_VISIBILITY(symbol.st_other);
            // SHN_UNDEF marks a name the library itself imports.
            if (symbol.st_shndx == SHN_UNDEF || (binding != STB_GLOBAL && binding != STB_WEAK) ||
                (type != STT_FUNC && type != STT_OBJECT) ||
                (visibility != STV_DEFAULT && visibility != STV_PROTECTED))
                continue;
            if (symbol.st_name >= table.size())
                return false;
            const char* name = table.data() + symbol.st_name;
            // Stops at the table's end when the last name has no terminator.
            std::size_t length = strnlen(name, table.size() - symbol.st_name);
            // Names are added to the caller's list, which is not emptied first; those found before
            // a damaged entry stay in it.
            names->emplace_back(name, length);
        }
        return true;
    }
    return false;
}
