// The rule engine of a computer player: the Build phase walks the compiled
// rules in order, examines those whose inputs changed (the watch lists say
// which), and for a rule whose conditions hold and whose HAVE count is not
// reached asks for the missing objects and orders one more when the money
// is there: a unit or a technology from an idle producer, a building
// through the placement, and the few special kinds.
#include "game/ai/AiClasses.h"
#include "game/ai/AiPlanners.h"
#include "game/ai/AiSessionServices.h"
#include "game/ai/PlayerAi.h"
#include "game/buildings/Building.h"
#include "game/objects/core/ObjectFactory.h"
#include "game/objects/core/ObjectTable.h"
#include "game/objects/core/GameRandom.h"
#include "game/objects/core/SessionServices.h"
#include "game/objects/object/DiplomacyMatrix.h"
#include "game/objects/object/Kingdoms.h"
#include "game/objects/object/Treasury.h"
#include "game/objects/path/LandAnalysis.h"
#include "game/objects/programs/Program.h"
#include "game/objects/programs/ProgramBuilders.h"
#include "game/objects/world/GameMap.h"
#include "game/objects/world/MapCells.h"
#include "game/platform/support/DebugLog.h"
#include "game/units/Spells.h"
#include "game/units/Unit.h"
#include "gamedata/defs/ObjectDefs.h"
#include "gamedata/mapfile/ObjCreateData.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// These bits live in the same flags word that the compiler fills, so the critical, examine and
// group values must stay equal to the AIRULE_ constants. The others are run-time state: Holds
// means the conditions were true at the last examination, Made that the HAVE count stands as well,
// Ordered that an order is out and its result is awaited, Forgotten that the rule is out of play.
enum : DWORD {
    kRuleCritical = 0x01,
    kRuleExamine = 0x02,
    kRuleHolds = 0x04,
    kRuleOrdered = 0x08,
    kRuleMade = 0x10,
    kRuleForgotten = 0x20,
    kRuleGroupOpen = 0x40,
    kRuleGroupClose = 0x80,
};

// How deep NOT conditions may nest before the chain counts as broken.
constexpr int kMaxNotDepth = 16;
constexpr std::int32_t kRandomTag = 0x4149;

// The handle lookup must come before the flags are read: a pointer whose handle now leads to
// another object or to none is turned down without being dereferenced.
bool Alive(const TAiListEntry& e) {
    return e.object && GetObjectByHandle(e.handle) == e.object && !(e.object->GetFlags() & kAiObjDead);
}

// The first matching bit wins, so flags of 3 give category 1. In the rest of the code 1 is a unit,
// 2 a building and 3 a technology; 0 covers a missing definition and classes with none of the
// three bits.
int CategoryOf(const TObjectDef* def) {
    if (!def)
        return 0;
    if (def->flags & 1)
        return 1;
    if (def->flags & 2)
        return 2;
    if (def->flags & 16)
        return 3;
    return 0;
}

std::uint32_t UnitCount(std::uint8_t kingdom) {
    ObjList* units = GetKingdomUnits(kingdom);
    return units ? units->GetCount() : 0;
}

// The spell a mage summons a class with; 0 for none.
int SummonSpell(std::uint16_t classId) {
    switch (classId) {
    case kAiKindBat:
        return 4;
    case kAiKindTroll:
        return 10;
    case kAiKindCarpet:
        return 3;
    case kAiKindJinn:
        return 19;
    case kAiKindDragon:
        return 16;
    default:
        return 0;
    }
}

// Whether a kingdom's count of a class reaches the wanted number: units
// and other objects count whole, buildings only once finished; -1 for a
// class that is none of these.
int ReachesCount(int category, std::int64_t count, std::int64_t building, std::int64_t want) {
    // The -1 lets a caller tell "unknown kind" from "not reached". With 3 buildings of which 1 is
    // unfinished and a want of 3, case 2 compares 2 with 3 and answers 0, while 3 units would
    // answer 1.
    switch (category) {
    case 1:
    case 3:
        return count >= want ? 1 : 0;
    case 2:
        return count - building >= want ? 1 : 0;
    default:
        return -1;
    }
}

} // namespace

// ---- Counting ----

int PlayerAi::ClassCategory(std::uint16_t classId) const {
    return CategoryOf(FindObjectDef(classId, Player));
}

