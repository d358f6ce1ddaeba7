// Every seam that the object core, the units and the buildings declare, checked
// in a game that the program's own game creation started (the scenario
// loader's modules install the services): a seam is installed when production
// code answers it in place of the do-nothing default, operation by operation.
//
// The table is a list of seam names with one check each, so that the tables
// of other folders can join it.
#include "tests/support/HeadlessGame.h"
#include "game/objects/core/AiServices.h"
#include "game/objects/core/BuildingServices.h"
#include "game/objects/core/NetServices.h"
#include "game/objects/core/PlatformServices.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/core/UnitServices.h"
#include "game/objects/core/ViewServices.h"
#include "game/units/CrusadeSeam.h"
#include "game/units/Peon.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

// The code that answers an operation of a seam object: for a virtual
// operation, the body of the object's own class.
template <class Seam, class Method> void (*BodyOf(Seam& object, Method method))() {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpmf-conversions"
    return (void (*)())(object.*method);
#pragma GCC diagnostic pop
}

// True when the installed seam answers the operation with a body of its own,
// not the default's.
template <class Seam, Seam& (*Installed)(), auto Method> bool Overridden() {
    static Seam defaults;
    return BodyOf(Installed(), Method) != BodyOf(defaults, Method);
}

// True when production code, not a default, stands behind the whole seam.
template <class Seam, Seam& (*Installed)()> bool Replaced() {
    return typeid(Installed()) != typeid(Seam);
}

struct TSeam {
    const char* name;
    bool (*installed)();
};

template <auto Method> constexpr bool (*Unit)() = Overridden<CUnitServices, GetUnitServices, Method>;
template <auto Method>
constexpr bool (*Building)() = Overridden<CBuildingServices, GetBuildingServices, Method>;
template <auto Method> constexpr bool (*Session)() = Overridden<CSessionServices, GetSessionServices, Method>;

