// The campaign editor program QuorCampaign.
#include "campaigneditor/app/CampaignApp.h"
#include "compat/mfc/ProgramMain.h"

int main(int argc, char** argv) {
    CQuorCampaignApp app;
    return mfc::AfxRunProgram(argc, argv);
}
