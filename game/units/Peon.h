// CWPeon (kind 1): the worker. It builds and repairs, chops trees, tends
// fields, mines deposits, milks cows, delivers what it carries to a castle or
// depot, bribes enemy units, turns itself into a jihad warrior and carries
// the capture flag. For each command id of its work programs it has a start
// check (ExecuteStep) and a work step (OnMessage, message 16384).
//
// Save record, after the gatherer's: the carry picture's name (zero-ended, a
// single zero for none), the program kind shown as its job (u16), the kept
// program (u32 id of a saved program, type 5; 0 none), the work target's
// rectangle (4 x i16), the work target (u16), the selection stamp (u32), the
// flag mark (u16) and the last work stroke's time (u32).
//
// Chunk 'peon': the tag, the capture flag (u32 id of a saved object, type
// 10; 0 none) and the name of the third attack picture (zero-ended).
#pragma once

#include "game/objects/programs/Program.h"
#include "game/units/Gatherer.h"

#include <cstdint>

class CSaveReader;
class CSaveWriter;
struct TProgram;
struct tagDrawDef;

constexpr std::uint16_t kKindPeon = 1;
// The kind of the unit a worker turns into.
constexpr std::uint16_t kKindJihadWarrior = 33;
// What a milker takes from a cow per stroke.
constexpr std::uint16_t kMilkPerStroke = 3;
// Strokes before a tree or a deposit gives its load.
constexpr std::uint32_t kWorkStrokes = 6;
// The bribe price: (level + this) x kBribePricePerLevel gold.
constexpr std::uint32_t kBribeBaseLevel = 20;
constexpr std::uint32_t kBribePricePerLevel = 10;
// Carried types that exist only for the picture: both are stored as food.
constexpr std::uint8_t kCarryMilk = 4;
constexpr std::uint8_t kCarryMeat = 5;
// The third attack picture of the race that has one.
constexpr char kPeonAttack3Name[] = "a_peon_attack3";

// What a worker asks of the cow it milks; the default asks the cow itself
// (AcceptCowMilker, EndCowMilking), tests install their own.
class CMilkingServices {
public:
    virtual ~CMilkingServices();
    // Whether the cow takes the worker as its milker now.
    virtual bool AcceptMilker(CWVisualObject& cow, CWVisualObject& peon);
    // The milking has ended.
    virtual void EndMilking(CWVisualObject& cow);
};
CMilkingServices& GetMilkingServices();
// Installs `services` (not owned); null puts the default back.
void SetMilkingServices(CMilkingServices* services);

class CWPeon : public CWGatherer {
public:
    CWPeon();
    ~CWPeon() override;

    // The work step of the current command on message 16384 (see the step
    // functions); every other message as the gatherer.
    std::uint32_t OnMessage(TCmdThread* thread) override;
    // 10011 answers 1; 10019 0 unless the race is 3; the rest as the
    // gatherer.
    std::uintptr_t Query(std::uint32_t id, std::uintptr_t argument) override;
    // A record cut short, or holding a kept program id that names no saved
    // program, is refused and nothing of the peon's part is kept.
    std::uint32_t Load(CSaveReader& reader) override;
    std::uint32_t Save(CSaveWriter& writer) const override;
    std::uint32_t IsAnimating() override;
    // The capture flag's picture follows a peon that carries the flag.
    void SetPixelPosition(std::int16_t x, std::int16_t y) override;
    // While something is carried, the walk picture (null or the walk
    // picture itself) becomes the carry picture; the frame is kept inside
    // the carry picture's grid.
    void SetDrawDef(tagDrawDef* drawDef, std::int32_t mode, std::int32_t level, std::int32_t colour) override;
    // "build" orders: the cost of the named class for the peon's race.
    std::uint32_t GetObjectCost(const tagOrderDef* order, std::uint32_t costs[5]) override;
    // The unit's name, else the job name of the current program kind.
    const char* GetDisplayName() override;
    // The command start checks (see Peon.cpp); others as the gatherer.
    std::int32_t ExecuteStep() override;
    // After "Dig" the field is let go; after "Milk a cow" the cow hears of
    // it and a load of food shows as milk.
    std::uint32_t LeaveStep() override;
    // The job of the new program; the AI hears of the change.
    void OnProgramChanged() override;
    void UsePower(tagOrderDef* order) override;
    // A computer player's peon sent to attack a building that may be
    // captured captures it instead; other orders as the unit.
    TProgram* MakeOrderProgram(std::uint32_t pixelPoint, TObjectHandle target,
                               std::uint16_t programKind) override;
    std::uint32_t GetDefaultAction(std::uint32_t pixelPoint, std::uint16_t& action,
                                   TObjectHandle& target) override;
    void OnIdleScan() override;
    TProgram* MakeDefaultProgram(std::uint32_t delay) override;
    // Taken into a holder: remembers whether it was selected.
    std::int32_t OnEnterHolder(CWVisualObject* holder) override;
    // Put out: selected again when the selection did not change meanwhile.
    std::int32_t OnLeaveHolder(CWVisualObject* holder) override;
    // Fights back, or runs from, an attacker while it works or idles.
    std::uint32_t TakeDamage(std::uint16_t damageKind, std::uint16_t amount, TObjectHandle attacker) override;
    std::uint32_t GetAttackDuration() override;
    void PlayAttackAnimation() override;
    void DumpDebugInfo() override;
    std::uint32_t GetSyncChecksum() override;
    // The flag mark follows the carrier's contents.
    std::uint32_t TakeInside(CWVisualObject* object) override;
    std::uint32_t PutOutside(CWVisualObject* object, std::int16_t x, std::int16_t y,
                             std::int16_t radius) override;
    // Without a name, a milk or meat load drops as "item_milk" or
    // "item_meat".
    void DropCarriedResource(const char* name) override;
    // A resource bundle handed over: the load it holds (types 0-5).
    std::uint32_t SetCarriedResource(std::uint8_t type, std::uint16_t amount, std::uint32_t show) override;
    // Type 255 clears the load; a type above 3 is stored as food and shows
    // its own carry picture.
    void SetCarry(std::uint8_t type, std::uint32_t amount, std::uint32_t replace) override;

