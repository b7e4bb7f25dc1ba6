#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <future>

// A test of the program's session sockets: a runtime folder of its own and a display name of its
// own, so the sockets it makes never meet a running program's; both are given back afterwards.
class ChannelSession : public ::testing::Test
{
protected:
    explicit ChannelSession(const char *display) : m_display(display) {}

    void SetUp() override
    {
        ASSERT_TRUE(runtime.isValid());
        m_savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        m_savedDisplay = qgetenv("DISPLAY");
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
        qputenv("DISPLAY", m_display);
    }
    void TearDown() override
    {
        qputenv("XDG_RUNTIME_DIR", m_savedRuntime);
        qputenv("DISPLAY", m_savedDisplay);
    }

    // Runs `work` (a blocking client call) on another thread while this one serves the channel.
    template<typename Work> auto whileServing(Work work, int limitMs = 120000)
    {
        auto result = std::async(std::launch::async, work);
        const QDeadlineTimer deadline(limitMs);
        while (result.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready &&
               !deadline.hasExpired())
            QCoreApplication::processEvents();
        return result.get();
    }

    QTemporaryDir runtime;

private:
    const char *m_display;
    QByteArray m_savedRuntime;
    QByteArray m_savedDisplay;
};
