// CWTreeselection (kind 102): the selectable object that stands for a tree
// cell while the player has the tree selected. It shows how much wood the
// tree has left, follows it while it is cut, and goes away when the tree is
// felled or the selection moves on. It exists on the local player's machine
// only and changes nothing of the game.
#pragma once

#include "game/objects/object/VisualObject.h"

#include <cstdint>

constexpr std::uint16_t kKindTreeSelection = 102;

// The tree selection's messages.
constexpr std::uint16_t kMsgTreeCheck = 8708;   // look at the tree again
constexpr std::uint16_t kMsgTreeDestroy = 8707; // the selection is gone: go
// How often the tree is looked at, and the delay of the destruction after the
// object was deselected (ms).
constexpr std::uint32_t kTreeCheckPeriod = 100;
constexpr std::uint32_t kTreeDestroyDelay = 1;

class CWTreeselection : public CWVisualObject {
public:
    // Selectable, with no wood yet.
    CWTreeselection();

    // After the root's Init: takes the wood of the tree at its cell, starts
    // looking at the tree every 100 ms and gives its draw state the
    // selection look.
    std::uint32_t Init(tagObjCreateData* createData) override;
    // 8708: while the tree stands, 100 (look again), telling the interface
    // when its wood changed; once it is felled or has no wood left, the
    // selection is cleared and 0. 8707 destroys the object. The blink (8200)
    // is the root's, and the object goes when it ends. The object is gone
    // when 8707 or the end of the blink answer 0.
    std::uint32_t OnMessage(TCmdThread* thread) override;
    // 10002 fills the information record: the wood as health (x 10, of 100)
    // and the label "tree". Everything else is the root's.
    std::uintptr_t Query(std::uint32_t id, std::uintptr_t argument) override;
    // Clearing the selected flag of a selected object has it destroyed 1 ms
    // later.
    void ClearFlags(std::uint32_t mask) override;
    // The icon definition "tree".
    tagIconDef* GetIcon() const override;

    std::uint8_t GetTreeAmount() const { return m_treeAmount; }

private:
    // Has the object destroyed 1 ms from now, unless it is already going.
    void PostDestroy();

    std::uint8_t m_treeAmount = 0;
};
