/*
 * Checks that a missing file raises an exception carrying code, argument and message, unless a
 * handler is set and returns, in which case the call simply returns too.
 */
#include "engine/core/FatalError.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string g_reported;
void Report(const char* name) {
    g_reported = name;
}

TEST(FatalErrorTest, MissingFileThrowsUnlessAHandlerReturns) {
    try {
        RaiseMissingFileError("DATA\\Equations.ini");
        FAIL() << "no exception";
    } catch (const CFatalError& e) {
        EXPECT_EQ(e.GetCode(), kErrorFileNotFound);
        EXPECT_EQ(e.GetArgument(), "DATA\\Equations.ini");
        EXPECT_STREQ(e.what(), "File not found: DATA\\Equations.ini");
    }
    SetMissingFileHandler(Report);
    RaiseMissingFileError("LOCAL\\strings.ini");
    EXPECT_EQ(g_reported, "LOCAL\\strings.ini");
    // The handler stays set until replaced, so it is taken out again to keep later tests
    // unaffected.
    SetMissingFileHandler(nullptr);
    EXPECT_STREQ(CFatalError(kErrorBadAiScript).what(), "Bad AI Script");
    EXPECT_STREQ(CFatalError(kErrorCreatingGame).GetText(), "Error creating game");
}

} // namespace
