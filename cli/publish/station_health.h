#pragma once

namespace publish {

// Whether a station is asked in a round, and whether it counts as online.
// A station that missed three reads in a row goes offline and is asked
// once every tenth round from then on, so that a dead sensor costs its
// line a tenth of a timeout a round; its first sound answer brings it back.
class StationHealth
{
public:
    static constexpr int MissesToOffline = 3;
    static constexpr int OfflineEvery = 10;

    enum class Change { None, Online, Offline };

    // Ask it in this round? Rounds count up from 0 on each line.
    bool due(long long round) const;
    // The read in this round: answered or not. Says when it went online,
    // or offline (also the first time for one that never answered).
    Change record(bool answered, long long round);
    // The port went away: the station is offline until it answers, and
    // asked at every round once the port is back, as at the start. Says
    // Offline for one that was online.
    Change portLost();

    bool online() const { return state_ == State::Online; }
    bool answeredOnce() const { return answered_; }
    int misses() const { return misses_; }

private:
    enum class State {
        Unknown, // since the start or the port's return: asked each round
        Online,
        Offline, // asked every tenth round
    };
    State state_ = State::Unknown;
    int misses_ = 0;
    long long offlineSince_ = 0;
    bool answered_ = false;
};

} // namespace publish
