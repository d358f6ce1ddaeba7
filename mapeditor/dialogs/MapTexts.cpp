/*
 * Writes a map's texts to a file of '@' records and reads such a file back into the document.
 * Export collects all records in one string and writes it at the end. Import normalises the line
 * ends, then walks from one '@' line to the next, passing each record through ParseTextRecord and
 * ApplyTextRecord. The CTextRecord carries the result between the two: its type is set only once
 * the header has been accepted, and a record left at TEXTREC_NONE is refused when applied. Refused
 * records do not stop the import; their headers go to the error list.
 */
#include "mapeditor/dialogs/MapTexts.h"

#include "mapeditor/model/Actions.h"
#include "mapeditor/model/QuorEditDoc.h"
#include "mapeditor/model/VisualObj.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <strings.h>

namespace {

// The key is compared, ignoring case, with the characters right after the '@', and only as a
// prefix, so "KINGDOM3" matches "KINGDOM" and the 3 is left for ParseArguments.
struct TKey {
    const char* key;
    int type;
};

// In the order they are tried: a longer key comes before a key that is its
// prefix.
constexpr TKey kKeys[] = {
    {"MAP_NAME", TEXTREC_MAP_NAME},
    {"MAP_AUTHOR", TEXTREC_MAP_AUTHOR},
    {"MAP_DESCRIPTION", TEXTREC_MAP_DESCRIPTION},
    {"KINGDOM", TEXTREC_KINGDOM},
    {"QUOR", TEXTREC_RULER},
    {"OBJECT_NAME", TEXTREC_OBJECT_NAME},
    {"OBJECT_TITLE", TEXTREC_OBJECT_TITLE},
    {"ACTION_TEXT", TEXTREC_ACTION_TEXT},
    {"ACTION_MESSAGE_TITLE", TEXTREC_ACTION_MESSAGE_TITLE},
    {"ACTION_MESSAGE", TEXTREC_ACTION_MESSAGE},
    {"CONVERSATION", TEXTREC_PHRASE},
};

// Lets each early return close its file. Import also resets the pointer by hand where the file
// must be closed before it is deleted.
struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f)
            std::fclose(f);
    }
};
using TFile = std::unique_ptr<std::FILE, FileCloser>;

// The text with every line end, CR LF or a lone LF, written as CR LF.
std::string ToFileLineEnds(const std::string& text) {
    // "a\nb\r\nc" becomes "a\r\nb\r\nc". A CR with no LF behind it is copied as it is.
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue; // the LF that follows writes the pair
        if (text[i] == '\n')
            out += '\r';
        out += text[i];
    }
    return out;
}

// A file written on a system whose line ends are a lone LF reads as if it
// had CR LF: the record structure is the same.
std::string NormaliseLineEnds(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // ParseTextRecord and the import loop look only for CR LF, so a lone LF gets its CR here.
        // The test for index 0 keeps bytes[i - 1] inside the string.
        if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r'))
            out += '\r';
        out += bytes[i];
    }
    return out;
}

// A decimal number at `p` (optional blanks and sign first); false when there
// is no digit or it is beyond `limit` in size.
bool ParseNumber(const char*& p, long limit, long& value) {
    // `p` is the caller's own pointer and moves even when the parse fails; after success it stands
    // on the first character behind the digits, where callers check for ',' or ')'.
    while (*p == ' ' || *p == '\t')
        ++p;
    bool negative = false;
    if (*p == '-' || *p == '+')
        negative = *p++ == '-';
    if (*p < '0' || *p > '9')
        return false;
    long n = 0;
    while (*p >= '0' && *p <= '9') {
        // Stops growing once past the limit, so a long run of digits cannot overflow. With limit
        // 1000, "99999999" goes 9, 99, 999, 9999 and stays there, while the remaining digits are
        // still consumed.
        if (n <= limit)
            n = n * 10 + (*p - '0');
        ++p;
    }
    if (n > limit)
        return false;
    value = negative ? -n : n;
    return true;
}

