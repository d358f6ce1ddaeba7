// The texts of the interface and the front end: the string-table sections
// the screens, dialogs and the HUD read (added to LOCAL\strings2.ini, which
// the game merges over LOCAL\strings.ini), the help texts of every control's
// help key (added to LOCAL\Help.ini), the taunts of DATA\taunts.ini and the
// key names of DATA\Keys.ini. Plain English, written for the player; only
// printable ASCII, so that every character has a glyph in the fonts.
#include "tools/content/InterfaceTexts.h"

#include "tools/content/ClassCatalog.h"

#include <cctype>

namespace {

// Numbered items "prefix0 = a", "prefix1 = b" ...
std::string Items(const std::string& prefix, const std::vector<std::string>& texts) {
    // Each item's number is its place in the list: {"Easy", "Normal", "Hard"} with prefix
    // "difflvl_" gives "difflvl_0 = Easy", "difflvl_1 = Normal", "difflvl_2 = Hard". Putting a
    // text in the middle of a list therefore renumbers all the later ones; a new text goes at the
    // end unless the reader of the numbers changes with it. An empty list gives an empty string.
    std::string s;
    for (std::size_t i = 0; i < texts.size(); ++i)
        s += prefix + std::to_string(i) + " = " + texts[i] + "\n";
    // The result ends in a line break whenever it holds an item, so callers can join several
    // lists, or add further keys, without a separator of their own.
    return s;
}

// Replaces the first `from` in `text` by `to`.
void Replace(std::string& text, const std::string& from, const std::string& to) {
    // Only the first match changes, and the search is exact, down to case and spaces. When `from`
    // does not occur, the text stays as it was and nothing reports it, so a caption reworded in
    // SetupCaptions must be reworded in the calls that look for it as well.
    if (const std::size_t at = text.find(from); at != std::string::npos)
        text.replace(at, from.size(), to);
}

// The items every setup screen offers.
std::string SetupItems() {
    // The order inside each list is what gives a choice its number, for example vcond_0 for
    // Conquest and vcond_3 for the score limit, or race_0 for Random. The lists themselves may
    // stand in any order, since every item carries its own prefix. The race list is written a
    // second time under [mp_mplayer]; keep the two in the same order.
    return Items("difflvl_", {"Easy", "Normal", "Hard"}) +
           Items("resurcs_", {"Low", "Medium", "High", "As the map says"}) +
           Items("vcond_", {"Conquest", "Survival", "Time limit", "Score limit"}) +
           Items("g_type_", {"Standard", "Deathmatch", "Free for all"}) +
           Items("m_size_", {"Tiny", "Very small", "Small", "Medium", "Large", "Very large", "Huge"}) +
           Items("m_type_", {"Continent", "Islands", "Lakes", "Highlands", "Coast", "Rivers"}) +
           Items("m_res_", {"Scarce", "Normal", "Plenty"}) +
           Items("race_", {"Random", "European", "Arabian", "Asian"}) +
           Items("pop_", {"50 people", "100 people", "150 people", "200 people"});
}

// Captions shared by the setup screens and the map settings.
std::string SetupCaptions() {
    // One long literal: the compiler joins the pieces, so each line needs its own "\n", or the
    // next key would run on into the value before it. Keys such as t_expolre and t_map_decr are
    // lookup names and not shown text; keep their spelling. The caller writes the section header
    // first, as this block has none, and gets a fresh string that it can alter for one screen
    // without touching the others.
    return "t_diff_lvl = Difficulty\n"
           "t_poplimit = Population limit\n"
           "t_st_res = Starting resources\n"
           "t_vict_cond = Victory condition\n"
           "t_time_lim = Time limit\n"
           "t_score_lim = Score to reach\n"
           "t_game_type = Game type\n"
           "t_map_size = Map size\n"
           "t_map_type = Map type\n"
           "t_map_res = Map resources\n"
           "t_terrain = Terrain\n"
           "t_cliffs = Cliffs\n"
           "t_mitems = Magic items\n"
           "t_gateways = Gateways\n"
           "t_animals = Animals\n"
           "t_gslocations = Guarded places\n"
           "t_expolre = Explore the map\n"
           "t_fog = Fog of war\n"
           "t_num_players = Players\n"
           "t_map_decr = Map description\n"
           "t_mapdef = Own settings\n"
           "play = Play\n"
           "back = Back\n";
}

} // namespace

