// The process-wide file hooks of the movie decoder and the default set, which
// reads through the engine's file layer.
#include "game/platform/video/DdvCodec.h"
#include "game/platform/video/DdvDecoder.h"

namespace {

const tagDdvFileHooks g_DefaultHooks = {nullptr, nullptr, nullptr, nullptr, nullptr};
tagDdvFileHooks g_Hooks = g_DefaultHooks;

} // namespace

const tagDdvFileHooks& DdvDefaultFileHooks() { return g_DefaultHooks; }

void DdvSetFileHooks(const tagDdvFileHooks& hooks) { g_Hooks = hooks; }

const tagDdvFileHooks& DdvGetFileHooks() { return g_Hooks; }

void DdvResetFileHooks() { g_Hooks = g_DefaultHooks; }