// The text between the first '(' at or after `from` and the next ')'; false
// when either is missing or the name is too long. `after` is left past ')'.
bool ParseParenthesised(const std::string& header, std::size_t from, std::string& name, std::size_t& open,
                        std::size_t& after) {
    open = header.find('(', from);
    if (open == std::string::npos)
        return false;
    const std::size_t close = header.find(')', open + 1);
    // The length excludes both parentheses, so 255 characters still pass. An empty "()" passes too
    // and is refused later by ApplyTextRecord.
    if (close == std::string::npos || close - open - 1 > kMaxTextRecordName)
        return false;
    name = header.substr(open + 1, close - open - 1);
    after = close + 1;
    return true;
}

void ParseArguments(CTextRecord& record, int type, const std::string& header, std::size_t keyEnd) {
    // `keyEnd` counts from the '@', so `rest` starts at the first character after the key.
    const char* rest = header.c_str() + keyEnd;
    switch (type) {
    case TEXTREC_KINGDOM:
    case TEXTREC_RULER: {
        long n = 0;
        const char* p = rest;
        // Only kingdoms 1 to 8 exist; any other number fails when applied.
        record.m_nKingdom = ParseNumber(p, 1000, n) && n >= 1 && n <= kKingdoms ? std::uint8_t(n) : 0;
        record.m_nType = type;
        return;
    }
    case TEXTREC_OBJECT_NAME:
    case TEXTREC_OBJECT_TITLE: {
        // The parenthesis has to follow the key directly, as in "OBJECT_NAME(12),POS(5,7)", which
        // gives object 12 at 5, 7.
        if (*rest != '(')
            return;
        const char* p = rest + 1;
        long id = 0;
        if (!ParseNumber(p, 100000, id) || id < 1 || id > 65534 || *p != ')')
            return;
        record.m_nObjectId = std::uint16_t(id);
        // The position is optional: without it both coordinates stay -1, and "POS(5)" leaves only
        // y at -1. ApplyTextRecord finds the object by number alone, but a position that does not
        // parse still costs the record its type.
        const char* pos = strcasestr(p, "POS");
        if (pos) {
            const char* open = std::strchr(pos, '(');
            long x = 0, y = 0;
            if (!open)
                return;
            p = open + 1;
            if (!ParseNumber(p, 100000, x) || x > 32767)
                return;
            record.m_nX = std::int16_t(x);
            if (*p == ',') {
                ++p;
                if (!ParseNumber(p, 100000, y) || y > 32767)
                    return;
                record.m_nY = std::int16_t(y);
            }
            if (*p != ')')
                return;
        }
        record.m_nType = type;
        return;
    }
    case TEXTREC_ACTION_TEXT:
    case TEXTREC_ACTION_MESSAGE:
    case TEXTREC_ACTION_MESSAGE_TITLE: {
        std::size_t open = 0, after = 0;
        if (ParseParenthesised(header, keyEnd, record.m_strName, open, after))
            record.m_nType = type;
        return;
    }
    case TEXTREC_PHRASE: {
        std::size_t open = 0, after = 0;
        if (!ParseParenthesised(header, keyEnd, record.m_strConversation, open, after))
            return;
        // The uppercase copy serves only to find the word in any case. It has the same length as
        // the header, so its offsets hold there, and the names are taken from the header with
        // their case intact.
        std::string upper = header;
        for (char& c : upper)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        const std::size_t phrase = upper.find("PHRASE", open);
        if (phrase == std::string::npos)
            return;
        std::size_t phraseOpen = 0;
        // The 6 skips the word "PHRASE" itself. The type is set only after both names were read.
        if (ParseParenthesised(header, phrase + 6, record.m_strPhrase, phraseOpen, after))
            record.m_nType = type;
        return;
    }
    default:
        // Reached for the map's name, author and description, which take no arguments; whatever
        // follows the key is ignored.
        record.m_nType = type;
    }
}