// Builds the whole block by appending to one string, section after section. A key belongs to the
// last header written above it, so a new key has to go in before the next "[...]" line. %s and %d
// mark places for a value put in when the text is shown; a reworded text should keep the same
// marks in the same order.
std::string InterfaceStringSections() {
    std::string s;
    // Some literals break off in the middle of an entry to keep the source lines short, as here
    // between "quit = " and "Quit". The pieces are joined with nothing between them, so the space
    // before the break is part of the text and must stay.
    s += "[mainscr]\nsingle = Single player\nmulti = Multiplayer\npref = Options\ncredits = Credits\nquit = "
         "Quit\n";
    // These captions, like those of the main screen, stand on their own. They share nothing with
    // SetupCaptions, so the "back" here can be reworded without changing the setup screens.
    s += "[singlescr]\ncampaign = Campaign\ncustom = Custom map\nrandom = Random map\nload = Load game\nback "
         "= Back\n";
    // The plain form of a setup section: header, captions, then numbered choices. The network
    // section further down takes the same parts, but changes one caption in its own copy before
    // joining them.
    s += "[sp_setupmap]\n" + SetupCaptions() + SetupItems();
    // The random setup's boxes show the fog and the exploring that are on.
    std::string random = SetupCaptions();
    Replace(random, "t_fog = No fog of war", "t_fog = Fog of war");
    Replace(random, "t_expolre = Map explored", "t_expolre = Explore the map");
    s += "[sp_setuprnd]\n" + random + SetupItems();
    // This section does not use SetupCaptions, so it has to bring its own "play" and "back". A
    // change to those two words in the shared captions does not reach it, nor the campaign section
    // below.
    s +=
        "[sp_choosemap]\nt_custommap = Choose a map\nt_map = Maps\nt_description = Description\nplay = Play\n"
        "back = Back\n";
    // There are two texts for a damaged file: a short mark in brackets under "damaged", and the
    // full explanation with advice under "damaged_text". The explanation is a single value split
    // over two literals and must stay on one line of the result, without a "\n" inside.
    s +=
        "[campaign]\nt_cam = Campaigns\nt_descr = The campaign\nt_emiss = Missions\nt_emisdes = The mission\n"
        "play = Play\nback = Back\ndamaged = (damaged)\ndamaged_text = This campaign file is damaged: "
        "the game cannot open it. Copy it again from where it came from.\n";
    // In the network game's settings the box says whether the map starts
    // explored (ticked: explored), the opposite of the single-player box
    // that asks for a map to explore: each caption says what its tick does.
    std::string network = SetupCaptions();
    // The pattern includes the key as well as the caption, so it can hit nothing but this one
    // line. Only the local copy changes; the single-player sections keep "Explore the map". The
    // help texts follow the same split: MPS_EXPLORE falls back to the general EXPLORE text, while
    // CM1_EXPLORE and RM_EXPLORE have texts of their own.
    Replace(network, "t_expolre = Explore the map", "t_expolre = Map explored");
    // The keys after SetupItems have no new header, so they still belong to [mp_setupmap]. They
    // add what the network setup has beyond the shared captions, and must not repeat a key that
    // SetupCaptions already wrote, such as "play" or "back".
    s += "[mp_setupmap]\n" + network + SetupItems() +
         "t_custom = Custom map\nt_random = Random map\nt_custom_list = Maps\nt_usemapset = Use the map's "
         "settings\n"
         "t_day = Day and night\nt_weather = Weather\nai_assist = Computer help\naccept = Accept\ncancel = "
         "Cancel\n"
         "settings = Settings\nt_comp = Computer\nt_open = Open\nt_disable = Closed\n";
    // The name_ entries are numbered by hand: 0 computer, 1 closed, 2 open. The races come from
    // the same four texts, in the same order, as in SetupItems, so race_2 is Arabian in both
    // sections. "play" has its own wording here, "Start the game".
    s += "[mp_mplayer]\nname_0 = Computer\nname_1 = Closed\nname_2 = Open\n" +
         Items("race_", {"Random", "European", "Arabian", "Asian"}) +
         "play = Start the game\nsettings = Settings\ndisconnect = Leave\n";
    // The comment between the literals does not end the string: to the compiler it is only white
    // space, and "nogames" still becomes part of this section.
    s += "[mp_search]\nnet_title = Multiplayer\nt_pl_name = Your name\nt_gamename = Game name\n"
         "t_ip = Host address\nt_tcp = TCP/IP\nt_ipx = IPX\nt_lobby = Lobby service\nt_games = Games "
         "found\nt_inform = About the game\n"
         "search = Search\ncreate = Create\njoin = Join\nback = Back\n"
         // What a search that found nothing says.
         "nogames = No games were found. Search again, or create a game.\n";
    // The %s in "toolong" stands in the middle of the sentence, so the words on both sides of it
    // have to read well around a long path.
    s += "[chooseai]\ntitle = Choose a computer player\nok = OK\ncancel = Cancel\n"
         "toolong = The script path %s is too long for a computer player.\n";
    // The three kinds are numbered by their place, type_0 to type_2: saved, campaign and recorded
    // games. Changing their order gives each kind another number.
    s += "[load]\nt_load = Load a saved game\ndel = Delete\ncancel = Cancel\n" +
         Items("type_", {"Saved games", "Campaign games", "Recorded games"});
    s += "[save]\nt_save = Save as\ndel = Delete\ncancel = Cancel\n";
    s += "[menu]\ninst = Quests\nload = Load game\nsave = Save game\nopti = Options\nrest = Restart\nquit = "
         "Quit\n"
         "surr = Surrender\ndisconnect = Leave the game\nback = Back to the game\n";
    // The two screen sizes are written out in words here, in "t_small" and "sizesmall", and again
    // in the help text of O_SMALL_SCREEN. If the sizes on offer change, all three places have to
    // change together. The %s of "sizesmall" takes the size of the player's own screen.
    s += "[options]\nok = OK\nt_sopt = Sound\nt_svol = Sound volume\nt_usp = Unit voices\nt_bs = Building "
         "sounds\n"
         "t_ns = Sounds of nature\nt_mopt = Music\nt_mv = Music volume\nt_cd = Music from CD\nt_gopt = Game\n"
         "t_gs = Game speed\nt_ss = Scroll speed\nt_uint = Interface\nt_hc = Fast mouse pointer\n"
         "t_ml = Screen layout\nt_dn = Day and night\nt_we = Weather\n"
         "t_small = 800 x 600 screen\n"
         "sizenext = The new screen size takes effect when the game starts again.\n"
         "sizesmall = This screen (%s) is smaller than 1,024 x 768: the game stays at 800 x 600.\n";
    // The c_ captions are single short words such as "Sight", "Goods" and "Army". The sentences
    // that explain these choices to the player are the D_ entries of kHelp, so a change of meaning
    // needs both.
    s += "[diplomacy]\nt_title = Diplomacy\ntribute = Tribute\naccept = Accept\ncancel = Cancel\n"
         "allies = Allied victory\nshvictory = Allies win together\n"
         "c_allies = Ally\nc_neutral = Peace\nc_enemies = War\nc_vision = Sight\nc_res = Goods\n"
         "c_units = Army\n";
    s += "[tribute]\nt_title = Send tribute\nsend = Send\ncancel = Cancel\n";
    // The outcomes mostly come as two short lines, such as win1 with win2 or lose1 with lose2. A
    // longer wording has to be split between the two keys, not put into one, because of the label
    // width given below.
    s += "[endgamedlg]\nwin1 = Victory!\nwin2 = You rule all.\nlose1 = Defeat.\n"
         // Each line stands in a label of 229 pixels in the large font.
         "lose2 = All is lost.\nleft1 = You have left.\nleft2 = Others play on.\n"
         "left_async = Out of step.\nnostart1 = The game never began.\n"
         "nostart2 = Nobody else was heard.\n"
         "restart = Play again\nload = Load game\nmenu = Main menu\n"
         "stay = Watch on\nnext = Next mission\n";
    // The first four texts, under_attack to killed, are only the end of a sentence and have no
    // mark for a name: the name has to be put in front of them. The other four carry a %s and are
    // whole sentences once it is filled. Moving a text from one form to the other needs a change
    // where it is shown, too.
    s += "[notify]\nunder_attack = is under attack!\ncaptured = has been captured!\ndestroyed = has been "
         "destroyed.\n"
         "killed = has been killed.\nbuilt = %s is finished.\nproduced = %s is ready.\n"
         "discovered = %s has been discovered.\nupgraded = %s has been improved.\n";
    // More keys of this section follow near the end of the function, under a second [msg] header.
    // Look in both places before adding a key, so that it is not written twice with two different
    // texts.
    s += "[msg]\nload_objdefs = Reading the objects...\ngame_create = Creating the game...\n"
         "game_random = Making a random map...\ngameload = Loading the game...\nsaving = Saving the game...\n"
         "clear = \nnet_browse = Looking for games...\nnet_join = Joining the game...\ndisconnect = Leave "
         "the game\n"
         "loading = Loading...\n"
         // The stages of the loading screen.
         "game_init = Starting...\ngame_load = Loading the game...\ngame_restart = Starting again...\n"
         "game_destroy = Clearing the map...\nload_objects = Placing the objects...\n"
         "load_terrain = Laying out the land...\nload_final = Finishing...\n"
         "game_load_obj = Restoring the objects...\nload_ai = Waking the computer players...\n"
         "load_done = Ready.\n"
         // The game's own message box.
         "sys_title = Quor\nsys_cont = Continue\nsys_abort = Abort\nsys_yes = Yes\nsys_no = No\n";
    s += "[game_scr]\nmenu = Menu\n";
    s += "[chat]\nt_chat = Send a message\n";
    s += "[selview]\nberserkkingdom = Berserk\nunits = units\nrequires = Needs:\nprevpage = Previous "
         "page\nnextpage = Next page\n"
         "toggle = Show the orders or the contents\n";
    s += "[wnd_quests]\npage = Page\nnone = There are no quests.\nclose = Close\n";
    // Keys the sections of strings.ini do not have yet.
    s += "[general]\nversion = Version\ncancel = Cancel\nclose = Close\ngamename = Game\n"
         "defgamename = My game\nnomap = No map chosen\nyes = Yes\nno = No\n";
    s += "[defmsg]\nnodecr = No description available for this map!\nnomaptitle = No picture\n";
    // Two texts name keys of the keyboard: "newquest" says F8 and "noquicksave" says F2. They are
    // plain words, not filled in from the key settings, so they must be edited by hand if those
    // keys change. This section, too, is taken up again at the end of the function.
    s += "[viewmsg]\nquicksaved = Game saved.\nnotgold = Not enough gold.\nnotmanna = Not enough "
         "manna.\nnotpower = Not enough power.\nspell_learned = %s has learned a new spell.\nquicksavefailed "
         "= Quick save failed: the game could not be "
         "written to the Save folder.\nnompcheat = Every player must agree to cheats first.\n"
         "cheatsenabled = Cheats are on.\nwait_response = Waiting for %s...\nwait_players = Waiting for "
         "players:\n"
         "player_resigned = %s has given up.\nplayer_disconected = %s has left the game.\n"
         "player_defeated = %s has been defeated.\nnewquest = A new quest (F8 shows the quests).\n"
         "demo_end = The demo has ended.\n"
         "gameloaded = Game loaded.\nnoquicksave = There is no quick save yet: F2 makes one.\n";
    // "bookmark_set" is filled with a number (%d), not with a text as most marks here are. Keep
    // that kind of mark when rewording it.
    s +=
        "[vm]\nloc_sent = Look here!\nbookmark_set = Place %d remembered.\n"
        "discon1 = The connection to the other players is lost.\ndiscon2 = You can leave the game or wait.\n";
    // Some texts here fit inside others. "gameloadwhy" takes two marks, the name of the save and
    // then a reason, and the entries loadversion to loadcampaign are worded as such reasons: they
    // start small and have no full stop, since the outer text supplies the colon and the stop.
    // With "loadnosave" it reads: The saved game "X" cannot be loaded: the file is no saved game.
    // "gamesave" and "delfailed" also take a name and then a reason. Texts that end in a colon
    // leave room for details after them.
    s += "[err]\nsndinit = The sound device could not be started.\ndsinit = The sound mixer could not be "
         "started.\n"
         "gameload = The saved game cannot be loaded.\n"
         "savedamaged = The saved game \"%s\" is damaged or of another version and cannot be loaded.\n"
         "gameloadwhy = The saved game \"%s\" cannot be loaded: %s.\n"
         "loadversion = it was saved by another version of the game\n"
         "loadnosave = the file is no saved game\n"
         "loadlayout = the file is damaged or cut short\n"
         "loadread = the file is missing, unreadable or too short\n"
         "loadworld = the game it holds is damaged\n"
         "loadcampaign = the campaign it belongs to cannot be opened\n"
         "gamesave = The game \"%s\" could not be saved: %s.\n"
         "delfailed = The saved game \"%s\" could not be deleted: %s.\n"
         "demonotfound = Demo file not found: %s\ndemoerror = Demo error\n"
         "demowrite = The demo could not be written to %s.\n"
         "demover = The demo is damaged or was recorded by another version of the game.\n"
         "campaigndamaged = This campaign is damaged and cannot be played:\n"
         "no map = The map this demo was recorded on is missing.\n"
         "demorndmap = The random map of this demo could not be made again.\n"
         "rulesload = The rules of this map could not be loaded.\n"
         "ctfcantspawn = The flag of a capture-the-flag game has no place to appear.\n"
         "gamecreate = The game could not be created.\nrndmap = The random map could not be made.\n"
         "rndnoterrain = No terrain set is installed for a random map.\nbrowsefail = The network could not "
         "be searched.\n"
         "gamefull = That game is full.\nincorrectver = That game runs another version.\n"
         "hostport = The network game cannot be created: port %s is in use by another program. Close "
         "that program, or give this game other ports (PORT1, PORT2 and PORT3 under [NET] in quor.ini).\n"
         "hostfailed = The network game cannot be created: the network refused it (error %s).\n"
         "betaconnect = The lobby service cannot be reached.\nservercancel = The host has closed the game.\n"
         "serverkick = The host has sent you away.\nnomaps = No maps found\nnomap = The map is missing.\n"
         "mapwrongver = The map was made for another version.\nnoterrset = The terrain set is missing.\n"
         "clientsync = The game is out of step with the host.\n"
         "badkingdomscript = This machine's copy of a kingdom's script differs from the host's. Slot:\n";
    // A network game out of step, and the start check's wait that ran out
    // (the names of the players it waited for follow).
    s += "[err]\n"
         "netasync = The players' games have run out of step. Whoever differs from most of the others "
         "leaves the game.\n"
         "netasyncleft = Your game is the one that differs: it has left the network game, and the "
         "others play on without you.\n"
         "explasync = The players saw different parts of the map; the game goes on.\n"
         "clientwait = No answer came in time from:\n";
    // Texts the game shows that the tables lacked: a player who quit, a
    // tribute received, the game speed and its names, a tree's label, the
    // price of a bribe in gold and a captured magic gateway.
    s += "[msg]\n"
         "client_quit = %s has quit the game.\n"
         "resadded = You have received resources.\n"
         "game_speed = Game speed:\n"
         "game_speed_slowest = slowest\ngame_speed_slow = slow\ngame_speed_normal = normal\n"
         "game_speed_fast = fast\ngame_speed_fastest = fastest\n"
         "tree = Tree\n"
         "[viewmsg]\n"
         "gold = gold\n"
         "magicgatewaycap = %s has taken the magic gateway.\n";
    return s;
}

