// What the object core, the units and the game session use of the computer
// players: whether the AI manager exists and which kingdoms it plays, and the
// combat value of an object that the AI weighs, with the report when an
// object's combat value changes, which of two targets an object had better
// take, the reaction of an attacked object and of its neighbours, and a
// computer player's own attack program for one of its units. The command
// executor also sets a kingdom's AI level, sums the AI's state hash into the
// synchronisation value and has the AI write its part of the
// desynchronisation log.
//
// The program installs the computer players' services at start-up; tests
// install a fake. Without them there is no AI manager, no
// kingdom is played by the computer, every combat value is 0, no target is
// ever better, nobody reacts to an attack and no computer player has an
// attack program of its own.
#pragma once

#include <cstdint>

class CWVisualObject;
struct TMapBlock;
struct TUnitMove;
struct TPathRequest;
struct TProgram;

class CAiServices {
public:
    CAiServices() = default;
    CAiServices(const CAiServices&) = delete;
    CAiServices& operator=(const CAiServices&) = delete;
    virtual ~CAiServices();

    // True while the AI manager exists.
    virtual bool HasAiManager();
    // True when the kingdom (0-11) has a computer player.
    virtual bool HasComputerPlayer(std::uint8_t kingdom);
    // The object's combat value for the AI.
    virtual std::int32_t GetCombatValue(const CWVisualObject& object);
    // Tells the AI manager that an object's combat value changed from
    // `oldValue`; asked only while the manager exists.
    virtual void OnCombatValueChange(CWVisualObject& object, std::int32_t oldValue);
    // The target selector of the AI: non-zero makes `candidate` the new best
    // target of the object in `param` (best is null until one was accepted);
    // a selector's stop flag comes along.
    virtual int PickBetterTarget(CWVisualObject* best, CWVisualObject* candidate, int* stop,
                                 std::uintptr_t param);
    // Forwards an event of an object (destroyed inside its holder, changed
    // kingdom, its holder gone) to every computer player; asked only while
    // the manager exists.
    virtual void OnUnitEvent(CWVisualObject& object);
    // The computer players' hook for buildings and other map objects: event
    // kAiEventKingdomChanged when the object has changed kingdom; asked only
    // while the manager exists.
    virtual void OnBuildingEvent(CWVisualObject& object, std::uint32_t event);
    // An object was killed by `killer` (null when unknown); asked only while
    // the manager exists.
    virtual void OnObjectKilled(CWVisualObject& victim, CWVisualObject* killer);
    // A kingdom (0-11) has researched a technology that changes combat
    // values; asked only while the manager exists.
    virtual void OnTechnologyResearched(std::uint8_t kingdom);

    // ---- Asked by the command executor ----

    // The 8-bit hash of the AI manager's state that every machine sums into
    // its synchronisation value; 0 without an AI manager.
    virtual std::uint8_t GetSyncHash();
    // Carries out an AI level word ("none", "eco", "war", "full") for a
    // kingdom (0-11); the word is zero-terminated. A word that names no
    // level is ignored.
    virtual void SetAiLevel(const char* word, std::uint8_t kingdom);
    // A typed chat line "AI [digit] word" of a game without network: 1 when
    // it was an AI command and was carried out, else 0 (by default).
    virtual int ChatSetAiLevel(const char* line);
    // Writes the AI's section of the desynchronisation log (areas, forces,
    // group and player AIs), line by line through SyncLogPrintf; asked only
    // while the manager exists.
    virtual void WriteSyncLog();

    // ---- Asked by the objects of kingdoms ----

    // Whether `unit` takes up `target` (an attacker, an intruder): 1 when it
    // now attacks it, else 0.
    virtual std::uint32_t ConsiderTarget(CWVisualObject& unit, CWVisualObject& target);
    // Makes `unit` attack `target` at once, keeping what a person's unit
    // was doing so that it goes on with it afterwards: 1 when it was handed
    // the attack, 0 when the caller is to start the attack itself (by
    // default).
    virtual std::uint32_t EngageTarget(CWVisualObject& unit, CWVisualObject& target);
    // The alarm around an attacked object: the objects around it, and its
    // kingdom's computer player, may take up the intruder. Answers what the
    // last step answered (a yes or no).
    virtual std::uint32_t ScanUnitSurroundings(CWVisualObject& object, CWVisualObject& intruder);
    // The program with which the computer player of `kingdom` has its unit
    // attack `target`; null when the kingdom has no computer player or the
    // player leaves the attack to the unit. The caller owns the program.
    virtual TProgram* MakeComputerAttackProgram(std::uint8_t kingdom, CWVisualObject& unit,
                                                CWVisualObject* target);
    // The target that the computer player of the unit's kingdom chooses for
    // it; null for none.
    virtual CWVisualObject* FindTargetForUnit(CWVisualObject& unit);
    // The computer player's own behaviour for an idle unit of its kingdom
    // that found no target (it may give the unit a program); answers the
    // step result, 0 when the unit goes on idling.
    virtual std::uint32_t RunUnitSubAi(CWVisualObject& unit);

    // ---- Notices of the units; asked only while the manager exists ----

    // A worker has taken up another program: its kingdom's computer player
    // files it anew (free, building, tending cows or gathering). Nothing by
    // default.
    virtual void OnPeonProgramChanged(CWVisualObject& peon);

    // A unit has been made on the map.
    virtual void OnUnitCreated(CWVisualObject& unit);
    // A unit has moved from one map block into another.
    virtual void OnUnitBlockChanged(CWVisualObject& unit, const TMapBlock* from, const TMapBlock* to);
    // A unit's move now heads for another map block (null: none); asked
    // before the unit's destination block changes.
    virtual void OnUnitDestination(CWVisualObject& unit, const TMapBlock* block);
    // The computer player of the unit's kingdom may change a path that was
    // found for the unit (a chain of move records from the "UNIT MOVES"
    // pool, which it may free or replace); nothing by default.
    virtual void AdjustUnitPath(CWVisualObject& unit, TUnitMove*& moves);
    // The computer player of the unit's kingdom looks at a path search made
    // for the unit (`found`: the request holds its path) for hostile walls
    // that stand in the way, and marks them as targets; nothing by default.
    virtual std::uint32_t MarkBlockingWalls(CWVisualObject& unit, const TPathRequest& request, bool found);

    // ---- Asked by the spells ----

    // The computer player's flight of one of its units from a cell (x, y)
    // that a spell is about to strike: 1 when the unit was given its flight
    // program, 0 when it cannot act (and by default).
    virtual std::uint32_t SetUnitMoveProgram(CWVisualObject& unit, std::int16_t x, std::int16_t y,
                                             std::uint32_t distance, std::uint32_t ms);
};

// Events of OnBuildingEvent.
constexpr std::uint32_t kAiEventKingdomChanged = 1;

// The installed services (defaults when none are installed).
CAiServices& GetAiServices();
// Installs `services` (not owned); null puts the defaults back.
void SetAiServices(CAiServices* services);
