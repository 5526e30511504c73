#pragma once
// What the engine tells the fund challenge's owner: each close, right after the level's own
// reaction, and a breach its step check found (the positions already liquidated). While the owner
// is resolving an outcome the engine's checks stand still, so one run never ends twice.

#include <QString>

namespace tessaro {

class ChallengeReferee {
public:
    virtual ~ChallengeReferee() = default;
    // A position closed with this signed profit (USD).
    virtual void after_close(double trade_profit) = 0;
    // The step's real-time check found a broken loss limit, given as the failure's reason.
    virtual void breach(const QString& reason) = 0;
    // An outcome is being resolved (its box may be open, with the replay going on).
    virtual bool resolving() const = 0;
};

}  // namespace tessaro
