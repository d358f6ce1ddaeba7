/*
 * Converts between levels, device volumes and linear gains, and derives the two side levels from a
 * balance or a 3D place. Level inputs are clamped before use and logarithmic results pass through
 * ClampLevel, so the levels returned stay within SOUNDLEVEL_SILENT..SOUNDLEVEL_FULL. The functions
 * keep no state.
 */
#include "game/platform/sound/SoundLevels.h"

#include "engine/core/StringUtil.h"

#include <algorithm>
#include <cmath>

namespace {

LONG ClampLevel(double level) {
    // The negated test also catches NaN. Both limits come before the cast, since converting an
    // out-of-range double to LONG is undefined.
    if (!(level > double(SOUNDLEVEL_SILENT))) // also a level of minus infinity
        return SOUNDLEVEL_SILENT;
    if (level > double(SOUNDLEVEL_FULL))
        return SOUNDLEVEL_FULL;
    return LONG(level); // truncated toward zero
}

} // namespace

TSideLevels BalanceLevels(LONG lVolume, LONG lBalance) {
    const LONG volume = std::clamp(lVolume, SOUNDLEVEL_SILENT, SOUNDLEVEL_FULL);
    const LONG balance = std::clamp(lBalance, SOUNDBALANCE_LEFT, SOUNDBALANCE_RIGHT);
    TSideLevels levels{volume, volume};
    if (balance > 0)
        levels.lLeft = std::max(volume - balance, SOUNDLEVEL_SILENT);
    else if (balance < 0)
        levels.lRight = std::max(volume + balance, SOUNDLEVEL_SILENT);
    return levels;
}

std::int32_t LevelToGain(LONG lLevel) {
    const LONG level = std::clamp(lLevel, SOUNDLEVEL_SILENT, SOUNDLEVEL_FULL);
    return DecibelToGain(std::int16_t(level));
}

LONG VolumeToLevel(WORD wVolume) {
    if (wVolume == 0)
        return SOUNDLEVEL_SILENT;
    // 32768 gives -602.06, so -602; LevelToVolume(-602) gives 32769, so a round trip is not exact.
    return ClampLevel(2000.0 * std::log10(double(wVolume) / 65535.0));
}

WORD LevelToVolume(LONG lLevel) {
    const LONG level = std::clamp(lLevel, SOUNDLEVEL_SILENT, SOUNDLEVEL_FULL);
    return WORD(65535.0 * std::pow(10.0, double(level) / 2000.0));
}

TSideLevels Spatial3DLevels(const TSoundVector& position, float fMinDistance, float fMaxDistance) {
    const double x = position.x;
    const double y = position.y;
    const double z = position.z;
    const double distance = std::sqrt(x * x + y * y + z * z);
    const double minDistance = fMinDistance > 0.0f ? fMinDistance : SOUND3D_DEFAULT_MIN_DISTANCE;
    const double maxDistance = std::max<double>(fMaxDistance, minDistance);
    double level = 0.0;
    if (distance > minDistance)
        level = 2000.0 * std::log10(minDistance / std::min(distance, maxDistance));
    double left = level;
    double right = level;
    if (distance > 0.0) {
        const double side = std::clamp(x / distance, -1.0, 1.0);
        // With x = 3, y = 0, z = 4 and a minimum of 1, level is -1397.9 and far is -397.9: the
        // right side gets -1397, the left -1795. At side 1 the logarithm is minus infinity, which
        // ClampLevel makes silence.
        const double far = 1000.0 * std::log10(1.0 - std::fabs(side));
        if (side > 0.0)
            left += far;
        else if (side < 0.0)
            right += far;
    }
    return {ClampLevel(left), ClampLevel(right)};
}
