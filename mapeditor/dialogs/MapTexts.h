// The map's translatable texts in one plain text file and back: the map's
// name, author and description, the kingdoms' and rulers' names, the placed
// objects' own names and titles, the texts, messages and titles of the
// actions, and the phrases of the conversations.
//
// The file is a sequence of records, each an '@' header line, a CR LF and
// the record's text; texts may hold line ends but no line that begins with
// '@'. Importing applies every record it can and lists the header lines of
// the others, in file order, in an error list beside the texts file (".err"),
// which is deleted again when it stays empty.
#pragma once

#include <cstdint>
#include <string>

class CQuorEditDoc;

enum ETextRecordType : int {
    TEXTREC_NONE = 0,
    TEXTREC_MAP_NAME = 1,
    TEXTREC_MAP_AUTHOR = 2,
    TEXTREC_MAP_DESCRIPTION = 3,
    TEXTREC_KINGDOM = 4,
    TEXTREC_RULER = 5,
    TEXTREC_OBJECT_NAME = 6,
    TEXTREC_OBJECT_TITLE = 7,
    TEXTREC_ACTION_TEXT = 8,
    TEXTREC_ACTION_MESSAGE = 9,
    TEXTREC_ACTION_MESSAGE_TITLE = 10,
    TEXTREC_PHRASE = 11,
};

// The longest action, conversation or phrase name a header may give.
constexpr std::size_t kMaxTextRecordName = 255;

struct CTextRecord {
    std::string m_strHeader; // the header line without its line end
    int m_nType = TEXTREC_NONE;
    std::string m_strName; // action name
    std::string m_strConversation;
    std::string m_strPhrase;
    std::uint16_t m_nObjectId = 0;
    std::uint8_t m_nKingdom = 0;
    std::int16_t m_nX = -1;
    std::int16_t m_nY = -1;
    std::string m_strText;
};

// Writes the texts file; false with `error` when it cannot be created or
// written (what was written stays).
bool ExportMapTexts(CQuorEditDoc& doc, const std::string& path, std::string* error = nullptr);
// Reads the texts file and applies it; false with `error` when the texts file
// cannot be read or the error list cannot be created (nothing is applied).
// `notApplied`, when given, receives the number of records listed.
bool ImportMapTexts(CQuorEditDoc& doc, const std::string& path, std::string* error = nullptr,
                    int* notApplied = nullptr);
// Parses the header of the record at `text` (which starts at its '@') and
// its text, up to the next line that begins with '@' or the end. False when
// the text does not start with '@' or the key is none of the eleven; a
// header whose arguments are malformed (a missing or unclosed parenthesis,
// a number out of range, a name too long) leaves the record without a kind.
bool ParseTextRecord(CTextRecord& record, const char* text);
// Stores the record's text into the document; false when it cannot.
bool ApplyTextRecord(CQuorEditDoc& doc, const CTextRecord& record);
// The path with the extension of its file name (not of a folder) replaced.
std::string ReplaceFileExtension(const std::string& path, const std::string& extension);
