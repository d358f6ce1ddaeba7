// Missiles: the short-lived map objects that fly from a launcher to a target
// point and deliver their damage there (arrows, rocket arrows, cannon balls,
// ballista bolts, flame bolts, flame balls, freeze bolts and the drops of the
// fire rain).
//
// A launcher fills a missile creation record with one of the makers below and
// asks the factory for an object of the missile's kind:
//
//     tagArrowCreateData record;
//     MakeArrowData(record, sx, sy, tx, ty, 500, launcher->handle, "arrow");
//     CreateObject(kKindArrow, &record, 0);
//
// The records live only in memory while the object is made (they are never
// stored or sent), so the names and definitions they carry are pointers. The
// record's size word holds the record size the missile classes expect of
// their kind; Init refuses a record whose size word is smaller.
#pragma once

#include "compat/WinTypes.h"
#include "gamedata/mapfile/ObjCreateData.h"
#include "game/objects/object/VisualObject.h"

#include <cstdint>
#include <vector>

struct tagDrawDef;

// The factory kinds of the missiles.
constexpr std::uint16_t kKindArrow = 74;
constexpr std::uint16_t kKindCannon = 96;
constexpr std::uint16_t kKindFireRain = 98;
constexpr std::uint16_t kKindBolt = 120;
constexpr std::uint16_t kKindFlameBolt = 121;
constexpr std::uint16_t kKindFreezeBolt = 124;
constexpr std::uint16_t kKindFlameBall = 132;
constexpr std::uint16_t kKindRocketArrow = 134;

// The size words of the records.
constexpr WORD kMissileDataSize = 68;
constexpr WORD kArrowDataSize = 74;
constexpr WORD kRocketArrowDataSize = 88;
constexpr WORD kCannonDataSize = 96;
constexpr WORD kBoltDataSize = 88;
constexpr WORD kFlameBoltDataSize = 80;
constexpr WORD kFlameBallDataSize = 88;
constexpr WORD kFreezeBoltDataSize = 88;

// The fixed speeds and step periods of the makers (speeds in pixels per
// second, periods in ms between two flight steps).
constexpr WORD kArrowPeriod = 75;
constexpr WORD kRocketArrowSpeed = 400;
constexpr WORD kRocketArrowPeriod = 35;
constexpr WORD kCannonSpeed = 100;
constexpr WORD kCannonPeriod = 5;
constexpr WORD kBoltSpeed = 100;
constexpr WORD kBoltPeriod = 5;
constexpr WORD kFlameBallPeriod = 40;
constexpr WORD kFireRainSpeed = 400;
constexpr WORD kFireRainPeriod = 30;
// How far above its target a freeze bolt starts, in pixels.
constexpr std::int16_t kFreezeBoltDrop = 500;

// Every missile's record: the base record (class "animation", tile of the
// source point, kingdom 0, race 0, handle none), then the flight line and
// its pace.
struct tagMissileCreateData : tagObjCreateData {
    std::int16_t sourceX = 0; // 56: pixels
    std::int16_t sourceY = 0;
    std::int16_t targetX = 0; // 60: pixels
    std::int16_t targetY = 0;
    WORD speed = 0;  // 64: pixels per second
    WORD period = 0; // 66: ms between two flight steps
};

struct tagArrowCreateData : tagMissileCreateData {
    WORD launcher = 0;           // handle of the launcher
    const char* image = nullptr; // draw definition of the arrow's picture
};

// The maker fills the launcher; the caller fills the rest.
struct tagRocketArrowCreateData : tagMissileCreateData {
    WORD launcher = 0;
    const char* image = nullptr;
    tagDrawDef* trail = nullptr; // animation left behind, none when null
    WORD directDamage = 0;       // to the objects whose cells the target point lies in
    WORD splashDamage = 0;       // to the others within 2 cells
    BYTE sightRange = 0;         // cells; carried for the launcher, unused by the missile
    DWORD trailInterval = 0;     // ms between two trail animations
};

