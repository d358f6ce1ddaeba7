#include "game/platform/windows/WindowWatch.h"

#include <map>
#include <utility>
#include <vector>

namespace {

// The live watches by the window they watch. Looked up by the window that
// goes, never walked in an order that matters.
std::multimap<const CWindow*, CWindowWatch*>& Watches() {
    static std::multimap<const CWindow*, CWindowWatch*> watches;
    return watches;
}

// The call-backs still to run of the windows going now, innermost last (a
// call-back that deletes a window starts another round): a watch that ends
// before its turn takes itself off every round.
std::vector<std::vector<CWindowWatch*>*>& PendingCalls() {
    static std::vector<std::vector<CWindowWatch*>*> pending;
    return pending;
}

} // namespace

CWindowWatch::CWindowWatch(const CWindow* window, std::function<void()> onGone)
    : m_window(window), m_onGone(std::move(onGone)) {
    if (m_window)
        Watches().emplace(m_window, this);
}

CWindowWatch::~CWindowWatch() {
    Forget();
    for (std::vector<CWindowWatch*>* round : PendingCalls())
        for (CWindowWatch*& call : *round)
            if (call == this)
                call = nullptr;
}

void CWindowWatch::Forget() {
    if (!m_window)
        return;
    auto [first, last] = Watches().equal_range(m_window);
    for (auto it = first; it != last; ++it)
        if (it->second == this) {
            Watches().erase(it);
            break;
        }
    m_window = nullptr;
}

void CWindowWatch::Watch(const CWindow* window) {
    Forget();
    m_window = window;
    if (m_window)
        Watches().emplace(m_window, this);
}

void CWindowWatch::WindowGone(const CWindow* window) {
    auto& watches = Watches();
    if (watches.empty())
        return;
    auto [first, last] = watches.equal_range(window);
    if (first == last)
        return;
    // Every watch learns first; then the call-backs run. One may delete
    // windows with watches of their own: a watch that ends meanwhile is
    // struck from the calls still to come.
    std::vector<CWindowWatch*> calls;
    for (auto it = first; it != last; ++it) {
        it->second->m_window = nullptr;
        if (it->second->m_onGone)
            calls.push_back(it->second);
    }
    watches.erase(first, last);
    if (calls.empty())
        return;
    PendingCalls().push_back(&calls);
    for (std::size_t i = 0; i < calls.size(); ++i)
        if (CWindowWatch* watch = calls[i]) {
            calls[i] = nullptr;
            // A copy: the call-back may end the watch that holds it.
            const std::function<void()> call = watch->m_onGone;
            call();
        }
    PendingCalls().pop_back();
}
