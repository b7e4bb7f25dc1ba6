#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

// What one client may take of the server before it is refused or cut off. A client is not
// trusted to be quick, small or well-formed: every request is read in full, within these
// bounds, before a worker sees it, so slow, idle or oversized clients cost memory and a socket,
// never a worker thread.
struct HttpLimits
{
    // The request line and headers, blank line included. Browsers send a few KiB at most.
    std::size_t maxHeadBytes = 32 * 1024;
    std::size_t maxHeaderCount = 100;
    // Far above the longest rewrite (50,000 UTF-16 units, JSON-escaped) and any metrics batch.
    std::size_t maxBodyBytes = 1024 * 1024;
    // Bodies being read or served at once, all connections together: memory stays bounded even
    // when many clients send the largest body allowed.
    std::size_t bodyBudgetBytes = 64 * 1024 * 1024;
    // Open connections; at the cap the connection idle longest is closed to make room, and
    // when none is idle a new one is answered 503 and closed. Each costs a descriptor (two while
    // an upstream answers it), so the server lowers it to what its descriptor limit allows.
    std::size_t maxConnections = 8192;
    // Open connections from one client address: a small share of the total, so that no client
    // can keep the others out. Past it the address's connection idle longest makes room, or the
    // new one is answered 503.
    std::size_t maxConnectionsPerAddress = 512;
    // Addresses that many clients come through (trusted reverse proxies): held to the total only.
    std::vector<std::string> sharedAddresses;
    // Requests on one kept-alive connection before the server closes it.
    std::size_t maxRequestsPerConnection = 100;
    // A started request must be in whole within this; a slow sender is cut off.
    std::chrono::milliseconds requestTimeout{10'000};
    // A connection without a started request is closed after this.
    std::chrono::milliseconds idleTimeout{5'000};
    // A reply the client does not read for this long is abandoned.
    std::chrono::milliseconds writeTimeout{10'000};
    // Threads that read requests and write deferred replies, each for its share of the client
    // addresses: reading a thousand requests at once is not left to one thread.
    std::size_t frontThreads = 4;
    // Threads that run the handlers. A streaming or stalled reply holds none: its handler hands
    // it back to the front thread, which writes it as it comes.
    std::size_t workers = 32;
};
