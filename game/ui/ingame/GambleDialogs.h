// The tavern's two dialogs over the orders panel.
//
// CGambleDialog stakes an amount of one resource on one of four odds. The
// throw is a command of the local player for the tavern: the dice are drawn
// from the game's generator where the command is carried out, on every
// machine alike, and the stake is taken or the winnings paid there. The
// dialog shows the dice while the command travels and the result that the
// tavern reports back.
//
// CBuildDialog has an item of one of five kinds made beside the tavern for
// an amount of gold: a purchase command, paid for when it is carried out.
#pragma once

#include "game/buildings/Tavern.h"
#include "game/ui/ingame/OrderDialogs.h"

#include <cstdint>

class CWVisualObject;

// Controls of the gamble dialog.
constexpr DWORD kGambleResourceId = 74200;
constexpr DWORD kGambleAmountId = 74201;
constexpr DWORD kGambleOddsId = 74202;
constexpr DWORD kGambleThrowId = 74204;
constexpr DWORD kGambleCancelId = 74205;
constexpr DWORD kGambleDiceId = 74206;
// The dice animation's end, sent to the dialog.
constexpr DWORD kGambleDiceEnded = 989899;
// The dice's steps and their delay.
constexpr int kGambleDiceSteps = 70;
constexpr DWORD kGambleDiceStepMs = 30;
// How long after the dice the dialog waits for the result before it gives
// the controls back without one (the command was refused).
constexpr DWORD kGambleResultWaitMs = 5000;

// Result states of the gamble dialog.
constexpr std::uint8_t kGambleNone = 0;
constexpr std::uint8_t kGambleLost = 1;
constexpr std::uint8_t kGambleWon = 2;

// Controls of the build dialog.
constexpr DWORD kBuildItemId = 21310;
constexpr DWORD kBuildAmountId = 21312;
constexpr DWORD kBuildBuildId = 21313;
constexpr DWORD kBuildCancelId = 21314;
constexpr int kBuildItemKinds = 5;
constexpr std::int16_t kBuildMinAmount = 100;

// The gamble amount after a change by `delta`: above the stock it becomes the
// stock rounded down to a multiple of 50; below 1 it becomes 50.
std::int16_t NextGambleAmount(std::int16_t amount, int delta, std::uint32_t stock);
// The build amount after a change by `delta`: lowered to the gold at hand,
// then raised to 100.
std::int16_t NextBuildAmount(std::int16_t amount, int delta, std::uint32_t gold);

class CGambleDice;

class CGambleDialog : public COrderDialog {
public:
    // `tavern` is the object the throws are made at (the panel's first
    // target); it is remembered by handle.
    CGambleDialog(CWindow* parent, const TRect& panel, CWVisualObject* tavern);
    ~CGambleDialog() override;

    // The result picture over the background.
    void Paint(CDC* dc, const TRect* clip) override;

    // A throw's result from the tavern: shown when it is the one this dialog
    // waits for (its tavern, the local kingdom).
    void OnResult(const TGambleResult& result);

    std::uint8_t GetResource() const { return m_resource; }
    std::uint8_t GetOdds() const { return m_odds; }
    std::int16_t GetAmount() const { return m_amount; }
    std::uint8_t GetResultState() const { return m_result; }
    bool IsThrowing() const { return m_dice != nullptr || m_waiting; }

protected:
    void OnControl(DWORD id, bool right) override;
    LRESULT OnOtherMessage(tagWndMsg* msg) override;
    bool IsBusy() const override { return IsThrowing(); }

private:
    void Recompute(int delta);
    void Throw();
    // The dice have stopped: the result is shown once it is there.
    void OnDiceEnded();
    void Finish();
    void SetControlsEnabled(bool enabled);

    TObjectHandle m_tavern = 0;
    std::uint8_t m_resource = 0;
    std::uint8_t m_odds = 0;
    std::int16_t m_amount = 0;
    std::uint8_t m_result = kGambleNone;
    std::uint8_t m_pendingResult = kGambleNone;
    bool m_waiting = false;  // a throw was issued and its result has not come
    bool m_diceDone = false; // the dice of the throw have stopped
    int m_keyGroup = 0;
    CGambleDice* m_dice = nullptr;
    tagSpriteSheet* m_icons = nullptr;
    tagSpriteSheet* m_diceSheet = nullptr;
    CImage* m_resultPicture = nullptr;
    CImage* m_bigFrame = nullptr;
    COrderDialogButton* m_resourceButton = nullptr;
    CTextButton* m_amountButton = nullptr;
    COrderDialogButton* m_oddsButton = nullptr;
    COrderDialogButton* m_throwButton = nullptr;
    COrderDialogButton* m_cancelButton = nullptr;
    char m_amountText[16] = {};
};

class CBuildDialog : public COrderDialog {
public:
    CBuildDialog(CWindow* parent, const TRect& panel, CWVisualObject* target);
    ~CBuildDialog() override;

    int GetItemKind() const { return m_kind; }
    std::int16_t GetAmount() const { return m_amount; }

protected:
    void OnControl(DWORD id, bool right) override;
    LRESULT OnOtherMessage(tagWndMsg* msg) override;

private:
    void Recompute(int delta);

    TObjectHandle m_target = 0;
    int m_kind = 0;
    std::int16_t m_amount = kBuildMinAmount;
    int m_keyGroup = 0;
    COrderDialogButton* m_itemButton = nullptr;
    CTextButton* m_amountButton = nullptr;
    char m_amountText[16] = {};
};

// The tavern's result hook of the production program: hands a result to the
// open gamble dialog.
void ShowGambleResult(const TGambleResult& result);
