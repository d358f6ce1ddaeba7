// The services that the buildings give the object core while a game runs:
// the constructors of their kinds for the object factory and the building
// operations the core calls beyond the root's slots (completion test and
// step, build progress, default action, taking back a queued item). A game
// installs them when it starts and takes them down when it ends.
#pragma once

#include "game/objects/core/BuildingServices.h"

class CGameBuildingServices : public CBuildingServices {
public:
    // The building kinds 39 to 73 (towers to the evil castle) that have no
    // class of their own are plain buildings; every other kind has no class
    // here yet (null).
    CWVisualObject* ConstructObject(std::uint16_t kind) override;
    // The building's own answers; the defaults for an object of no building
    // class.
    bool IsBuildingComplete(const CWVisualObject& building) override;
    void SetBuildProgress(CWVisualObject& building, std::uint32_t progress) override;
    void CompleteBuilding(CWVisualObject& building) override;
    std::uint32_t GetBuildProgress(const CWVisualObject& building) override;
    bool GetDefaultAction(CWVisualObject& building, std::uint32_t pixelPoint, std::uint16_t& programKind,
                          std::uint16_t& target) override;
    void ReverseOrder(CWVisualObject& building, tagOrderDef* order) override;
};

// Installs the services and makes the building lists.
void StartBuildingServices();
// The end of a game, after its objects are gone: frees the building lists
// and puts the default services back.
void StopBuildingServices();
