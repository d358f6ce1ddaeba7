// CImageTool: the developer's editor of the draw definitions. It lists the
// definition file's objects and the selected object's lines, shows the
// object's image frame by frame on a background colour, lets the developer
// drag the object and selection rectangles, per-frame bound rectangles and
// the cells of the object's cell mask, computes bound rectangles from the
// pictures, plays the animation and saves the file after a backup.
//
// F9 opens the terrain and trees settings, whose map preview the random map
// generator makes.
//
// It opens with no file; Escape asks for the file ("DATA\Images.ini" filled
// in) and Save stays disabled until one is loaded. Quit goes back to the
// main menu.
#pragma once

#include "game/platform/windows/Window.h"
#include "game/ui/frontend/ImageToolModel.h"

#include <cstdint>
#include <string>

class CCaptionCtl;
class CImage;
class CListBox;
class CListCtl;
class CStateButton;
class CToolSettingsDialog;
class CToolValueDialog;
struct tagSpriteSheet;

// Controls.
constexpr DWORD kToolObjectListId = 76473710;
constexpr DWORD kToolLineListId = 76473711;
constexpr DWORD kToolObjectBarId = 324111;
constexpr DWORD kToolLineBarId = 324112;
constexpr DWORD kToolNewObjectId = 76473704;
constexpr DWORD kToolDeleteObjectId = 96125127;
constexpr DWORD kToolNewLineId = 76473705;
constexpr DWORD kToolDeleteLineId = 96125128;
constexpr DWORD kToolSaveId = 76473712;
constexpr DWORD kToolQuitId = 76473713;
// The value dialog's answer (parameter: the request code).
constexpr DWORD kToolAnswerMessage = 76473714;
constexpr DWORD kToolAnimationMessage = 1111;

// Requests of the value dialog.
constexpr DWORD kToolEditLine = 76345300;
constexpr DWORD kToolEditName = 76345301;
constexpr DWORD kToolNewLine = 76345302;
constexpr DWORD kToolNewObject = 76345303;
constexpr DWORD kToolBackground = 76345304;
constexpr DWORD kToolSetFile = 76345305;

// Edit modes.
constexpr int kToolModeNormal = 456;
constexpr int kToolModeSelection = 457;
constexpr int kToolModeObject = 458;
constexpr int kToolModeBounds = 459;

// Mode flags (the toggles' ids).
constexpr std::uint8_t kToolSnap = 1;
constexpr std::uint8_t kToolTransparent = 2;
constexpr std::uint8_t kToolMove = 4;
constexpr std::uint8_t kToolVisible = 8;

// The image area, from the tool's top-left corner.
constexpr int kToolAreaLeft = 32;
constexpr int kToolAreaTop = 32;
constexpr int kToolAreaWidth = 512;
constexpr int kToolAreaHeight = 480;

class CImageTool : public CWindow {
public:
    explicit CImageTool(CWindow* desktop);
    ~CImageTool() override;

    void Paint(CDC* dc, const TRect* clip) override;
    // The toggles that are on.
    void PaintOver(CDC* dc, const TRect* clip) override;
    LRESULT OnMessage(tagWndMsg* msg) override;
    void OnKey(DWORD code, WORD high, WORD low) override;
    void OnMouse(DWORD code, const TPoint* point) override;

    // Loads the definition file, fills the lists and selects the first
    // object; false (and nothing loaded) when the file is refused.
    bool LoadFile(const char* path);
    void SelectObject(tagToolObject* object);
    void SelectLine(tagToolLine* line);
    // Carries out a value dialog's answer (the text is in the text buffer).
    void Answer(DWORD request);
    // Opens the value dialog for a request, with `text` in its field.
    void Ask(DWORD request, const char* text);
    void Save();
    void Quit();
    // Every frame's bound rectangle from its pictures' pixels.
    void ComputeBounds();
    // Writes every frame as a picture into the export folder.
    void ExportFrames();
    void ToggleMode(std::uint8_t flag);
    void SetBoundEdit(bool on);

