// The players' scores and the teams' averages. Every player number 1-8 has a
// score (signed, never below 0) and a team; every team 0-3 has the average of
// the scores of its active players. Team kTeamNone means no team: such a
// player's team score is its own.
#pragma once

#include <cstdint>

constexpr int kScorePlayers = 12; // by player number; 1 to 8 score
constexpr int kScoreTeams = 5;    // teams 0-3 and kTeamNone, which is never averaged

// Reasons of AddPlayerScore and their points.
enum EScoreReason : std::uint32_t {
    kScoreReason500 = 1,        // +500
    kScoreReason200 = 2,        // +200
    kScoreReasonMinus100 = 3,   // -100
    kScoreReasonAmount = 4,     // the given amount
    kScoreReason100 = 5,        // +100; the only reason that counts under victory condition 2
    kScoreReasonAmountAlso = 6, // the given amount
};

// The score tables of the running game. The object core reaches
// AddPlayerScore and GetPlayerScore through the session's services
// (SessionServices.h), which the game session forwards here.
class CGameScore {
public:
    // Clears every score and average and takes each player's team from the
    // player setup table (kTeamNone for a team number above it). Run at the
    // start of every game.
    void Reset();

    // Changes a player's score by reason (see EScoreReason). Nothing for
    // player 0 or a number above 8, for an unknown reason, nor, under victory
    // condition 2, for any reason but 5. The score stays within 0 and the
    // largest 32-bit value. Then the player's team average is recomputed over
    // the active players of the team (in use in the setup table and not
    // gone) and kept at 0 or above; under victory condition 3 the defeat
    // check runs; with the score display on, the view repaints it.
    void AddPlayerScore(std::uint8_t player, std::uint32_t reason, std::int32_t amount);
    // The score in hundreds, rounded: (score + 50) / 100. 0 for a number
    // outside 1-8.
    std::int32_t GetPlayerScore(std::uint8_t player) const;
    // The team's average in hundreds, rounded; the player's own score when
    // the player is in no team.
    std::int32_t GetTeamScore(std::uint8_t player) const;

    std::int32_t GetRawScore(std::uint8_t player) const;
    std::int32_t GetRawTeamScore(std::uint8_t team) const;
    std::uint8_t GetTeam(std::uint8_t player) const;
    // The player's team for the averages (kTeamNone for none).
    void SetTeam(std::uint8_t player, std::uint8_t team);

private:
    void UpdateTeamScore(std::uint8_t team);

    std::int32_t m_playerScore[kScorePlayers] = {};
    std::uint8_t m_playerTeam[kScorePlayers] = {};
    std::int32_t m_teamScore[kScoreTeams] = {};
};

CGameScore& GetGameScore();
