// Texts of the string tables filled without printf.
#include "game/objects/core/DataText.h"

#include <gtest/gtest.h>

namespace {

TEST(DataTextTest, DirectivesTakeTheArgumentsInOrderAndNothingElse) {
    struct TCase {
        const char* format;
        std::vector<std::string> args;
        const char* text;
    };
    // Flags, width and precision are read past but not applied, so "%02d" with 5 gives "5" and
    // "%-8.3s" gives plain "x". A directive with no argument left stays as written.
    const TCase cases[] = {
        {"Not enough %s.", {"gold"}, "Not enough gold."},
        {"%d minutes left, %s leads", {"10", "Alice"}, "10 minutes left, Alice leads"},
        {"%02d%%", {"5"}, "5%"},
        {"%s and %s", {"one"}, "one and %s"},
        {"%n%p%x", {"a", "b"}, "%n%p%x"},
        {"100%", {}, "100%"},
        {"%-8.3s|", {"x"}, "x|"},
        {"", {"x"}, ""},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(FormatDataText(c.format, c.args), c.text) << c.format;
    // A null format gives an empty text even with an argument waiting.
    EXPECT_EQ(FormatDataText(nullptr, {"x"}), "");
}

} // namespace
