// The folder and file-name constants that both editors build in: the folders
// inside the game tree, the extensions of the files they read and write, and
// the member names a campaign file holds beside its maps.
#pragma once

constexpr const char* kUserFolder = "USER\\";
constexpr const char* kMapsFolder = "MAPS\\";
constexpr const char* kMapExtension = ".wmp";
constexpr const char* kCampaignExtension = ".wcm";
constexpr const char* kBitmapExtension = ".bmp";
constexpr const char* kSoundExtension = ".wav";
constexpr const char* kMidiExtension = ".mid";
constexpr const char* kTextExtension = ".txt";
constexpr const char* kAnyExtension = ".*";
constexpr const char* kMinimapImageName = "minimap.bmp";
constexpr const char* kMapTitleImageName = "maptitle.bmp";
constexpr const char* kCampaignDescriptionFile = "MAPS\\campaign description.ini";
// The campaign's mission list.
constexpr const char* kCampaignMapsFile = "MAPS\\maps.ini";
