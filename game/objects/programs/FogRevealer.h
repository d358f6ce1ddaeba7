// CWFogRevealer (kind 77): an object with sight that uncovers the map around
// it for its kingdom for a fixed time, then destroys itself. Spells and
// scenario actions make it to show a place for a while.
#pragma once

#include "compat/WinTypes.h"
#include "gamedata/mapfile/ObjCreateData.h"
#include "game/objects/object/VisualObject.h"

#include <cstdint>

constexpr std::uint16_t kKindFogRevealer = 77;
// The message that ends the revealer's life.
constexpr std::uint16_t kMsgFogRevealerEnd = 16406;
// The lifetime of a record that gives none.
constexpr std::uint32_t kFogRevealerDefaultLifetime = 4000;
constexpr std::uint8_t kFogRevealerMaxRadius = 31;

// The create record of a fog revealer: the base record, then its lifetime,
// its sight radius and the byte that its makers put after the radius.
#pragma pack(push, 1)
struct tagFogRevealerCreateData : tagObjCreateData {
    DWORD lifetime;   // 56: ms, 0 = kFogRevealerDefaultLifetime
    BYTE sightRadius; // 60: 1-31, else the record's sight stays
    BYTE afterRadius; // 61: not read by the revealer
};
#pragma pack(pop)
static_assert(sizeof(tagFogRevealerCreateData) == 62);

// Fills a fog revealer's record for a kingdom at a cell: the base record of
// class 77, then the three fields, and the record's length.
void MakeFogRevealerCreateData(tagFogRevealerCreateData& record, std::int16_t x, std::int16_t y,
                               std::uint8_t kingdom, std::uint32_t lifetime, std::uint8_t sightRadius,
                               std::uint8_t afterRadius);

class CWFogRevealer : public CWVisualObject {
public:
    // Drawn at depth 200; has sight (kObjHasSight).
    CWFogRevealer();

    // The root's Init, then the lifetime and the sight radius of the record;
    // message 16406 comes after the lifetime. A record shorter than the
    // revealer's fields counts as giving neither.
    std::uint32_t Init(tagObjCreateData* createData) override;
    // Message 16406 destroys the revealer; every other message goes to the
    // root.
    std::uint32_t OnMessage(TCmdThread* thread) override;
};
