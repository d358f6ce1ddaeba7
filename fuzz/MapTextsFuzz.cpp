// The map editor's texts file as it imports it: the bytes are a texts file
// imported into a map document holding two kingdoms' names, an action of each
// kind with a text, message or title, and a conversation with a phrase.
// Every record is parsed and applied or listed; the document is exported and
// the export imported again, which must list nothing.
#include "fuzz/FuzzSupport.h"
#include "mapeditor/dialogs/MapTexts.h"
#include "mapeditor/model/Actions.h"
#include "mapeditor/model/QuorEditDoc.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

std::string TempPath(const char* name) {
    static const std::string folder = FuzzScratchDir("maptexts");
    return folder + "/" + name;
}

void Fill(CQuorEditDoc& doc) {
    doc.m_strName = "Map";
    doc.SetKingdomName(1, "North");
    doc.SetRulerName(2, "Ruler");
    auto* chat = new CASendChatMesssage();
    chat->name = "Chat";
    chat->text = "Hello";
    doc.Scenario().actions.emplace_back(chat);
    auto* message = new CAShowMessage();
    message->name = "Message";
    message->title = "Title";
    message->text = "Text";
    doc.Scenario().actions.emplace_back(message);
    auto conversation = std::make_unique<CConversation>("Camp");
    auto* phrase = new CPhrase("Hail");
    phrase->text = "Who goes there?";
    conversation->AddPhrase(phrase);
    doc.Scenario().conversations.push_back(std::move(conversation));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string texts = TempPath("in.txt");
    if (std::FILE* f = std::fopen(texts.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    CQuorEditDoc doc;
    Fill(doc);
    std::string error;
    int listed = 0;
    ImportMapTexts(doc, texts, &error, &listed);
    // Each record parsed on its own as well, from every '@', and applied to a
    // second document (these texts are not the import's).
    CQuorEditDoc scratch;
    Fill(scratch);
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    for (std::size_t at = bytes.find('@'); at != std::string::npos; at = bytes.find('@', at + 1)) {
        CTextRecord record;
        if (ParseTextRecord(record, bytes.c_str() + at))
            ApplyTextRecord(scratch, record);
    }
    const std::string out = TempPath("out.txt");
    if (ExportMapTexts(doc, out, &error)) {
        int again = 0;
        if (ImportMapTexts(doc, out, &error, &again) && again != 0)
            std::abort();
    }
    std::remove(texts.c_str());
    std::remove(out.c_str());
    std::remove(TempPath("in.err").c_str());
    std::remove(TempPath("out.err").c_str());
    return 0;
}
