// Chat lines and the texts of cheat commands: the bytes, cut at their first
// zero, are parsed as a typed line in a game without network and in a
// network game with and without AI commands, and carried out as the text of
// every cheat code without a world (a cheat from another machine arrives
// with any text). What the parser takes stays within its fields.
#include "fuzz/FuzzSupport.h"
#include "game/ui/ingame/ChatCommands.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string line = text.substr(0, text.find('\0'));

    TChatContext context;
    context.localKingdom = 1;
    context.kingdomNames[1] = "Ann";
    context.kingdomNames[2] = "Bo";
    context.kingdomNames[3] = "Bob";
    for (int variant = 0; variant < 3; ++variant) {
        context.network = variant != 0;
        context.aiCommands = variant == 2;
        const TChatCommand c = ParseChatCommand(line.c_str(), context);
        if (c.action == EChatAction::kCheat &&
            (c.text.size() > kCheatArgumentMax || c.repeat < 1 || c.repeat > 5))
            FuzzFail("a cheat does not fit its command");
        if (c.action == EChatAction::kGive &&
            (c.kingdom < 2 || c.kingdom > 3 || c.amount == 0 || c.resource > 3))
            FuzzFail("a tribute outside its ranges");
        if (c.action == EChatAction::kAiLevel && (c.kingdom < 1 || c.kingdom > 8))
            FuzzFail("an AI level for no player");
        if (context.network && (c.action == EChatAction::kNextMap || c.action == EChatAction::kMap ||
                                c.action == EChatAction::kDemo || c.action == EChatAction::kAiLevel))
            FuzzFail("a command of one machine taken in a network game");
    }

    ResetCheatState();
    const std::uint16_t handles[] = {1, 2, 0xFFFF};
    for (std::uint16_t code = 0; code <= 19; ++code)
        ExecuteCheatCommand(code, line.substr(0, kCheatArgumentMax).c_str(),
                            static_cast<std::uint8_t>(code * 13), handles, 3);
    ResetCheatState();
    return 0;
}