namespace {

// Help texts by key; keys not listed here take the text of what they set
// (below).
struct THelpText {
    // In kHelp this is the full help key of one control; in kHelpBySetting it is only what follows
    // the first underscore. HelpText compares it whole and with regard to case.
    const char* key;
    // The texts are string literals, which last as long as the program, so the plain pointers in
    // both tables stay valid.
    const char* text;
};

// HelpText searches this table first, so an entry here overrides the shared text of kHelpBySetting
// for one control only. Put a text here when one screen needs other words than the rest. Spaces
// and odd spellings in the keys, as in "D_SHARED VISION" or "O_DAY_NIGTH", have to match
// InterfaceHelpKeys letter for letter; a corrected spelling on one side alone would leave the
// control without its text.
const THelpText kHelp[] = {
    // The single-player setups: the box asks for a map to explore, the
    // network setup's for one explored already.
    {"CM1_EXPLORE", "Tick to start with the map unexplored: your units find the way."},
    {"RM_EXPLORE", "Tick to start with the map unexplored: your units find the way."},
    {"CH_ALL", "Send the message to every player."},
    {"CH_ALLIES", "Send the message to your allies."},
    {"CH_ENEMIES", "Send the message to your enemies."},
    {"CH_CUSTOM", "Choose the players who get the message."},
    {"CH_SELECT_PLAYER", "Tick the players who get the message."},
    {"CH_NAMES", "The players of this game."},
    {"CH_COLORS", "Each player's colour."},
    {"D_ALLIES", "Make this realm your ally."},
    {"D_NEUTRAL", "Make peace with this realm."},
    {"D_ENEMIES", "Go to war with this realm."},
    {"D_SHARED VISION", "Let this realm see what you see."},
    {"D_SHARED RESOURCES", "Share your stores with this realm."},
    {"D_SHARED UNIT CONTROL", "Let this realm command your units."},
    {"D_SHARED_VICTORY", "Allies win the game together."},
    {"D_TRIBUTE", "Send gold, stone, food or wood to another realm."},
    {"D_ACCEPT", "Keep the changes and close."},
    {"T_AMOUNT", "Click to give more; right-click to give less."},
    {"T_SEND", "Send the tribute."},
    {"T_CANCEL", "Close without sending anything."},
    {"O_CHK_VOLUME", "Turn the sound effects on or off."},
    {"O_SOUND_VOLUME", "How loud the sound effects are."},
    {"O_CHK_MVOLUME", "Turn the music on or off."},
    {"O_MUSIC_VOLUME", "How loud the music is."},
    {"O_GAME_SPEED", "How fast the game runs."},
    {"O_SCROLL_SPEED", "How fast the map scrolls."},
    {"O_CD", "Play the music from the CD."},
    {"O_UNIT_SPEECH", "Let your units answer your orders."},
    {"O_BUILDING_SOUND", "Play the sounds of buildings."},
    {"O_NATURE_SOUND", "Play birds, wind and water."},
    {"O_H_CURS", "A faster mouse pointer drawn by your computer."},
    {"O_DAY_NIGTH", "Let day follow night."},
    {"O_WEATHER", "Show rain and snow."},
    {"O_MENU", "Where the panels stand around the map."},
    {"O_OK", "Keep the settings and close."},
    {"O_SMALL_SCREEN", "Play on an 800 x 600 screen from the next start (for a small desktop); "
                       "unticked, the screen is 1024 x 768."},
    {"SP_CAMPAIGN", "Play the missions of a campaign."},
    {"SP_CUSTOM_MAP", "Play a map of your choice."},
    {"SP_RANDOM_MAP", "Play on a new map made for you."},
    {"SP_LOAD_GAME", "Go on with a saved game."},
    {"MPC_CHAT_BOX", "What the players say."},
    {"MPC_CHAT_BOX_WRITE", "Type a message and press Enter."},
    {"MPC_CHECK_BUTTON", "Tick when you are ready."},
    {"MPC_MAP", "The map and settings of this game."},
    {"MPC_SETTINGS", "Change the map and settings."},
    {"MPC_DISCONNECT", "Leave this game."},
    {"MPC_PLAYER_NAME", "The host opens or closes the row, or gives it to the computer."},
    {"MP_SEARCH", "Look for games on the network."},
    {"MP_CREATE", "Start a new game that others can join."},
    {"MP_JOIN", "Join the chosen game."},
    {"MP_IP_ADDRESS", "The address of the computer that hosts the game."},
    {"MP_GAMES_FOUND", "The games found on the network."},
    {"MP_GAME_INFORMATION", "About the chosen game."},
    {"LG_DELETE", "Delete the chosen saved game."},
    {"SG_DELETE", "Delete the chosen saved game."},
    {"LG_CHOOSE", "Saved games, quick saves or recorded games."},
    {"SG_SAVE_GAME", "Type a name for the saved game."},
    {"CM1_PLAYER_AI", "Choose the script this computer player follows."},
    {"RM_PLAYER_AI", "Choose the script this computer player follows."},
    {"MPC_PLAYER_AI", "Choose the script this computer player follows."},
    {"CM1_USE_MAP_SETTINGS", "Tick to choose the game settings yourself; clear to play with the map's."},
};

// Help texts by what the control sets, for the keys of the setup screens
// that share their controls: the words of the key after its screen's prefix
// ("RM_MAP_SIZE" -> "MAP_SIZE").
const THelpText kHelpBySetting[] = {
    {"BACK", "Go back to the screen before."},
    {"PLAY", "Start the game."},
    {"CANCEL", "Close without changes."},
    {"ACCEPT", "Keep the changes and close."},
    {"LOAD", "Load the chosen game."},
    {"SAVE", "Save the game under this name."},
    {"LIST", "The saved games."},
    {"SELECT_GAME", "The saved games: click one to choose it."},
    {"CHOOSE", "Saved games, quick saves or recorded games."},
    {"EXPLORE", "Tick to start with the whole map explored."},
    {"NO_FOG", "Tick to hide what your units cannot see."},
    {"DIFFICULTY_LEVEL", "How hard the computer players play."},
    {"GAME_TYPE", "The kind of game to play."},
    {"MAP_DECRIPTION", "What the map's maker tells about it."},
    {"NUMBER_OF_PLAYERS", "How many realms take part."},
    {"PLAYER_CIVILIVIZATION", "The civilisation of this player."},
    {"PLAYER_COLOR", "The colour of this player: click for the next one."},
    {"PLAYER_NAME", "The name of this player: double-click another row to play it."},
    {"PLAYER_TEAM", "The team of this player: click for the next one."},
    {"POP_LIMIT", "How many units a realm may have."},
    {"STARTING_RESOURCES", "How much gold, stone, food and wood every realm starts with."},
    {"VALUE", "The time or score that ends the game."},
    {"VICTORY_CONDITION", "How the game is won."},
    {"MAPS", "The maps you can play: click one to choose it."},
    {"MAPS_LIST", "The maps you can play: click one to choose it."},
    {"CAMPAIGNS", "The campaigns you can play: click one to choose it."},
    {"CAMPAIGN_DESCRIPTION", "What the campaign is about."},
    {"ENTRY_MISSONS", "The missions of the campaign that you can play."},
    {"ENTRY_MISSONS_DESCRIPTION", "What the chosen mission is about."},
    {"AI_ASSIST", "Tick to let the computer help you run your realm."},
    {"AMNIMALS", "Tick to let animals roam the map."},
    {"CLIFFS", "Tick to raise cliffs on the map."},
    {"CUSTOM_MAP", "Play on one of the prepared maps."},
    {"RANDOM_MAP", "Play on a new map made for this game."},
    {"DAY_NIGTH", "Tick to let day follow night."},
    {"WEATHER", "Tick to let rain and snow come and go."},
    {"GATEWAYS", "Tick to place gateways on the map."},
    {"MAGIC_ITEMS", "Tick to hide magic items on the map."},
    {"GUARDED_TOWN", "Tick to place guarded towns on the map."},
    {"TOWERS", "Tick to place towers on the map."},
    {"MAP_RESOURCES", "How much gold, stone and wood lies on the map."},
    {"MAP_SIZE", "How large the map is."},
    {"MAP_TYPE", "How land and water lie on the map."},
    {"TERRAIN", "The land the map is made of."},
    {"USE_MAP_SETTINGS", "Tick to choose the game settings yourself; clear to play with the map's."},
    {"GAME_NAME", "The name others see when they look for your game."},
    {"IPX", "Play over an IPX network."},
    {"TCP/IP", "Play over a TCP/IP network or the internet."},
    {"LOBBY", "Find games through the lobby service."},
};

} // namespace

