// The in-game interface as the layers below see it: the production side of
// the view services that the object core declares (the main view, its draw
// list, texts, scrolling, placement and repaints) and of the interface
// services that the game session declares (making and deleting the main
// view, its message lines, the frame's repaint), the main view's chunk of
// the saved game, and the circle tables.
//
// The program installs it all at start-up with InstallInGameInterface,
// wherever no test has installed its own, and takes it out again at the end.
#pragma once

#include "game/objects/core/SessionServices.h"
#include "game/objects/core/ViewServices.h"
#include "game/session/InterfaceServices.h"

class CGameViewServices : public CViewServices {
public:
    void RedrawMainView() override;
    void AddMessage(const char* text, std::uint32_t colour) override;
    void ShowPlayerMessage(const char* text, std::uint8_t kingdom) override;
    void SetHintText(const char* text, std::int32_t timeMs) override;
    void SetNoticeText(const char* text, std::int32_t timeMs) override;
    void ScrollTo(std::int32_t x, std::int32_t y) override;
    void ForceScrollTo(std::int32_t x, std::int32_t y) override;
    void ChangeDialogCount(std::int32_t lower, std::int32_t update) override;
    std::uint16_t GetFollowedHandle() override;
    TShortPoint GetCenterCell() override;
    bool IsObjectVisible(const CWVisualObject& object) override;
    bool IsRectVisible(const TShortRect& rect) override;
    void BeginPlacement(std::uint16_t classId, std::uint8_t race, const tagOrderDef* order) override;
    void AddObject(CWVisualObject& object) override;
    void RemoveObject(CWVisualObject& object) override;
    void ResortObject(TViewDrawRecord& record) override;
    void InvalidateScreenRect(const TShortRect& rect) override;
    bool IsKeyDown(std::uint32_t virtualKey) override;
    bool GetMainViewPlace(TMainViewPlace& place) override;
    bool IsMainViewUnobscured() override;
    CDC* LockDisplaySurface() override;
    void UnlockDisplaySurface(CDC* surface) override;

    // The game screen's clock and counters and the minimap (GameScreenServices.cpp).
    void SetGameScreenClock(std::uint32_t minuteOfDay) override;
    void NotifyGameScreen(std::int32_t code) override;
    void UpdatePopulationCounter(std::uint8_t kingdom) override;
    void CopyMinimapCell(std::int16_t x, std::int16_t y) override;
};

class CGameInterface : public CInterfaceServices {
public:
    void AddViewMessage(const char* key, const char* argument) override;
    void AddStringMessage(const char* section, const char* key, const char* argument) override;
    void AddChatMessage(const char* text, std::uint8_t senderKingdom) override;
    void RefreshMainView() override;
    void PaintMainView() override;
    void CancelPlacement() override;
    void DeleteMainView() override;
    void CreateMainView() override;
    void OnGameLoaded() override;
    bool IsViewPositionRestored() override;
    void ScrollView(std::int32_t fromX, std::int32_t fromY, std::int32_t toX, std::int32_t toY) override;
    void LockView(std::uint16_t handle, std::int32_t cellX, std::int32_t cellY, std::int32_t value) override;
    void UnlockView() override;

    // The minimap, the HUD buttons and opening maps (GameScreenServices.cpp).
    void CreateMinimap() override;
    void DestroyGamePanels() override;
    void FreeMinimapPictures() override;
    void SetMinimapViewFrame() override;
    void AddMinimapMarker(std::int16_t cellX, std::int16_t cellY, std::uint8_t kingdom) override;
    void EnableGamePanels(bool enable) override;
    int OpenGameMap(const char* path) override;
};

// Installs the services above where the defaults still stand, puts the
// main view's routines into the saved game's 'view' entry and builds the
// circle tables.
void InstallInGameInterface();
// Takes out what InstallInGameInterface installed; frees the circle tables.
void RemoveInGameInterface();
// Whether the production services are the installed ones (for the program's
// own seam check).
bool IsInGameInterfaceInstalled();

// The saved game's 'view' chunk: the tag, the view's origin and its eight
// pinned objects (40 bytes). Without a view nothing is written, and a chunk
// that is read is passed over.
int SaveViewChunk(CSaveWriter& writer);
int LoadViewChunk(CSaveReader& reader);