    const char* GetIniPath() const { return m_iniPath; }
    char* GetTextBuffer() { return m_text; }
    const CToolObjects& GetObjects() const { return m_objects; }
    tagToolObject* GetSelectedObject() const { return m_object; }
    tagToolLine* GetSelectedLine() const { return m_line; }
    int GetMode() const { return m_mode; }
    std::uint8_t GetModeFlags() const { return m_flags; }
    int GetRows() const { return m_rows; }
    int GetColumns() const { return m_columns; }
    int GetRow() const { return m_row; }
    int GetColumn() const { return m_column; }
    int GetFrameWidth() const { return m_frameWidth; }
    int GetFrameHeight() const { return m_frameHeight; }
    const TPoint& GetViewOrigin() const { return m_viewOrigin; }
    const tagToolRect& GetObjectRect() const { return m_objectRect; }
    const tagToolRect& GetSelectionRect() const { return m_selectionRect; }
    const char* GetStatusText() const { return m_status; }
    bool IsAnimating() const { return m_animating; }
    bool HasImage() const { return m_image != nullptr; }
    const std::uint32_t* GetDelays() const { return m_delays; }
    CListCtl* GetObjectList() const { return m_objectList; }
    CListCtl* GetLineList() const { return m_lineList; }
    CStateButton* GetButton(DWORD id) const;
    CToolValueDialog* GetValueDialog() const { return m_dialog; }
    // The dialog tells the tool that it is gone.
    void DialogClosed(CToolValueDialog* dialog);
    // The terrain and trees settings (F9), opened in front of the tool.
    void OpenSettings();
    CToolSettingsDialog* GetSettingsDialog() const { return m_settingsDialog; }
    void SettingsClosed(CToolSettingsDialog* dialog);
    // The screen point of a point of the current frame.
    TPoint FrameToScreen(int x, int y) const;
    // The export folder (below the user's data folder).
    static std::string ExportFolder();

private:
    void FillObjectList();
    void FillLineList();
    // Reads rows, columns, the selection and object rectangles and the delays
    // of the selected object, and loads its image.
    void ReadObjectSettings();
    void CentreView();
    void Snap();
    void UpdateStatus();
    void ShowResult(const char* text);
    void ModeFromLine();
    void FinishDrag(const TPoint& at);
    void ToggleCell(const TPoint& framePoint);
    void RecomputeBoundsEdited();
    TRect AreaRect() const;
    TPoint FramePoint(const TPoint& screen) const;
    void InvalidateArea();
    void AddSpreadLine(const char* key, std::uint32_t total);
    void RescaleLine(const char* key, std::uint32_t oldTotal, std::uint32_t newTotal);
    std::uint32_t TotalOf(const char* key) const;
    void StepAnimation();

    char m_text[kToolTextSize] = {};
    char m_iniPath[255] = {};
    std::uint32_t m_delays[kToolDelayRows] = {};
    CToolObjects m_objects;
    tagToolObject* m_object = nullptr;
    tagToolLine* m_line = nullptr;
    CImage* m_image = nullptr;
    DWORD m_imageKey = 0;
    std::int32_t m_background[3] = {-1, -1, -1};
    int m_rows = 1;
    int m_columns = 1;
    int m_frameWidth = 0;
    int m_frameHeight = 0;
    int m_row = 0;
    int m_column = 0;
    TPoint m_viewOrigin = {kToolAreaLeft, kToolAreaTop};
    int m_mode = kToolModeNormal;
    bool m_dragging = false;
    TPoint m_dragStart = {0, 0};
    TPoint m_dragOriginStart = {0, 0};
    std::uint8_t m_flags = 0;
    bool m_showObject = true;
    bool m_showSelection = true;
    bool m_showCells = true;
    bool m_boundEdit = false;
    bool m_animating = false;
    tagToolRect m_objectRect;
    tagToolRect m_selectionRect;
    CListCtl* m_objectList = nullptr;
    CListCtl* m_lineList = nullptr;
    CListBox* m_objectBar = nullptr;
    CListBox* m_lineBar = nullptr;
    CStateButton* m_buttons[10] = {};
    CCaptionCtl* m_statusCaption = nullptr;
    char m_status[256] = {};
    CImage* m_backgroundImage = nullptr;
    CImage* m_cantMove = nullptr;
    CImage* m_cantDraw = nullptr;
    tagSpriteSheet* m_sheets[13] = {};
    CToolValueDialog* m_dialog = nullptr;
    CToolSettingsDialog* m_settingsDialog = nullptr;
};

// The open tool, null when none.
CImageTool* GetImageTool();