// Gives the total owned and, within it, the unfinished buildings, so finished ones are count -
// building. An unknown class leaves both at 0.
void PlayerAi::CountOwned(std::uint16_t classId, std::int32_t& count, std::int32_t& building) const {
    count = 0;
    building = 0;
    // Fields are counted from this player's own list, with dead or replaced entries left out,
    // instead of from a definition's counter.
    if (classId == kAiKindField) {
        for (const TAiListEntry& e : Fields)
            if (Alive(e))
                ++count;
        return;
    }
    const TObjectDef* def = FindObjectDef(classId, Player);
    if (!def)
        return;
    count = std::max<std::int32_t>(0, def->alive);
    // The clamp keeps building between 0 and count, so a subtraction by the caller cannot go
    // negative: alive 3 with reserved 5 gives building 3. Other categories report no unfinished
    // part.
    if (CategoryOf(def) == 2)
        building = std::clamp<std::int32_t>(def->reserved, 0, count);
}

// Turns a stored count into a number of objects. 0x8021 has bit 15 set and 33 below it, so with a
// population limit of 50 it gives 50 * 33 / 100 = 16, rounded down; a plain 0x0021 gives 33.
std::int32_t PlayerAi::ConvertCount(DWORD count) const {
    count &= 0xFFFF;
    if (!(count & kAiPercentBit))
        return static_cast<std::int32_t>(count);
    return static_cast<std::int32_t>(GetPopulationLimit(Player) * (count & 0x7FFF) / 100);
}

// ---- Watch lists ----

void PlayerAi::MarkWatchers(DWORD head) {
    // Walks the (rule, next) pairs and just marks rules; RunScriptRules examines them when its
    // walk gets there. A rule that lies before the current one therefore waits for the next pass.
    // The test against kAiNone must come first, because kAiNone + 1 wraps to 0 and would pass the
    // length test.
    const DWORD length = RuleSet.GetListLength();
    const DWORD rules = RuleSet.GetRuleCount();
    // A list from a saved game that loops or leaves the pool ends there.
    for (DWORD steps = 0; head != kAiNone && head + 1 < length && steps <= length; ++steps) {
        Fold(head);
        const DWORD rule = RuleSet.GetListEntry(head);
        if (rule < rules)
            RuleSet.GetRule(rule).flags |= kRuleExamine;
        head = RuleSet.GetListEntry(head + 1);
    }
}

// The heads sit in a fixed array of 513 entries, so the id is checked before it is used as an
// index; larger ids have no watchers.
void PlayerAi::MarkClassWatchers(std::uint16_t classId) {
    if (classId < kAiClassWatchCount)
        MarkWatchers(RuleSet.GetClassWatch(classId));
}

// ---- Conditions ----

