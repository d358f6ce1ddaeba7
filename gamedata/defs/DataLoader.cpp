/*
 * Runs the loading steps of the definition tables one after another, stops at a step that fails,
 * and releases the tables again. Some steps answer with a number, which becomes an error text
 * here; others bring their own error, which is passed on unchanged. The icon steps go through the
 * link table, where a null link counts as success.
 */
#include "gamedata/defs/DataLoader.h"

#include "gamedata/defs/DefLinks.h"
#include "gamedata/defs/Equations.h"
#include "gamedata/defs/HeroNames.h"
#include "gamedata/defs/SoundDefs.h"
#include "gamedata/defs/DrawDefs.h"
#include "gamedata/defs/MenuDefs.h"
#include "gamedata/defs/ObjMoves.h"
#include "gamedata/defs/ObjectDefs.h"
#include "gamedata/defs/OrderDefs.h"
#include "gamedata/defs/SmallTables.h"

namespace {

int Run(int (*step)()) {
    return step ? step() : 0;
}

TError AsError(int result) {
    return result ? ERR_FILE_FILENOTFOUND : nullptr;
}

} // namespace

TError LoadData(DWORD flags) {
    const TDefLinks& links = GetDefLinks();
    if (int r = InitHeroNames())
        return AsError(r);
    // Taunts have two places in the order, each with its own flag; a call that sets both loads
    // them twice.
    if (flags & LOADDATA_TAUNTS_FIRST)
        if (int r = LoadTauntDefs())
            return AsError(r);
    if (flags & LOADDATA_EQUATIONS)
        if (TError error = LoadEquations())
            return error;
    if (flags & LOADDATA_DRAWDEFS)
        if (int r = LoadDrawDefs())
            return AsError(r);
    if (flags & LOADDATA_SOUNDDEFS)
        if (int r = LoadSoundDefs())
            return AsError(r);
    if (flags & LOADDATA_ICONDEFS)
        if (int r = Run(links.loadIconDefs))
            return AsError(r);
    if (flags & LOADDATA_OBJECTDEFS) {
        ObjCaptured(nullptr);
        if (TError error = LoadObjectDefs())
            return error;
    }
    TError result = nullptr;
    if (flags & LOADDATA_TAUNTS)
        result = AsError(LoadTauntDefs());
    // Still runs after a failed late taunt step, whose error is returned afterwards; an earlier
    // failure never gets here.
    LoadBonusTable();
    return result;
}

void FreeData() {
    const TDefLinks& links = GetDefLinks();
    // Emptied whole, so that the formulas can be loaded again.
    ResetEquations();
    FreeSoundDefs();
    FreeOrderDefs();
    FreeMenuDefs();
    if (links.freeIconDefs)
        links.freeIconDefs();
    FreeObjectDefs();
    FreeObjMoves();
    FreeTauntDefs();
    FreeDrawDefs();
    DoneHeroNames();
    FreeBonusTable();
}
