// The interface's sounds, the songs and the movies of the starter content.
#pragma once

#include "tools/content/ContentTree.h"

#include <cstdint>
#include <string>
#include <vector>

// The names of the notification sounds (SOUND\notify\<name>.wav) and of the
// ambient loops by terrain (SOUND\ambient\<name>.wav).
const std::vector<std::string>& NotificationSoundNames();
const std::vector<std::string>& AmbientSoundNames();
// The number of taunts (SOUND\Taunts\taunt<n>.wav, n from 1) and of the
// numbered songs (MUSIC\<n>.mid, n from 1).
int TauntCount();
int SongCount();
// Song i (0-5 the numbered songs, 6 the intro, 7 the outro) as a standard
// MIDI file.
std::vector<std::uint8_t> SongFile(int index);

void WriteInterfaceSounds(CContentTree& tree);
void WriteMusic(CContentTree& tree);
void WriteMovies(CContentTree& tree);