int PlayerAi::EvaluateCondition(DWORD c) {
    // Each case returns, so the loop body runs once and depth really serves the walk along NOTs
    // below. The result is 1 or 0, and a condition index outside the array counts as false.
    for (int depth = 0; depth < kMaxNotDepth; ++depth) {
        if (c >= RuleSet.GetConditionCount())
            return 0;
        TAiCondition& cond = RuleSet.GetCondition(c);
        switch (cond.type) {
        case AICOND_RULE:
            // Reads the outcome of the other rule's last examination instead of evaluating that
            // rule now, so rules that refer to each other cannot recurse.
            return cond.argument < RuleSet.GetRuleCount() &&
                           (RuleSet.GetRule(cond.argument).flags & kRuleMade)
                       ? 1
                       : 0;
        case AICOND_TRIGGER:
            return cond.argument < RuleSet.GetTriggerCount() && RuleSet.GetTriggerState(cond.argument) != 0
                       ? 1
                       : 0;
        case AICOND_RESOURCE:
            // Both sides are compared as 64-bit numbers. The value is unsigned, and a very large
            // one would turn negative in 32 bits and hold at once.
            return cond.argument < 4 && Stock[cond.argument] >= static_cast<std::int64_t>(cond.value) ? 1 : 0;
        case AICOND_CLASS: {
            const std::int32_t want = ConvertCount(cond.value);
            if (cond.argument == 0)
                return static_cast<std::int64_t>(UnitCount(Player)) >= want ? 1 : 0;
            std::int32_t count = 0, building = 0;
            CountOwned(static_cast<std::uint16_t>(cond.argument), count, building);
            const int met =
                ReachesCount(ClassCategory(static_cast<std::uint16_t>(cond.argument)), count, building, want);
            // A class outside the three categories comes back as -1. Of those, fields still
            // compare their plain count; the rest are false.
            return met >= 0 ? met : (cond.argument == kAiKindField && count >= want ? 1 : 0);
        }
        case AICOND_TIME:
            return GetGameTime() >= cond.argument ? 1 : 0;
        case AICOND_RANDOM:
            // The draw happens once and its outcome is written into the condition record: 0 is not
            // drawn yet, 1 true, 2 false. Later examinations repeat that outcome, so a rule does
            // not flicker. With an argument of 30, a draw of 30 or less stores 1.
            if (cond.value == 0)
                cond.value =
                    GetGameRandom(0, 100, kRandomTag) <= static_cast<std::int32_t>(cond.argument) ? 1 : 2;
            return cond.value == 1 ? 1 : 0;
        case AICOND_EXTERN:
            return GetAiSessionServices().EvaluateExpression(RuleSet.GetText(cond.argument)) > 0 ? 1 : 0;
        case AICOND_NOT:
            // The chain of NOTs is walked without recursion.
            {
                // Starts at 1 for the NOT at hand and flips for each further one. Three NOTs
                // before x go 1, 0, 1, so x is negated; two end at 0 and x is passed through.
                int negations = 1;
                DWORD next = cond.argument;
                for (; depth < kMaxNotDepth && next < RuleSet.GetConditionCount() &&
                       RuleSet.GetCondition(next).type == AICOND_NOT;
                     ++depth) {
                    negations ^= 1;
                    next = RuleSet.GetCondition(next).argument;
                }
                // A ring of NOTs stops here once depth reaches 16, and a chain that leaves the
                // array stops here too. Both answer false outright, without negation. Sixteen NOTs
                // in a row still evaluate, seventeen do not.
                if (depth >= kMaxNotDepth || next >= RuleSet.GetConditionCount())
                    return 0;
                // The walk has stopped at a condition that is not a NOT, so this call goes one
                // level deep and no further.
                const int inner = EvaluateCondition(next);
                return negations ? !inner : inner;
            }
        // This type has no name in the condition enum; its argument is itself the truth value.
        case 9:
            return cond.argument != 0 ? 1 : 0;
        case AICOND_CIV:
            return Civilisation == cond.argument ? 1 : 0;
        case AICOND_DIFFICULTY:
            return Difficulty >= cond.argument ? 1 : 0;
        case AICOND_ENEMY:
        case AICOND_ALLY: {
            const std::uint32_t mask = cond.type == AICOND_ENEMY ? 16 : 64;
            // A percentage is taken of this player's own population limit, even though the objects
            // counted belong to other kingdoms.
            const std::int32_t want = ConvertCount(cond.value);
            std::int64_t count = 0, building = 0;
            for (std::uint8_t k = 1; k <= 8; ++k) {
                if (k == Player || !GetKingdom(k) || !TestDiplomacy(Player, k, mask))
                    continue;
                if (cond.argument == 0) {
                    count += UnitCount(k);
                    continue;
                }
                std::int32_t c = 0, b = 0;
                // A kingdom with an AI is asked through that AI, since its field list is needed to
                // count fields. Kingdoms without one are counted from their object definitions,
                // with the same limits as in CountOwned.
                if (const PlayerAi* other = TheAiManager() ? TheAiManager()->GetAi(k) : nullptr) {
                    other->CountOwned(static_cast<std::uint16_t>(cond.argument), c, b);
                } else if (const TObjectDef* def = FindObjectDef(static_cast<WORD>(cond.argument), k)) {
                    c = std::max<std::int32_t>(0, def->alive);
                    b = CategoryOf(def) == 2 ? std::clamp<std::int32_t>(def->reserved, 0, c) : 0;
                }
                count += c;
                building += b;
            }
            if (cond.argument == 0)
                return count >= want ? 1 : 0;
            // Callers take a nonzero result as true, so the -1 for an unknown category has to
            // become 0 here.
            return std::max(0, ReachesCount(ClassCategory(static_cast<std::uint16_t>(cond.argument)), count,
                                            building, want));
        }
        default:
            return 0;
        }
    }
    return 0;
}

// ---- Rules ----

