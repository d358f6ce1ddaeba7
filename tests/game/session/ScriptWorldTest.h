// A small world whose scenario scripts start fresh for each test: the rules
// and script variables cleared, a game standing, the conversations installed
// and the interface answered by `ui`. A map the test opens in `map` is
// closed after it.
#pragma once

#include "game/session/Conversation.h"
#include "game/session/GameSession.h"
#include "game/session/InterfaceServices.h"
#include "game/session/ScenarioRules.h"
#include "game/session/ScriptExpression.h"
#include "gamedata/mapfile/MapFile.h"
#include "tests/support/ObjectWorldTest.h"

template <class Interface> class CScriptWorldTest : public CObjectWorldTest {
protected:
    void SetUp() override {
        CObjectWorldTest::SetUp();
        ResetMapFileState();
        InitRules();
        ClearScriptVariables();
        InitGameSessionState();
        GetGameSessionState().gameExists = 1;
        SetInterfaceServices(&ui);
        InstallConversations();
    }
    void TearDown() override {
        FreeRules();
        RemoveConversations();
        SetInterfaceServices(nullptr);
        InitGameSessionState();
        if (map)
            CloseMapFile(map);
        map = nullptr;
        ResetMapFileState();
        CObjectWorldTest::TearDown();
    }

    Interface ui;
    tagMapHandle* map = nullptr;
};
