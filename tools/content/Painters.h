// Procedural pictures of the content: every unit, building and other object
// drawn from shapes, per civilisation, with player-coloured parts.
#pragma once

#include "tools/content/ClassCatalog.h"
#include "tools/content/ImageFiles.h"

#include <string>
#include <vector>

// Unit actions, one sheet each: 8 directions (columns) x phases (rows).
enum EContentAction { ACTION_WALK, ACTION_ATTACK, ACTION_DIE, ACTION_WORK };

// One picture of a class: the object-file key that names it, its draw
// definition and image file, the sheet and the geometry of the definition.
struct TContentPicture {
    std::string key;  // "image", "image_attack" ...
    std::string name; // draw definition name
    std::string file; // below IMAGES\, without extension
    bool rle = true;  // .rle sprite sheet, else 8-bit .bmp
    // With rle off: a 16-bit (5-5-5) .bmp whose see-through pixels are pure
    // green, for the pictures that are read pixel by pixel (the rain's).
    bool deep = false;
    TSpriteSheet sheet;
    int objX = 0, objY = 0, objW = 32, objH = 32; // object box: offset and size in pixels
    int hotX = 0, hotY = 0;
    int animTime = 0; // 0 when the definition has no animation keys
};

// The pictures of a class for one civilisation (0-2), or the shared pictures
// of a class without civilisation pictures (race -1).
std::vector<TContentPicture> MakeClassPictures(const TContentClass& cls, int race);
// The picture name of a class without the civilisation prefix ("castle",
// "wood_tower" ...).
std::string ContentPictureBase(const TContentClass& cls);
// One frame of a unit or object facing the viewer: what the contact sheet shows.
CCanvas PaintPreview(const TContentClass& cls, int race);
// The helper pictures the game names directly (bridges, building sites,
// debris, wall pieces, flags, small resource icons, weather ...).
std::vector<TContentPicture> MakeNamedPictures();
// A 32 x 32 icon of a class.
CCanvas PaintIcon(const TContentClass& cls);
// A 32 x 32 icon the game looks up by name (attack kinds, carried resources).
CCanvas PaintNamedIcon(const std::string& name);
