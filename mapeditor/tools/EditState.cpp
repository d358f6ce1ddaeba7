/*
 * Builds the editing state on first use; resetting keeps its address.
 */
#include "mapeditor/tools/EditState.h"

namespace {

TEditState& State() {
    static TEditState state;
    return state;
}

} // namespace

TEditState& EditState() {
    return State();
}

void ResetEditState() {
    State() = TEditState();
}