void PlayerAi::ExamineRule(DWORD i) {
    // Re-evaluates one rule in three steps: its conditions, then its HAVE count, then the effects
    // of a change in Made. It places no orders itself; RunScriptRules does that from the flags
    // left here.
    if (i >= RuleSet.GetRuleCount())
        return;
    TAiRule& rule = RuleSet.GetRule(i);
    const DWORD old = rule.flags;
    // The examine mark is cleared before anything is evaluated, so a mark set further down in this
    // same call, for instance by a rule that watches itself, survives for another examination.
    // Holds is presumed and withdrawn at the first false condition, hence a rule without
    // conditions holds.
    rule.flags = (rule.flags & ~kRuleExamine) | kRuleHolds;
    const DWORD length = RuleSet.GetListLength();
    for (DWORD n = 0; n < rule.condCount; ++n) {
        const DWORD at = rule.condStart + n;
        if (at >= length || !EvaluateCondition(RuleSet.GetListEntry(at))) {
            rule.flags &= ~kRuleHolds;
            break;
        }
    }
    if (rule.flags & kRuleHolds) {
        // Without a HAVE clause there is nothing to produce, so the rule is made as soon as its
        // conditions hold.
        if (rule.haveClass == 0) {
            rule.flags |= kRuleMade;
        } else {
            std::int32_t count = 0, building = 0;
            CountOwned(rule.haveClass, count, building);
            // A percentage count is compared converted, as when producing.
            const std::int32_t want = ConvertCount(rule.haveCount);
            // Unfinished buildings are left out here but remain in count, and the difference
            // decides about Ordered below.
            const std::int32_t standing =
                ClassCategory(rule.haveClass) == 2 ? std::max<std::int32_t>(0, count - building) : count;
            if (standing >= want)
                rule.flags |= kRuleMade;
            else
                rule.flags &= ~kRuleMade;
            // With a want of 3, a count of 3 and 1 unfinished, standing is 2: the rule is not
            // made, yet Ordered stays set and no fourth building is ordered. Should the site be
            // lost, count drops to 2, Ordered goes and a new order may follow. For units standing
            // equals count, so an unmade unit rule comes out of here without Ordered.
            if (rule.flags & kRuleMade) {
                rule.flags &= ~kRuleOrdered;
            } else {
                rule.flags |= kRuleOrdered;
                if (count < want)
                    rule.flags &= ~kRuleOrdered;
            }
        }
    } else {
        // Losing a condition also takes back Made, and the change test below then tells the rules
        // that depend on this one.
        rule.flags &= ~(kRuleOrdered | kRuleMade);
    }
    // Dependants are marked when Made changes in either direction; without this test they would be
    // marked again at each examination.
    if ((rule.flags ^ old) & kRuleMade) {
        if (i < RuleSet.GetRuleCount())
            MarkWatchers(RuleSet.GetRuleWatch(i));
        // Triggers, forgetting and the text belong to the moment the rule becomes made. Falling
        // back to unmade reverses none of them.
        if (rule.flags & kRuleMade) {
            for (DWORD n = 0; n < rule.triggerCount; ++n) {
                const DWORD at = rule.triggerStart + n;
                if (at >= length)
                    break;
                const DWORD t = RuleSet.GetListEntry(at);
                // A trigger that is already set is left alone, so its watchers are woken just
                // once, on the step from 0 to 1.
                if (t < RuleSet.GetTriggerCount() && RuleSet.GetTriggerState(t) == 0) {
                    MarkWatchers(RuleSet.GetTriggerWatch(t));
                    RuleSet.GetTriggerState(t) = 1;
                }
            }
            for (DWORD n = 0; n < rule.forgetCount; ++n) {
                const DWORD at = rule.forgetStart + n;
                if (at >= length)
                    break;
                const DWORD r = RuleSet.GetListEntry(at);
                // RunScriptRules passes over a forgotten rule, so its Made bit stays as it was and
                // conditions that refer to it keep seeing that last state.
                if (r < RuleSet.GetRuleCount())
                    RuleSet.GetRule(r).flags |= kRuleForgotten;
            }
            // Uses the flags from before this examination: a rule with a HAVE clause speaks only
            // if it had an order out, so a count that was met without one stays silent. The stored
            // value is the offset plus one, so 1 means offset 0.
            if (rule.say != 0 && (rule.haveClass == 0 || (old & kRuleOrdered))) {
                const char* text = RuleSet.GetText(rule.say - 1);
                DebugLogPrintf("%s: %s\n", GetAiSessionServices().GetPlayerName(Player), text);
                // A text that begins with these four characters is also a command: what follows
                // them is handed on as the new AI level. The comparison stops at the terminator of
                // a shorter text, so text + 4 is formed only when four characters are there.
                if (std::strncmp(text, " AI ", 4) == 0)
                    SetAiLevel(text + 4, Player);
            }
        }
    }
}

