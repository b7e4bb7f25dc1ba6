#pragma once

// The account situation the tour's finish screen speaks of.
enum class FinishStatus {
    signedOut,      // an account is needed and no one is signed in
    waitlist,       // signed in, waiting for access
    tester,         // signed in with a tester's or an administrator's access
    signedIn,       // signed in as a user, or without a known access level
    developerToken, // the build carries a developer's token: no account needed
    unconfigured,   // the build names no server
};
