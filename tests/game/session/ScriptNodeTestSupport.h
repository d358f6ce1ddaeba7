// What the tests of the script nodes share: a world with two kingdoms at war
// (footmen of kind 3, barracks of kind 45) whose orders reach a kept
// lock-step session, the script registry, a recording interface for the
// story screen, the message window and the view, and builders of map tails
// and of nodes read from them.
#pragma once

#include "game/objects/core/SaveFields.h"
#include "game/objects/object/DiplomacyMatrix.h"
#include "tests/support/FakeObjects.h"
#include "game/session/ScenarioRules.h"
#include "game/session/ScriptExpression.h"
#include "game/session/ScriptNodes.h"
#include "game/session/ScriptTimer.h"
#include "gamedata/mapfile/MapFile.h"
#include "tests/game/session/CommandTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace scripttest {

constexpr std::uint16_t kFootman = 3;
constexpr std::uint16_t kBarrack = 45;

// A map tail being built.
class CTail {
public:
    CTail& U8(std::uint8_t v) {
        m_out.U8(v);
        return *this;
    }
    CTail& U16(std::uint16_t v) {
        m_out.U16(v);
        return *this;
    }
    CTail& U32(std::uint32_t v) {
        m_out.U32(v);
        return *this;
    }
    CTail& Text(const char* text) {
        m_out.Text(text);
        return *this;
    }
    CTail& Set(const TScriptObjectSet& set) {
        SaveObjectSet(m_out, set);
        return *this;
    }
    CTail& Area(const TScriptArea& area) {
        SaveAreaParam(m_out, area);
        return *this;
    }
    CTail& Holder(const TScriptHolder& holder) {
        SaveHolderParam(m_out, holder);
        return *this;
    }
    std::vector<std::uint8_t> Bytes() const { return m_out.Data(); }

private:
    CScriptBlockWriter m_out;
};

// A listed set of objects.
inline TScriptObjectSet ListedSet(const std::vector<CWVisualObject*>& objects, bool all) {
    TScriptObjectSet set;
    set.mode = 0;
    set.all = all ? 1 : 0;
    for (CWVisualObject* object : objects)
        set.handles[set.count++] = object ? object->GetHandle() : 0;
    return set;
}

// A set by class in the kingdoms of a mask, compared with N.
inline TScriptObjectSet ClassSet(std::int16_t classId, std::uint16_t kingdoms, const char* n,
                                 bool atMost = false) {
    TScriptObjectSet set;
    set.mode = 1;
    set.classId = classId;
    set.kingdoms = kingdoms;
    set.compare = atMost ? 1 : 0;
    std::strcpy(set.countExpression, n);
    return set;
}

inline TScriptArea RectArea(std::uint16_t x1, std::uint16_t y1, std::uint16_t x2, std::uint16_t y2) {
    TScriptArea area;
    area.x1 = x1, area.y1 = y1, area.x2 = x2, area.y2 = y2;
    return area;
}

inline TScriptArea ObjectArea(const CWVisualObject* object, const char* radius = "0") {
    TScriptArea area;
    area.mode = 1;
    area.object = object ? object->GetHandle() : 0;
    std::strcpy(area.radiusExpression, radius);
    return area;
}

// Reads a node of a kind from a tail: null (and a test failure) when the
// factory or Read refuses.
inline std::unique_ptr<CWScriptNode> MakeNode(std::uint16_t kind, const char* name, const CTail& tail) {
    std::unique_ptr<CWScriptNode> node(kind >= kFirstEventKind ? CreateEvent(kind) : CreateAction(kind));
    EXPECT_NE(node, nullptr) << kind;
    if (!node)
        return nullptr;
    std::vector<std::uint8_t> bytes = tail.Bytes();
    tagActionEeventData record{};
    std::strncpy(record.name, name, sizeof record.name);
    record.kind = kind;
    record.length = static_cast<WORD>(bytes.size());
    record.data = bytes.data();
    EXPECT_EQ(node->Read(record), 1) << kind;
    return node;
}

// A save chunk in memory: what a node writes and reads back.
class CChunkWriter final : public CSaveWriter {
public:
    void WriteSaveField(const void* source, std::size_t length) override {
        const auto* b = static_cast<const std::uint8_t*>(source);
        bytes.insert(bytes.end(), b, b + length);
    }
    std::uint32_t AddSaveChunk(const void*, std::uint16_t) override { return 0; }
    bool IsRegistering() const override { return false; }
    std::vector<std::uint8_t> bytes;
};

