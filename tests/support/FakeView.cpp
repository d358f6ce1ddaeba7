/*
 * Stands in for the game view: drawing, scrolling, message and sound requests are logged for the
 * test to inspect. Some calls also keep working state: the selection list, the centre cell, and
 * the draw records attached to objects. AddObject and RemoveObject belong together, since the
 * first allocates those records and the second frees them.
 */
#include "tests/support/FakeView.h"

#include "engine/core/ItemList.h"
#include "game/objects/object/VisualObject.h"

#include <algorithm>

CFakeView::CFakeView() {
    SetViewServices(this);
}

CFakeView::~CFakeView() {
    if (&GetViewServices() == this)
        SetViewServices(nullptr);
}

void CFakeView::SetGameScreenClock(std::uint32_t minuteOfDay) {
    clockMinutes.push_back(minuteOfDay);
}

void CFakeView::NotifyGameScreen(std::int32_t code) {
    screenNotifications.push_back(code);
}

void CFakeView::NotifyEvent(std::uint32_t kind, std::int16_t x, std::int16_t y, std::uint16_t handle,
                            std::uint16_t subject) {
    events.push_back({kind, x, y, handle, subject});
}

void CFakeView::UpdatePopulationCounter(std::uint8_t kingdom) {
    populationCounters.push_back(kingdom);
}

void CFakeView::UpdateOrdersPanel(std::uint32_t what) {
    ordersPanelUpdates.push_back(what);
}

void CFakeView::RedrawMainView() {
    ++redraws;
}

void CFakeView::AddMessage(const char* text, std::uint32_t colour) {
    messages.push_back({text ? text : "", colour});
}

void CFakeView::ShowPlayerMessage(const char* text, std::uint8_t) {
    playerMessages.emplace_back(text ? text : "");
}

void CFakeView::SetHintText(const char* text, std::int32_t) {
    hintText = text ? text : "";
}

void CFakeView::ScrollTo(std::int32_t x, std::int32_t y) {
    // Only logs the point; unlike ForceScrollTo it leaves centerCell as it was.
    scrolls.push_back({static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)});
}

void CFakeView::ForceScrollTo(std::int32_t x, std::int32_t y) {
    forcedScrolls.push_back({static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)});
    // The view's centre comes to the point, as the real view's does.
    centerCell = {static_cast<std::int16_t>(x / 32), static_cast<std::int16_t>(y / 32)};
}

void CFakeView::ChangeDialogCount(std::int32_t lower, std::int32_t update) {
    dialogCountChanges.emplace_back(lower, update);
}

void CFakeView::ShowSayBalloon(TSayBalloon& balloon) {
    shownBalloons.push_back(balloon);
}

void CFakeView::RemoveSayBalloon(TSayBalloon&) {
    ++removedBalloons;
}

void CFakeView::PlaceSayBalloons(CItemList& balloons) {
    // One entry is added per call, even for an empty list, so the number of entries equals the
    // number of passes. The balloons are copied, which keeps their state at that pass.
    std::vector<TSayBalloon>& pass = balloonPlacements.emplace_back();
    for (CItemList::TNode* node = balloons.GetHeadNode(); node; node = node->next)
        pass.push_back(*static_cast<TSayBalloon*>(node->item));
}

bool CFakeView::IsObjectVisible(const CWVisualObject&) {
    return everythingVisible;
}

bool CFakeView::IsRectVisible(const TShortRect&) {
    return everythingVisible;
}

void CFakeView::BeginPlacement(std::uint16_t classId, std::uint8_t, const tagOrderDef*) {
    placements.push_back(classId);
}

void CFakeView::AddObject(CWVisualObject& object) {
    addedObjects.push_back(&object);
    // As the view does: one draw record, a second one for an object with a
    // height.
    const int records = object.height >= 0 ? 2 : 1;
    for (int i = 0; i < records; ++i) {
        // A slot already filled is kept, so adding an object twice leaks no record. Position and
        // depth are taken now and do not follow the object afterwards.
        if (!object.viewRecords[i])
            object.viewRecords[i] = new TViewDrawRecord{object.pixelX, object.pixelY, object.depth, &object};
    }
}

void CFakeView::RemoveObject(CWVisualObject& object) {
    removedObjects.push_back(&object);
    for (TViewDrawRecord*& record : object.viewRecords) {
        // Frees what AddObject allocated. The slot must go back to null, or a second removal would
        // free it again and a later AddObject would skip it. Deleting an empty slot does nothing.
        delete record;
        record = nullptr;
    }
}

void CFakeView::ResortObject(TViewDrawRecord&) {
    // Counts the request only; the record's position and depth stay as they were.
    ++resorts;
}

void CFakeView::InvalidateScreenRect(const TShortRect& rect) {
    invalidated.push_back(rect);
}

void CFakeView::SelectObject(CWVisualObject& object) {
    // The selection holds at most 50 objects without duplicates; a 51st or a repeated one is
    // ignored silently.
    if (selected.size() < 50 && std::find(selected.begin(), selected.end(), &object) == selected.end())
        selected.push_back(&object);
}

void CFakeView::DeselectObject(CWVisualObject& object) {
    // Logged even when the object was not selected, so deselected lists the requests, not the
    // actual changes.
    deselected.push_back(&object);
    selected.erase(std::remove(selected.begin(), selected.end(), &object), selected.end());
}

void CFakeView::ClearSelection() {
    // The objects are logged in selection order before the list is emptied.
    for (CWVisualObject* object : selected)
        deselected.push_back(object);
    selected.clear();
}

void CFakeView::SelectObjectAt(TShortPoint) {}

void CFakeView::SetGameCursor(std::uint32_t cursorId) {
    cursors.push_back(cursorId);
}

bool CFakeView::IsKeyDown(std::uint32_t virtualKey) {
    return std::find(keysDown.begin(), keysDown.end(), virtualKey) != keysDown.end();
}

bool CFakeView::OpenTradeWindow(std::uint16_t marketHandle) {
    // A refused opening leaves no entry in tradeWindows.
    if (!hasTradeWindow)
        return false;
    tradeWindows.push_back(marketHandle);
    return true;
}

void CFakeView::CopyMinimapCell(std::int16_t x, std::int16_t y) {
    minimapCells.push_back({x, y});
}

void CFakeView::PlayObjectSoundAt(EObjectSoundChannel channel, const tagSoundDef* sound, std::int16_t dx,
                                  std::int16_t dy, std::uint32_t a, std::uint16_t handle, std::uint32_t b) {
    ++sounds;
    playedSounds.push_back(TPlayedSound{channel, sound, dx, dy, a, handle, b});
}

void CFakeView::SetNoticeText(const char* text, std::int32_t timeMs) {
    notices.push_back({text ? text : "", timeMs});
}
