// The game's movie calls over the .ddv decoder.
#include "game/platform/video/Movie.h"

// Forwards the player's calls to the decoder; MovieOpen alone adds a check of its own, refusing a
// movie that opened but has no frame rate. The out pointers are filled on failure too, so a caller
// gets a null handle, null headers and an error code together, and may pass null for those it does
// not want.
TMovie* MovieOpen(const char* path, const tagDdvFileHeader** ppHeader, const tagDdvVideoHeader** ppVideo,
                  const tagDdvAudioHeader** ppAudio, int* pError) {
    const tagDdvFileHeader* header = nullptr;
    const tagDdvVideoHeader* video = nullptr;
    const tagDdvAudioHeader* audio = nullptr;
    int error = DDV_OK;
    TMovie* movie = DdvOpen(path, &header, &video, &audio, &error);
    // The player paces its pictures by 1000 / frame rate.
    if (movie && header->dwFrameRate == 0) {
        // The headers live only as long as the movie, so all three are dropped along with it.
        DdvClose(movie);
        movie = nullptr;
        header = nullptr;
        video = nullptr;
        audio = nullptr;
        error = DDV_ERR_NOTDDV;
    }
    if (ppHeader)
        *ppHeader = header;
    if (ppVideo)
        *ppVideo = video;
    if (ppAudio)
        *ppAudio = audio;
    if (pError)
        *pError = error;
    return movie;
}

void MovieSetOutput(LONG pitch, int pixelFormat, DWORD flags) {
    DdvSetOutputFormat(pitch, pixelFormat, flags);
}

int MovieReadNext(TMovie* movie) {
    // Narrows the decoder's answer to 1 or 0, which suits a caller that tests for > 0.
    return DdvReadChunk(movie) ? 1 : 0;
}

BOOL MovieHasAudio(TMovie* movie) {
    return DdvReadPreloadChunk(movie);
}

const void* MovieGetAudio(TMovie* movie) {
    return DdvDecodeAudio(movie);
}

DWORD MovieGetAudioSize(const TMovie* movie) {
    return DdvAudioBufferSize(movie);
}

BOOL MovieDecodeVideo(TMovie* movie, void* surface) {
    return DdvDecodeFrame(movie, surface);
}

BOOL MovieSkipVideo(TMovie* movie) {
    return DdvSkipFrame(movie);
}

void MovieClose(TMovie* movie) {
    DdvClose(movie);
}

void MovieSetFileCallbacks(const tagDdvFileHooks& callbacks) {
    DdvSetFileHooks(callbacks);
}

void MovieClearFileCallbacks() {
    DdvSetFileHooks(tagDdvFileHooks{});
}
