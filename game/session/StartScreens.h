// The start screen that the frame loop opens first, chosen by the command line
// or the configuration, and the loop's exit and restart request.
#pragma once

class CDesktop;

// The intro movies in the order they play, one per start of the intro.
constexpr const char* kIntroMovies[3] = {"MOVIES\\rovo.ddv", "MOVIES\\zyk.ddv", "MOVIES\\quor.ddv"};
constexpr const char kTitlePicture[] = "title.bmp";
constexpr int kTitleMs = 20000;

// Opens the screen of the start-screen id as a child of the desktop. A file
// named for the start (campaign, saved game, map, demo) is used once: the id
// becomes 0 (the main menu) afterwards.
void OpenStartScreen(CDesktop* desktop);

// The frame loop's state.
struct TFrameLoopState {
    int running = 0;              // set while the frame loop runs
    int restart = 0;              // run the frame loop again after this one
    int appDeactivated = 0;       // the application is inactive
    int pausedByDeactivation = 0; // the deactivation paused a game
    int moviePlayed[3] = {};      // the intro movies played in this process
    int titleShown = 0;           // the intro's title picture was shown
};

TFrameLoopState& GetFrameLoopState();
void InitFrameLoopState();

// Ends the frame loop; `restart` runs it again at the start screen (the file
// named for the start is forgotten). Without restart, the `quit` callback
// (the terminal's quit, installed by the program) makes the pump answer 0.
void RequestExit(int restart);
using QuitRequestHandler = void (*)();
void SetQuitRequestHandler(QuitRequestHandler handler);
QuitRequestHandler GetQuitRequestHandler();

// 1 unless the application is inactive.
int IsAppActive();
