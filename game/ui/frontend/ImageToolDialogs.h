// CToolValueDialog: the image definition tool's one-line request. It edits
// the tool's text buffer under a title that names the request; Enter with a
// text answers the tool (kToolAnswerMessage with the request) and closes,
// Escape restores the text it opened with or, on an empty field, closes
// without an answer. Ctrl+A and Ctrl+M put the two usual timing lines into
// the field. Closing gives the keyboard back to the tool.
#pragma once

#include "game/platform/windows/toolkit/PopupWnd.h"
#include "gamedata/randommap/RandomMapFile.h"

#include <string>

class CBitmap;
class CCaptionCtl;
class CEditBox;
class CImage;
class CImageTool;

constexpr int kToolValueMaxLength = 255;
constexpr DWORD kToolValueFieldId = 76473714;

// The title of a request; "" for an unknown one.
const char* ToolRequestTitle(DWORD request);

class CToolValueDialog : public CPopupWnd {
public:
    CToolValueDialog(CWindow* desktop, CImageTool* tool, DWORD request);
    ~CToolValueDialog() override;

    void Paint(CDC* dc, const TRect* clip) override;
    // The field's key notifications.
    LRESULT OnMessage(tagWndMsg* msg) override;

    void Confirm();
    void Escape();
    void Close();

    DWORD GetRequest() const { return m_request; }
    CEditBox* GetField() const { return m_field; }

private:
    CImageTool* m_tool;
    DWORD m_request;
    std::string m_opened;
    CImage* m_background = nullptr;
    CCaptionCtl* m_title = nullptr;
    CEditBox* m_field = nullptr;
};

// CToolSettingsDialog: the image definition tool's terrain and trees
// settings (F9). It loads the grassland terrain set and shows a map that the
// random map generator makes from its working record (seed, map size, map
// type, the set's terrain rows and tree row), one tile a pixel, enlarged to
// at most 512 pixels. Its fields edit the record: the three general values
// always; in terrain mode the six values of the current terrain row, in
// trees mode the eight values of the tree row.
//
// Enter in a field writes that field and gives the keys back to the dialog;
// a left press anywhere in the dialog writes every shown field. The dialog's
// keys: PageUp and PageDown step the terrain row (wrapping) in terrain mode,
// F9 switches between terrain and trees mode, Backspace makes the map again
// from the record, Delete takes a fresh seed and makes it again, Escape
// closes the dialog (and lets the terrain set go).
constexpr int kToolSettingsGeneral = 3;
constexpr int kToolSettingsValues = 8;
constexpr int kToolSettingsFields = kToolSettingsGeneral + kToolSettingsValues;
constexpr int kToolSettingsFieldLength = 20;
constexpr int kToolSettingsTerrainValues = 6;
constexpr DWORD kToolSettingsFieldId = 76473720; // the first field; the others follow
// The preview's place and largest size, from the dialog's top-left corner.
constexpr int kToolPreviewLeft = 22;
constexpr int kToolPreviewTop = 46;
constexpr int kToolPreviewSize = 512;
// The terrain set that the dialog loads.
extern const char kToolSettingsTerrainSet[];

class CToolSettingsDialog : public CPopupWnd {
public:
    CToolSettingsDialog(CWindow* desktop, CImageTool* tool);
    ~CToolSettingsDialog() override;

    void Paint(CDC* dc, const TRect* clip) override;
    // The fields' keys and presses.
    LRESULT OnMessage(tagWndMsg* msg) override;
    void OnKey(DWORD code, WORD high, WORD low) override;
    // A left press writes every shown field; elsewhere than on a field it
    // also takes the keys. The dialog is not dragged.
    void OnMouse(DWORD code, const TPoint* point) override;

    // Makes the map and its picture again from the record.
    void Rebuild();
    // Field `index`'s text into the record, and the value written back into
    // the field.
    void WriteField(int index);
    void WriteShownFields();
    void StepTerrain(int step);
    void SetTreesMode(bool trees);
    void Close();

    const tagRndMS& GetRecord() const { return m_record; }
    tagRndMS& GetRecord() { return m_record; }
    int GetTerrain() const { return m_terrain; }
    bool IsTreesMode() const { return m_trees; }
    const char* GetTitle() const { return m_title; }
    CEditBox* GetField(int index) const;
    bool IsFieldShown(int index) const;
    bool HasPreview() const { return m_preview != nullptr; }
    // The preview's screen rectangle (empty without a preview).
    TRect GetPreviewRect() const;

private:
    // The record's values into the shown fields, the fields of this mode
    // shown and the title made.
    void ShowValues();
    // The value field `index` stands for; null when it stands for none.
    int* ValueOf(int index);
    // The picture in the screen's pixel kind, made again when it changed.
    CBitmap* Display(int kind);
    void FreePictures();

    CImageTool* m_tool;
    tagNewMapSettings m_settings{};
    tagRndMS m_record{};
    int m_terrain = 0;
    bool m_trees = false;
    bool m_terrainLoaded = false;
    char m_title[64] = {};
    char m_texts[kToolSettingsFields][kToolSettingsFieldLength + 1] = {};
    CEditBox* m_fields[kToolSettingsFields] = {};
    CImage* m_background = nullptr;
    // One pixel a tile (5-5-5), and enlarged in the screen's kind.
    CBitmap* m_preview = nullptr;
    CBitmap* m_display = nullptr;
    int m_scale = 1;
};