// Matches the exact name, case included, and returns the first action in list order. The scenario
// keeps ownership.
CAEObj* FindAction(CQuorEditDoc& doc, const std::string& name) {
    for (const auto& node : doc.Scenario().actions)
        if (node->name == name)
            return node.get();
    return nullptr;
}

} // namespace

std::string ReplaceFileExtension(const std::string& path, const std::string& extension) {
    // Both separators count. "maps/a.txt" with ".err" gives "maps/a.err", while in "my.maps/a" the
    // dot lies before the name, so the result is "my.maps/a.err".
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = path.rfind('.');
    // A dot of a folder, or a file name that is only a dot-file, keeps the
    // whole name.
    if (dot == std::string::npos || dot <= nameStart)
        return path + extension;
    return path.substr(0, dot) + extension;
}

bool ExportMapTexts(CQuorEditDoc& doc, const std::string& path, std::string* error) {
    // Binary mode keeps the C library from translating line ends, since the CR LF pairs are
    // written out explicitly.
    TFile file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        if (error)
            *error = "The file " + path + " cannot be created: " + std::strerror(errno) + ".";
        return false;
    }
    std::string out;
    bool first = true;
    // The line end goes before a record rather than after it, because the parser ends a text at
    // the CR LF in front of the next '@'. Two records give
    // "@MAP_NAME\r\nFoo\r\n@MAP_AUTHOR\r\nBar", and the last text gains no line end of its own.
    const auto put = [&](const std::string& header, const std::string& text) {
        if (!first)
            out += "\r\n";
        first = false;
        out += "@" + header + "\r\n" + ToFileLineEnds(text);
    };
    if (!doc.m_strName.empty())
        put("MAP_NAME", doc.m_strName);
    // The map name is the first record; without it the next starts with a
    // line end of its own.
    first = false;
    if (!doc.m_strAuthor.empty())
        put("MAP_AUTHOR", doc.m_strAuthor);
    if (!doc.m_strDescription.empty())
        put("MAP_DESCRIPTION", doc.m_strDescription);
    for (int k = 1; k <= kKingdoms; ++k) {
        if (const std::string name = doc.GetKingdomName(k); !name.empty())
            put("KINGDOM" + std::to_string(k), name);
        if (const std::string ruler = doc.GetRulerName(k); !ruler.empty())
            put("QUOR" + std::to_string(k), ruler);
    }
    for (CVisualObj* obj : doc.AllObjects()) {
        // Only CQuorObj carries a name and title, so other placed objects are passed over.
        auto* quorObj = dynamic_cast<CQuorObj*>(obj);
        if (!quorObj)
            continue;
        const std::string where = "(" + std::to_string(obj->number) + "),POS(" + std::to_string(obj->tileX) +
                                  "," + std::to_string(obj->tileY) + ")";
        if (quorObj->HasName())
            put("OBJECT_NAME" + where, quorObj->name);
        if (quorObj->HasTitle())
            put("OBJECT_TITLE" + where, quorObj->title);
    }
    for (const auto& node : doc.Scenario().actions) {
        const std::string name = "(" + node->name + ")";
        // The kind decides which class the static_cast may assume: 13 for CASendChatMesssage, 15
        // for CAShowMessage. ApplyTextRecord depends on the same pairing, so the two must change
        // together.
        if (node->GetKind() == 13) {
            if (const auto* chat = static_cast<const CASendChatMesssage*>(node.get()); !chat->text.empty())
                put("ACTION_MESSAGE" + name, chat->text);
        } else if (node->GetKind() == 15) {
            if (const auto* message = static_cast<const CAShowMessage*>(node.get()); !message->title.empty())
                put("ACTION_MESSAGE_TITLE" + name, message->title);
        }
        // Separate from the kinds above: an action may give a message or title record and a text
        // record as well. A null pointer means that it has no such text.
        if (const std::string* text = node->GetText(); text && !text->empty())
            put("ACTION_TEXT" + name, *text);
    }
    for (const auto& conversation : doc.Scenario().conversations)
        for (const auto& phrase : conversation->phrases)
            if (!phrase->text.empty())
                put("CONVERSATION(" + conversation->name + "),PHRASE(" + phrase->name + ")", phrase->text);
    // fwrite may only fill the buffer, so the flush is part of the check; a full disk may not show
    // before it.
    if (std::fwrite(out.data(), 1, out.size(), file.get()) != out.size() || std::fflush(file.get()) != 0) {
        if (error)
            *error = "The file " + path + " cannot be written: " + std::strerror(errno) + ".";
        return false;
    }
    return true;
}

