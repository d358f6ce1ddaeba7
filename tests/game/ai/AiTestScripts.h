// Helpers of the AI script tests: scripts held in memory or read from the
// fixture folder, and a compact text dump of a rule set.
#pragma once

#include "engine/core/FatalError.h"
#include "game/ai/AiRuleSet.h"
#include "game/ai/AiScriptCompiler.h"
#include "game/ai/AiScriptSource.h"
#include "gamedata/defs/ClassNames.h"
#include "QuorTestPaths.h"

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace aitest {

// Paths compare without regard to case or the kind of slash.
inline std::string Key(const std::string& path) {
    std::string k;
    for (char c : path)
        k += c == '/' ? '\\' : (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
    return k;
}

// Scripts held in memory; every path opened is recorded.
class CMemoryScripts : public CAiScriptSource {
public:
    CMemoryScripts() { SetAiScriptSource(this); }
    ~CMemoryScripts() override { SetAiScriptSource(nullptr); }

    void Add(const std::string& path, const std::string& text) { m_files[Key(path)] = text; }
    TError ReadFile(const char* path, CAiArray<char>* text) override {
        m_opened.push_back(path);
        auto it = m_files.find(Key(path));
        if (it == m_files.end())
            return ERR_FILE_FILENOTFOUND;
        text->Free();
        if (!text->Resize(DWORD(it->second.size())))
            return ERR_ALLOCFAIL;
        if (!it->second.empty())
            std::memcpy(text->Data(), it->second.data(), it->second.size());
        return nullptr;
    }
    const std::vector<std::string>& Opened() const { return m_opened; }

private:
    std::map<std::string, std::string> m_files;
    std::vector<std::string> m_opened;
};

// Scripts of the fixture folder, addressed as data\ai\<name>.
class CFixtureScripts : public CAiScriptSource {
public:
    // The starter scripts research the content's technologies, whose names
    // the game adds to the class names when it loads its data.
    CFixtureScripts() {
        SetAiScriptSource(this);
        for (const char* name : {"te_learning", "te_architecture"})
            if (GetClass(name) == 0)
                AddClass(name);
    }
    ~CFixtureScripts() override { SetAiScriptSource(nullptr); }

    TError ReadFile(const char* path, CAiArray<char>* text) override {
        std::string rest = Key(path);
        const std::string prefix = "DATA\\AI\\";
        if (rest.compare(0, prefix.size(), prefix) != 0)
            return ERR_FILE_FILENOTFOUND;
        rest = rest.substr(prefix.size());
        for (char& c : rest)
            c = c == '\\' ? '/' : (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
        std::ifstream in(std::string(QUOR_AI_FIXTURES) + "/" + rest, std::ios::binary);
        if (!in)
            return ERR_FILE_FILENOTFOUND;
        std::stringstream ss;
        ss << in.rdbuf();
        const std::string data = ss.str();
        text->Free();
        if (!text->Resize(DWORD(data.size())))
            return ERR_ALLOCFAIL;
        if (!data.empty())
            std::memcpy(text->Data(), data.data(), data.size());
        return nullptr;
    }
};

// The report of a script that must fail, "" when it compiles.
inline std::string CompileError(AiRuleSet* rs, const char* name) {
    try {
        ParseScriptFile(rs, name, true);
    } catch (const CFatalError& e) {
        EXPECT_EQ(e.GetCode(), kErrorBadAiScript);
        return e.GetArgument();
    }
    return "";
}

// Compiles one script given as text, as data\ai\t.ais.
inline std::string CompileText(AiRuleSet* rs, const std::string& text) {
    CMemoryScripts scripts;
    scripts.Add("data\\ai\\t.ais", text);
    return CompileError(rs, "t.ais");
}

inline std::string Hex(DWORD v) {
    std::ostringstream s;
    s << std::hex << v;
    return s.str();
}

// Rules as "name:flags c(start+count) h(count/class) t(start+count) f(start+count) s(say)",
// conditions as "type,argument,value", then the list pool and the trigger names.
inline std::string Dump(const AiRuleSet& rs) {
    std::ostringstream s;
    for (DWORD i = 0; i < rs.GetRuleCount(); ++i) {
        const TAiRule& r = rs.GetRule(i);
        s << "R" << rs.GetRuleName(i) << ":" << Hex(r.flags);
        if (r.condCount)
            s << " c" << r.condStart << "+" << r.condCount;
        if (r.haveClass)
            s << " h" << Hex(r.haveCount) << "/" << r.haveClass;
        if (r.triggerCount)
            s << " t" << r.triggerStart << "+" << r.triggerCount;
        if (r.forgetCount || (r.flags & AIRULE_GROUPOPEN))
            s << " f" << r.forgetStart << "+" << r.forgetCount;
        if (r.say)
            s << " s'" << rs.GetText(r.say - 1) << "'";
        s << "; ";
    }
    for (DWORD i = 0; i < rs.GetConditionCount(); ++i) {
        const TAiCondition& c = rs.GetCondition(i);
        s << "C" << c.type << "," << c.argument << "," << Hex(c.value) << "; ";
    }
    s << "L";
    for (DWORD i = 0; i < rs.GetListLength(); ++i)
        s << (i ? "," : "") << rs.GetListEntry(i);
    if (rs.GetTriggerCount()) {
        s << "; T";
        for (DWORD i = 0; i < rs.GetTriggerCount(); ++i)
            s << (i ? "," : "") << rs.GetTriggerName(i);
    }
    return s.str();
}

// The rule indices on a watch list, head first.
inline std::vector<DWORD> Watch(const AiRuleSet& rs, DWORD head) {
    std::vector<DWORD> rules;
    while (head != kAiNone && rules.size() <= rs.GetListLength()) {
        rules.push_back(rs.GetListEntry(head));
        head = rs.GetListEntry(head + 1);
    }
    return rules;
}

// The serialised form as a string of bytes.
inline std::string Bytes(const AiRuleSet& rs) {
    TAiSaveBuffer buffer;
    EXPECT_EQ(rs.Save(&buffer), nullptr);
    std::string out(reinterpret_cast<const char*>(buffer.data), buffer.size);
    FreeMemory(buffer.data);
    return out;
}

} // namespace aitest
