// A unit program's chunk of a saved game. The first byte holds options (bit 0:
// the load remaps ids), the rest is the chunk: a u32 size and the program
// block (and a transport's passenger-list id). A program refused leaves
// nothing behind; one taken has a count that matches its size, a current
// command inside it, saves back to the bytes it was read from, and is then
// run by a game object through the interpreter for a while.
#include "engine/core/ByteOrder.h"
#include "fuzz/FuzzSupport.h"
#include "game/objects/core/ByteSave.h"
#include "game/objects/core/ObjectSystem.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/ThreadManager.h"
#include "game/objects/object/VisualObject.h"
#include "game/objects/programs/ObjectCommands.h"
#include "game/objects/programs/Program.h"
#include "game/platform/support/DebugLog.h"

#include <cstring>
#include <vector>

namespace {

// The interpreter's loop report would open a message box for every input.
class CQuietSession final : public CSessionServices {
public:
    void SystemMessageBox(const char*, const char*) override {}
};

// Program steps run before the object is taken down.
constexpr int kSteps = 64;

void RunProgram(TProgram* program) {
    CQuietSession session;
    SetSessionServices(&session);
    CDebugLogCapture poolStatistics; // written when the pools go
    if (InitObjectSystem() != 0 || CreateThreadManager() != 0) {
        FreeObjectProgram(&program);
        DestroyThreadManager();
        ShutdownObjectSystem();
        SetSessionServices(nullptr);
        return;
    }
    auto* object = new CWVisualObject();
    object->SetHandle(AllocObjectHandle(object));
    object->SetProgram(program, 0);
    CThreadManager* manager = GetThreadManager();
    // Steps are at most kMaxProgramStepDelay apart: up to the middle of the
    // clock no due time can wrap round.
    for (int step = 0; step < kSteps && manager->GetCount() != 0; ++step) {
        const std::uint32_t due = manager->GetHeapRecord(1)->Time;
        if (due > kMaxProgramStepDelay)
            break;
        manager->SetTime(due);
        manager->RunStep();
    }
    DeleteAllObjects();
    DestroyThreadManager();
    ShutdownObjectSystem();
    DoneProgramTables();
    SetSessionServices(nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const bool remapping = (data[0] & 1) != 0;
    CByteSaveReader reader(data + 1, size - 1, remapping);
    TProgram* program = LoadProgramChunk(reader);
    if (!program) {
        if (GetPassengerListCount() != 0)
            FuzzFail("a refused program left a passenger list behind");
        return 0;
    }
    const std::uint32_t blockSize = LoadLE32(data + 1);
    if (static_cast<std::uint32_t>(GetProgramSize(program)) != blockSize ||
        program->Current() >= program->Count())
        FuzzFail("a program taken does not match its size");
    // Nothing can be restored here: a transport's list id either stayed
    // unread (no remapping) or was 0.
    if (program->Kind() == kProgTransport && program->Passengers() != 0)
        FuzzFail("a passenger list came from nowhere");

    CByteSaveWriter writer;
    SaveProgram(program, writer);
    std::vector<std::uint8_t> expected(data + 1, data + 1 + reader.Pos());
    if (program->Kind() == kProgTransport) {
        // The list id is written as the list's save id: 0 without a list.
        std::memset(expected.data() + 4 + 38, 0, 4);
        std::memset(expected.data() + expected.size() - 4, 0, 4);
    }
    if (writer.out != expected)
        FuzzFail("a program saves to other bytes than it was read from");

    RunProgram(program);
    return 0;
}