    // ---- Its own operations ----

    // Whether the peon's cell lies in the target's rectangle (grown by one
    // cell for a ship).
    virtual bool IsNextTo(CWVisualObject& target);

    // The carry picture of a type (0-5) for a race; null for none.
    static tagDrawDef* FindCarryPicture(std::uint8_t race, std::uint8_t type);

    // ---- Fields, after the gatherer's ----
    tagDrawDef* carryPicture = nullptr;         // replaces walking and standing
    std::uint16_t jobKind = kProgIdle;          // the program kind of the job
    TProgram* keptProgram = nullptr;            // interrupted when the peon fell idle
    TShortRect targetRect{0, 0, 0, 0};          // the work target's cells
    TObjectHandle targetHandle = 0;             // the work target
    std::uint32_t selectionStamp = 0xFFFFFFFFu; // see OnEnterHolder
    std::uint16_t hasFlag = 0;                  // carries the capture flag

private:
    // The work steps: a result 1-4, or 0 with `delay` set.
    std::uint16_t DoBuild(TCmdThread& thread, std::uint32_t& delay, bool repair);
    std::uint16_t DoChop(TCmdThread& thread, std::uint32_t& delay);
    std::uint16_t DoDig(TCmdThread& thread, std::uint32_t& delay);
    std::uint16_t DoMine(TCmdThread& thread, std::uint32_t& delay);
    std::uint16_t DoMilk(TCmdThread& thread, std::uint32_t& delay);
    std::uint16_t AiFarBuildStep();
    std::uint16_t BecomeJihadWarrior();
    std::uint16_t DeliverStep();
    std::uint16_t BribeStep();
    std::uint16_t AttachToFieldStep(bool attach);
    // The start checks of Build/Repair, Chop, Dig, Mine, Milk and the
    // searches.
    std::int32_t BeginBuild(bool repair);
    std::int32_t BeginChop();
    std::int32_t BeginDig();
    std::int32_t BeginMine();
    std::int32_t BeginMilk();
    std::int32_t BeginSearch(std::uint16_t id);
    // The target of the running command, null when gone or dying.
    CWVisualObject* CommandTarget() const;
    // Takes a work picture (full loop) unless it shows already.
    void ShowWork(tagDrawDef* picture);
    // Moves the flag's picture over the peon.
    void MoveFlag();
    // The repair points of one stroke on `target` (at least 2; 5 on a unit).
    std::uint32_t RepairPoints(const CWVisualObject& target) const;
    // The time of the last stroke (ms of game time).
    std::uint32_t m_lastStroke = 0;
};

// The tree cell of a chop rectangle: the cell right and below its top-left
// corner, or the corner itself when the rectangle is one cell wide or high.
TShortPoint GetChopCell(const TShortRect& rect);
// Whether a tree stands at a cell: its tree index above the map's threshold
// and the felled bit clear. False outside the map.
bool IsStandingTree(std::int32_t x, std::int32_t y);
// Takes one wood from the tree of a cell; the last one fells it (the cell's
// felled bit is set). Answers the wood left.
std::uint8_t ChopTree(std::int32_t x, std::int32_t y);

// The draw definition of the third attack picture, looked up at game-data
// load; null when it does not exist.
void LoadPeonGraphics();
tagDrawDef* GetPeonAttack3();

// Chunk 'peon'.
int SavePeons(CSaveWriter& writer);
// Another tag answers kLoadWrongTag (the tag is consumed); a chunk cut short,
// a flag id that names no capture flag, answers kLoadFailed and keeps the
// current state.
int LoadPeons(CSaveReader& reader);
// Forgets the third attack picture (the end of a game).
void ResetPeons();

// Makes the worker for kind 1; null for every other kind.
CWVisualObject* ConstructPeon(std::uint16_t kind);
