/*
 * Tests the class identity scheme and the error constants, which both rest on comparing the
 * addresses of strings instead of their text. Small classes derived from CObject show how a query
 * passes from the most derived class down to the root. The formatted debug text is covered at the
 * end.
 */
#include "engine/core/Errors.h"
#include "engine/core/Object.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The address of each array is the identity and the text is only for display, so there must be one
// array per class.
const char kBaseName[] = "TestBase";
const char kDerivedName[] = "TestDerived";

class TestBase : public CObject {
public:
    TClassID GetClassID() const override { return kBaseName; }
    void* IsA(TClassID id) override { return id == kBaseName ? this : CObject::IsA(id); }
};

class TestDerived : public TestBase {
public:
    TClassID GetClassID() const override { return kDerivedName; }
    // A match answers with the object; otherwise the base is asked, until the root gives null for
    // an unknown id.
    void* IsA(TClassID id) override { return id == kDerivedName ? this : TestBase::IsA(id); }
};

// Declares no id of its own: answers with its base's.
class TestQuiet : public TestDerived {};

TEST(ObjectTest, IsAWalksTheChainOfBases) {
    TestDerived d;
    TestQuiet q;
    CObject& root = d;
    EXPECT_EQ(root.GetClassID(), kDerivedName);
    EXPECT_EQ(d.IsA(kDerivedName), &d);
    EXPECT_EQ(d.IsA(kBaseName), &d);
    EXPECT_EQ(d.IsA(CLASSID_CObject), &d);
    EXPECT_EQ(d.IsA(CLASSID_CFile), nullptr);
    EXPECT_EQ(q.GetClassID(), kDerivedName);

    TestBase b;
    EXPECT_EQ(b.IsA(kDerivedName), nullptr);
    EXPECT_EQ(b.IsA(CLASSID_CObject), &b);
}

TEST(ObjectTest, IdsAndErrorsCompareByAddressNotText) {
    char copy[16];
    std::strcpy(copy, "CObject");
    CObject o;
    // The copy has the same text but another address, so it names no class.
    EXPECT_EQ(o.IsA(copy), nullptr);
    EXPECT_STREQ(o.GetClassID(), "CObject");

    char eof[8];
    std::strcpy(eof, "EOF");
    EXPECT_NE(static_cast<TError>(eof), static_cast<TError>(ERR_FILE_EOF));
    EXPECT_STREQ(ERR_FILE_EOF, "EOF");
    EXPECT_STREQ(ERR_UNKNOWN, "\"Unknown error\"");
}

TEST(ObjectTest, ErrorGroupsStartWithTheirDomainWord) {
    EXPECT_EQ(g_aErrFile[0], ERR_FILE);
    EXPECT_EQ(g_aErrFile[4], ERR_FILE_EOF);
    EXPECT_EQ(g_aErrPool[0], ERR_POOL);
    EXPECT_EQ(g_aErrPool[5], ERR_POOL_ZEROSIZE);
    EXPECT_EQ(g_aErrGeneral[0], ERR_UNKNOWN);
    EXPECT_EQ(g_aErrCman[1], ERR_CMAN_EXCEEDTYPELIMIT);
}

TEST(ObjectTest, DebugPrintfReusesOneBuffer) {
    const char* first = DebugPrintf("[%s] [%d]", "CImage", 3);
    EXPECT_STREQ(first, "[CImage] [3]");
    const char* second = DebugPrintf("%d", 42);
    // Each call overwrites the text of the one before, so a result must be used or copied before
    // the next call.
    EXPECT_EQ(first, second);
    EXPECT_STREQ(first, "42");
}

} // namespace