// The maker fills the launcher; the caller fills the rest.
struct tagCannonCreateData : tagMissileCreateData {
    WORD launcher = 0;
    const char* ballImage = nullptr; // the ball, drawn by the companion at its height
    const char* image = nullptr;     // the missile's own picture on the ground (the shadow)
    tagDrawDef* trail = nullptr;
    std::int16_t arc = 0; // twice the height at half way
    WORD startHeight = 0; // height at launch, pixels
    WORD directDamage = 0;
    WORD splashDamage = 0;
    BYTE sightRange = 0; // cells; carried for the launcher, unused by the missile
    DWORD trailInterval = 0;
};

// The maker fills the launcher; the caller fills the rest.
struct tagBoltCreateData : tagMissileCreateData {
    WORD launcher = 0;
    const char* boltImage = nullptr; // the bolt, drawn by the companion at its height
    const char* image = nullptr;     // the missile's own picture on the ground
    std::int16_t arc = 0;
    WORD startHeight = 0;
    WORD damage = 0;
};

// The draw mode and its level are given to the picture when it is opened.
struct tagFlameBoltCreateData : tagMissileCreateData {
    WORD launcher = 0;
    const char* image = nullptr;
    BYTE drawMode = 0;
    DWORD drawLevel = 0;
};

struct tagFlameBallCreateData : tagMissileCreateData {
    WORD launcher = 0;
    const char* image = nullptr;
    tagDrawDef* trail = nullptr;
    BYTE drawMode = 0;
    DWORD drawLevel = 0;
    DWORD trailInterval = 0;
};

struct tagFreezeBoltCreateData : tagFlameBallCreateData {};

// Fills the common part of a missile record (every byte of the base record
// that it does not name is 0) and sets the size word to 68. The kind makers
// call it first; the fire-rain drop uses it as it stands (speed 400, period
// 30).
void MakeMissileData(tagMissileCreateData& record, std::int16_t sourceX, std::int16_t sourceY,
                     std::int16_t targetX, std::int16_t targetY, WORD speed, WORD period);

// Arrow: the caller's speed (500 or 600), period 75, size 74.
void MakeArrowData(tagArrowCreateData& record, std::int16_t sourceX, std::int16_t sourceY,
                   std::int16_t targetX, std::int16_t targetY, WORD speed, WORD launcher, const char* image);
// Rocket arrow: speed 400, period 35, size 88; the caller fills the image,
// trail, damages, sight range and trail interval.
void MakeRocketArrowData(tagRocketArrowCreateData& record, std::int16_t sourceX, std::int16_t sourceY,
                         std::int16_t targetX, std::int16_t targetY, WORD launcher);
// Cannon ball: speed 100, period 5, size 96; the caller fills the images,
// trail, arc, start height, damages, sight range and trail interval.
void MakeCannonData(tagCannonCreateData& record, std::int16_t sourceX, std::int16_t sourceY,
                    std::int16_t targetX, std::int16_t targetY, WORD launcher);
// Ballista bolt: speed 100, period 5, size 88; the caller fills the images,
// arc, start height and damage.
void MakeBoltData(tagBoltCreateData& record, std::int16_t sourceX, std::int16_t sourceY, std::int16_t targetX,
                  std::int16_t targetY, WORD launcher);
// Flame bolt: `pace` is written as both speed and period (the launchers then
// set the period to 50), size 80.
void MakeFlameBoltData(tagFlameBoltCreateData& record, std::int16_t sourceX, std::int16_t sourceY,
                       std::int16_t targetX, std::int16_t targetY, WORD pace, WORD launcher,
                       const char* image, BYTE drawMode, DWORD drawLevel);
// Flame ball: the caller's speed, period 40, size 88.
void MakeFlameBallData(tagFlameBallCreateData& record, std::int16_t sourceX, std::int16_t sourceY,
                       std::int16_t targetX, std::int16_t targetY, WORD speed, WORD launcher,
                       const char* image, tagDrawDef* trail, BYTE drawMode, DWORD drawLevel,
                       DWORD trailInterval);
// Freeze bolt: falls onto its target from 500 pixels above it (the start's y
// is clamped at 0); `pace` is written as both speed and period (the launcher
// then sets the period to 50), size 88.
void MakeFreezeBoltData(tagFreezeBoltCreateData& record, std::int16_t targetX, std::int16_t targetY,
                        WORD pace, WORD launcher, const char* image, tagDrawDef* trail, BYTE drawMode,
                        DWORD drawLevel, DWORD trailInterval);

