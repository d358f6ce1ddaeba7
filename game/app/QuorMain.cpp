// The process entry of the game program.
#include "game/app/GameMain.h"

int main(int argc, char** argv) {
    return QuorMain(argc, argv);
}