bool ParseTextRecord(CTextRecord& record, const char* text) {
    // Clears whatever an earlier parse left. The header is filled in before the key is looked up,
    // so the import can list a record with an unknown key.
    record = CTextRecord();
    if (!text || *text != '@')
        return false;
    const char* lineEnd = std::strstr(text, "\r\n");
    const char* headerEnd = lineEnd ? lineEnd : text + std::strlen(text);
    record.m_strHeader.assign(text, headerEnd);
    if (lineEnd) {
        // The text ends before the CR LF of the next line that begins with
        // '@'; a header followed at once by the next record has no text.
        const char* body = lineEnd + 2;
        // The search starts at the header's own line end, not at the body. In
        // "@KINGDOM1\r\n@KINGDOM2\r\nX" it therefore hits at once and the first text stays empty
        // instead of swallowing the second record.
        const char* end = std::strstr(lineEnd, "\r\n@");
        if (end != lineEnd)
            record.m_strText = end ? std::string(body, end) : std::string(body);
    }
    const std::string& header = record.m_strHeader;
    for (const TKey& key : kKeys) {
        const std::size_t n = std::strlen(key.key);
        // The 1 stands for the '@' in front of the key. True is returned even when the arguments
        // are malformed; only m_nType tells that.
        if (header.size() >= n + 1 && strncasecmp(header.c_str() + 1, key.key, n) == 0) {
            ParseArguments(record, key.type, header, n + 1);
            return true;
        }
    }
    return false;
}

bool ApplyTextRecord(CQuorEditDoc& doc, const CTextRecord& record) {
    // An empty text is refused, so an import cannot blank out a text. Each failing path below
    // returns before anything is stored, and the modified flag is set only after a change.
    if (record.m_strText.empty())
        return false;
    const std::string& text = record.m_strText;
    switch (record.m_nType) {
    case TEXTREC_MAP_NAME:
        doc.m_strName = text;
        break;
    case TEXTREC_MAP_AUTHOR:
        doc.m_strAuthor = text;
        break;
    case TEXTREC_MAP_DESCRIPTION:
        doc.m_strDescription = text;
        break;
    case TEXTREC_KINGDOM:
    case TEXTREC_RULER:
        // The parser stores 0 for a missing or impossible number, and that is caught here.
        if (record.m_nKingdom < 1 || record.m_nKingdom > kKingdoms)
            return false;
        if (record.m_nType == TEXTREC_KINGDOM)
            doc.SetKingdomName(record.m_nKingdom, text);
        else
            doc.SetRulerName(record.m_nKingdom, text);
        break;
    case TEXTREC_OBJECT_NAME:
    case TEXTREC_OBJECT_TITLE: {
        auto* obj = dynamic_cast<CQuorObj*>(doc.FindObjectByNumber(record.m_nObjectId));
        // 0 is the record's default for "no object given", so it is refused whatever the lookup
        // returned. The cast gives null both for an unknown number and for an object of another
        // class.
        if (record.m_nObjectId == 0 || !obj)
            return false;
        if (record.m_nType == TEXTREC_OBJECT_NAME)
            obj->name = text == obj->GetDefaultName() ? std::string() : text;
        else
            obj->title = text == GetPlayerName(obj->owner, &doc) ? std::string() : text;
        break;
    }
    case TEXTREC_ACTION_TEXT:
    case TEXTREC_ACTION_MESSAGE:
    case TEXTREC_ACTION_MESSAGE_TITLE: {
        CAEObj* action = record.m_strName.empty() ? nullptr : FindAction(doc, record.m_strName);
        if (!action)
            return false;
        if (record.m_nType == TEXTREC_ACTION_TEXT) {
            std::string* own = action->GetText();
            if (!own)
                return false;
            *own = text;
        } else if (record.m_nType == TEXTREC_ACTION_MESSAGE) {
            // Checked before the static_cast, which would otherwise treat another action class as
            // a chat message.
            if (action->GetKind() != 13)
                return false;
            static_cast<CASendChatMesssage*>(action)->text = text;
        } else {
            if (action->GetKind() != 15)
                return false;
            static_cast<CAShowMessage*>(action)->title = text;
        }
        break;
    }
    case TEXTREC_PHRASE: {
        if (record.m_strConversation.empty() || record.m_strPhrase.empty())
            return false;
        CConversation* conversation = doc.Scenario().FindConversation(record.m_strConversation);
        if (!conversation)
            return false;
        CPhrase* found = nullptr;
        // Phrase names are looked up within this conversation only, and the first match wins.
        for (const auto& phrase : conversation->phrases)
            if (phrase->name == record.m_strPhrase) {
                found = phrase.get();
                break;
            }
        if (!found)
            return false;
        found->text = text;
        break;
    }
    default:
        return false;
    }
    doc.SetModifiedFlag();
    return true;
}

