// The game's view of the movie decoder: the names the movie player calls.
// Each forwards to the .ddv decoder (DdvDecoder.h); the handle is the
// decoder itself.
//
// Calling order: install the file callbacks (MovieSetFileCallbacks); MovieOpen;
// MovieSetOutput; the sound pre-roll (MovieHasAudio + MovieGetAudio, up to
// the audio header's preload count times); MovieReadNext twice; then per shown
// frame MovieDecodeVideo or MovieSkipVideo, MovieGetAudio and MovieReadNext;
// MovieClose.
#pragma once

#include "compat/WinTypes.h"
#include "game/platform/video/DdvDecoder.h"
#include "game/platform/video/DdvFormat.h"

using TMovie = CDdvDecoder;

// Opens a movie. On success the three out pointers point at the movie's
// header (frame rate, flags: kDdvFlagAudio when it has a sound track), video
// description (width, height) and audio description (format flags
// kDdvAudioStereo and kDdvAudioSixteenBit, rate, samples per block, pre-roll
// block count), valid until MovieClose, and
// *pError is 0. On failure returns null with *pError one of DDV_ERR_*; a movie
// whose frame rate is 0 is refused as not a movie (DDV_ERR_NOTDDV).
TMovie* MovieOpen(const char* path, const tagDdvFileHeader** ppHeader, const tagDdvVideoHeader** ppVideo,
                  const tagDdvAudioHeader** ppAudio, int* pError);
// Output setup: row pitch of the destination surface in bytes, pixel format
// (DDV_PIXEL_RGB565 for a 5:6:5 display, else DDV_PIXEL_RGB555) and the
// DDV_OUT_* flags.
void MovieSetOutput(LONG pitch, int pixelFormat, DWORD flags);
// Reads the next frame's data ahead; > 0 while data remain to be shown.
int MovieReadNext(TMovie* movie);
// Reads the next sound pre-roll block; non-zero when there was one. Follow
// each with MovieGetAudio.
BOOL MovieHasAudio(TMovie* movie);
// The current sound block as PCM samples (MovieGetAudioSize bytes), or null
// when there is none.
const void* MovieGetAudio(TMovie* movie);
// Bytes of each block MovieGetAudio returns; 0 without a sound track.
DWORD MovieGetAudioSize(const TMovie* movie);
// Draws the current picture with its top-left pixel at `surface`; the
// surface must hold the picture's size as doubled by the output flags.
// Non-zero when a picture was drawn.
BOOL MovieDecodeVideo(TMovie* movie, void* surface);
// Passes over the current picture without drawing it.
BOOL MovieSkipVideo(TMovie* movie);
// Closes the movie and its file; null is ignored.
void MovieClose(TMovie* movie);

// The five file callbacks the decoder reads movies through, in table order
// (close, status, seek, open, read). Until a program installs its own, the
// decoder reads through the engine's file layer.
void MovieSetFileCallbacks(const tagDdvFileHooks& callbacks);
// Zeroes the five callbacks: MovieOpen then fails with DDV_ERR_READ.
void MovieClearFileCallbacks();