// Looks in two steps: the full key in kHelp, then the key without its screen prefix in
// kHelpBySetting. So CM1_PLAYER_AI is found at once, while RM_MAP_SIZE and MPS_MAP_SIZE both end
// at the one entry MAP_SIZE. Within a table the first match wins.
std::string HelpText(const std::string& key) {
    for (const THelpText& h : kHelp)
        if (key == h.key)
            return h.text;
    // Cuts at the first underscore only, so "CN_ENTRY_MISSONS_DESCRIPTION" gives
    // "ENTRY_MISSONS_DESCRIPTION". For a key with no underscore, find returns npos, and npos + 1
    // wraps round to 0: the whole key is then looked up unchanged.
    const std::string setting = key.substr(key.find('_') + 1);
    for (const THelpText& h : kHelpBySetting)
        if (setting == h.key)
            return h.text;
    // A key found in neither table gives an empty text and no error.
    return {};
}

// Writes one line for each key, in the order given, and repeats a line if a key comes twice. It
// adds no section header; that is left to the caller. A key without a text still gets its line,
// with nothing after the equals sign, which is a quick way to spot it in the result.
std::string InterfaceHelpLines(const std::vector<std::string>& keys) {
    std::string s;
    for (const std::string& key : keys)
        s += key + " = " + HelpText(key) + "\n";
    return s;
}

