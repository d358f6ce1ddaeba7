// quor.ini and the English string tables.
#include "tools/content/ClassCatalog.h"
#include "tools/content/ContentGenerator.h"
#include "tools/content/InterfaceTexts.h"
#include "tools/content/Painters.h"

void WriteConfigAndStrings(CContentTree& tree) {
    // Every data folder lies in the program folder itself: no further roots.
    // The game's settings: set up once, windowed, a start with the title
    // picture over the main menu, every other key at its default but the
    // sound mixer: the plain one, whose channels take the volume and balance
    // of a positional sound from its distance to the view's centre (the 3D
    // mixer places sounds around the listener instead, where the speech of
    // units and buildings never falls with distance).
    tree.WriteText(
        "quor.ini",
        "[ROOTS]\n"
        "[SETUP]\nDONESETUP=1\n"
        "[DEFAULTS]\n"
        "LAYOUT=LAYOUT1024L\nHWCURSOR=0\nSCREENCHOICE=4\nWATERFPS=7\nRLEFIRST=1\n"
        "SPGAMETICK=50\nMPGAMETICK=200\nCOMMANDLINE=\nWEATHER=1\nUSERNAME=Player\n"
        "DAYNIGHT=1\nSCROLLSPEED=2\nDIFLOGFOLDER=1\n"
        "[VIDEO]\nDIRECTXDEVICE=-1\nBUFFER_IN_VIDEO_MEMORY=1\nDIRECTDRAW_DEVICESNUMBER=0\nFORCE16=0\n"
        "[SOUND]\nSOUND=1\nMUSIC=1\nUSE3DMIXER=0\nSTARTSONG=1\nENDSONG=6\n"
        "[NET]\nBETAIP=127.0.0.1\nBETAPORT=45002\nPORT1=40444\nPORT2=40445\nPORT3=4446\n");

    std::string s;
    s += "[err]\n"
         "orderroom = There is no room for more orders.\n"
         "menuroom = There is no room for more menus.\n"
         "noterrain = The terrain set %s cannot be loaded.\n"
         "first = quor.ini is not set up for this machine: DONESETUP in its section [SETUP] is 0 or missing. "
         "Write a good quor.ini with the content tool (./run.sh does), or set DONESETUP=1.\n"
         "invalidcfg = The display or sound settings of quor.ini do not match this machine. Write a good "
         "quor.ini with the content tool (./run.sh does).\n"
         "dxfailed = The full-screen display cannot be used. The game runs in a window.\n"
         "vmode = The display mode %d x %d cannot be set.\n"
         "offscreen = The drawing surfaces cannot be made.\n"
         "nonet = No network is available.\n"
         "gameload2 = The map cannot be loaded:\n"
         "initmidi = The music device could not be started.\n"
         "mciinit = The media device could not be started.\n"
         "[chooseai]\ndefault = Default computer player\n"
         "[general]\nok = OK\nclose = Close\n"
         "[viewmsg]\npause = Game paused\nsell_item = Sell for %d gold\n"
         // poplimit1: the population maximum is below the housing; poplimit2:
         // the housing is what holds the population back.
         "poplimit1 = Your realm cannot grow any larger.\npoplimit2 = You need more houses for more people.\n"
         // The shortage message and the resource names it takes, whose keys
         // are the words for gold, stone, food and wood in code page 1251.
         "notres = Not enough %s.\n"
         "\xC7\xEE\xEB\xEE\xF2\xEE = gold\n"
         "\xCA\xE0\xEC\xE5\xED\xFC = stone\n"
         "\xC5\xE4\xE0 = food\n"
         "\xC4\xE5\xF0\xE5\xE2\xEE = wood\n"
         // What the local player reads when another kingdom's relation
         // towards it changes; %s is that kingdom's player.
         "player_enemy = %s is now at war with you.\n"
         "player_neutral = %s is now at peace with you.\n"
         "player_ally = %s is now your ally.\n"
         "player_want_enemy = %s wants war with you.\n"
         "player_want_neutral = %s wants peace with you.\n"
         "player_want_ally = %s wants an alliance with you.\n"
         // The warnings of a game's time limit.
         "[vm]\ntime_limit_hit = %d minutes left. %s leads.\n"
         "time_limit_reached = The time limit has been reached.\n"
         // The acknowledgements of orders, by program kind.
         "[defmsg]\nchop = Off to the woods.\nattack = To arms!\npickitem = I will fetch it.\n"
         "dig = To the fields.\nmine = Off to the mine.\ncapture = We will take it.\n"
         "build = Building it.\nenterholder = Going in.\nentership = All aboard.\n"
         "repair = I will mend it.\nfishing = Off to fish.\ngatherresitems = Gathering.\n"
         "tendcows = Tending the herd.\nleavetrade = Unloading the goods.\n"
         "movedavance = Advancing.\nremoverallypoint = Rally point removed.\n"
         "setrallypoint = Rally point set.\nsetrallypointda = Rally point set, on guard.\n"
         "setrallypointadv = Rally point set, advancing.\nreturngoods = Taking the goods home.\n"
         "attacktype = Hunting them down.\nmovesneak = Quietly now.\npickiteminst = Picking it up.\n"
         "dummytrain = To the training ground.\n"
         "[load]\nload = Load\nt_load = Load a saved game\n"
         "[save]\nsave = Save\n"
         "[q]\nquit = Do you really want to quit?\nquit_title = Quit\n"
         "[wnd_quests]\ncurquest = Current quest\n"
         "[wnd_message]\nclose = Close\n"
         // The map editor's texts that come from the string tables.
         "[quoredit]\ndelay = Wait\nany = Any object\nmilitary_units = Military units\ndelete = Delete\n";
    s += "[objects]\n";
    for (const TContentClass& c : ContentClasses())
        s += ContentClassName(c.id) + " = " + c.displayName + "\n";
    // Civilisation-specific names of a few classes.
    s += "peon r = Labourer\npeon a = Farmhand\ncastle r = Citadel\ncastle a = Palace\n"
         "church r = Shrine\nchurch a = Temple\n";
    s += "[orders_names]\n";
    for (const TContentOrder& o : ContentOrders())
        s += o.name + " = " + o.displayName + "\n";
    // Each research's own name, read with its definition: the notice of a
    // research that ends names it ("Stone walls has been improved.").
    int researchCount = 0;
    const TContentResearch* research = ContentResearch(researchCount);
    for (int i = 0; i < researchCount; ++i)
        s += std::string(research[i].name) + " = " + research[i].displayName + "\n";
    s += "[orders_add]\n";
    for (const TContentOrder& o : ContentOrders())
        if (!o.hint.empty())
            s += o.name + " = " + o.hint + "\n";
    s += "[images]\n";
    for (const TContentClass& c : ContentClasses()) {
        if (!HasRacePictures(c.kind))
            continue;
        for (int race = 0; race < 3; ++race)
            s += std::string(ContentRaces()[race].prefix) + "_" + ContentPictureBase(c) + " = " +
                 c.displayName + "\n";
    }
    s += "[races]\n";
    for (int race = 0; race < 3; ++race)
        s += std::string(ContentRaces()[race].section) + " = " + ContentRaces()[race].name + "\n";
    tree.WriteText("LOCAL\\strings.ini", s);

    // The second table holds texts that replace or add to the first.
    tree.WriteText("LOCAL\\strings2.ini",
                   "[races]\ncomm = Every realm\n"
                   "[resources]\ngold = Gold\nstone = Stone\nfood = Food\nwood = Wood\nmanna = Manna\n" +
                       InterfaceStringSections() + "[orders_names]\n" + OrderDialogHints());
}
