/*
 * Checks the steps between a crash and its upload without crashing anything: naming the release,
 * setting the client's options, scrubbing an event, reading a record and writing the envelope.
 * configure() installs the callbacks, among them beforeSend, which clears fields of an event in
 * place. scrub() likewise works on the event it is given and returns a reference to it. The record
 * and envelope tests use fixed text, so expected values can be traced by hand.
 */
#include "CrashReports/CrashClient.h"
#include "CrashReports/CrashReports.h"
#include "RowName.h"

#include <gtest/gtest.h>

namespace {

struct ReleaseCase
{
    const char *name;
    InfoDictionary info;
    QString expected;
};

using Rows::PrintTo;

class ReleaseName : public ::testing::TestWithParam<ReleaseCase>
{
};

TEST_P(ReleaseName, JoinsVersionAndBuild)
{
    EXPECT_EQ(CrashReports::releaseName(GetParam().info), GetParam().expected);
}

// Each part has its own fallback: unknown for the version and 0 for the build. A build stored as
// the number 57 counts as absent, because only text is taken, and blanks around a version are
// kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReleaseName,
    ::testing::Values(
        ReleaseCase{"both",
                    {{"CFBundleShortVersionString", "1.4.2"}, {"CFBundleVersion", "57"}},
                    "tovrik-linux@1.4.2+57"},
        ReleaseCase{"neither", {}, "tovrik-linux@unknown+0"},
        ReleaseCase{"onlyBuild", {{"CFBundleVersion", "57"}}, "tovrik-linux@unknown+57"},
        ReleaseCase{"buildNotText",
                    {{"CFBundleShortVersionString", "1.4.2"}, {"CFBundleVersion", 57}},
                    "tovrik-linux@1.4.2+0"},
        ReleaseCase{"notTrimmed", {{"CFBundleShortVersionString", " 1.4.2 "}}, "tovrik-linux@ 1.4.2 +0"}),
    RowName());

TEST(CrashReportsConfigure, SetsEveryOptionTheProgramDecides)
{
    CrashClientOptions options;
    CrashReports::configure(options, QUrl("https://abc@o1.ingest.sentry.io/42"), "tovrik-linux@1.0.0+1");
    EXPECT_EQ(options.dsn, "https://abc@o1.ingest.sentry.io/42");
    EXPECT_EQ(options.releaseName, "tovrik-linux@1.0.0+1");
    EXPECT_FALSE(options.sendDefaultPii);
    EXPECT_EQ(options.maxBreadcrumbs, 0);
    // Collected into one array so that one loop can require all of them to be off. A new option
    // has to be added here by hand to be covered.
    const bool switches[] = {options.enableAutoBreadcrumbTracking,
                             options.enableNetworkBreadcrumbs,
                             options.enableNetworkTracking,
                             options.enableFileIOTracing,
                             options.enableDataSwizzling,
                             options.enableFileManagerSwizzling,
                             options.enableCoreDataTracing,
                             options.enableCaptureFailedRequests,
                             options.enableAutoPerformanceTracing,
                             options.enableSwizzling,
                             options.enableAutoSessionTracking,
                             options.enableWatchdogTerminationTracking,
                             options.enableAppHangTracking,
                             options.enableMetricKit,
                             options.enablePersistingScope,
                             options.enableLogs,
                             options.enableMetrics,
                             options.sendClientReports};
    for (bool on : switches)
        EXPECT_FALSE(on);
    EXPECT_TRUE(options.attachStacktrace);
    // Untouched defaults.
    EXPECT_EQ(options.sampleRate, 1.0);
    EXPECT_EQ(options.environment, "production");

    ASSERT_TRUE(options.beforeBreadcrumb);
    // An empty result drops the breadcrumb, so a click and a request are both discarded even apart
    // from the limit of 0 above.
    EXPECT_FALSE(options.beforeBreadcrumb(CrashBreadcrumb{"ui.click", "button", {}}));
    EXPECT_FALSE(options.beforeBreadcrumb(CrashBreadcrumb{"http", "GET /", {{"status", 200}}}));
    ASSERT_TRUE(options.beforeSend);
    CrashEvent event;
    event.message = "x";
    // The pointer is to the same event, so the caller's own object has lost its message.
    EXPECT_EQ(options.beforeSend(event), &event);
    EXPECT_FALSE(event.message);
}

// Fills fields of three kinds: address, function, line and module pass through unchanged, the two
// paths lose the user name, and the source lines and variables vanish.
CrashFrame sourceFrame()
{
    CrashFrame frame;
    frame.instructionAddress = 0x401000;
    frame.function = "Rewriter::finish";
    frame.lineNumber = 120;
    frame.fileName = "/home/someone/src/Rewriter.cpp";
    frame.package = "/home/someone/lib/libx.so";
    frame.module = "Rewriter";
    frame.contextLine = "secret line";
    frame.preContext = QStringList{"a"};
    frame.postContext = QStringList{"b"};
    frame.vars = QVariantMap{{"text", "hello"}};
    return frame;
}