// The list is built at the first call and lives until the program ends, so callers may keep the
// reference. Nobody can change it through that reference.
const std::vector<std::string>& InterfaceHelpKeys() {
    // The keys stand in plain byte order without repeats, which puts digits and capitals before
    // the underscore: CM1_ comes before CM_, and MP_IPX before MP_IP_ADDRESS. Keep to it when
    // adding one; it makes a double entry easy to see. A new key also needs a text that HelpText
    // can find, either its own in kHelp or a shared one in kHelpBySetting.
    static const std::vector<std::string> keys = {
        "CH_ALL",
        "CH_ALLIES",
        "CH_COLORS",
        "CH_CUSTOM",
        "CH_ENEMIES",
        "CH_NAMES",
        "CH_SELECT_PLAYER",
        "CM1_BACK",
        "CM1_DIFFICULTY_LEVEL",
        "CM1_EXPLORE",
        "CM1_GAME_TYPE",
        "CM1_MAP_DECRIPTION",
        "CM1_NO_FOG",
        "CM1_NUMBER_OF_PLAYERS",
        "CM1_PLAY",
        "CM1_PLAYER_AI",
        "CM1_PLAYER_CIVILIVIZATION",
        "CM1_PLAYER_COLOR",
        "CM1_PLAYER_NAME",
        "CM1_PLAYER_TEAM",
        "CM1_POP_LIMIT",
        "CM1_STARTING_RESOURCES",
        "CM1_USE_MAP_SETTINGS",
        "CM1_VALUE",
        "CM1_VICTORY_CONDITION",
        "CM_BACK",
        "CM_MAPS",
        "CM_MAP_DECRIPTION",
        "CM_PLAY",
        "CN_BACK",
        "CN_CAMPAIGNS",
        "CN_CAMPAIGN_DESCRIPTION",
        "CN_ENTRY_MISSONS",
        "CN_ENTRY_MISSONS_DESCRIPTION",
        "CN_PLAY",
        "D_ACCEPT",
        "D_ALLIES",
        "D_ENEMIES",
        "D_NEUTRAL",
        "D_SHARED RESOURCES",
        "D_SHARED UNIT CONTROL",
        "D_SHARED VISION",
        "D_SHARED_VICTORY",
        "D_TRIBUTE",
        "LG_CANCEL",
        "LG_CHOOSE",
        "LG_DELETE",
        "LG_LOAD",
        "LG_SELECT_GAME",
        "MPC_CHAT_BOX",
        "MPC_CHAT_BOX_WRITE",
        "MPC_CHECK_BUTTON",
        "MPC_DISCONNECT",
        "MPC_MAP",
        "MPC_PLAY",
        "MPC_PLAYER_AI",
        "MPC_PLAYER_CIVILIVIZATION",
        "MPC_PLAYER_COLOR",
        "MPC_PLAYER_NAME",
        "MPC_PLAYER_TEAM",
        "MPC_SETTINGS",
        "MPS_ACCEPT",
        "MPS_AI_ASSIST",
        "MPS_AMNIMALS",
        "MPS_CANCEL",
        "MPS_CLIFFS",
        "MPS_CUSTOM_MAP",
        "MPS_DAY_NIGTH",
        "MPS_DIFFICULTY_LEVEL",
        "MPS_EXPLORE",
        "MPS_GAME_TYPE",
        "MPS_GATEWAYS",
        "MPS_MAGIC_ITEMS",
        "MPS_MAPS_LIST",
        "MPS_MAP_DECRIPTION",
        "MPS_MAP_RESOURCES",
        "MPS_MAP_SIZE",
        "MPS_MAP_TYPE",
        "MPS_NO_FOG",
        "MPS_POP_LIMIT",
        "MPS_RANDOM_MAP",
        "MPS_STARTING_RESOURCES",
        "MPS_TERRAIN",
        "MPS_TOWERS",
        "MPS_USE_MAP_SETTINGS",
        "MPS_VALUE",
        "MPS_VICTORY_CONDITION",
        "MPS_WEATHER",
        "MP_BACK",
        "MP_CREATE",
        "MP_GAMES_FOUND",
        "MP_GAME_INFORMATION",
        "MP_GAME_NAME",
        "MP_IPX",
        "MP_IP_ADDRESS",
        "MP_JOIN",
        "MP_LOBBY",
        "MP_PLAYER_NAME",
        "MP_SEARCH",
        "O_BUILDING_SOUND",
        "O_CD",
        "O_CHK_MVOLUME",
        "O_CHK_VOLUME",
        "O_DAY_NIGTH",
        "O_GAME_SPEED",
        "O_H_CURS",
        "O_MENU",
        "O_MUSIC_VOLUME",
        "O_NATURE_SOUND",
        "O_OK",
        "O_SCROLL_SPEED",
        "O_SMALL_SCREEN",
        "O_SOUND_VOLUME",
        "O_UNIT_SPEECH",
        "O_WEATHER",
        "RM_AMNIMALS",
        "RM_BACK",
        "RM_CLIFFS",
        "RM_DIFFICULTY_LEVEL",
        "RM_EXPLORE",
        "RM_GAME_TYPE",
        "RM_GATEWAYS",
        "RM_GUARDED_TOWN",
        "RM_MAGIC_ITEMS",
        "RM_MAP_RESOURCES",
        "RM_MAP_SIZE",
        "RM_MAP_TYPE",
        "RM_NO_FOG",
        "RM_NUMBER_OF_PLAYERS",
        "RM_PLAY",
        "RM_PLAYER_AI",
        "RM_PLAYER_CIVILIVIZATION",
        "RM_PLAYER_COLOR",
        "RM_PLAYER_NAME",
        "RM_PLAYER_TEAM",
        "RM_POP_LIMIT",
        "RM_STARTING_RESOURCES",
        "RM_TERRAIN",
        "RM_VALUE",
        "RM_VICTORY_CONDITION",
        "SG_CANCEL",
        "SG_DELETE",
        "SG_LIST",
        "SG_SAVE",
        "SG_SAVE_GAME",
        "SP_BACK",
        "SP_CAMPAIGN",
        "SP_CUSTOM_MAP",
        "SP_LOAD_GAME",
        "SP_RANDOM_MAP",
        "T_AMOUNT",
        "T_CANCEL",
        "T_SEND",
        // The order dialogs' controls: their texts also show in the hint line.
    };
    return keys;
}

