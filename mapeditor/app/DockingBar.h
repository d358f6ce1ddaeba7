// A docking bar that keeps its sizes: one size while docked at the top or
// lower edge, one while docked at the left or right side and one while
// floating, each at least the bar's minimum, kept in the settings under a
// section of the bar's own (the profile name and its control id). Every bar
// that has a window is listed, in creation order, so that the frame loads
// and saves them all at once.
#pragma once

#include "compat/mfc/ControlBars.h"

#include <vector>

class CSizingControlBar : public mfc::CDockingBar {
public:
    CSizingControlBar();
    ~CSizingControlBar() override;

    // The bar's window with `title` inside a dock widget of `parent`; all
    // three sizes become `size`. FALSE when the window was not made.
    virtual BOOL Create(const char* title, mfc::CFrameWnd* parent, mfc::CSize size, BOOL gripper, UINT id,
                        DWORD style);
    // The six sizes from section "<profile>-SCBar-<id>"; a missing value keeps
    // the present one, a value below the minimum of its axis gives the
    // minimum and one above kMaxBarSize gives that.
    virtual void LoadState(const char* profile);
    virtual void SaveState(const char* profile);
    static void LoadAllBarStates(const char* profile);
    static void SaveAllBarStates(const char* profile);
    // The bars with a window, in creation order.
    static const std::vector<CSizingControlBar*>& AllBars();

    BOOL DestroyWindow() override;

    bool IsHorzDocked() const;
    bool IsVertDocked() const;
    // Gives the bar's window the remembered size of where it is now.
    void ApplyRememberedSize();

    // The largest size kept for a bar on either axis.
    static constexpr int kMaxBarSize = 4096;

    mfc::CSize m_szHorz{200, 200};
    mfc::CSize m_szVert{200, 200};
    mfc::CSize m_szFloat{200, 200};
    mfc::CSize m_szMin{33, 32};
    int m_gripper = 0;

protected:
    void OnBarSize(int cx, int cy) override;
    void OnDockStateChanged() override;

private:
    void Register();
    void Unregister();
    // While the bar gives its window a size itself, what the window reports
    // back is not the user's.
    bool m_applying = false;
};
