#include "game/platform/windows/WindowWatch.h"

#include <map>

namespace {

// The live watches by the window they watch. Looked up by the window that
// goes, never walked in an order that matters.
std::multimap<const CWindow*, CWindowWatch*>& Watches() {
    static std::multimap<const CWindow*, CWindowWatch*> watches;
    return watches;
}

} // namespace

CWindowWatch::CWindowWatch(const CWindow* window) : m_window(window) {
    if (m_window)
        Watches().emplace(m_window, this);
}

CWindowWatch::~CWindowWatch() {
    if (!m_window)
        return;
    auto [first, last] = Watches().equal_range(m_window);
    for (auto it = first; it != last; ++it)
        if (it->second == this) {
            Watches().erase(it);
            break;
        }
}

void CWindowWatch::WindowGone(const CWindow* window) {
    auto& watches = Watches();
    if (watches.empty())
        return;
    auto [first, last] = watches.equal_range(window);
    for (auto it = first; it != last; ++it)
        it->second->m_window = nullptr;
    watches.erase(first, last);
}
