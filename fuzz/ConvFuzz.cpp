// One conversation record of a map's "conv" section (the same layout as a
// conversation's saved chunk). A refused record leaves the conversation
// empty; a taken one writes back, reads again to the same bytes, and runs:
// started, every phrase chosen and its speaker shown, then ended, without a
// world (no speaker exists). The same bytes as a whole saved chunk, which
// may carry the balloons that were on screen after the record: a taken
// chunk shows them again, saves to a chunk that loads back to the same
// bytes, and its talk runs to its end.
#include "fuzz/FuzzSupport.h"
#include "game/objects/core/ByteSave.h"
#include "game/platform/support/NamedPool.h"
#include "game/session/Conversation.h"
#include "game/session/ScenarioRules.h"
#include "game/session/ScriptExpression.h"

#include <vector>

namespace {

// The most phrases a run chooses: enough to walk a tree, few enough to keep
// a run short.
constexpr std::uint16_t kChosenPhrases = 256;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    InitRules();
    ClearScriptVariables();
    {
        Conversation conversation;
        std::size_t used = 0;
        if (!conversation.ReadRecord(data, size, &used)) {
            if (conversation.GetPhraseCount() != 0 || conversation.GetName()[0] != '\0')
                FuzzFail("a refused record was kept in part");
        } else {
            if (used > size)
                FuzzFail("a record was read past its bytes");
            std::vector<std::uint8_t> written;
            conversation.WriteRecord(written);
            Conversation again;
            std::size_t usedAgain = 0;
            std::vector<std::uint8_t> rewritten;
            if (!again.ReadRecord(written.data(), written.size(), &usedAgain) || usedAgain != written.size())
                FuzzFail("a written record does not read back");
            again.WriteRecord(rewritten);
            if (rewritten != written)
                FuzzFail("a written record does not read back to the same bytes");

            conversation.Start();
            const std::uint16_t count = conversation.GetPhraseCount();
            for (std::uint16_t n = 1; n <= count && n <= kChosenPhrases; ++n) {
                conversation.HandleEntry(kConvEntryShowSpeaker, n);
                conversation.HandleEntry(kConvEntryChosen, n);
            }
            conversation.End();
            if (conversation.GetBalloons().GetCount() != 0)
                FuzzFail("balloons were left after the end");
        }
    }
    {
        Conversation conversation;
        CByteSaveReader reader(data, size);
        if (conversation.Load(reader) && conversation.HasRestoredBalloons()) {
            if (!conversation.ResumeRestored())
                FuzzFail("restored balloons were not shown");
            CByteSaveWriter saved;
            conversation.Save(saved);
            Conversation again;
            CByteSaveReader savedReader(saved.out.data(), saved.out.size());
            if (!again.Load(savedReader) || !again.HasRestoredBalloons())
                FuzzFail("a saved running conversation does not load back");
            again.DiscardRestored();
            CByteSaveWriter resaved;
            again.Save(resaved);
            std::vector<std::uint8_t> record;
            again.WriteRecord(record);
            if (resaved.out != record)
                FuzzFail("a conversation without balloons saved more than its record");
            const std::uint16_t count = conversation.GetPhraseCount();
            for (std::uint16_t n = 1; n <= count && n <= kChosenPhrases; ++n)
                conversation.HandleEntry(kConvEntryChosen, n);
            conversation.End();
            if (conversation.GetBalloons().GetCount() != 0)
                FuzzFail("balloons were left after the end");
        }
    }
    if (CNamedPool* pool = GetRuleNodePool(); pool && pool->GetBytesInUse() != 0)
        FuzzFail("tokens were left in the pool");
    ClearRules();
    ClearScriptVariables();
    return 0;
}
