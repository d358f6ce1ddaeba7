// What the object core uses of the in-game interface: the main game screen,
// the main view (messages, hint line, scrolling, visibility tests, the
// placement ghost, the depth-ordered list of drawn objects, repaints), the
// selection, the orders panel, cursors, keys, the trade window, the minimap,
// the status-bar options and the positional sounds of objects.
//
// The local player's kingdom, which the interface also shows, is the
// session's game setting (GetGameSettings().localKingdom).
//
// The interface installs its services when the game screen is built; tests
// install a fake. Without an installed interface every service does nothing
// and every test answers no.
#pragma once

#include "game/objects/core/ObjectGeometry.h"

#include <cstdint>
#include <vector>

class CDC;
class CImage;
class CItemList;
class Conversation;
class CWVisualObject;
class ObjList;
struct tagOrderDef;
struct tagSoundDef;

// One entry of the main view's depth-ordered list of drawn objects. An object
// has one such record, two when its height is 0 or more; the view makes them
// when the object is added and frees them when it is removed, and the object
// keeps them (CWVisualObject::viewRecords). The view orders its list by the
// three keys; whoever changes a key asks the view to re-sort the record.
struct TViewDrawRecord {
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t depth = 0;
    CWVisualObject* object = nullptr;
};

// Events of NotifyEvent.
constexpr std::uint32_t kNoticeUnderAttack = 1;

// Colour of a message line that the objects send (their own colour index).
constexpr std::uint32_t kViewMessageColour = 255;

// Where an object's sound plays.
enum EObjectSoundChannel : std::uint8_t {
    kSoundChannelUnit = 0,
    kSoundChannelBuilding = 1,
    kSoundChannelLooped = 2,
};

// Cursor ids that the objects set.
constexpr std::uint32_t kCursorDefault = 0;
constexpr std::uint32_t kCursorPick = 1;
constexpr std::uint32_t kCursorAttack = 2;
constexpr std::uint32_t kCursorGuard = 3;
constexpr std::uint32_t kCursorPatrol = 4;
constexpr std::uint32_t kCursorHarvest = 5;
constexpr std::uint32_t kCursorCapture = 7;
constexpr std::uint32_t kCursorMove = 8;
constexpr std::uint32_t kCursorRepair = 9;
constexpr std::uint32_t kCursorAttackType = 10;
constexpr std::uint32_t kCursorAttackSet = 11;

// Virtual-key codes that the objects test.
constexpr std::uint32_t kKeyShift = 16;
constexpr std::uint32_t kKeyControl = 17;
constexpr std::uint32_t kKeyAlt = 18;

// Where the main view stands, for the rain drawn over it: its position on the
// screen (pixels), the map pixel at its top-left corner, its size in pixels
// and the map cells it shows.
struct TMainViewPlace {
    bool shown = false; // the view is being shown
    std::int16_t screenX = 0;
    std::int16_t screenY = 0;
    std::int32_t originX = 0;
    std::int32_t originY = 0;
    std::int16_t width = 0;
    std::int16_t height = 0;
    TShortRect visibleCells;
};

// The length of a wave sound that was played: its sample frames and the
// rate bits of its format (the rate is 11025 shifted left by them).
struct TViewSoundLength {
    std::uint32_t samples = 0;
    std::uint32_t rateBits = 0;
};

// One speech balloon of a running conversation: the phrases it offers
// (numbers in the conversation's phrase table, in the order shown), whether
// it holds a single phrase, and the object that speaks them. The
// conversation keeps its balloons in a list (items TSayBalloon*) and hands
// them to the view: the in-game interface makes a balloon window for each
// balloon shown (ShowSayBalloon), positions them all (PlaceSayBalloons) and
// lets go of a balloon's window when it is removed (RemoveSayBalloon). A
// click on a balloon answers the conversation through HandleEntry.
struct TSayBalloon {
    Conversation* conversation = nullptr; // the conversation that shows it
    std::uint16_t speaker = 0;            // the speaking object's handle
    std::uint8_t single = 0;              // 1: the balloon holds one phrase
    std::vector<std::uint16_t> phrases;
    // The balloon's place on the screen (pixels); while hasRect is false it
    // has none, and the next placement pass puts it next to its speaker.
    bool hasRect = false;
    TShortRect rect;
    void* window = nullptr; // the interface's own window for the balloon
};

