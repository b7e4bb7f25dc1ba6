#pragma once

#include "server/Faults.h"
#include "server/engines/EngineRun.h"
#include "server/http/DeferredReply.h"

#include <chrono>
#include <memory>
#include <optional>

class Server;

// The reply to one rewrite: the engine's events as server-sent events, with the request's fault
// acted out on top. Its status waits for the engine's first event (a failure before any text is
// an error status with its code); the gate's front thread pulls it as the events come.
class RewriteReply : public DeferredReply
{
public:
    // Without a run only a stall can be acted out.
    RewriteReply(const Server &server, std::optional<Fault> fault, std::unique_ptr<EngineRun> run);

    void start(std::function<void()> wake) override;
    Pulled pull() override;
    void abandon(bool serverStopping) override;

private:
    using Clock = std::chrono::steady_clock;

    Fault::Kind faultKind() const { return fault ? fault->kind : Fault::Kind::none; }
    Head streamHead() const;
    Pulled pullStall();
    void endStall(const char *why);
    void take(EngineRun::Event &event, Pulled &out);

    const Server &server;
    std::optional<Fault> fault;
    std::unique_ptr<EngineRun> run;
    Clock::time_point started = Clock::now();
    std::optional<qint64> firstByteMs;
    qint64 deltas = 0; // non-empty pieces sent
    bool headGiven = false;
    bool finished = false; // nothing more to send, or the reply was abandoned
};
