// The two trade dialogs over the orders panel.
//
// CTradeDialog sets the trade route of the selected trader: a source market
// and the resource bought there, a destination market and the resource
// bought there, and the load of a trip. The markets are picked on the map
// (the main view's trade marker hands the clicked market back). The route
// goes out as the order "trade" with five values.
//
// CTrade1Dialog exchanges one resource of the local kingdom for another at
// ten to one: the order "trade" with four values (given resource, received
// resource, amount given, amount received).
#pragma once

#include "game/ui/ingame/OrderDialogs.h"

#include <cstdint>

class CWVisualObject;

// Controls of both dialogs.
constexpr DWORD kTradeSourceObjectId = 34200;
constexpr DWORD kTradeSourceResourceId = 34201;
constexpr DWORD kTradeDestObjectId = 34202;
constexpr DWORD kTradeDestResourceId = 34203;
constexpr DWORD kTradeTradeId = 34204;
constexpr DWORD kTradeCancelId = 34205;
constexpr DWORD kTradeAmountId = 34206;
constexpr DWORD kTradeReceivedId = 34207;

constexpr std::int16_t kTradeMinAmount = 50;
constexpr std::int16_t kExchangeMinAmount = 500;
constexpr std::int16_t kExchangeMaxAmount = 20000;
constexpr std::int16_t kExchangeRate = 10;

// The route's load after a change: raised to 50, then lowered to the
// trader's most (a most below 50 wins).
std::int16_t ClampTradeAmount(int amount, std::uint32_t most);
// The exchange's amount after a change: 500 to 20000.
std::int16_t ClampExchangeAmount(int amount);

class CTradeDialog : public COrderDialog {
public:
    // `trader` is the panel's first target: its current route is read.
    CTradeDialog(CWindow* parent, const TRect& panel, CWVisualObject* trader);
    ~CTradeDialog() override;

    // The picked object for a control (34200, 34202): its handle and icon
    // are kept; 34201 and 34203 only refresh the resource icons.
    void SetValue(DWORD control, std::uint16_t handle);
    // The control that started the running pick, -1 when none.
    long GetPickControl() const { return m_pickControl; }

    std::uint16_t GetSourceObject() const { return m_source; }
    std::uint16_t GetDestObject() const { return m_dest; }
    std::uint16_t GetSourceResource() const { return m_sourceResource; }
    std::uint16_t GetDestResource() const { return m_destResource; }
    std::int16_t GetAmount() const { return m_amount; }

protected:
    void OnControl(DWORD id, bool right) override;

private:
    void Rebuild();
    void PickObject(DWORD control);
    std::uint32_t MostPerTrip() const;

    std::uint16_t m_trader = 0;
    std::uint16_t m_source = 0;
    std::uint16_t m_dest = 0;
    std::uint16_t m_sourceResource = 0;
    std::uint16_t m_destResource = 0;
    std::int16_t m_amount = kTradeMinAmount;
    long m_pickControl = -1;
    tagSpriteSheet* m_icons = nullptr;
    tagSpriteSheet* m_emptySlot = nullptr;
    COrderDialogButton* m_sourceButton = nullptr;
    COrderDialogButton* m_destButton = nullptr;
    COrderDialogButton* m_sourceResourceButton = nullptr;
    COrderDialogButton* m_destResourceButton = nullptr;
    COrderDialogButton* m_tradeButton = nullptr;
    CTextButton* m_amountButton = nullptr;
    char m_amountText[16] = {};
};

class CTrade1Dialog : public COrderDialog {
public:
    CTrade1Dialog(CWindow* parent, const TRect& panel);
    ~CTrade1Dialog() override;

    std::uint16_t GetSourceResource() const { return m_sourceResource; }
    std::uint16_t GetDestResource() const { return m_destResource; }
    std::int16_t GetAmount() const { return m_amount; }
    std::int16_t GetReceived() const { return m_received; }

protected:
    void OnControl(DWORD id, bool right) override;

private:
    void Rebuild();

    std::uint16_t m_sourceResource = 0;
    std::uint16_t m_destResource = 0;
    std::int16_t m_amount = kExchangeMinAmount;
    std::int16_t m_received = kExchangeMinAmount / kExchangeRate;
    tagSpriteSheet* m_icons = nullptr;
    COrderDialogButton* m_sourceResourceButton = nullptr;
    COrderDialogButton* m_destResourceButton = nullptr;
    COrderDialogButton* m_tradeButton = nullptr;
    CTextButton* m_amountButton = nullptr;
    CTextButton* m_receivedButton = nullptr;
    char m_amountText[16] = {};
    char m_receivedText[16] = {};
};

// The main view's trade marker picked a market: handed to the open trade
// dialog's running pick. False when no pick waits for it.
bool SetPickedTradeObject(std::uint16_t handle);
