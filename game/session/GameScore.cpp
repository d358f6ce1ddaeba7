/*
 * Keeps a running score for each player and an average for each team, both in raw points.
 * AddPlayerScore turns a reason into a change, limits the sum, renews the average of the player's
 * team and then starts the defeat check and the repaint where they apply. The plain getters round
 * to hundreds, while the raw ones return the stored points. Reset reads the teams from the player
 * setups, so these must be filled first.
 */
#include "game/session/GameScore.h"

#include "game/objects/core/SessionServices.h"
#include "game/session/GameSession.h"
#include "game/session/InterfaceServices.h"
#include "game/session/PlayerSetup.h"

#include <cstdint>
#include <limits>

namespace {

CGameScore g_score;

constexpr std::uint8_t kFirstScoringPlayer = 1;
constexpr std::uint8_t kLastScoringPlayer = kMaxPlayers;
constexpr std::uint16_t kVictoryScoreOnly = 3;

bool IsScoringPlayer(std::uint8_t player) {
    return player >= kFirstScoringPlayer && player <= kLastScoringPlayer;
}

// Rounds to the nearest hundred: 249 gives 2 and 250 gives 3. The 64-bit sum keeps a score near
// the 32-bit maximum from overflowing when 50 is added.
std::int32_t InHundreds(std::int32_t score) {
    return static_cast<std::int32_t>((static_cast<std::int64_t>(score) + 50) / 100);
}

bool IsActivePlayer(std::uint8_t player) {
    const tagPlayerSetup* setup = GetPlayerSetup(player);
    return setup && setup->inUse && !setup->gone;
}

} // namespace

CGameScore& GetGameScore() {
    return g_score;
}

void CGameScore::Reset() {
    *this = CGameScore();
    for (int player = 0; player < kScorePlayers; ++player) {
        const tagPlayerSetup* setup = GetPlayerSetup(player);
        const std::uint8_t team = setup ? setup->team : kTeamNone;
        // Values above kTeamNone become kTeamNone, the mark that UpdateTeamScore and GetTeamScore
        // test before indexing by team.
        m_playerTeam[player] = team < kTeamNone ? team : kTeamNone;
    }
}

void CGameScore::AddPlayerScore(std::uint8_t player, std::uint32_t reason, std::int32_t amount) {
    if (!IsScoringPlayer(player))
        return;
    // Under a time limit just one reason counts; the others leave the score untouched.
    if (GetVictoryCondition().kind == kVictoryTimeLimit && reason != kScoreReason100)
        return;
    std::int64_t change = 0;
    switch (reason) {
    case kScoreReason500:
        change = 500;
        break;
    case kScoreReason200:
        change = 200;
        break;
    case kScoreReasonMinus100:
        change = -100;
        break;
    case kScoreReasonAmount:
    case kScoreReasonAmountAlso:
        change = amount;
        break;
    case kScoreReason100:
        change = 100;
        break;
    default:
        return;
    }
    // Summed in 64 bits so that the limits below can catch an overflow; 50 points less 100 end at
    // 0, not -50.
    std::int64_t score = static_cast<std::int64_t>(m_playerScore[player]) + change;
    if (score < 0)
        score = 0;
    if (score > std::numeric_limits<std::int32_t>::max())
        score = std::numeric_limits<std::int32_t>::max();
    m_playerScore[player] = static_cast<std::int32_t>(score);
    UpdateTeamScore(m_playerTeam[player]);
    if (GetVictoryCondition().kind == kVictoryScoreOnly)
        CheckDefeatedPlayers();
    if (GetGameSessionState().scoreDisplay)
        GetInterfaceServices().RepaintScore();
}

void CGameScore::UpdateTeamScore(std::uint8_t team) {
    if (team >= kTeamNone)
        return;
    std::int64_t sum = 0;
    std::int64_t count = 0;
    for (std::uint8_t player = kFirstScoringPlayer; player <= kLastScoringPlayer; ++player) {
        // Members who are gone drop out of both sum and count; active members with 300 and 501
        // average 400.
        if (m_playerTeam[player] != team || !IsActivePlayer(player))
            continue;
        sum += m_playerScore[player];
        ++count;
    }
    const std::int64_t average = count ? sum / count : 0;
    m_teamScore[team] = static_cast<std::int32_t>(average < 0 ? 0 : average);
}

std::int32_t CGameScore::GetPlayerScore(std::uint8_t player) const {
    return IsScoringPlayer(player) ? InHundreds(m_playerScore[player]) : 0;
}

std::int32_t CGameScore::GetTeamScore(std::uint8_t player) const {
    if (!IsScoringPlayer(player))
        return 0;
    const std::uint8_t team = m_playerTeam[player];
    // A player without a team has no average, so the player's own score stands in.
    if (team >= kTeamNone)
        return InHundreds(m_playerScore[player]);
    return InHundreds(m_teamScore[team]);
}

std::int32_t CGameScore::GetRawScore(std::uint8_t player) const {
    return player < kScorePlayers ? m_playerScore[player] : 0;
}

std::int32_t CGameScore::GetRawTeamScore(std::uint8_t team) const {
    return team < kScoreTeams ? m_teamScore[team] : 0;
}

std::uint8_t CGameScore::GetTeam(std::uint8_t player) const {
    return player < kScorePlayers ? m_playerTeam[player] : kTeamNone;
}

void CGameScore::SetTeam(std::uint8_t player, std::uint8_t team) {
    // The averages stay as they are until UpdateTeamScore next runs for the team.
    if (player < kScorePlayers)
        m_playerTeam[player] = team < kTeamNone ? team : kTeamNone;
}