// ---- The missile classes ----
//
// CWMissile flies on a straight line from its source point to its target
// point at a constant speed, moved by the shared tick source of its step
// period (message 16386), and calls OnArrive once its flight time is over or
// its line leaves the map. The base arrival destroys the missile; the kinds
// deliver their damage first. A missile that destroys itself inside its own
// handler answers 0 and is not touched again.

class CWAnimation;
class ObjList;

// The flight step, delivered by the tick source.
constexpr std::uint16_t kMsgMissileStep = 16386;
// The picture's animation step of the flame bolt, flame ball and freeze bolt.
constexpr std::uint16_t kMsgMissileAnimation = 8710;
// The image-order word that the arrow, the flame bolt, the flame ball, the
// freeze bolt and the fire-rain drop start with.
constexpr std::int16_t kMissileDepth = 200;
// How long an arrow or a flame bolt that found nothing flies on, in ms.
constexpr std::uint32_t kMissileOvershoot = 500;

// The direction frame (0-23) of a flight line from its differences, the
// same on every machine.
std::int32_t GetMissileDirectionFrame(std::int32_t dx, std::int32_t dy);
// The whole-degree heading and the velocity (truncated) of a flight line at
// a speed, the same on every machine.
void GetMissileHeading(std::int32_t dx, std::int32_t dy, std::uint32_t speed, std::int16_t& heading,
                       std::int16_t& velocityX, std::int16_t& velocityY);

// Makes an object of a missile kind (null for another kind or when memory is
// short); the unit services' ConstructObject calls it.
CWVisualObject* ConstructMissile(std::uint16_t kind);

class CWMissile : public CWVisualObject {
public:
    CWMissile() = default;

    // The root's Init, then the flight line of the record (a
    // tagMissileCreateData whose size word is at least 68): heading,
    // velocity, flight time, the fog state at launch, the pixel position and
    // the subscription to the step period's tick source. 1 on failure.
    std::uint32_t Init(tagObjCreateData* createData) override;
    // Leaves the tick source (unless the missile is flagged not on the map),
    // then the root's Done.
    void Done() override;
    // The flight step (message 16386); other messages answer the step period.
    std::uint32_t OnMessage(TCmdThread* thread) override;
    std::uint32_t Load(CSaveReader& reader) override;
    std::uint32_t Save(CSaveWriter& writer) const override;
    // The picture at the pixel position less its hot spot and the view.
    void Draw(CDC* surface, std::int32_t viewX, std::int32_t viewY) override;

    // 172: a flight step at time t has moved the missile; nothing here.
    virtual void OnFlightStep(std::uint32_t time);
    // 173: the flight is over. The base destroys the missile and answers 0.
    virtual std::uint32_t OnArrive();

    // The time at which the flight ends.
    std::uint32_t GetArrivalTime() const { return startTime + flightDuration; }

    // ---- Fields ----
    std::uint16_t speed = 0;  // pixels per second
    std::uint16_t period = 0; // ms between two flight steps
    std::int16_t targetX = 0;
    std::int16_t targetY = 0;
    std::int16_t sourceX = 0;
    std::int16_t sourceY = 0;
    std::int16_t velocityX = 0; // pixels per second
    std::int16_t velocityY = 0;
    std::uint32_t startTime = 0;      // tick time at launch
    std::uint32_t flightDuration = 0; // ms
    std::int16_t heading = 0;         // whole degrees

protected:
    // Opens the picture from a draw definition name with a draw mode.
    void SetImage(const char* name, std::int32_t mode, std::int32_t level, std::int32_t colour);
    // The target's cell.
    TShortPoint TargetCell() const;
    // True when the target's cell lies on the map.
    bool TargetOnMap() const;
    // True when the target's cell is water (not a shore).
    bool TargetOnWater() const;
    // Creates an animation of a draw definition at a pixel point; null when
    // it cannot be made.
    static CWAnimation* MakeAnimation(tagDrawDef* def, std::int16_t x, std::int16_t y, std::int16_t depth,
                                      std::uint32_t loops, std::uint32_t linger, std::uint8_t destroyAtEnd,
                                      std::uint8_t axis, std::uint8_t drawMode, std::uint8_t drawLevel);
    // The impact animation by name at the target point.
    void ShowImpact(const char* name, std::uint32_t linger = 0);
    // Plays a sound of the missile's at a volume.
    void PlaySound(const char* name, std::uint32_t volume);
    // Posts the picture's animation message after 1000 / its frames per
    // second ms; false when the rate is 0 (nothing is posted).
    bool StartImageAnimation();
    // The step of that animation: 1000 / the rate, 0 when there is none.
    std::uint32_t ImageAnimationPeriod() const;
};