// The seams that the game must answer once a game has started.
const TSeam kSeams[] = {
    {"CUnitServices::ConstructObject", Unit<&CUnitServices::ConstructObject>},
    {"CUnitServices::HasExtraManaMark", Unit<&CUnitServices::HasExtraManaMark>},
    {"CUnitServices::FindSpell", Unit<&CUnitServices::FindSpell>},
    {"CUnitServices::GetSpellRange", Unit<&CUnitServices::GetSpellRange>},
    {"CUnitServices::GetSpellManaCost", Unit<&CUnitServices::GetSpellManaCost>},
    {"CUnitServices::SetSpellCursor", Unit<&CUnitServices::SetSpellCursor>},
    {"CUnitServices::CanCastSpellAt", Unit<&CUnitServices::CanCastSpellAt>},
    {"CUnitServices::IsNearCoast", Unit<&CUnitServices::IsNearCoast>},
    {"CUnitServices::GetDefaultAction", Unit<&CUnitServices::GetDefaultAction>},

    {"CBuildingServices::ConstructObject", Building<&CBuildingServices::ConstructObject>},
    {"CBuildingServices::IsBuildingComplete", Building<&CBuildingServices::IsBuildingComplete>},
    {"CBuildingServices::SetBuildProgress", Building<&CBuildingServices::SetBuildProgress>},
    {"CBuildingServices::CompleteBuilding", Building<&CBuildingServices::CompleteBuilding>},
    {"CBuildingServices::SetResearchMark", Building<&CBuildingServices::SetResearchMark>},
    {"CBuildingServices::GetItemUseDistance", Building<&CBuildingServices::GetItemUseDistance>},
    {"CBuildingServices::UseItem", Building<&CBuildingServices::UseItem>},
    {"CBuildingServices::GetBridgeOrientation", Building<&CBuildingServices::GetBridgeOrientation>},
    {"CBuildingServices::ClaimTradeSlot", Building<&CBuildingServices::ClaimTradeSlot>},
    {"CBuildingServices::ReleaseTradeSlot", Building<&CBuildingServices::ReleaseTradeSlot>},
    {"CBuildingServices::GetTradeStock", Building<&CBuildingServices::GetTradeStock>},
    {"CBuildingServices::BeginFishing", Building<&CBuildingServices::BeginFishing>},
    {"CBuildingServices::TakeFish", Building<&CBuildingServices::TakeFish>},
    {"CBuildingServices::EndFishing", Building<&CBuildingServices::EndFishing>},
    {"CBuildingServices::FindFishPatch", Building<&CBuildingServices::FindFishPatch>},
    {"CBuildingServices::GetResourceItemKind", Building<&CBuildingServices::GetResourceItemKind>},
    {"CBuildingServices::GetBuildProgress", Building<&CBuildingServices::GetBuildProgress>},
    {"CBuildingServices::GetFieldClaim", Building<&CBuildingServices::GetFieldClaim>},
    {"CBuildingServices::AddBuildProgress", Building<&CBuildingServices::AddBuildProgress>},
    {"CBuildingServices::TendField", Building<&CBuildingServices::TendField>},
    {"CBuildingServices::SetFieldFarmer", Building<&CBuildingServices::SetFieldFarmer>},
    {"CBuildingServices::GetDepositRemaining", Building<&CBuildingServices::GetDepositRemaining>},
    {"CBuildingServices::MineDeposit", Building<&CBuildingServices::MineDeposit>},
    {"CBuildingServices::GetCaptureFlag", Building<&CBuildingServices::GetCaptureFlag>},
    {"CBuildingServices::GetCaptureFlagMarker", Building<&CBuildingServices::GetCaptureFlagMarker>},
    {"CBuildingServices::GetDefaultAction", Building<&CBuildingServices::GetDefaultAction>},
    {"CBuildingServices::ReverseOrder", Building<&CBuildingServices::ReverseOrder>},
    {"CBuildingServices::MakeUnitGroup", Building<&CBuildingServices::MakeUnitGroup>},

    {"CSessionServices::GetGameTime", Session<&CSessionServices::GetGameTime>},
    {"CSessionServices::SystemMessageBox", Session<&CSessionServices::SystemMessageBox>},
    {"CSessionServices::TraceSyncThread", Session<&CSessionServices::TraceSyncThread>},
    {"CSessionServices::WriteSyncLog", Session<&CSessionServices::WriteSyncLog>},
    {"CSessionServices::CheckDefeatedPlayers", Session<&CSessionServices::CheckDefeatedPlayers>},
    {"CSessionServices::GetGameSettings", Session<&CSessionServices::GetGameSettings>},
    {"CSessionServices::GetVictoryCondition", Session<&CSessionServices::GetVictoryCondition>},
    {"CSessionServices::GetDisplaySettings", Session<&CSessionServices::GetDisplaySettings>},
    {"CSessionServices::AddPlayerScore", Session<&CSessionServices::AddPlayerScore>},
    {"CSessionServices::IssueDefaultAction", Session<&CSessionServices::IssueDefaultAction>},
    {"CSessionServices::IssueExecOrder", Session<&CSessionServices::IssueExecOrder>},
    {"CSessionServices::QueueBuildingOrderCommand", Session<&CSessionServices::QueueBuildingOrderCommand>},
    {"CSessionServices::GetPlayerScore", Session<&CSessionServices::GetPlayerScore>},
    {"CSessionServices::ReleaseNamedObject", Session<&CSessionServices::ReleaseNamedObject>},
    {"CSessionServices::IssueExecOrderMulti", Session<&CSessionServices::IssueExecOrderMulti>},
    {"CSessionServices::IssueCreateObject", Session<&CSessionServices::IssueCreateObject>},
    {"CSessionServices::IssueCreateObjectRecord", Session<&CSessionServices::IssueCreateObjectRecord>},
    {"CSessionServices::IssueWallLine", Session<&CSessionServices::IssueWallLine>},
    {"CSessionServices::GetPlayerSetupColour", Session<&CSessionServices::GetPlayerSetupColour>},

    {"CNetServices::ScaleBySpeed", Overridden<CNetServices, GetNetServices, &CNetServices::ScaleBySpeed>},

    {"CCrusadeServices::JoinCrusade",
     Overridden<CCrusadeServices, GetCrusadeServices, &CCrusadeServices::JoinCrusade>},
    {"CCrusadeServices::LeaveCrusade",
     Overridden<CCrusadeServices, GetCrusadeServices, &CCrusadeServices::LeaveCrusade>},
    // The milking default is the production answer (it asks the cow); no
    // test's stand-in may be left behind.
    {"CMilkingServices", [] { return typeid(GetMilkingServices()) == typeid(CMilkingServices); }},
};

// Seams answered by subsystems that are not part of this table's folders'
// work yet: the game view (the in-game interface), the display layer's
// platform services and the computer players. Listed so that the table is
// whole; they are reported, not required.
const TSeam kElsewhere[] = {
    {"CViewServices", Replaced<CViewServices, GetViewServices>},
    {"CPlatformServices", Replaced<CPlatformServices, GetPlatformServices>},
    {"CAiServices", Replaced<CAiServices, GetAiServices>},
};

TEST(CoreSeamsTest, TheGameStartedByTheProgramAnswersEverySeamOfTheObjectCoreUnitsAndBuildings) {
    CHeadlessGame game;
    ASSERT_TRUE(game.IsReady());
    ASSERT_EQ(game.StartMap("Two Camps"), 0);
    std::vector<std::string> missing;
    for (const TSeam& seam : kSeams)
        if (!seam.installed())
            missing.push_back(seam.name);
    EXPECT_TRUE(missing.empty()) << "left at the default: " << ::testing::PrintToString(missing);
    for (const TSeam& seam : kElsewhere)
        if (!seam.installed())
            std::printf("not installed yet: %s\n", seam.name);
}

// The check itself tells a default from an answer: before any game the
// defaults stand behind the unit and building seams.
TEST(CoreSeamsTest, WithoutAGameTheUnitAndBuildingSeamsAreTheDefaults) {
    for (const TSeam& seam : kSeams) {
        const std::string name = seam.name;
        if (name.rfind("CUnitServices::", 0) == 0 || name.rfind("CBuildingServices::", 0) == 0) {
            EXPECT_FALSE(seam.installed()) << name;
        }
    }
}

} // namespace