class CViewServices {
public:
    CViewServices() = default;
    CViewServices(const CViewServices&) = delete;
    CViewServices& operator=(const CViewServices&) = delete;
    virtual ~CViewServices();

    // ---- Main game screen ----

    // The clock display shows the minute of the day (0-1439).
    virtual void SetGameScreenClock(std::uint32_t minuteOfDay);
    // Passes a refresh code to the game screen; -1 refreshes the resource
    // counters.
    virtual void NotifyGameScreen(std::int32_t code);
    // Rewrites the population counter ("%d/%d") when the kingdom is the local
    // player's.
    virtual void UpdatePopulationCounter(std::uint8_t kingdom);
    // Rebuilds the orders panel for the selection; `what` says what changed.
    // With nothing selected, `what` is the id of the order whose sub-panel
    // opens.
    virtual void UpdateOrdersPanel(std::uint32_t what);
    // A notice for the local player about an event at a map cell, concerning
    // an object (kNoticeUnderAttack: the notice line, a minimap marker and a
    // sound). `subject`, when not 0, is the class the notice names instead of
    // the object's own (the research a building has finished).
    virtual void NotifyEvent(std::uint32_t kind, std::int16_t x, std::int16_t y, std::uint16_t handle,
                             std::uint16_t subject = 0);

    // ---- Main view ----

    // Asks the main view to redraw everything (after a change of light).
    virtual void RedrawMainView();
    // Adds a line to the view's message area.
    virtual void AddMessage(const char* text, std::uint32_t colour);
    // Shows a message of a player's kingdom with its sender.
    virtual void ShowPlayerMessage(const char* text, std::uint8_t kingdom);
    // The hint line for `timeMs` milliseconds (-1: until replaced); an empty
    // text clears it.
    virtual void SetHintText(const char* text, std::int32_t timeMs);
    // The notice line for `timeMs` milliseconds.
    virtual void SetNoticeText(const char* text, std::int32_t timeMs);
    // Whether one of the main view's two pointing modes (1 or 2) is on: they
    // turn the default action of a pointed cell into its variant.
    virtual bool IsPointingModeOn(int mode);
    // Scrolls the view to a pixel position of the map.
    virtual void ScrollTo(std::int32_t x, std::int32_t y);
    // The same even while a dialog holds the view (ScrollTo then keeps the
    // view where it stands). By default the plain scroll.
    virtual void ForceScrollTo(std::int32_t x, std::int32_t y);
    // Raises the count of dialogs over the view (lower 0) or lowers it, not
    // below 0; with `update` the view decides again whether it shows its
    // cinematic layout.
    virtual void ChangeDialogCount(std::int32_t lower, std::int32_t update);
    // The handle of the object that the view follows, 0 for none.
    virtual std::uint16_t GetFollowedHandle();
    // The map cell at the centre of the view; (0, 0) without a view.
    virtual TShortPoint GetCenterCell();
    // True when the object's area lies in the view.
    virtual bool IsObjectVisible(const CWVisualObject& object);
    // True when the pixel rectangle of the map lies in the view.
    virtual bool IsRectVisible(const TShortRect& rect);
    // Starts the placement ghost of an object class that follows the mouse.
    virtual void BeginPlacement(std::uint16_t classId, std::uint8_t race, const tagOrderDef* order);
    // Registers an object with the view: makes its draw records (one, two
    // when its height is 0 or more) and stores them in the object.
    virtual void AddObject(CWVisualObject& object);
    // Removes an object from the view and frees its draw records.
    virtual void RemoveObject(CWVisualObject& object);
    // Keeps the depth order after a record's keys changed.
    virtual void ResortObject(TViewDrawRecord& record);
    // Marks a pixel rectangle of the map for repaint.
    virtual void InvalidateScreenRect(const TShortRect& rect);

    // ---- Selection ----

    // Adds an object to the selection when selection is enabled and fewer
    // than 50 objects are selected.
    virtual void SelectObject(CWVisualObject& object);
    // Removes an object from the selection, clears its selected mark and runs
    // the selection-changed update.
    virtual void DeselectObject(CWVisualObject& object);
    // Deselects every object.
    virtual void ClearSelection();
    // A counter that the interface raises whenever the selection changes
    // (0 by default).
    virtual std::uint32_t GetSelectionChangeCount();
    // Selects the object under a pixel point of the map.
    virtual void SelectObjectAt(TShortPoint pixel);
    // The interface's current object list, null when it does not exist.
    virtual ObjList* GetCurrentObjectList();
    // The selection (at most 50 objects), null when there is none.
    virtual ObjList* GetSelectionList();
    // The list of a player's group of objects (1 to 9), null for another
    // number or when the interface keeps no groups.
    virtual ObjList* GetGroupList(std::uint8_t group);

