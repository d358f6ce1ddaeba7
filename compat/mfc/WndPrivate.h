// Inside the window layer: the event filter that turns a widget's events into
// its window's messages, and the depth of event dispatch (widgets are deleted
// later while one of their events is being handled).
#pragma once

#include "compat/mfc/Wnd.h"

#include <QObject>

class QWidget;

namespace mfc::detail {

class CWndEventFilter : public QObject {
public:
    explicit CWndEventFilter(CWnd* owner) : m_owner(owner) {}
    void Detach() { m_owner = nullptr; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CWnd* m_owner;
};

// Counts nested dispatches of widget events and messages.
struct CDispatchScope {
    CDispatchScope();
    ~CDispatchScope();
    static int Depth();
};

// Deletes a widget now, or later when an event is being handled.
void DeleteWidget(QWidget* widget);

// The window property that leads from a widget to its window object.
constexpr const char* kWndProperty = "mfcWnd";

} // namespace mfc::detail
