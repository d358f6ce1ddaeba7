// Player setup records as a demo or another player sends them: the bytes are
// read as the table of 12 records of 106 bytes (the last one cut where the
// input ends), each record stored again and read back to the same record.
#include "fuzz/FuzzSupport.h"
#include "game/session/PlayerSetup.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (int n = 0; n < kPlayerSetupCount; ++n) {
        const std::size_t at = std::size_t(n) * kPlayerSetupRecordSize;
        const std::size_t left = at < size ? size - at : 0;
        tagPlayerSetup record;
        record.team = 77;
        const bool read = LoadPlayerSetup(left ? data + at : nullptr, left, record);
        if (read != (left >= kPlayerSetupRecordSize))
            FuzzFail("a record was read from too few bytes, or refused from enough");
        if (!read) {
            if (record.team != 77)
                FuzzFail("a refused record changed its target");
            continue;
        }
        if (strnlen(record.name, kPlayerNameSize) >= kPlayerNameSize)
            FuzzFail("a name lost its end");
        std::uint8_t stored[kPlayerSetupRecordSize];
        StorePlayerSetup(record, stored);
        tagPlayerSetup again;
        if (!LoadPlayerSetup(stored, sizeof stored, again))
            FuzzFail("a stored record cannot be read");
        std::uint8_t storedAgain[kPlayerSetupRecordSize];
        StorePlayerSetup(again, storedAgain);
        if (std::memcmp(stored, storedAgain, sizeof stored) != 0)
            FuzzFail("a record does not read back as it was stored");
    }
    return 0;
}
