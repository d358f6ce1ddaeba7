// How the front end's screens open one another. Only one front-end screen
// stands at a time: a screen that hands over destroys itself first, then
// calls the opener of the next one, which allocates that screen under the
// desktop (it centres itself on its background). Each opener returns the new
// window, or null when the screen could not be made (nothing is open then).
#pragma once

class CDesktop;
class CNGameShell;
class CWindow;

CWindow* OpenMainMenuScreen(CDesktop* desktop);
CWindow* OpenSingleMenuScreen(CDesktop* desktop);
// The title picture `picture` of IMAGES\SCREENS\ over whatever is open, for
// at most `ms` milliseconds without music; `outro` ends the game and then the
// run.
CWindow* OpenTitleScreen(CDesktop* desktop, const char* picture, int outro, int ms);
// The single-player list of the maps of MAPS\.
CWindow* OpenMapSelectionScreen(CDesktop* desktop);
CWindow* OpenCampaignScreen(CDesktop* desktop);
// The setup of a single-player game on the map file (a name of MAPS\); null
// when the map cannot be loaded.
CWindow* OpenCustomMapSetupScreen(CDesktop* desktop, const char* mapFile);
CWindow* OpenRandomMapSetupScreen(CDesktop* desktop);
// The list of the games on the network, to join one or host a new one.
CWindow* OpenNetBrowseScreen(CDesktop* desktop);
// The gathering of a network game's players on `shell` (which the screen
// takes over), as its host or as a client that has joined.
CWindow* OpenMultiSetupScreen(CDesktop* desktop, CNGameShell* shell, bool host);
// The developer's editor of the image definitions.
CWindow* OpenImageToolScreen(CDesktop* desktop);