// The arrow and the flame bolt: locked on what stood at the target's cell.
class CWArrow : public CWMissile {
public:
    CWArrow();
    std::uint32_t Init(tagObjCreateData* createData) override;
    std::uint32_t Load(CSaveReader& reader) override;
    std::uint32_t Save(CSaveWriter& writer) const override;
    std::uint32_t OnArrive() override;

    TObjectHandle launcher = 0;
    TObjectHandle lockedTarget = 0;
    std::uint32_t missed = 0;

protected:
    // Locks the target and takes the launcher's attack value.
    void LockTarget();
    // The struck object, or null after the overshoot has started (the caller
    // returns the step period) or the missile has been destroyed (answered
    // through `destroyed`).
    CWVisualObject* FindStruck(bool& destroyed);
};

class CWFlameBolt : public CWArrow {
public:
    CWFlameBolt() = default;
    std::uint32_t Init(tagObjCreateData* createData) override;
    std::uint32_t OnMessage(TCmdThread* thread) override;
    std::uint32_t Load(CSaveReader& reader) override;
    std::uint32_t Save(CSaveWriter& writer) const override;
    std::uint32_t OnArrive() override;

    std::uint32_t animationPeriod = 0;
};

// The rocket arrow and the cannon ball explode at their target.
class CWRocketArrow : public CWMissile {
public:
    CWRocketArrow() = default;
    std::uint32_t Init(tagObjCreateData* createData) override;
    std::uint32_t Load(CSaveReader& reader) override;
    std::uint32_t Save(CSaveWriter& writer) const override;
    void OnFlightStep(std::uint32_t time) override;
    std::uint32_t OnArrive() override;

    TObjectHandle launcher = 0;
    tagDrawDef* trail = nullptr;
    std::uint16_t directDamage = 0;
    std::uint16_t splashDamage = 0;
    std::uint32_t trailInterval = 0;
    std::uint32_t lastTrailTime = 0;
};

// The cannon ball and the ballista bolt fly along a height arc; a companion
// animation draws the ball at its height while the missile's own picture is
// its shadow on the ground.
class CWArcMissile : public CWMissile {
public:
    // Destroys the companion while a game runs, then the missile's Done.
    void Done() override;
    // The root's Occupy; the companion follows to the missile's cell.
    void Occupy() override;
    // The companion's fog test; without one, the root's.
    bool IsFogged() override;
    // No picture while fogged.
    CDefImage* GetDrawState() const override;

    // The height at a distance flown.
    std::int16_t ArcHeight(std::int32_t distance) const;

    TObjectHandle launcher = 0;
    CWAnimation* companion = nullptr;
    std::uint16_t distanceFlown = 0;
    double arcA = 0;
    double arcB = 0;
    double arcC = 0;

protected:
    // Sets the arc and the missile's own picture and creates the companion
    // (none when its picture is unknown or it cannot be made).
    void Launch(const char* ballImage, const char* image, std::int16_t arc, std::uint16_t startHeight);
    // Moves the companion to the arc's height over the current point.
    void MoveCompanion();
    // Shows the impact of an explosion kind.
    void ShowExplosion(std::uint32_t kind, bool smallHoleOnHit);
    // Reads and remaps the saved companion reference; false for a bad one.
    bool LoadCompanion(CSaveReader& reader, std::uint32_t id);

