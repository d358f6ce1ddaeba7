// What the small order dialogs have in common (trade, exchange, gamble and
// item build): each takes the place of the order buttons over the orders
// panel, on a background for the HUD's orientation, with framed icon buttons
// and amount buttons whose help keys name their hover texts in the string
// section "orders_names". One order dialog is open at a time; the panel's
// reset deletes it, and closing it returns to the panel.
//
// The dialogs change nothing in the game themselves: every trade, throw and
// purchase goes out as a command of the local player.
#pragma once

#include "compat/WinTypes.h"
#include "game/platform/windows/Window.h"
#include "game/platform/windows/toolkit/StateButton.h"
#include "game/platform/windows/toolkit/TextButton.h"

#include <cstdint>
#include <vector>

class CImage;
class CWVisualObject;
struct tagSpriteSheet;

// The string section of the dialogs' hover texts.
constexpr char kOrderDialogHintSection[] = "orders_names";
// The button style of the dialogs' controls: visible, notifying enter and
// leave, double clicks counting as presses.
constexpr DWORD kOrderDialogButtonStyle = 0x100B;
// The icon cell of a framed button and the frame around it.
constexpr int kOrderIconSize = 48;
constexpr int kOrderFrameSize = 54;

// A framed icon button: the frame picture with one icon of a sheet inside it
// (the sheet's row `row`, its first column). A disabled button shows its
// frame without the icon.
class COrderDialogButton : public CStateButton {
public:
    // `origin` is the frame's top-left corner; the button is the frame's
    // size (54 x 54 without a frame picture). Neither sheet nor frame is
    // owned.
    COrderDialogButton(CWindow* parent, int x, int y, tagSpriteSheet* sheet, int row, DWORD id,
                       const char* helpKey, CImage* frame);
    void Paint(CDC* dc, const TRect* clip) override;
    // The whole rectangle is hit.
    BOOL HitTest(const TPoint* point) override;
    // Shows another sheet's row (the sheet is not owned).
    void SetSheet(tagSpriteSheet* sheet, int row);

private:
    CImage* m_frame;
};

class COrderDialog : public CWindow {
public:
    // Places the dialog over the panel's rectangle (the panel's top-left
    // corner, kept on the screen) with the background of the HUD's
    // orientation: `backH` in the bottom bar, `backV` in the side columns.
    // It becomes the open order dialog, in place of any other.
    COrderDialog(CWindow* parent, const TRect& panel, const char* backH, const char* backV);
    ~COrderDialog() override;

    void Paint(CDC* dc, const TRect* clip) override;
    // The hover texts (1003 shows the control's text, 1004 clears it), then
    // OnControl for clicks: 1001/1002 left, 1007/1008 right.
    LRESULT OnMessage(tagWndMsg* msg) override;

    // Whether the HUD is the bottom bar (the horizontal background).
    bool IsHorizontal() const { return m_horizontal; }
    // The text shown in the hint line for a help key: its text in
    // "orders_names", or the key itself when that is empty.
    static const char* HintText(const char* helpKey);

    // The control of an id among the dialog's children, null when none.
    CHelpCtl* GetControl(DWORD id) const;

    // Hides and deletes the dialog; with `toPanel` the orders panel is then
    // rebuilt for the selection.
    void Close(bool toPanel);

protected:
    // A control was clicked: `right` for the right button.
    virtual void OnControl(DWORD id, bool right) = 0;
    // A message that is not a control's; 0 when not handled.
    virtual LRESULT OnOtherMessage(tagWndMsg* msg);
    // While true, clicks on the controls are not passed to OnControl.
    virtual bool IsBusy() const { return false; }

    // A sheet that the dialog owns (freed with it).
    tagSpriteSheet* Sheet(const char* path, int width, int height, int columns = 1, int rows = 1);
    // A picture that the dialog owns.
    CImage* Picture(const char* path);
    // A point inside the dialog: (hx, hy) in the horizontal background,
    // (vx, vy) in the vertical one.
    TPoint At(int hx, int hy, int vx, int vy) const;
    COrderDialogButton* Button(const TPoint& at, tagSpriteSheet* sheet, int row, DWORD id,
                               const char* helpKey);
    // A button showing a number on a sheet of one frame (`width` x 48).
    CTextButton* AmountButton(const TPoint& at, tagSpriteSheet* sheet, int width, DWORD id,
                              const char* helpKey);
    // Shows `value` on an amount button ("%d").
    void SetAmountText(CTextButton* button, int value, char (&text)[16]);
    static void Enable(CHelpCtl* control, bool enabled);

    CImage* m_frame = nullptr;

private:
    CImage* m_background = nullptr;
    bool m_horizontal = true;
    std::vector<tagSpriteSheet*> m_sheets;
    std::vector<CImage*> m_pictures;
};

// The open order dialog, null when none.
COrderDialog* GetOpenOrderDialog();
// Deletes the open order dialog, when there is one.
void DeleteOrderDialogs();

// The resource icons of the dialogs (0 gold, 1 stone, 2 food, 3 wood): the
// object-icon sheet's row of the icon definition of that name, 0 when none.
int ResourceIconRow(int resource);
// The object-icon sheet's row of an object's icon, 0 when none.
int ObjectIconRow(const CWVisualObject* object);
// The object-icon sheet: 48 x 48 frames stacked vertically.
tagSpriteSheet* LoadObjectIconSheet();

// The amount of a resource that the local kingdom has at hand (with what
// kingdoms sharing resources with it hold); 0 without a kingdom.
std::uint32_t LocalAvailable(int resource);
// Whether a key is held now (Shift, Alt).
bool IsDialogKeyDown(int virtualKey);

// Installs the order dialogs, the quests window and the trade pick into the
// entries that the orders panel, the main view's keys and the view services
// call; RemoveOrderDialogs takes them out again.
void InstallOrderDialogs();
void RemoveOrderDialogs();
bool AreOrderDialogsInstalled();
