/*
 * Four independent fakes for the toolkit's interface, weather, session and string services. Each
 * takes its own service slot on construction and clears it on destruction only if it still holds
 * it, so a fake installed later stays in place.
 */
#include "tests/support/FakeToolkit.h"

CFakeToolkitInterface::CFakeToolkitInterface() {
    SetToolkitInterfaceServices(this);
}

CFakeToolkitInterface::~CFakeToolkitInterface() {
    if (&GetToolkitInterfaceServices() == this)
        SetToolkitInterfaceServices(nullptr);
}

void CFakeToolkitInterface::AddHelp(const char* key, const char* text) {
    help.Set("HELP", key, text);
}

CFakeToolkitWeather::CFakeToolkitWeather() {
    SetToolkitWeatherServices(this);
}

CFakeToolkitWeather::~CFakeToolkitWeather() {
    if (&GetToolkitWeatherServices() == this)
        SetToolkitWeatherServices(nullptr);
}

CFakeToolkitSession::CFakeToolkitSession() {
    SetToolkitSessionServices(this);
}

CFakeToolkitSession::~CFakeToolkitSession() {
    if (&GetToolkitSessionServices() == this)
        SetToolkitSessionServices(nullptr);
}

CFakeToolkitStrings::CFakeToolkitStrings() {
    SetToolkitStringServices(this);
}

CFakeToolkitStrings::~CFakeToolkitStrings() {
    if (&GetToolkitStringServices() == this)
        SetToolkitStringServices(nullptr);
}

const char* CFakeToolkitStrings::GetString(const char* section, const char* key, WORD index) {
    indices.push_back(index);
    auto it = texts.find({section ? section : "", key ? key : ""});
    // The index is logged even on a miss and does not affect the lookup. The returned pointer
    // belongs to texts and holds until that entry is changed or removed.
    return it == texts.end() ? "" : it->second.c_str();
}