// Returns bare lines without a section header, so they have to be joined to a section that already
// has one. The prefix tells the dialogs apart: tr_ for the trade, tr1_ for the exchange, gm_ for
// the gamble and bu_ for making an item. That is why keys such as tr_srcres and tr1_srcres can
// share one section. The exchange has two amounts, one given and one received, where the trade has
// one.
std::string OrderDialogHints() {
    // Hover texts of the trade, exchange, gamble and build dialogs, looked up
    // in "orders_names" by the controls' help keys.
    return "tr_srcres = Resource you give\ntr_dstres = Resource you get\ntr_srcobj = Your market\n"
           "tr_dstobj = The market you trade with\ntr_amount = Amount to trade\ntr_trade = Trade\n"
           "tr_cancel = Close\ntr1_srcres = Resource you give\ntr1_dstres = Resource you get\n"
           "tr1_trade = Exchange\ntr1_cancel = Close\ntr1_amount1 = Amount you give\n"
           "tr1_amount2 = Amount you get\ngm_res = Resource to stake\ngm_amount = Stake\n"
           "gm_prop = The odds\ngm_gamble = Throw the dice\ngm_cancel = Close\nbu_item = Kind of item\n"
           "bu_item1 = Bow: a better shot for its bearer\nbu_item2 = Book: a spell to cast\n"
           "bu_item3 = Shield: a better defence\nbu_item4 = Sword: a harder blow\n"
           "bu_item5 = Potion: health, experience or manna\n"
           "bu_amount = Gold to spend\nbu_build = Make the item\nbu_cancel = Close\n";
}

