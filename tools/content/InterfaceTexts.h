// The interface's texts: string-table sections, help texts, taunts and the
// building hotkeys, written into the starter content's text files.
#pragma once

#include "tools/content/ContentTree.h"

#include <string>
#include <vector>

// The sections the screens, dialogs and the HUD read (for strings2.ini).
std::string InterfaceStringSections();
// The hover texts of the order dialogs' controls (keys of "orders_names").
std::string OrderDialogHints();
// Every help key of the interface's controls, and their lines for Help.ini.
const std::vector<std::string>& InterfaceHelpKeys();
// The help text of a help key; empty for a key that has none.
std::string HelpText(const std::string& key);
std::string InterfaceHelpLines(const std::vector<std::string>& keys);
// DATA\taunts.ini: numbered phrases with their sounds under SOUND\Taunts.
std::string TauntsIni();
// DATA\Keys.ini: Ctrl and a letter selects the next building of its classes.
std::string KeysIni();
