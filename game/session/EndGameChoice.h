// The campaign's next mission that the end-game screen offers. The session
// sets it as it opens the screen: a won mission of a campaign (outside a
// network game) whose script named a follow-up map offers that map; any
// other end offers none.
#pragma once

// The map the end-game screen being shown offers as the next mission; empty
// when it offers none.
const char* GetEndGameNextMap();
