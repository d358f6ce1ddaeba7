/*
 * Creates action objects from their kind number and moves their fields into and out of packed
 * records. Create yields an object with default field values, and UnpackFields then overwrites
 * them in place. Records hold no field names or tags written here, so the order of the calls is
 * the format: each UnpackFields must read the same types in the same order as its PackFields.
 * CAKeepRule and CAUnlockView add no fields and so have no pair here.
 */
#include "mapeditor/model/Actions.h"

#include <memory>

namespace {

template <typename T> CAction* Make() {
    return new T();
}

using TMaker = CAction* (*)();
// Indexed by kind, so an entry's position must equal its class's GetKind(): entry 16 makes
// CASpawnObj, whose GetKind() is 16. Reordering or inserting in the middle would give existing
// kind numbers another class.
const TMaker kActionMakers[kActionKindCount] = {
    Make<CAAddQuest>,           Make<CARemoveQuest>,      Make<CAChangeDiplSettings>, Make<CAChangeObjOwner>,
    Make<CASetObjProp>,         Make<CAExpression>,       Make<CASetTimer>,           Make<CAStopTimer>,
    Make<CAPlayerLose>,         Make<CAPlayerWin>,        Make<CAKeepRule>,           Make<CALoadMap>,
    Make<CALockView>,           Make<CASendChatMesssage>, Make<CAShowStoryScreen>,    Make<CAShowMessage>,
    Make<CASpawnObj>,           Make<CAUnlockView>,       Make<CAObjOrder>,           Make<CAScrollView>,
    Make<CAConversation>,       Make<CADestroyObj>,       Make<CAExploreArea>,        Make<CAAppearObj>,
    Make<CAChangePlayerStatus>, Make<CALockUnlockUnits>,  Make<CAEraseObj>,           Make<CADelay>,
};

} // namespace

// The object comes from new and is handed out as a raw pointer, so the caller owns it.
CAction* CAction::Create(int kind) {
    // The kind indexes the table directly, so both ends are checked; -1 and kActionKindCount give
    // null, which callers must handle.
    if (kind < 0 || kind >= kActionKindCount)
        return nullptr;
    CAction* action = kActionMakers[kind]();
    // Filled in here rather than by the maker, so an action made with a plain new misses this
    // step.
    action->kindInfo = FindAEKindInfo(kind);
    return action;
}

void CAAddQuest::PackFields(CAEPacker& out) const {
    out.Text(text);
    out.Text(image);
}

void CAAddQuest::UnpackFields(CAEUnpacker& in) {
    text = in.Text();
    image = in.Text();
}

void CARemoveQuest::PackFields(CAEPacker& out) const {
    // The quest is linked by text alone; nothing here checks that a matching add-quest action
    // exists.
    out.Text(quest);
}

void CARemoveQuest::UnpackFields(CAEUnpacker& in) {
    quest = in.Text();
}

void CAChangeDiplSettings::PackFields(CAEPacker& out) const {
    out.U8(kingdomA);
    out.U8(kingdomB);
    // The signed value travels as its 32-bit pattern and is cast back on reading, so the flag bits
    // come through unchanged.
    out.U32(static_cast<DWORD>(relation));
}

void CAChangeDiplSettings::UnpackFields(CAEUnpacker& in) {
    kingdomA = in.U8();
    kingdomB = in.U8();
    relation = static_cast<std::int32_t>(in.U32());
}

void CAChangeObjOwner::PackFields(CAEPacker& out) const {
    // The selector writes its own part of the record, so a change to its Pack alters the record of
    // every action that holds one.
    objects.Pack(out);
    out.U8(newOwner);
}

void CAChangeObjOwner::UnpackFields(CAEUnpacker& in) {
    objects.Unpack(in);
    newOwner = in.U8();
}

void CASetObjProp::PackFields(CAEPacker& out) const {
    objects.Pack(out);
    out.Text(expression);
}

void CASetObjProp::UnpackFields(CAEUnpacker& in) {
    objects.Unpack(in);
    expression = in.Text();
}

void CAExpression::PackFields(CAEPacker& out) const {
    out.Text(expression);
}

void CAExpression::UnpackFields(CAEUnpacker& in) {
    expression = in.Text();
}

void CASetTimer::PackFields(CAEPacker& out) const {
    out.Text(timerText);
    out.U8(flag);
}

void CASetTimer::UnpackFields(CAEUnpacker& in) {
    timerText = in.Text();
    flag = in.U8();
}

void CAStopTimer::PackFields(CAEPacker& out) const {
    out.Text(timer);
}

void CAStopTimer::UnpackFields(CAEUnpacker& in) {
    timer = in.Text();
}

// Shared by CAPlayerLose and CAPlayerWin, whose records differ only by kind. A mask for kingdoms 1
// and 3 is written as 0x0005.
void CAPlayerResult::PackFields(CAEPacker& out) const {
    out.U16(kingdoms);
    out.Text(mapName);
}

