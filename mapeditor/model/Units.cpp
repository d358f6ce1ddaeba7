/*
 * Turns a unit's create-data record into an object with editable skill values, draws it with its
 * shadow, and builds the record again. The constructor reads the values and the flag word on top
 * of what the base class reads, and BuildRecord puts them back at the same offsets, so the two
 * must change together. FindUnitClass supplies the class name and the flying and creature marks
 * that the constructor takes. Flying is kept only as the drawing layer, which Draw and
 * GetOverlayRect test to shift the shadow.
 */
#include "mapeditor/model/Units.h"

#include "gamedata/ExportedQuorImages.h"
#include "mapeditor/model/DrawTarget.h"

namespace {

// Pixel shift of a flying unit's shadow; Draw and GetOverlayRect share it so that the overlay
// rectangle matches the drawn shadow.
constexpr int kFlyingShadowX = 40;
constexpr int kFlyingShadowY = 70;

// The ids have gaps (no 9, and 110 follows 38), so the table is searched by id and must not be
// indexed.
const TUnitClass kUnitClasses[] = {
    {1, "CPeon", false, false},          {2, "CTrader", false, false},
    {3, "CFootman", false, false},       {4, "CArcher", false, false},
    {5, "CMaceman", false, false},       {6, "CLongbowman", false, false},
    {7, "CPikeman", false, false},       {8, "CKnight", false, false},
    {10, "CHorseArcher", false, false},  {11, "CCrusader", false, false},
    {12, "CMonk", false, false},         {13, "CNinja", false, false},
    {14, "CSpy", false, false},          {15, "CBat", true, true},
    {16, "CTroll", false, true},         {17, "CMage", false, false},
    {18, "CPriest", false, false},       {19, "CCatapult", false, false},
    {20, "CHCatapult", false, false},    {21, "CBalista", false, false},
    {22, "CCarpet", true, false},        {23, "CGaleon", false, false},
    {24, "CHulk", false, false},         {25, "CXebec", false, false},
    {26, "CBear", false, true},          {27, "CDwarf", false, true},
    {28, "COrc", false, true},           {29, "CEnichar", false, false},
    {30, "CJinn", false, true},          {31, "CGhost", false, true},
    {32, "CDragon", true, true},         {33, "CJihadWarrior", false, false},
    {34, "CHorseSamurai", false, false}, {35, "CHeavyCavalry", false, false},
    {36, "CSkeleton", false, true},      {37, "CChariot", false, false},
    {38, "CMessiah", false, false},      {110, "CCow", false, true},
    {112, "CBird", true, true},          {119, "CEagle", true, true},
    {136, "CFishingBoat", false, false},
};

} // namespace

const TUnitClass* FindUnitClass(WORD classId) {
    for (const TUnitClass& c : kUnitClasses)
        if (c.classId == classId)
            return &c;
    return nullptr;
}

CUnit::CUnit(const TObjRecord& rec, TObjectDef* definition, const char* className, bool flying, bool creature)
    : CQuorObj(rec, definition), m_className(className) {
    layer = flying ? LAYER_FLYING : LAYER_OBJECT;
    flags |= OBJFLAG_DEFINED | OBJFLAG_UNIT | (creature ? DWORD(OBJFLAG_CREATURE) : DWORD(0));
    experience = RecordWord(rec, 28);
    health = RecordWord(rec, 18);
    health2 = RecordWord(rec, 20);
    attack = RecordWord(rec, 22);
    defence = RecordWord(rec, 24);
    manna = RecordWord(rec, 36);
    const WORD f = RecordWord(rec, 4);
    // The record's bits mean "use the default" while the fields mean "custom", so each is
    // inverted: with bit 6 set customHealth is 0, without it 1. The options and the lock below are
    // taken as they are.
    customHealth = (f & RECFLAG_DEFAULT_HEALTH) ? 0 : 1;
    customHealth2 = (f & RECFLAG_DEFAULT_HEALTH2) ? 0 : 1;
    customAttack = (f & RECFLAG_DEFAULT_ATTACK) ? 0 : 1;
    customDefence = (f & RECFLAG_DEFAULT_DEFENCE) ? 0 : 1;
    customManna = (f & RECFLAG_DEFAULT_MANNA) ? 0 : 1;
    option12 = (f & RECFLAG_OPTION12) ? 1 : 0;
    option13 = (f & RECFLAG_OPTION13) ? 1 : 0;
    locked = (f & RECFLAG_LOCKED) ? 1 : 0;
}

void CUnit::Draw(CEditDrawTarget& target, const TEditRect& clip) {
    if (drawState == DRAWSTATE_HIDDEN)
        return;
    const TEditRect r = GetRect();
    if (!r.Intersects(clip))
        return;
    const TEditPoint at = target.ToView({r.left, r.top});
    if (shadowImage && drawState == DRAWSTATE_NORMAL) {
        // The shadow follows the column of the main image but stays on row 0, unlike LoadShadow,
        // which copies both.
        QuorSetFrame(shadowImage, QuorGetFrameX(image), 0);
        const bool flying = layer == LAYER_FLYING;
        target.DrawImage(shadowImage, at.x + (flying ? kFlyingShadowX : 0),
                         at.y + (flying ? kFlyingShadowY : 0));
    }
    // The owner's colour comes through the draw mode; units have no overlay.
    ApplyDrawMode(OwnerColour());
    target.DrawImage(image, at.x, at.y);
}

TObjRecord CUnit::BuildRecord() const {
    // The base comes first because it lays down the whole record; the words below then overwrite
    // single fields in it.
    TObjRecord rec = BaseRecord();
    PutWord(rec, 28, experience);
    PutWord(rec, 18, health);
    PutWord(rec, 20, health2);
    PutWord(rec, 22, attack);
    PutWord(rec, 24, defence);
    PutWord(rec, 36, manna);
    // Bits are only added to the word the base record holds, so those already set there stay set.
    WORD f = RecordWord(rec, 4);
    if (!customHealth)
        f |= RECFLAG_DEFAULT_HEALTH;
    if (!customHealth2)
        f |= RECFLAG_DEFAULT_HEALTH2;
    if (!customAttack)
        f |= RECFLAG_DEFAULT_ATTACK;
    if (!customDefence)
        f |= RECFLAG_DEFAULT_DEFENCE;
    if (!customManna)
        f |= RECFLAG_DEFAULT_MANNA;
    // Only the exact value 1 sets these bits, while any nonzero custom value above counts as
    // custom.
    if (option12 == 1)
        f |= RECFLAG_OPTION12;
    if (option13 == 1)
        f |= RECFLAG_OPTION13;
    if (locked == 1)
        f |= RECFLAG_LOCKED;
    PutWord(rec, 4, f);
    return rec;
}

TEditRect CUnit::GetOverlayRect() const {
    TEditRect r = CQuorObj::GetOverlayRect();
    // An empty rectangle means that no shadow shows and is returned unmoved. For a flyer, a
    // rectangle starting at (100, 200) comes back starting at (140, 270) with the same size.
    if (!r.IsEmpty() && layer == LAYER_FLYING) {
        r.left += kFlyingShadowX;
        r.right += kFlyingShadowX;
        r.top += kFlyingShadowY;
        r.bottom += kFlyingShadowY;
    }
    return r;
}
