// The map editor program QuorEdit.
#include "compat/mfc/ProgramMain.h"
#include "mapeditor/app/QuorEditApp.h"

int main(int argc, char** argv) {
    CQuorEditApp app;
    app.SetCommandLine(argc, argv);
    return mfc::AfxRunProgram(argc, argv);
}