    // ---- Cursor, keys, windows ----

    // Makes a cursor current.
    virtual void SetGameCursor(std::uint32_t cursorId);
    // The current cursor's image, null when there is none. Its draw mode
    // (6, 1, 0) marks the cursor as refused, (0, 0, 0) clears the mark.
    virtual CImage* GetCurrentCursor();
    // True while the key is held.
    virtual bool IsKeyDown(std::uint32_t virtualKey);
    // Opens the trade window for a market; false when the game has no trade
    // window (the trade marker then does nothing).
    virtual bool OpenTradeWindow(std::uint16_t marketHandle);

    // ---- Minimap and options ----

    // Copies the pixels of a map cell from the minimap's full image to its
    // shown image (a cell the local player has revealed); nothing without a
    // minimap.
    virtual void CopyMinimapCell(std::int16_t x, std::int16_t y);
    // The status-bar option: 0 off, 1 own objects only, other values all.
    virtual std::uint32_t GetStatusBarOption();
    // Non-zero for the compact status-bar style.
    virtual std::uint32_t GetCompactStatusBars();

    // ---- Sounds ----

    // Plays a sound at a map position given relative to the view's centre
    // cell. `a`, `handle` and `b` are the sound output's own arguments.
    virtual void PlayObjectSoundAt(EObjectSoundChannel channel, const tagSoundDef* sound, std::int16_t dx,
                                   std::int16_t dy, std::uint32_t a, std::uint16_t handle, std::uint32_t b);
    // Stops every sound that the object with the handle plays.
    virtual void StopObjectSounds(std::uint16_t handle);

    // ---- Weather ----

    // Fills `place` and answers true while the main view exists; false (and
    // `place` untouched) without one.
    virtual bool GetMainViewPlace(TMainViewPlace& place);
    // True when no other window covers the main view's area.
    virtual bool IsMainViewUnobscured();
    // Locks the display's back surface for drawing straight onto it; null
    // when there is none. Every surface handed out is given back through
    // UnlockDisplaySurface.
    virtual CDC* LockDisplaySurface();
    // Unlocks the surface and presents the main view's rectangle of it.
    virtual void UnlockDisplaySurface(CDC* surface);
    // Draws again the interface pictures that overlap the main view, over
    // what was drawn straight onto the surface.
    virtual void RedrawViewOverlays(CDC* surface);
    // Plays a wave file through the view's sound output; false when it does
    // not play. `length` receives the sound's length.
    virtual bool PlayViewSound(const char* path, TViewSoundLength& length);
    // Posts the view's next-rain-sound message after `delayMs`.
    virtual void PostRainSoundMessage(std::uint32_t delayMs);

    // ---- Front end ----
    // Opens the scrolling story screen with a title, a picture file and two
    // captions, a sound or picture selector and its parameter; `fromItem` is
    // 1 when a scroll item opens it.
    virtual void OpenScrollScreen(const char* title, const char* picture, const char* caption1,
                                  const char* caption2, std::uint32_t selector, std::uint32_t parameter,
                                  std::uint32_t fromItem);
    // ---- Speech balloons ----

    // A balloon of a conversation comes on screen (without a place yet).
    virtual void ShowSayBalloon(TSayBalloon& balloon);
    // A balloon goes: the view lets go of what it made for it.
    virtual void RemoveSayBalloon(TSayBalloon& balloon);
    // Places every balloon of a conversation's list (items TSayBalloon*).
    virtual void PlaceSayBalloons(CItemList& balloons);

    // ---- Cheats ----

    // The build-at-once switch of the chat cheats: while it is on, work in
    // progress finishes at once.
    virtual bool IsBuildAtOnce();
};

// The installed services (do-nothing defaults when none are installed).
CViewServices& GetViewServices();
// Installs `services` (not owned); null puts the defaults back.
void SetViewServices(CViewServices* services);