bool ImportMapTexts(CQuorEditDoc& doc, const std::string& path, std::string* error, int* notApplied) {
    const auto fail = [&](const std::string& message) {
        if (error)
            *error = message;
        return false;
    };
    if (notApplied)
        *notApplied = 0;
    TFile in(std::fopen(path.c_str(), "rb"));
    if (!in)
        return fail("The file " + path + " cannot be opened: " + std::strerror(errno) + ".");
    const std::string errorPath = ReplaceFileExtension(path, ".err");
    // Opened before any record is applied, so a folder that cannot be written to fails the import
    // while the document is still unchanged.
    TFile errors(std::fopen(errorPath.c_str(), "wb"));
    if (!errors)
        return fail("The file " + errorPath + " cannot be created: " + std::strerror(errno) + ".");
    std::string bytes;
    char chunk[65536];
    std::size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, in.get())) > 0)
        bytes.append(chunk, n);
    if (std::ferror(in.get())) {
        // The file has to be closed first, since Windows refuses to delete an open one.
        errors.reset();
        std::remove(errorPath.c_str());
        return fail("The file " + path + " cannot be read.");
    }
    // A zero byte inside the file ends it, as the reading takes the file as
    // one zero-terminated text.
    bytes.resize(std::strlen(bytes.c_str()));
    bytes = NormaliseLineEnds(bytes);

    int listed = 0;
    std::string listText;
    // Anything ahead of the first '@' is skipped, such as the line end an export without a map
    // name begins with.
    std::size_t at = bytes.find('@');
    while (at != std::string::npos) {
        CTextRecord record;
        const bool parsed = ParseTextRecord(record, bytes.c_str() + at);
        if (!parsed || !ApplyTextRecord(doc, record)) {
            listText += record.m_strHeader.empty() ? bytes.substr(at, bytes.find("\r\n", at) - at)
                                                   : record.m_strHeader;
            listText += "\r\n";
            ++listed;
        }
        // Only an '@' at the start of a line begins a record. Adding 2 steps over the CR LF onto
        // that '@'; the match lies behind `at`, so the loop moves forward each time.
        const std::size_t next = bytes.find("\r\n@", at);
        at = next == std::string::npos ? next : next + 2;
    }
    const bool written = std::fwrite(listText.data(), 1, listText.size(), errors.get()) == listText.size() &&
                         std::fflush(errors.get()) == 0;
    errors.reset();
    if (listText.empty())
        std::remove(errorPath.c_str());
    // Set before the write check, so the caller gets the count even if the list could not be
    // saved.
    if (notApplied)
        *notApplied = listed;
    // The records have already been applied by now; this failure concerns the error list alone.
    if (!written)
        return fail("The file " + errorPath + " cannot be written.");
    return true;
}
