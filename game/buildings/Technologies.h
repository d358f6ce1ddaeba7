// Technologies: object definitions whose class name begins with "te_". A
// researched technology changes its kingdom for the rest of the game: the
// bonus fields of the kingdom record, the kingdom's own copies of the object
// definitions (its block of the definition table) and its live objects.
//
// ApplyTechnology is called when a building finishes a "Technology" order,
// when the map's initial researches are applied at scenario load and by the
// chat cheat that grants a technology.
#pragma once

#include <cstdint>

// Carries out the technology of class `technologyClass` for `kingdom`
// (0-11): finds the kingdom's definition of it (nothing happens when there is
// none), marks it unavailable in all three race parts and counts the
// research in its done mark, applies the effect chosen by its class name
// (compared without regard to case; an unknown name has no effect), then
// takes the technology out of every missing-requirement list of the
// kingdom's definitions (a list that becomes empty is deleted). After the
// technologies that change combat values the AI manager, when it exists, is
// told; when the kingdom is the local player's and the first selected object
// belongs to it, the orders panel is rebuilt.
//
// `extra` is accepted for the callers' sake and changes nothing.
//
// Researching the same technology twice applies its effect twice.
void ApplyTechnology(std::uint32_t kingdom, std::uint16_t technologyClass, std::uint32_t extra = 0);