void CAPlayerResult::UnpackFields(CAEUnpacker& in) {
    kingdoms = in.U16();
    mapName = in.Text();
}

void CALoadMap::PackFields(CAEPacker& out) const {
    out.Text(mapName);
}

void CALoadMap::UnpackFields(CAEUnpacker& in) {
    mapName = in.Text();
}

void CALockView::PackFields(CAEPacker& out) const {
    out.Text(time);
    area.Pack(out);
}

void CALockView::UnpackFields(CAEUnpacker& in) {
    time = in.Text();
    area.Unpack(in);
}

void CASendChatMesssage::PackFields(CAEPacker& out) const {
    // Text comes before the mask here, the reverse of CAPlayerResult.
    out.Text(text);
    out.U16(kingdoms);
}

void CASendChatMesssage::UnpackFields(CAEUnpacker& in) {
    text = in.Text();
    kingdoms = in.U16();
}

// Five strings in a row: swapping two of them would still unpack without a mismatch of types, but
// put each text in the wrong field.
void CAShowStoryScreen::PackFields(CAEPacker& out) const {
    out.Text(text);
    out.Text(image);
    out.Text(sound);
    out.Text(midi);
    out.Text(text5);
    out.U8(flag);
}

void CAShowStoryScreen::UnpackFields(CAEUnpacker& in) {
    text = in.Text();
    image = in.Text();
    sound = in.Text();
    midi = in.Text();
    text5 = in.Text();
    flag = in.U8();
}

void CAShowMessage::PackFields(CAEPacker& out) const {
    out.Text(text);
    out.Text(image);
    out.Text(title);
}

void CAShowMessage::UnpackFields(CAEUnpacker& in) {
    text = in.Text();
    image = in.Text();
    title = in.Text();
}

void CASpawnObj::PackFields(CAEPacker& out) const {
    out.U16(classId);
    out.Text(count);
    out.U8(kingdom);
    area.Pack(out);
    out.U8(race);
}

void CASpawnObj::UnpackFields(CAEUnpacker& in) {
    classId = in.U16();
    count = in.Text();
    kingdom = in.U8();
    area.Unpack(in);
    race = in.U8();
    // The list entry is not in the record, so it is reset; otherwise an object unpacked a second
    // time would keep the entry of its former class.
    listIndex = -1;
}

void CAObjOrder::PackFields(CAEPacker& out) const {
    objects.Pack(out);
    area.Pack(out);
    out.U8(order);
}

void CAObjOrder::UnpackFields(CAEUnpacker& in) {
    objects.Unpack(in);
    area.Unpack(in);
    order = in.U8();
}

void CAScrollView::PackFields(CAEPacker& out) const {
    // area1 is what GetArea(1) returns and area2 what other arguments return; the record keeps
    // that order.
    area1.Pack(out);
    area2.Pack(out);
}

void CAScrollView::UnpackFields(CAEUnpacker& in) {
    area1.Unpack(in);
    area2.Unpack(in);
}

void CAConversation::PackFields(CAEPacker& out) const {
    out.Text(conversation);
}

void CAConversation::UnpackFields(CAEUnpacker& in) {
    conversation = in.Text();
}

void CADestroyObj::PackFields(CAEPacker& out) const {
    objects.Pack(out);
}

void CADestroyObj::UnpackFields(CAEUnpacker& in) {
    objects.Unpack(in);
}

void CAExploreArea::PackFields(CAEPacker& out) const {
    // The area precedes the time here, while CALockView writes the time first.
    area.Pack(out);
    out.Text(time);
    out.U8(flag);
}

void CAExploreArea::UnpackFields(CAEUnpacker& in) {
    area.Unpack(in);
    time = in.Text();
    flag = in.U8();
}

void CAAppearObj::PackFields(CAEPacker& out) const {
    objects.Pack(out);
}

void CAAppearObj::UnpackFields(CAEUnpacker& in) {
    objects.Unpack(in);
}

void CAChangePlayerStatus::PackFields(CAEPacker& out) const {
    out.U8(kingdom);
    out.U8(flagA);
    out.U8(flagB);
}

void CAChangePlayerStatus::UnpackFields(CAEUnpacker& in) {
    kingdom = in.U8();
    flagA = in.U8();
    flagB = in.U8();
}

void CALockUnlockUnits::PackFields(CAEPacker& out) const {
    objects.Pack(out);
    out.U8(lockChoice);
}

void CALockUnlockUnits::UnpackFields(CAEUnpacker& in) {
    objects.Unpack(in);
    lockChoice = in.U8();
}

void CAEraseObj::PackFields(CAEPacker& out) const {
    objects.Pack(out);
}

void CAEraseObj::UnpackFields(CAEUnpacker& in) {
    objects.Unpack(in);
}

void CADelay::PackFields(CAEPacker& out) const {
    // The time is stored as text, not as a number, so the default goes out as the string "1000".
    out.Text(time);
}

void CADelay::UnpackFields(CAEUnpacker& in) {
    time = in.Text();
}