// One pass first wakes the rules whose inputs moved, then walks the rules in script order, placing
// at most one order per rule. Order is priority: a failed critical rule cuts off what follows it
// in its group, or the rest of the pass outside a group.
void PlayerAi::RunScriptRules() {
    ++RulePasses;
    const std::uint16_t pop = GetPopulationLimit(Player);
    // Percentage counts depend on this limit through ConvertCount, so their rules must be looked
    // at again when it moves.
    if (pop != LastPopLimit) {
        LastPopLimit = pop;
        MarkWatchers(RuleSet.GetPercentageWatch());
    }
    // The old amounts must be copied before ReadStock refreshes Stock, or no difference could be
    // seen and the resource watchers would sleep.
    const std::int32_t before[4] = {Stock[0], Stock[1], Stock[2], Stock[3]};
    ReadStock();
    for (int r = 0; r < 4; ++r)
        if (Stock[r] != before[r])
            MarkWatchers(RuleSet.GetResourceWatch(r));
    // This row is filled anew by AddDemand during the walk; without the reset the wishes of
    // earlier passes would pile up.
    for (std::int32_t& d : Demand[3])
        d = 0;
    MarkWatchers(RuleSet.GetEveryCycleWatch());

    DWORD depth = 0;
    DWORD stack[kAiMaxGroupDepth] = {};
    // ScoreUnit reads this flag and releases more peons while it is set. The walk leaves its loop
    // by break alone, so the reset after the loop is reached; a return added inside would leave
    // the flag on.
    AiBuildPassRunning() = true;
    const DWORD count = RuleSet.GetRuleCount();
    for (DWORD i = 0; i < count; ++i) {
        ++RuleVisits;
        TAiRule& rule = RuleSet.GetRule(i);
        if (rule.flags & kRuleGroupOpen) {
            // Groups deeper than the stack are walked as part of their
            // parent.
            if (depth < kAiMaxGroupDepth)
                stack[depth++] = rule.forgetStart;
            continue;
        }
        if (rule.flags & kRuleGroupClose) {
            if (depth > 0)
                --depth;
            continue;
        }
        // Skipped ahead of the critical test, so a forgotten critical rule does not hold up its
        // group.
        if (rule.flags & kRuleForgotten)
            continue;
        // A rule with an order out is examined on each pass even when no watcher marked it, to
        // notice that the object is finished or lost.
        if (rule.flags & (kRuleExamine | kRuleOrdered))
            ExamineRule(i);
        if (rule.flags & kRuleMade)
            continue;
        // Failure is the starting assumption. A critical rule therefore blocks what follows while
        // its conditions do not hold, its class is not enabled, its order is still unfinished or
        // the money is short.
        bool failed = true;
        if ((rule.flags & kRuleHolds) && !(rule.flags & kRuleOrdered)) {
            Fold(i);
            const std::uint16_t c = rule.haveClass;
            const TObjectDef* def = c ? FindObjectDef(c, Player) : nullptr;
            if (c != 0 && def && IsEnabled(def, Civilisation)) {
                std::int32_t have = 0, building = 0;
                CountOwned(c, have, building);
                const std::int32_t want = ConvertCount(rule.haveCount);
                std::int32_t cost[4];
                GetCost(c, cost);
                int rows = 3;
                bool noOrder = false;
                if (c == kAiKindPeon) {
                    if (want == 0)
                        noOrder = true;
                    rows = 0;
                }
                // The count is taken afresh and may have risen since the last examination. When
                // enough exist, unfinished ones included, nothing is ordered and a critical rule
                // does not block.
                if (noOrder || want <= have) {
                    failed = false;
                } else {
                    // Units beyond the room that the kingdom's houses leave
                    // wait for houses: their cost is no demand yet, or the
                    // gold that they ask for keeps the peons off the wood
                    // that the houses need.
                    std::int32_t missing = want - have;
                    if (ClassCategory(c) == 1) {
                        const TKingdom* kingdom = GetKingdom(Player);
                        const std::int32_t room =
                            kingdom ? std::max<std::int32_t>(
                                          0, static_cast<std::int32_t>(GetPopulationLimit(Player)) -
                                                 static_cast<std::int32_t>(kingdom->population))
                                    : missing;
                        // With a limit of 50 and a population of 47 the room is 3, so 10 missing
                        // units enter the demand as 3. The cap shapes the demand alone: an order
                        // is still tried below even when missing is 0.
                        missing = std::min(missing, room);
                    }
                    // Recorded before the affordability test, so that a rule that cannot pay yet
                    // still shows what it is waiting for.
                    AddDemand(cost, 3, missing);
                    const bool useReserve = c == kAiKindCastle || c == kAiKindLumber;
                    if (CanAfford(cost, rows, 1, useReserve) && ProduceOne(c)) {
                        rule.flags |= kRuleOrdered;
                        failed = false;
                        // A building order ends the pass, and later rules get their turn in the
                        // next one. Units and technologies let the walk go on.
                        if (ClassCategory(c) == 2)
                            break;
                    }
                }
            }
        }
        if (failed && (rule.flags & kRuleCritical)) {
            if (depth == 0)
                break;
            // The group is popped here because the jump skips its close record, which would
            // otherwise do it. With the group open at 4, its close at 9 and a failure at 6, i
            // becomes 9 and the loop goes on at 10.
            const DWORD close = stack[--depth];
            // Only a jump forward to an existing record is accepted. A close index at or before i
            // would make the walk repeat itself without end.
            if (close == 0 || close <= i || close >= count)
                break;
            i = close;
        }
    }
    AiBuildPassRunning() = false;
}

// ---- Producing ----

