#pragma once

// How long wrong passwords hold back further sign-ins. Failures are counted per account and
// client address, and per client address over all accounts; each count is its own hold. A few
// failures cost nothing, every further one doubles the wait, and no hold outlasts the window, after
// which the failures are forgotten. An address with no recent failures is never held, so nobody
// can lock an account's owner out by guessing from elsewhere.
struct SignInLimits
{
    int freeFailuresPerAccount = 5;  // per account and address
    int freeFailuresPerAddress = 20; // per address, over all accounts
    double firstHold = 30;           // seconds, after the free failures; doubles with each further one
    double window = 300;             // seconds a failure is remembered

    struct Failures
    {
        int count = 0;     // within the window
        double latest = 0; // time of the latest, seconds since 1970
    };

    // Seconds until the next attempt may be made; 0 when it may be made now.
    double holdLeft(Failures failures, int freeFailures, double now) const;
};