    // The arc's place in the save record: the distance flown and the three
    // coefficients.
    struct TArc {
        std::uint16_t distanceFlown = 0;
        double a = 0;
        double b = 0;
        double c = 0;
    };
    void SaveArc(CSaveWriter& writer) const;
    static TArc ReadArc(CSaveReader& reader);
    void TakeArc(const TArc& arc);
};

class CWCannon : public CWArcMissile {
public:
    CWCannon() = default;
    std::uint32_t Init(tagObjCreateData* createData) override;
    std::uint32_t Load(CSaveReader& reader) override;
    std::uint32_t Save(CSaveWriter& writer) const override;
    void OnFlightStep(std::uint32_t time) override;
    std::uint32_t OnArrive() override;

    tagDrawDef* trail = nullptr;
    std::uint16_t directDamage = 0;
    std::uint16_t splashDamage = 0;
    std::uint32_t trailInterval = 0;
    std::uint32_t lastTrailTime = 0;
};

class CWBolt : public CWArcMissile {
public:
    CWBolt() = default;
    std::uint32_t Init(tagObjCreateData* createData) override;
    std::uint32_t Load(CSaveReader& reader) override;
    std::uint32_t Save(CSaveWriter& writer) const override;
    void OnFlightStep(std::uint32_t time) override;
    std::uint32_t OnArrive() override;

    std::uint16_t damage = 0;
    std::uint32_t reserved = 0;
};

// The flame ball burns what it passes; the freeze bolt freezes what stands
// around its target. Both animate their picture and leave a trail.
class CWFlameBall : public CWMissile {
public:
    CWFlameBall();
    std::uint32_t Init(tagObjCreateData* createData) override;
    std::uint32_t OnMessage(TCmdThread* thread) override;
    std::uint32_t Load(CSaveReader& reader) override;
    std::uint32_t Save(CSaveWriter& writer) const override;
    void OnFlightStep(std::uint32_t time) override;

    TObjectHandle launcher = 0;
    std::uint32_t animationPeriod = 0;
    std::uint32_t trailInterval = 0;
    std::uint32_t lastTrailTime = 0;
    tagDrawDef* trail = nullptr;
    std::int16_t lastTileX = 0;
    std::int16_t lastTileY = 0;
    std::uint8_t cellsEntered = 0;
    std::uint8_t launcherKingdom = 0;
};

class CWFreezeBolt : public CWMissile {
public:
    CWFreezeBolt();
    std::uint32_t Init(tagObjCreateData* createData) override;
    std::uint32_t OnMessage(TCmdThread* thread) override;
    std::uint32_t Load(CSaveReader& reader) override;
    std::uint32_t Save(CSaveWriter& writer) const override;
    void OnFlightStep(std::uint32_t time) override;
    std::uint32_t OnArrive() override;
    // The target's cell, where the bolt strikes.
    void GetPosition(std::int16_t& x, std::int16_t& y) const override;

    TObjectHandle launcher = 0;
    std::uint32_t animationPeriod = 0;
    std::uint32_t trailInterval = 0;
    std::uint32_t lastTrailTime = 0;
    tagDrawDef* trail = nullptr;
};

// A drop of the fire rain.
class CWFireRain : public CWMissile {
public:
    CWFireRain();
    std::uint32_t Init(tagObjCreateData* createData) override;
    std::uint32_t OnMessage(TCmdThread* thread) override;
    std::uint32_t Load(CSaveReader& reader) override;
    std::uint32_t Save(CSaveWriter& writer) const override;
    std::uint32_t OnArrive() override;

    std::uint32_t frameTime = 0; // saved; not read
};

// A draw definition's name in a missile's saved record: the name and its
// zero, a single zero without a definition.
void WriteSaveDrawDefName(CSaveWriter& writer, const tagDrawDef* def);
// Reads such a name (blanks and control characters around it are dropped)
// and looks it up; an unknown name gives null. False when the record ends
// before the zero.
bool ReadSaveDrawDefName(CSaveReader& reader, tagDrawDef*& def);

// The handles of the objects of a query list, which is deleted. A missile
// takes them before it damages any: damage may destroy objects, so each is
// looked up again by its handle when its turn comes.
std::vector<TObjectHandle> TakeListHandles(ObjList* list);
