// The action and event pages that edit what a node shows or plays: texts
// (a quest or message text, a message title, a story screen's text, a chat
// message), a picture, a sound and a MIDI song of the map, and the map that
// an action loads. The media pages keep the map path of their file, show
// only its name, choose it through the media dialogs and preview it.
#pragma once

#include "compat/mfc/Controls.h"
#include "mapeditor/dialogs/AEPropertyPage.h"

#include <string>

constexpr UINT IDD_AE_TEXT = 259;
constexpr UINT IDD_AE_MESSAGE_TITLE = 269;
constexpr UINT IDD_AE_STORY_SCREEN = 278;
constexpr UINT IDD_AE_CHAT_MESSAGE = 268;
constexpr UINT IDD_AE_IMAGE = 260;
constexpr UINT IDD_AE_SOUND = 274;
constexpr UINT IDD_AE_MIDI = 276;
constexpr UINT IDD_AE_MAP_NAME = 267;

constexpr int IDC_AE_TEXT = 1367;
constexpr int IDC_AE_MESSAGE_TITLE = 1414;
constexpr int IDC_AE_STORY_TEXT = 1086;
constexpr int IDC_AE_STORY_FLAG = 1087;
constexpr int IDC_AE_CHAT_TEXT = 1413;
constexpr int IDC_AE_IMAGE_NAME = 1188;
constexpr int IDC_AE_SOUND_NAME = 1459;
constexpr int IDC_AE_MIDI_NAME = 1190;
constexpr int IDC_AE_MAP_NAME = 1174;
constexpr int IDC_AE_BROWSE = 1478;
constexpr int IDC_AE_VIEW = 1408;
constexpr int IDC_AE_PLAY = 1418;
constexpr int IDC_AE_STOP = 1419;
constexpr int IDC_AE_CLEAR = 1479;

// The maps file filter's label and the map chooser's title.
constexpr UINT IDS_AE_MAPS_FILTER = 10002;
constexpr UINT IDS_AE_CHOOSE_MAP = 10134;

// The name a path shows: its file name without folder and extension (either
// separator).
std::string AEPathName(const std::string& path);
// The map path stored for a map name: the maps folder, the name and the map
// extension. A folder in the name is dropped and a map extension is not
// doubled; empty for an empty name.
std::string AEMapPath(const std::string& name);

// A text of the node, edited in one edit box.
class CAETextEditPage : public CAEPropertyPage {
public:
    CAETextEditPage(UINT templateId, int editId);
    void DoDataExchange(mfc::CDataExchange* dx) override;
    void LoadData() override;
    void SaveData() override;

    mfc::CString m_strText;

protected:
    // The node's text field; null when the node has none.
    virtual std::string* TextField() = 0;

private:
    int m_editId;
};

// The node's quest or message text.
class CAETextPage : public CAETextEditPage {
public:
    CAETextPage();

protected:
    std::string* TextField() override;
};

// A message window's title.
class CAEShowMessageTitlePage : public CAETextEditPage {
public:
    CAEShowMessageTitlePage();

protected:
    std::string* TextField() override;
};

// A chat message's text.
class CAEChatMessagePage : public CAETextEditPage {
public:
    CAEChatMessagePage();

protected:
    std::string* TextField() override;
};

// A story screen's own text and flag.
class CAEShowStoryScreenPage : public CAETextEditPage {
public:
    CAEShowStoryScreenPage();
    void DoDataExchange(mfc::CDataExchange* dx) override;
    void LoadData() override;
    void SaveData() override;

    int m_bFlag = 0;

protected:
    std::string* TextField() override;
};

// A media file of the map: the page keeps its own copy of the path, which
// no control exchanges.
class CAEMediaPage : public CAEPropertyPage {
public:
    CAEMediaPage(UINT templateId, int nameId, int kind);
    void LoadData() override;
    void SaveData() override;
    // Chooses the file in the map's media dialog (select mode).
    void OnBrowse();
    void OnClear();

    const std::string& GetPath() const { return m_path; }

protected:
    // The node's path field; null when the node has none.
    virtual std::string* PathField() = 0;
    // Enables the buttons for the path held.
    virtual void EnableButtons() = 0;
    // Stops what the page may be playing.
    virtual void StopPlaying() {}
    void ShowName();
    void Enable(int id, bool on);

    std::string m_path;

private:
    int m_nameId;
    int m_kind;
};

// The picture of a quest, message or story screen.
class CAEImagePage : public CAEMediaPage {
public:
    CAEImagePage();
    // Shows the picture when it loads.
    void OnView();

protected:
    std::string* PathField() override;
    void EnableButtons() override;
};

// The sound or MIDI song of a story screen, with play and stop.
class CAEPlayedMediaPage : public CAEMediaPage {
public:
    CAEPlayedMediaPage(UINT templateId, int nameId, int kind);
    // Clear while a path is held; play and stop also only while the output
    // can play.
    void UpdateButtons() override;
    void OnPlay();
    void OnStop() { StopPlaying(); }
    // Leaving the page stops what it plays.
    BOOL OnKillActive() override;

protected:
    void EnableButtons() override { UpdateButtons(); }
    virtual bool CanPlay() const = 0;
    virtual void Play() = 0;
};

class CAESoundPage : public CAEPlayedMediaPage {
public:
    CAESoundPage();

protected:
    std::string* PathField() override;
    bool CanPlay() const override;
    void Play() override;
    void StopPlaying() override;
};

class CAEMidiPage : public CAEPlayedMediaPage {
public:
    CAEMidiPage();

protected:
    std::string* PathField() override;
    bool CanPlay() const override;
    void Play() override;
    void StopPlaying() override;
};

// The map that an action loads: a name typed or chosen, stored as a path in
// the maps folder.
class CAEMapNamePage : public CAEPropertyPage {
public:
    CAEMapNamePage();
    void DoDataExchange(mfc::CDataExchange* dx) override;
    void LoadData() override;
    void SaveData() override;
    // Chooses a map file; its name goes into the edit box.
    void OnBrowse();

    mfc::CString m_strName;
};
