// The fixed query answers of the unit classes: which kinds are infantry,
// magical, mounted, not living, animals, how much a ship carries on a trade
// trip, and so on. Each unit class answers the ids its kind has in this table
// and hands every other id to its base class, so the table is the one place
// that says what a kind is. The picture a kind shows when it comes into the
// world (summoned, raised) is kept here too.
#pragma once

#include <cstdint>

// The answer of `kind` to query `id` when its class answers that id itself:
// true with `answer` set; false when the kind hands the id on to its base.
bool FindUnitQueryAnswer(std::uint16_t kind, std::uint32_t id, std::uintptr_t& answer);

// The draw definition a kind shows when it comes into the world ("spawn",
// "skeleton_rise"); null for a kind that shows none.
const char* GetUnitBirthAnimation(std::uint16_t kind);

// A unit class whose table answers come first: the base of the unit classes
// whose query adds nothing but the kind's fixed answers.
template <std::uint16_t Kind, class Base> class TTableUnit : public Base {
public:
    static constexpr std::uint16_t kKind = Kind;

    std::uintptr_t Query(std::uint32_t id, std::uintptr_t argument) override {
        std::uintptr_t answer = 0;
        if (FindUnitQueryAnswer(Kind, id, answer))
            return answer;
        return Base::Query(id, argument);
    }
};