TEST(CrashEventFilter, ClearsPersonalFieldsAndScrubsTheRest)
{
    CrashEvent event;
    event.user = QVariantMap{{"email", "a@b.io"}};
    event.request = QVariantMap{{"url", "https://x"}};
    event.breadcrumbs = QVariantList{QVariantMap{{"message", "m"}}};
    event.extra = QVariantMap{{"k", "v"}};
    event.serverName = "box";
    event.message = "message";
    event.error = "error";
    event.tags = QMap<QString, QString>{{"category", "mail a@b.io"}, {"user", "x"}};
    event.contexts = QMap<QString, QVariantMap>{{"os", {{"name", "Linux"}, {"hostname", "box"}}}};

    CrashException withMechanism;
    withMechanism.type = "SIGSEGV";
    withMechanism.value = "reading /home/someone/notes.txt";
    withMechanism.mechanism =
        CrashMechanism{"signalhandler", "from a@b.io", QVariantMap{{"path", "/Users/me/x"}}, false, {}};
    withMechanism.stacktrace = CrashStacktrace{{sourceFrame()}};
    // Copying first and then clearing data leaves an exception that differs in that one field. The
    // third has no value, mechanism or stack at all, so scrub() also meets the optional parts when
    // they are missing.
    CrashException withoutData = withMechanism;
    withoutData.mechanism->data.reset();
    CrashException withoutMechanism;
    withoutMechanism.type = "std::runtime_error";
    event.exceptions = {withMechanism, withoutData, withoutMechanism};

    CrashThread thread;
    thread.id = 7;
    thread.name = "me@mail.io";
    thread.stacktrace = CrashStacktrace{{sourceFrame()}};
    event.threads = {thread};
    event.stacktrace = CrashStacktrace{{sourceFrame()}};
    CrashDebugImage image;
    image.codeFile = "/home/someone/.local/lib/libtovrik.so";
    event.debugImages = {image};

    CrashEvent &result = CrashReports::scrub(event);
    EXPECT_EQ(&result, &event);
    // These fields are optional, so this asks that they be unset, not merely empty.
    EXPECT_FALSE(event.user || event.request || event.breadcrumbs || event.extra || event.serverName ||
                 event.message || event.error);
    // The user tag goes entirely, while category keeps its text with the mail address replaced.
    EXPECT_EQ(event.tags, (QMap<QString, QString>{{"category", "mail <redacted>"}}));
    EXPECT_EQ(event.contexts, (QMap<QString, QVariantMap>{{"os", {{"name", "Linux"}}}}));

    // Built from scratch, not copied from sourceFrame(), so the fields left out are expected to be
    // unset: contextLine, preContext, postContext and vars.
    CrashFrame scrubbedFrame;
    scrubbedFrame.instructionAddress = 0x401000;
    scrubbedFrame.function = "Rewriter::finish";
    scrubbedFrame.lineNumber = 120;
    scrubbedFrame.fileName = "/home/<redacted>/src/Rewriter.cpp";
    scrubbedFrame.package = "/home/<redacted>/lib/libx.so";
    scrubbedFrame.module = "Rewriter";
    const CrashStacktrace scrubbedTrace{{scrubbedFrame}};

    ASSERT_EQ(event.exceptions.size(), 3);
    EXPECT_EQ(event.exceptions[0].value, "reading /home/<redacted>/notes.txt");
    EXPECT_EQ(event.exceptions[0].mechanism->description, "from <redacted>");
    EXPECT_EQ(event.exceptions[0].mechanism->data, (QVariantMap{{"path", "/Users/<redacted>/x"}}));
    EXPECT_EQ(event.exceptions[0].stacktrace, scrubbedTrace);
    // Absent parts stay absent; scrubbing does not create an empty map or mechanism.
    EXPECT_EQ(event.exceptions[1].mechanism->data, std::nullopt);
    EXPECT_EQ(event.exceptions[2].type, "std::runtime_error");
    EXPECT_FALSE(event.exceptions[2].value);
    EXPECT_FALSE(event.exceptions[2].mechanism);
    EXPECT_EQ(event.threads[0].name, "<redacted>");
    EXPECT_EQ(event.threads[0].stacktrace, scrubbedTrace);
    EXPECT_EQ(event.stacktrace, scrubbedTrace);
    EXPECT_EQ(event.debugImages[0].codeFile, "/home/<redacted>/.local/lib/libtovrik.so");
}

TEST(CrashEventFilter, ReturnsTheEventEvenWhenNothingIsLeft)
{
    CrashEvent event;
    event.tags = QMap<QString, QString>{{"user", "x"}};
    EXPECT_EQ(&CrashReports::scrub(event), &event);
    // Dropping the only tag leaves the tags unset, not an empty map.
    EXPECT_FALSE(event.tags);
    EXPECT_FALSE(event.contexts);
}

