#include "tests/support/FakeView.h"

CFakeView::CFakeView() {
    SetViewServices(this);
}

CFakeView::~CFakeView() {
    if (&GetViewServices() == this)
        SetViewServices(nullptr);
}

void CFakeView::SetGameScreenClock(std::uint32_t minuteOfDay) {
    clockMinutes.push_back(minuteOfDay);
}

void CFakeView::RedrawMainView() {
    ++redraws;
}