CWVisualObject* PlayerAi::FindIdleProducer(std::uint16_t producerClass) const {
    ObjList* buildings = GetKingdomBuildings(Player);
    // Class 0 is what ProduceOne passes when no producer is known for a class.
    if (!buildings || producerClass == 0)
        return nullptr;
    ObjList::TNode* it = nullptr;
    for (CWVisualObject* o = buildings->First(it); o; o = buildings->Next(it)) {
        if (o->GetClassId() != producerClass || (o->GetFlags() & kAiObjDead))
            continue;
        const CWBuilding* b = AsBuilding(o);
        if (!b || !b->IsBuilt())
            continue;
        const TProgram* program = GetCurrentProgram(o, false);
        // Just these two kinds count as busy. A building with some other program, or with none,
        // can be chosen; the first match in list order is returned.
        if (program && (program->Kind() == kProgCreate || program->Kind() == kProgUpgrade))
            continue;
        return o;
    }
    return nullptr;
}

int PlayerAi::ScoreUnit(CWVisualObject* peon) const {
    // A score of 0 means "leave this unit where it is". Units that may be taken score at least 1,
    // which is what the search in ProduceOne relies on.
    if (!peon || (peon->GetFlags() & 0x18400002))
        return 0;
    const TProgram* program = GetCurrentProgram(peon, true);
    const std::uint16_t kind = program ? program->Kind() : 0;
    // A position past the last command falls back to command 0, and an empty program is not
    // indexed at all.
    const std::uint16_t at = program && program->Current() < program->Count() ? program->Current() : 0;
    const TProgramCmd* current = program && program->Count() ? program->Cmd(at) : nullptr;
    const std::uint16_t cmd = current ? current->Id() : 0;
    // While the rules are being walked, the protection of chopping, digging and delivering peons
    // is lifted, so an order of the script may take them.
    const bool building = AiBuildPassRunning();
    bool tend = false;
    if (program) {
        // A woodcutter in the middle of its strokes, a digger at work, a
        // field growing under its peon and a builder stay where they are.
        if (kind == kProgChop && cmd == kCmdChop && TUnitCommandState::Counter(*program) < 6 && !building)
            return 0;
        if (kind == kProgDig && cmd == kCmdDig && !building)
            return 0;
        if (kind == kProgDig) {
            const CWVisualObject* field =
                current && current->Handle() ? GetObjectByHandle(current->Handle()) : nullptr;
            // Unlike the digging test above, this one holds during the rule pass as well: a field
            // below full health keeps its peon.
            if (field && field->health < field->maxHealth)
                return 0;
        }
        if (kind == kProgBuild || kind == kProgAiFarBuild)
            return 0;
        tend = kind == kProgTendCows;
    }
    if (!tend && !building && cmd == kCmdMove) {
        // On its way to deliver what it carries.
        std::uint8_t type = 255;
        std::uint16_t amount = 0;
        if (CWUnit* unit = AsUnit(peon))
            unit->GetCarriedResource(type, amount);
        const CWVisualObject* to = current->Handle() ? GetObjectByHandle(current->Handle()) : nullptr;
        // The starting type of 255 fails this test, so a peon that is no unit or carries nothing
        // is not held back.
        if (type <= kAiWood && amount > 0 && to) {
            const std::uint16_t c = to->GetClassId();
            const std::uint16_t drop = type == kAiFood   ? kAiKindFarm
                                       : type == kAiWood ? kAiKindLumber
                                                         : kAiKindStorage;
            // The castle counts as a drop point for all carried kinds, the other buildings for
            // their own. A loaded peon walking elsewhere remains available.
            if (c == kAiKindCastle || c == drop)
                return 0;
        }
    }
    // What the areas of its block want of soldiers and do not have.
    std::int64_t sum = 0;
    if (AiManager* manager = TheAiManager())
        if (peon->mapBlock)
            for (std::uint16_t id : manager->BlockAreas(peon->mapBlock)) {
                const TAiArea* area = manager->GetArea(id);
                const TAiAreaRecord* record =
                    area && area->aiRecords[Player] ? const_cast<PlayerAi*>(this)->AreaRecord(id) : nullptr;
                if (!record)
                    continue;
                const std::int64_t own = area->present[peon->kingdom].Sum(kAiMaskMilUnits);
                // Shortfalls alone are added: a need of 50 with 20 present adds 30, and an area
                // with more than it needs does not offset another.
                if (static_cast<std::int64_t>(record->NeedForce) > own)
                    sum += static_cast<std::int64_t>(record->NeedForce) - own;
            }
    if (!program)
        return 0;
    // The work at hand weighs the need: a sum of 30 becomes 20 for a worker, 45 for an idle peon
    // and 60 for an attacking one, so workers are disturbed last.
    switch (kind) {
    case kProgChop:
    case kProgDig:
    case kProgMine:
    case kProgTendCows:
        sum = sum * 2 / 3;
        break;
    case kProgAttack:
        sum *= 2;
        break;
    case kProgIdle:
        sum = sum * 3 / 2;
        break;
    default:
        break;
    }
    // The extra 1 keeps an available unit above 0 when no area needs soldiers. The sum is kept in
    // 64 bits and capped so that it fits the int.
    return static_cast<int>(std::min<std::int64_t>(sum + 1, 0x7FFFFFFF));
}