TEST(CrashRecord, BecomesAnEventStartingWhereTheProgramFaulted)
{
    // Two frames come before the faulting pc 0x5000, as they would when the walk starts inside a
    // signal handler. One module has a build id and the other a dash. The thread name and the
    // second path contain spaces, so both must be read to the end of their line.
    const QByteArray record =
        "tovrik-crash 1\n"
        "release tovrik-linux@1.2.3+45\n"
        "os_name Linux\n"
        "kernel_version 6.1.0-18-amd64\n"
        "arch x86_64\n"
        "app_identifier app.tovrik.Tovrik\n"
        "signal 11\ncode 1\naddress 0x8\ntime 1765950000\n"
        "thread 4242 tovrik worker\n"
        "pc 0x5000\n"
        "frame 0x7000\nframe 0x7100\nframe 0x5000\nframe 0x5100\nframe 0x5200\n"
        "module 0x400000 0x2000 0102030405060708090a0b0c0d0e0f1011121314 /opt/tovrik/bin/tovrik\n"
        "module 0x7f0000 0x1000 - /lib/with space.so\n"
        "end\n";
    const auto event = CrashClient::eventFromRecord(record, "0123456789abcdef0123456789abcdef");
    ASSERT_TRUE(event);
    EXPECT_EQ(event->release, "tovrik-linux@1.2.3+45");
    EXPECT_EQ(event->timestamp, 1765950000.0);
    ASSERT_EQ(event->exceptions.size(), 1);
    const CrashException &exception = event->exceptions[0];
    EXPECT_EQ(exception.type, "SIGSEGV");
    EXPECT_EQ(exception.threadId, 4242);
    EXPECT_EQ(exception.mechanism->type, "signalhandler");
    EXPECT_EQ(exception.mechanism->handled, false);
    QList<quint64> addresses;
    for (const CrashFrame &frame : exception.stacktrace->frames)
        addresses.append(*frame.instructionAddress);
    // The frames before pc are dropped and the rest reversed, so the oldest call comes first:
    // 0x5000, 0x5100, 0x5200 becomes 0x5200, 0x5100, 0x5000.
    EXPECT_EQ(addresses, (QList<quint64>{0x5200, 0x5100, 0x5000}));
    EXPECT_EQ(event->threads[0].name, "tovrik worker");
    ASSERT_EQ(event->debugImages.size(), 2);
    EXPECT_EQ(event->debugImages[0].codeFile, "/opt/tovrik/bin/tovrik");
    EXPECT_EQ(event->debugImages[0].imageAddress, 0x400000u);
    // Made from the first 16 bytes of the build id, with the first three groups byte-swapped:
    // 01020304 becomes 04030201, 0506 becomes 0605, 0708 becomes 0807. The next eight bytes keep
    // their order, and the last four, 11121314, are not used.
    EXPECT_EQ(event->debugImages[0].debugId, "04030201-0605-0807-090a-0b0c0d0e0f10");
    EXPECT_EQ(event->debugImages[1].codeFile, "/lib/with space.so");
    // The kernel's 6.1.0-18-amd64 is shortened to its leading numeric part.
    EXPECT_EQ(event->contexts->value("os").value("version"), "6.1.0");

    EXPECT_FALSE(CrashClient::eventFromRecord("not a record", "x"));
    // The right first line is not enough; this record stops before its signal, stack and end line.
    EXPECT_FALSE(CrashClient::eventFromRecord("tovrik-crash 1\nrelease x\n", "x"));
}

TEST(CrashEnvelope, GoesToTheProjectsEnvelopeEndpointWithThePublicKey)
{
    const QUrl dsn("https://abc123@o1.ingest.sentry.io/42");
    // The key before the @ leaves the URL and travels in the auth header, and project 42 moves
    // into the path.
    EXPECT_EQ(CrashClient::envelopeUrl(dsn), QUrl("https://o1.ingest.sentry.io/api/42/envelope/"));
    EXPECT_TRUE(CrashClient::authHeader(dsn).contains("sentry_key=abc123"));
    CrashEvent event;
    event.eventId = "0123456789abcdef0123456789abcdef";
    // A fixed time makes the header's sent_at predictable: zero seconds is the start of 1970 in
    // UTC.
    const QList<QByteArray> lines =
        CrashClient::envelope(event, dsn, QDateTime::fromSecsSinceEpoch(0, Qt::UTC)).split('\n');
    // Three lines of content, each ended by a newline, split into four with an empty last one.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(
        lines[0],
        R"({"dsn":"https://abc123@o1.ingest.sentry.io/42","event_id":"0123456789abcdef0123456789abcdef",)"
        R"("sent_at":"1970-01-01T00:00:00.000Z"})");
    EXPECT_TRUE(lines[1].contains(R"("type":"event")"));
    // The length is the byte count of the event line without its newline.
    EXPECT_TRUE(lines[1].contains(R"("length":)" + QByteArray::number(lines[2].size())));
    EXPECT_EQ(lines[3], "");
}

} // namespace
