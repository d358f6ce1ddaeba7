// What the game program uses of the in-game interface: the sound and music
// options, which live in the same configuration file as the program's own
// settings, and the message lines of the main view. The interface installs its services when it starts; until
// then (and in tests that install none) every call does nothing.
#pragma once

class CHashIni;

class CInterfaceServices {
public:
    virtual ~CInterfaceServices() = default;
    // Reads the SOUND and MUSIC sections of the configuration file.
    virtual void LoadSoundOptions(CHashIni& ini) { (void)ini; }
    // Writes them back; `ini` is null when the file could not be opened, so
    // that the writer can still let go of what it holds.
    virtual void SaveSoundOptions(CHashIni* ini) { (void)ini; }
    // A message line of the main view: the text of `key` in section
    // "viewmsg" of the string tables, formatted with `argument`.
    virtual void AddViewMessage(const char* key, const char* argument) { (void)key, (void)argument; }
};

// Installs the interface's services; null puts back the do-nothing ones.
void SetInterfaceServices(CInterfaceServices* services);
CInterfaceServices& GetInterfaceServices();
