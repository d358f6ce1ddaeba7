/*
 * Checks that control bytes and bytes from 0x7F up appear as two hex digits in angle brackets,
 * while printable characters, angle brackets included, stay as they are.
 */
#include "engine/core/PrintableName.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PrintableNameTest, UnprintableBytesAreWrittenInHexAndTheRestStays) {
    struct TCase {
        std::string name, shown;
    };
    // The literal is split after \xE9 because the 'd' would otherwise count as another hex digit.
    const TCase cases[] = {
        {"meadow", "meadow"},
        {"", ""},
        {"me\xE9"
         "dow",
         "me<E9>dow"},
        {std::string("a\0b", 3), "a<00>b"},
        {"tab\there\nline", "tab<09>here<0A>line"},
        {"\x7F\xFF", "<7F><FF>"},
        {" ~<>", " ~<>"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(PrintableName(c.name), c.shown) << c.shown;
}

} // namespace