// Searches outwards from each living cathedral and takes the first usable cell. On false, x and y
// are left untouched.
bool PlayerAi::FindAnchorSite(std::int16_t& x, std::int16_t& y) const {
    CLandAnalysis* land = GetLandAnalysis();
    ObjList* buildings = GetKingdomBuildings(Player);
    const std::int32_t s = GetMapSize();
    if (!land || !buildings)
        return false;
    ObjList::TNode* it = nullptr;
    for (CWVisualObject* o = buildings->First(it); o; o = buildings->Next(it)) {
        if (o->GetClassId() != kAiKindCathedral || (o->GetFlags() & kAiObjDead))
            continue;
        const TAiRect r = AiObjectRect(o);
        std::uint8_t region = land->GetRegion(o->tileX, o->tileY);
        // The cathedral's own cell may belong to no usable region, so the search falls back to the
        // nearest one around the rectangle widened by one cell.
        if (region == kRegionNone || region == kRegionGivenUp)
            region = FindNearestRegion(r.x1 - 1, r.y1 - 1, r.x2 + 1, r.y2 + 1, 0);
        // Ring 0 is the rectangle itself and ring 19 lies 19 cells out. If none fits, the next
        // cathedral is tried.
        for (int ring = 0; ring < 20; ++ring) {
            const std::uint32_t ul = PackPoint(r.x1 - ring, r.y1 - ring);
            const std::uint32_t lr = PackPoint(r.x2 + ring, r.y2 + ring);
            for (std::uint32_t p = FirstRingPoint(ul, lr, s); p != kAiNoPoint;
                 p = NextRingPoint(ul, lr, p, s)) {
                if (GroundCellCost(PointX(p), PointY(p)) == -1)
                    continue;
                const std::uint8_t there = land->GetRegion(PointX(p), PointY(p));
                // The cell must be in the cathedral's region or one connected to it, which rules
                // out passable ground that is cut off from it.
                if (there == region || land->AreRegionsConnected(there, region)) {
                    x = PointX(p);
                    y = PointY(p);
                    return true;
                }
            }
        }
    }
    return false;
}

