/*
 * Decides from a station's answers and misses, and from the loss of its port, when its state
 * changes and in which rounds it is asked.
 */
#include "station_health.h"

namespace publish {

bool StationHealth::due(long long round) const
{
    // Counted from the round it went offline: misses in rounds 0, 1 and 2 make it due again in 12,
    // then 22.
    return state_ != State::Offline || (round - offlineSince_) % OfflineEvery == 0;
}

StationHealth::Change StationHealth::record(bool answered, long long round)
{
    if (answered) {
        misses_ = 0;
        answered_ = true;
        const bool was = state_ == State::Online;
        state_ = State::Online;
        return was ? Change::None : Change::Online;
    }
    ++misses_;
    if (state_ == State::Offline || misses_ < MissesToOffline)
        return Change::None;
    state_ = State::Offline;
    offlineSince_ = round;
    return Change::Offline;
}

StationHealth::Change StationHealth::portLost()
{
    const bool was = state_ == State::Online;
    state_ = State::Unknown;
    misses_ = 0;
    return was ? Change::Offline : Change::None;
}

} // namespace publish
