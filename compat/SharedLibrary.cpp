#include "compat/SharedLibrary.h"

#include <dlfcn.h>
#include <elf.h>

#include <cstring>
#include <fstream>
#include <iterator>

void* LoadSharedLibrary(const char* path, std::string* error) {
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

// A copy of `T` from `offset` of the file, false when it does not fit.
template <typename T> bool ReadAt(const std::string& file, std::uint64_t offset, T* out) {
    if (offset > file.size() || file.size() - offset < sizeof(T))
        return false;
    std::memcpy(out, file.data() + offset, sizeof(T));
    return true;
}

} // namespace

bool ListExportedSymbols(const char* path, std::vector<std::string>* names) {
    if (!path || !names)
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    Elf64_Ehdr header;
    if (!ReadAt(file, 0, &header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB ||
        header.e_shentsize != sizeof(Elf64_Shdr))
        return false;

    for (unsigned i = 0; i < header.e_shnum; ++i) {
        Elf64_Shdr section;
        if (!ReadAt(file, header.e_shoff + std::uint64_t(i) * sizeof(Elf64_Shdr), &section))
            return false;
        if (section.sh_type != SHT_DYNSYM)
            continue;
        Elf64_Shdr strings;
        if (section.sh_link >= header.e_shnum ||
            !ReadAt(file, header.e_shoff + std::uint64_t(section.sh_link) * sizeof(Elf64_Shdr), &strings))
            return false;
        if (strings.sh_offset > file.size() || file.size() - strings.sh_offset < strings.sh_size)
            return false;
        std::uint64_t count = section.sh_size / sizeof(Elf64_Sym);
        for (std::uint64_t s = 0; s < count; ++s) {
            Elf64_Sym symbol;
            if (!ReadAt(file, section.sh_offset + s * sizeof(Elf64_Sym), &symbol))
                return false;
            int binding = ELF64_ST_BIND(symbol.st_info);
            int type = ELF64_ST_TYPE(symbol.st_info);
            int visibility = ELF64_ST_VISIBILITY(symbol.st_other);
            if (symbol.st_shndx == SHN_UNDEF || (binding != STB_GLOBAL && binding != STB_WEAK) ||
                (type != STT_FUNC && type != STT_OBJECT) ||
                (visibility != STV_DEFAULT && visibility != STV_PROTECTED))
                continue;
            if (symbol.st_name >= strings.sh_size)
                return false;
            const char* name = file.data() + strings.sh_offset + symbol.st_name;
            std::size_t length = strnlen(name, strings.sh_size - symbol.st_name);
            names->emplace_back(name, length);
        }
        return true;
    }
    return false;
}