class CChunkReader final : public CSaveReader {
public:
    explicit CChunkReader(std::vector<std::uint8_t> data) : m_data(std::move(data)) {}
    bool ReadSaveField(void* destination, std::size_t length) override {
        if (m_failed || length > m_data.size() - m_pos) {
            m_failed = true;
            std::memset(destination, 0, length);
            return false;
        }
        std::memcpy(destination, m_data.data() + m_pos, length);
        m_pos += length;
        return true;
    }
    bool Failed() const override { return m_failed; }
    std::uint16_t GetSavedType(std::uint32_t) override { return 0; }
    void* GetSavedObject(std::uint32_t) override { return nullptr; }
    void* GetSavedObjectRef(std::uint32_t) override { return nullptr; }
    bool IsRemapping() const override { return false; }
    bool AtEnd() const { return m_pos == m_data.size(); }

private:
    std::vector<std::uint8_t> m_data;
    std::size_t m_pos = 0;
    bool m_failed = false;
};

// The interface of the story screen and the message window, which stay open
// until the test closes them.
class CScriptInterface : public cmdtest::CRecordingInterface {
public:
    // The quest notice comes without an argument.
    void AddViewMessage(const char* key, const char* argument) override {
        cmdtest::CRecordingInterface::AddViewMessage(key, argument ? argument : "");
    }
    void OpenStoryScreen(const char* story, const char* text1, const char*, const char*, std::uint8_t flag,
                         std::int32_t value) override {
        stories.push_back(story);
        storyTitles.push_back(text1);
        storyFlags.push_back(flag);
        storyValues.push_back(value);
        storyOpen = true;
    }
    bool IsStoryScreenOpen() override { return storyOpen; }
    void OpenScriptMessage(const char* message, const char*, const char*) override {
        scriptMessages.push_back(message);
        messageOpen = true;
    }
    bool IsScriptMessageOpen() override { return messageOpen; }
    void LockView(std::uint16_t handle, std::int32_t x, std::int32_t y, std::int32_t value) override {
        locks.push_back({handle, x, y, value});
    }
    void UnlockView() override { ++unlocks; }
    void ScrollView(std::int32_t fromX, std::int32_t fromY, std::int32_t toX, std::int32_t toY) override {
        viewScrolls.push_back({fromX, fromY, toX, toY});
    }

    struct TLock {
        std::uint16_t handle;
        std::int32_t x, y, value;
        bool operator==(const TLock&) const = default;
    };
    struct TScroll {
        std::int32_t fromX, fromY, toX, toY;
        bool operator==(const TScroll&) const = default;
    };
    std::vector<std::string> stories;
    std::vector<std::string> storyTitles;
    std::vector<std::uint8_t> storyFlags;
    std::vector<std::int32_t> storyValues;
    std::vector<std::string> scriptMessages;
    std::vector<TLock> locks;
    std::vector<TScroll> viewScrolls;
    int unlocks = 0;
    bool storyOpen = false;
    bool messageOpen = false;
};

class CScriptWorldTest : public cmdtest::CCommandWorldTest {
protected:
    void SetUp() override {
        cmdtest::CCommandWorldTest::SetUp();
        InitRules();
        ClearScriptVariables();
        ASSERT_TRUE(RegisterScriptNodeSaveTypes());
        SetDiplomacy(1, 2, kDiploEnemy);
        SetDiplomacy(2, 1, kDiploEnemy);
    }
    void TearDown() override {
        ClearScriptNodeState();
        SetStartConversation(nullptr);
        SetAppearMapObject(nullptr);
        FreeRules();
        DeleteAllObjects();
        cmdtest::CCommandWorldTest::TearDown();
    }

    // A building of kingdom k at a cell, finished or not.
    CWVisualObject* Barrack(std::int16_t x, std::int16_t y, std::uint8_t kingdom, bool built) {
        CWVisualObject* object = Create(kBarrack, x, y, kingdom);
        EXPECT_NE(object, nullptr);
        if (auto* b = dynamic_cast<CTestBuilding*>(object))
            b->buildProgress = built ? b->buildTotal : 0;
        return object;
    }

    // The saved chunk of a node.
    static std::vector<std::uint8_t> SaveNode(const CWScriptNode& node) {
        CChunkWriter writer;
        EXPECT_EQ(node.Save(writer), 0u);
        return writer.bytes;
    }

    CScriptInterface scriptUi;
};

} // namespace scripttest
