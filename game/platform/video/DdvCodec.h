// Internal interface between the parts of the movie decoder: the frame and
// sound decoders that DdvDecoder.cpp drives, and the reset of their
// process-wide state.
#pragma once

#include "compat/WinTypes.h"

#include <cstdint>

class CDdvDecoder;

// Expands the video part's bitstream into the decoder's token buffer. Returns
// the quantiser scale (0 to 65535) and the token count, or -1 when the stream
// is damaged (overread, bad code, more tokens than the header allows).
std::int32_t DdvExpandTokens(CDdvDecoder* decoder, DWORD* tokenCount);

// Decodes one audio part of `size` bytes: `samples` samples per channel,
// interleaved into `out` (1 or 2 channels, 8 or 16 bits). False when the part
// is shorter than its codes need or a companded block predicts -32768.
bool DdvDecodeAudioPart(const BYTE* part, DWORD size, int channels, int bits, DWORD samples, BYTE* out);

// Back to the start state: output format unset, quantiser cache empty.
void DdvResetVideoState();
// Back to the default file hooks.
void DdvResetFileHooks();
