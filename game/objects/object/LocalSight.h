// What the local player's fog of war keeps from the interface.
#pragma once

class CWVisualObject;

// Whether the fog of war keeps the object from the local player now: with
// the fog on, a unit, or a building of a kingdom other than 0, that is
// neither the local player's nor an ally's nor of a kingdom sharing its
// vision with the player, and stands outside the local sight (`IsFogged`).
// The pointer, the hint line and a click must not find such an object.
bool IsOutOfLocalSight(CWVisualObject& object);

// While one of these lives, the object queries of the position hash (the
// objects at a cell, at a point, in an area) leave out what the fog keeps
// from the local player: the interface asks them what the pointer is over,
// and finds there only what the player can see. Nothing of the game state
// asks while one lives.
class CLocalSightQueries {
public:
    CLocalSightQueries();
    ~CLocalSightQueries();
    CLocalSightQueries(const CLocalSightQueries&) = delete;
    CLocalSightQueries& operator=(const CLocalSightQueries&) = delete;

    static bool IsOn();

private:
    bool m_was;
};
