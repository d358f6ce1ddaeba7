// Names read from files and folders, made fit to be shown in a message.
#pragma once

#include <string>
#include <string_view>

// Every byte of `name` that is no printable character (control bytes, and
// bytes above 126, which the game's fonts do not draw) is written as "<XX>"
// in hexadecimal, so that a damaged name shows what it holds rather than raw
// bytes; the other bytes stay as they are.
std::string PrintableName(std::string_view name);
