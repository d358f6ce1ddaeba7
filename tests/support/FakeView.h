// The in-game interface for object-core tests: what the core hands to the
// game screen, the main view and the selection is kept in memory, and the
// answers the core asks for (view centre, visibility, keys, options) are
// plain fields. It installs itself for its lifetime.
#pragma once

#include "game/objects/core/ViewServices.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class CFakeView : public CViewServices {
public:
    struct TMessage {
        std::string text;
        std::uint32_t colour;
    };

    CFakeView();
    ~CFakeView() override;

    void SetGameScreenClock(std::uint32_t minuteOfDay) override;
    void NotifyGameScreen(std::int32_t code) override;
    void UpdatePopulationCounter(std::uint8_t kingdom) override;
    void UpdateOrdersPanel(std::uint32_t what) override;
    void NotifyEvent(std::uint32_t kind, std::int16_t x, std::int16_t y, std::uint16_t handle,
                     std::uint16_t subject = 0) override;
    void RedrawMainView() override;
    void AddMessage(const char* text, std::uint32_t colour) override;
    void ShowPlayerMessage(const char* text, std::uint8_t kingdom) override;
    void SetHintText(const char* text, std::int32_t timeMs) override;
    void SetNoticeText(const char* text, std::int32_t timeMs) override;
    bool IsPointingModeOn(int mode) override {
        return mode == 1 ? pointingMode1 : mode == 2 && pointingMode2;
    }
    void ScrollTo(std::int32_t x, std::int32_t y) override;
    std::uint16_t GetFollowedHandle() override { return followedHandle; }
    TShortPoint GetCenterCell() override { return centerCell; }
    bool IsObjectVisible(const CWVisualObject& object) override;
    bool IsRectVisible(const TShortRect& rect) override;
    void BeginPlacement(std::uint16_t classId, std::uint8_t race, const tagOrderDef* order) override;
    void AddObject(CWVisualObject& object) override;
    void RemoveObject(CWVisualObject& object) override;
    void ResortObject(TViewDrawRecord& record) override;
    void InvalidateScreenRect(const TShortRect& rect) override;
    void SelectObject(CWVisualObject& object) override;
    void DeselectObject(CWVisualObject& object) override;
    void ClearSelection() override;
    void SelectObjectAt(TShortPoint pixel) override;
    std::uint32_t GetSelectionChangeCount() override { return selectionChanges; }
    ObjList* GetCurrentObjectList() override { return currentObjectList; }
    ObjList* GetSelectionList() override { return selectionList; }
    ObjList* GetGroupList(std::uint8_t group) override {
        return group >= 1 && group <= 9 ? groupLists[group] : nullptr;
    }
    void SetGameCursor(std::uint32_t cursorId) override;
    CImage* GetCurrentCursor() override { return currentCursor; }
    bool IsKeyDown(std::uint32_t virtualKey) override;
    bool OpenTradeWindow(std::uint16_t marketHandle) override;
    void CopyMinimapCell(std::int16_t x, std::int16_t y) override;
    std::uint32_t GetStatusBarOption() override { return statusBarOption; }
    std::uint32_t GetCompactStatusBars() override { return compactStatusBars; }
    void PlayObjectSoundAt(EObjectSoundChannel channel, const tagSoundDef* sound, std::int16_t dx,
                           std::int16_t dy, std::uint32_t a, std::uint16_t handle, std::uint32_t b) override;

    // The weather's view: the main view's place (none unless hasMainView),
    // the display surface handed out, the sounds played and the rain sound
    // messages posted.
    bool GetMainViewPlace(TMainViewPlace& place) override {
        if (hasMainView)
            place = mainViewPlace;
        return hasMainView;
    }
    bool IsMainViewUnobscured() override { return mainViewUnobscured; }
    CDC* LockDisplaySurface() override {
        ++surfaceLocks;
        return displaySurface;
    }
    void UnlockDisplaySurface(CDC*) override { ++surfaceUnlocks; }
    void RedrawViewOverlays(CDC*) override { ++overlayRedraws; }
    bool PlayViewSound(const char* path, TViewSoundLength& length) override {
        viewSounds.emplace_back(path);
        length = viewSoundLength;
        return viewSoundsPlay;
    }
    void PostRainSoundMessage(std::uint32_t delayMs) override { rainSoundPosts.push_back(delayMs); }

    bool hasMainView = false;
    TMainViewPlace mainViewPlace;
    bool mainViewUnobscured = true;
    CDC* displaySurface = nullptr;
    int surfaceLocks = 0;
    int surfaceUnlocks = 0;
    int overlayRedraws = 0;
    std::vector<std::string> viewSounds;
    TViewSoundLength viewSoundLength;
    bool viewSoundsPlay = true;
    std::vector<std::uint32_t> rainSoundPosts;

    // The dialog count and the speech balloons of conversations: every
    // ChangeDialogCount as (lower, update), every forced scroll (which moves
    // the centre cell there), each balloon
    // shown (a copy as it was handed over), the number of balloons removed,
    // and the balloons of every placement pass (copies, in list order).
    void ForceScrollTo(std::int32_t x, std::int32_t y) override;
    void ChangeDialogCount(std::int32_t lower, std::int32_t update) override;
    void ShowSayBalloon(TSayBalloon& balloon) override;
    void RemoveSayBalloon(TSayBalloon& balloon) override;
    void PlaceSayBalloons(CItemList& balloons) override;
    std::vector<std::pair<std::int32_t, std::int32_t>> dialogCountChanges;
    std::vector<TShortPoint> forcedScrolls;
    std::vector<TSayBalloon> shownBalloons;
    int removedBalloons = 0;
    std::vector<std::vector<TSayBalloon>> balloonPlacements;

    // What the core handed over.
    std::vector<std::uint32_t> clockMinutes; // every minute of day handed to the game screen
    int redraws = 0;
    std::vector<std::int32_t> screenNotifications;
    std::vector<std::uint8_t> populationCounters;
    std::vector<std::uint32_t> ordersPanelUpdates;
    struct TEvent {
        std::uint32_t kind;
        std::int16_t x, y;
        std::uint16_t handle;
        std::uint16_t subject = 0;
        bool operator==(const TEvent&) const = default;
    };
    std::vector<TEvent> events; // every NotifyEvent, in order
    std::vector<TMessage> messages;
    std::vector<std::string> playerMessages;
    std::string hintText;
    struct TNotice {
        std::string text;
        std::int32_t timeMs;
    };
    std::vector<TNotice> notices; // every SetNoticeText, in order
    std::vector<TShortPoint> scrolls;
    std::vector<std::uint16_t> placements; // classes whose placement began
    std::vector<CWVisualObject*> addedObjects;
    std::vector<CWVisualObject*> removedObjects;
    int resorts = 0;
    std::vector<TShortRect> invalidated;
    std::vector<CWVisualObject*> selected;   // the selection, in order
    std::vector<CWVisualObject*> deselected; // every deselection
    std::vector<std::uint32_t> cursors;
    std::vector<std::uint16_t> tradeWindows;
    std::vector<TShortPoint> minimapCells;
    int sounds = 0;
    // Every sound played, in order.
    struct TPlayedSound {
        EObjectSoundChannel channel;
        const tagSoundDef* sound;
        std::int16_t dx, dy;
        std::uint32_t a;
        std::uint16_t handle;
        std::uint32_t b;
    };
    std::vector<TPlayedSound> playedSounds;

    // What the core asks for.
    std::uint16_t followedHandle = 0;
    TShortPoint centerCell;
    bool everythingVisible = false;
    std::vector<std::uint32_t> keysDown;
    bool hasTradeWindow = false;
    bool pointingMode1 = false;
    bool pointingMode2 = false;
    std::uint32_t statusBarOption = 0;
    std::uint32_t compactStatusBars = 0;
    ObjList* currentObjectList = nullptr;
    ObjList* selectionList = nullptr;
    std::uint32_t selectionChanges = 0; // what GetSelectionChangeCount answers
    ObjList* groupLists[10] = {};       // groups 1-9; not owned
    CImage* currentCursor = nullptr;
};
