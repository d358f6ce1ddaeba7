/*
 * Checks that opening a CD audio device and asking for its track count both return an error.
 */
#include "compat/Mci.h"

#include <gtest/gtest.h>

namespace {

TEST(MciTest, ThereIsNoCDAudioDevice) {
    MCI_OPEN_PARMS open{};
    // With MCI_OPEN_TYPE_ID this pointer field carries a number, not a string.
    open.lpstrDeviceType = reinterpret_cast<LPCSTR>(static_cast<std::uintptr_t>(MCI_DEVTYPE_CD_AUDIO));
    EXPECT_NE(mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_TYPE_ID, &open), 0u);
    MCI_STATUS_PARMS status{};
    status.dwItem = MCI_STATUS_NUMBER_OF_TRACKS;
    EXPECT_NE(mciSendCommand(1, MCI_STATUS, MCI_STATUS_ITEM | MCI_WAIT, &status), 0u);
}

} // namespace
