#include "game/objects/programs/ObjectSearchCommands.h"

// The searches go through the position hash's area queries, which are not
// part of the game yet: until then neither search finds anything.
bool FindObjectForCommand(CWVisualObject&) {
    return false;
}

bool TryRescue(CWVisualObject&) {
    return false;
}
