// Faults at the steps of a file write, for tests of writers that must leave a
// file whole or untouched. Installed over the file system's entry points, a
// plan counts the steps that change the disk (an open for writing, each
// write, each flush, a rename, a replace, a delete) and, at the chosen step,
// either makes it fail as a full or read-only disk would, or stops the
// program dead before it: a "kill", thrown as TWriteKilled, so that nothing
// of the writer runs afterwards and the disk stays as the kill left it.
#pragma once

#include "engine/core/Errors.h"
#include "engine/files/File.h"
#include "engine/files/Vfs.h"

#include <cstdint>
#include <set>

// Thrown at the step where a plan kills the writer.
struct TWriteKilled {};

class CWriteFaults {
public:
    enum class EFault { None, Fail, Kill };

    // Counts from step 0; `at` is the step that gets `fault`.
    CWriteFaults(EFault fault, int at) : m_fault(fault), m_at(at) {
        m_saved = GetVfsEntryPoints();
        Current() = this;
        TVfsEntryPoints& points = GetVfsEntryPoints();
        points.pfnOpen = &Open;
        points.pfnDelete = &Delete;
        points.pfnRename = &Rename;
        points.pfnReplace = &Replace;
    }
    ~CWriteFaults() {
        // A killed writer never closed its files.
        std::set<CFile*> open;
        open.swap(m_open);
        for (CFile* file : open)
            delete file;
        GetVfsEntryPoints() = m_saved;
        Current() = nullptr;
    }
    CWriteFaults(const CWriteFaults&) = delete;
    CWriteFaults& operator=(const CWriteFaults&) = delete;

    // The steps taken so far (the count of a whole write when nothing hit).
    int Steps() const { return m_step; }
    bool Hit() const { return m_hit; }

private:
    // A file opened for writing: its writes and flushes are steps.
    class CFaultyFile final : public CFile {
    public:
        explicit CFaultyFile(CFile* inner) : m_inner(inner) {}
        ~CFaultyFile() override {
            delete m_inner;
            if (Current())
                Current()->m_open.erase(this);
        }
        TError Read(void* buffer, DWORD count, DWORD* done) override {
            return m_inner->Read(buffer, count, done);
        }
        TError Write(const void* buffer, DWORD count, DWORD* done) override {
            switch (Current()->Step()) {
            case EFault::Kill:
                throw TWriteKilled{};
            case EFault::Fail: {
                // A full disk takes half of it.
                DWORD half = 0;
                m_inner->Write(buffer, count / 2, &half);
                if (done)
                    *done = half;
                return ERR_FILE_WRITEFAIL;
            }
            case EFault::None:
                break;
            }
            return m_inner->Write(buffer, count, done);
        }
        TError Seek(LONG offset, int origin) override { return m_inner->Seek(offset, origin); }
        DWORD GetSize() override { return m_inner->GetSize(); }
        DWORD Tell() override { return m_inner->Tell(); }
        TError Flush() override {
            if (FailedStep())
                return ERR_FILE_WRITEFAIL;
            return m_inner->Flush();
        }
        TError Truncate() override { return m_inner->Truncate(); }

    private:
        CFile* m_inner;
    };

    static CWriteFaults*& Current() {
        static CWriteFaults* current = nullptr;
        return current;
    }

    // The fault of the next step.
    EFault Step() {
        const int step = m_step++;
        if (step != m_at || m_fault == EFault::None)
            return EFault::None;
        m_hit = true;
        return m_fault;
    }

    // Throws for a killed step; true for a failed one.
    static bool FailedStep() {
        switch (Current()->Step()) {
        case EFault::Kill:
            throw TWriteKilled{};
        case EFault::Fail:
            return true;
        case EFault::None:
            break;
        }
        return false;
    }

    static CFile* Open(const char* path, DWORD mode, TError* error) {
        CWriteFaults* self = Current();
        if (!(mode & (FILEMODE_WRITE | FILEMODE_CREATE)))
            return self->m_saved.pfnOpen(path, mode, error);
        if (FailedStep()) {
            if (error)
                *error = ERR_FILE_OPENFAIL;
            return nullptr;
        }
        CFile* file = self->m_saved.pfnOpen(path, mode, error);
        if (!file)
            return nullptr;
        auto* faulty = new CFaultyFile(file);
        self->m_open.insert(faulty);
        return faulty;
    }
    static TError Delete(const char* path) {
        if (FailedStep())
            return ERR_FILE;
        return Current()->m_saved.pfnDelete(path);
    }
    static TError Rename(const char* from, const char* to) {
        if (FailedStep())
            return ERR_FILE;
        return Current()->m_saved.pfnRename(from, to);
    }
    static TError Replace(const char* from, const char* to) {
        if (FailedStep())
            return ERR_FILE;
        return Current()->m_saved.pfnReplace(from, to);
    }

    EFault m_fault;
    int m_at;
    int m_step = 0;
    bool m_hit = false;
    TVfsEntryPoints m_saved;
    std::set<CFile*> m_open; // looked up, never walked in an order that matters
};