// The slash parts the sound from the words, so a taunt's text is best kept free of slashes. The
// place in the list gives both the number typed and the name of the sound file; moving a text
// therefore pairs it with another sound.
std::string TauntsIni() {
    // Key n is typed as "/n"; the value is the sound, a slash, the text.
    const char* texts[] = {
        "Ha! Is that all you have?",
        "Your walls will fall.",
        "Run while you can!",
        "My people grow fat, yours go hungry.",
        "Nice castle. I will take it.",
        "Surrender now.",
        "Well played.",
        "Help me, friend!",
        "Attack now!",
        "Peace?",
    };
    std::string s = "[taunts]\n";
    // The array counts from 0 but the keys and sound files from 1, so the first line is "1 =
    // taunt1.wav/Ha! Is that all you have?" and the last one starts with "10 = taunt10.wav/". The
    // 10 is the length of the list above: a larger bound would read past its end, and a smaller
    // one would drop the last texts.
    for (int i = 0; i < 10; ++i)
        s += std::to_string(i + 1) + " = taunt" + std::to_string(i + 1) + ".wav/" + texts[i] + "\n";
    return s;
}

// Works in two passes: the first sorts the building classes into 26 lists by letter, the second
// writes the lists that are not empty as lines of the [Ctrl] section. Lines come out from A to Z,
// and the names within a line keep the order of ContentClasses.
std::string KeysIni() {
    // Each building class under the first letter of its display name.
    std::string letters[26];
    for (const TContentClass& c : ContentClasses()) {
        // Leaves out classes that are no buildings, and buildings whose `races` is 0.
        if (!IsBuildingKind(c.kind) || c.races == 0)
            continue;
        // The cast matters where char is signed: std::toupper is only defined for EOF and values
        // that fit an unsigned char, and a character above 127 could otherwise arrive as a
        // negative number. Folding to upper case puts names with a small first letter into the
        // same list.
        const char first = char(std::toupper(static_cast<unsigned char>(c.displayName[0])));
        // Keeps the index below between 0 and 25. A name that starts with a digit, a space or any
        // other sign is passed over without a message, and its class gets no key here.
        if (first < 'A' || first > 'Z')
            continue;
        // 'A' gives list 0 and 'Z' list 25; the writing loop turns the number back into the letter
        // in the same way.
        std::string& list = letters[first - 'A'];
        // The comma goes in front of every name but the first, so no list ends in a loose
        // separator: two classes under one letter give "First, Second". The parentheses are
        // needed, because + binds tighter than ?: and the name would otherwise be joined to the ",
        // " branch only, losing the first name of each list.
        list += (list.empty() ? "" : ", ") + ContentClassName(c.id);
    }
    std::string s = "[Ctrl]\n";
    // Letters under which no building fell get no line at all, rather than a key with an empty
    // value.
    for (int i = 0; i < 26; ++i)
        if (!letters[i].empty())
            s += std::string(1, char('A' + i)) + " = " + letters[i] + "\n";
    return s;
}