// Places one order and returns the object that took it or was created, null when nothing was
// ordered; the rule pass sets Ordered on that answer. Kinds with their own way of coming into
// being are handled first, the rest by category.
CWVisualObject* PlayerAi::ProduceOne(std::uint16_t classId) {
    const TObjectDef* def = FindObjectDef(classId, Player);
    std::int32_t cost[4];
    GetCost(classId, cost);
    if (classId == kAiKindJihadWarrior) {
        if (Civilisation != 2 || !def || !IsEnabled(def, Civilisation))
            return nullptr;
        CWVisualObject* best = nullptr;
        int bestScore = 0;
        for (TAiListEntry& e : Peons) {
            if (!Alive(e))
                continue;
            const int score = ScoreUnit(e.object);
            // Starting from 0 with a strict comparison excludes peons that must not be disturbed
            // and keeps the first of equals.
            if (score > bestScore) {
                best = e.object;
                bestScore = score;
            }
        }
        if (!best ||
            !GiveUnitProgram(best, MakeBecomeJihadWarriorProgram(), best->tileX, best->tileY, nullptr))
            return nullptr;
        return best;
    }
    if (classId == kAiKindLumber) {
        std::int16_t x = 0, y = 0;
        CWVisualObject* site = nullptr;
        // This class goes near a place to cut wood, not near home like the ordinary buildings
        // below, so without such a place there is no order.
        if (!FindDigSite(kAiWood, x, y, site, nullptr))
            return nullptr;
        return PlaceDropBuilding(kAiWood, x, y, 16);
    }
    if (classId == kAiKindCrusadeAnchor) {
        std::int32_t castles = 0, crusaders = 0, cathedrals = 0, b = 0;
        CountOwned(kAiKindCastle, castles, b);
        CountOwned(kAiKindCrusader, crusaders, b);
        CountOwned(kAiKindCathedral, cathedrals, b);
        // The unfinished part in b is ignored, so a castle or cathedral still being built
        // satisfies the count. A single living crusader rules the anchor out.
        if (Civilisation != 1 || castles < 1 || crusaders != 0 || cathedrals < 1 || !def ||
            !IsEnabled(def, Civilisation) || !CanAfford(cost, 3, 1, false))
            return nullptr;
        std::int16_t x = 0, y = 0;
        if (!FindAnchorSite(x, y))
            return nullptr;
        tagObjCreateData record{};
        CreateObjData(record, x, y, classId, Civilisation, Player, 0);
        // The anchor is created outright, with no producer or builder, and is charged for only
        // once it exists.
        CWVisualObject* anchor = CreateObject(classId, &record, 0);
        if (anchor)
            SubtractCost(cost);
        return anchor;
    }
    AiManager* manager = TheAiManager();
    switch (CategoryOf(def)) {
    case 1: {
        const std::uint16_t producerClass =
            manager && classId < kAiProducerClasses ? manager->GetProducer(Player, classId) : 0;
        if (producerClass == kAiKindMage) {
            const int spell = SummonSpell(classId);
            if (spell == 0 || Mages.empty() || !CanAfford(cost, 3, 1, false))
                return nullptr;
            // The spell's required class must stand in the kingdom.
            if (!GetAllEnabled())
                if (const std::uint16_t required = GetSpellClass(spell); required != 0) {
                    const TObjectDef* needed = FindObjectDef(required, Player);
                    if (!needed || needed->alive <= 0)
                        return nullptr;
                }
            // Of the idle mages out of the enemy's way, the one whose area
            // matters most.
            CWVisualObject* mage = nullptr;
            std::int64_t mageRank = 0;
            for (TAiListEntry& e : Mages) {
                if (!Alive(e))
                    continue;
                const TProgram* p = GetCurrentProgram(e.object, true);
                if (p && p->Kind() != kProgIdle)
                    continue;
                bool threatened = false;
                // A mage in no recorded area keeps the lowest rank. It can still be chosen as the
                // first candidate, but gives way to one with a higher rank.
                std::int64_t rank = std::numeric_limits<std::int64_t>::min();
                if (manager && e.object->mapBlock)
                    for (std::uint16_t id : manager->BlockAreas(e.object->mapBlock)) {
                        const TAiArea* area = manager->GetArea(id);
                        const TAiAreaRecord* record =
                            area && area->aiRecords[Player] ? AreaRecord(id) : nullptr;
                        if (!record)
                            continue;
                        if (record->HostilePresent.Count(kAiMaskAll) ||
                            record->HostileIncoming.Count(kAiMaskAll))
                            threatened = true;
                        rank = std::max<std::int64_t>(rank, record->Priority);
                    }
                if (threatened)
                    continue;
                // Testing for a missing mage first matters because mageRank starts at 0 and would
                // shut out negative ranks.
                if (!mage || rank > mageRank) {
                    mage = e.object;
                    mageRank = rank;
                }
            }
            if (!mage)
                return nullptr;
            std::int16_t fx = 0, fy = 0;
            TShortRect around{
                static_cast<std::int16_t>(mage->tileX - 6), static_cast<std::int16_t>(mage->tileY - 6),
                static_cast<std::int16_t>(mage->tileX + 6), static_cast<std::int16_t>(mage->tileY + 6)};
            // The free cell is sought before the cost is taken, so a crowded mage costs nothing. A
            // mage at (40, 30) searches from (34, 24) to (46, 36).
            if (!FindFreeCell(around, 1, 6, fx, fy, mage->tileX, mage->tileY, 0))
                return nullptr;
            SubtractCost(cost);
            if (!GiveUnitProgram(mage, MakeCastSpellProgram(spell, fx, fy, 0, Player), fx, fy, nullptr))
                return nullptr;
            return mage;
        }
        // At war, the producer that stands in the most threatened place.
        CWVisualObject* producer =
            (Level & kAiLevelWar) && producerClass != 0 ? FindNeediestBuilding(producerClass) : nullptr;
        // Reached outside war and also when the search for the neediest building found none; any
        // idle producer then serves.
        if (!producer)
            producer = FindIdleProducer(producerClass);
        if (!producer)
            return nullptr;
        // The producer's program goes in through GiveUnitProgram with the
        // programs' default priority (4000), as every order of the AI does.
        if (!GiveUnitProgram(producer, MakeCreateProgram(classId, kCmdCreate), producer->tileX,
                             producer->tileY, nullptr))
            return nullptr;
        // Paid after the producer has accepted the program, so a refused order leaves the stock as
        // it was.
        PayCost(cost);
        return producer;
    }
    case 2:
        return PlaceBuilding(classId, PackPoint(HomeX, HomeY), 1, 50);
    case 3: {
        const std::uint16_t producerClass =
            manager && classId < kAiProducerClasses ? manager->GetProducer(Player, classId) : 0;
        CWVisualObject* producer = FindIdleProducer(producerClass);
        // Technologies go to the first idle producer, without the preference for threatened places
        // that units get at war.
        if (!producer)
            return nullptr;
        if (!GiveUnitProgram(producer, MakeTechnologyProgram(classId), producer->tileX, producer->tileY,
                             nullptr))
            return nullptr;
        PayCost(cost);
        return producer;
    }
    default:
        return nullptr;
    }
}
