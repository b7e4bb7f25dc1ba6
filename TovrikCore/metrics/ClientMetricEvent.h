#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <chrono>
#include <optional>
#include <variant>

// One usage event. The names of the nested enumerations are their wire values.
struct ClientMetricEvent
{
    enum class RewriteKind { correct, translate, translateInto, restyle };
    enum class RewriteOutcome { applied, copied, notPasted, mismatched, stopped, error };
    enum class UpdaterAction { check, install };
    enum class UpdaterOutcome { upToDate, available, downloaded, installed, error };

    // Ten minutes: longer jobs are reported as exactly this long.
    static constexpr qint64 maxDurationMs = 600000;
    static constexpr qint64 maxHookStallCount = 10000;

    // One text job: what it asked of the model, how it ended, how long it took.
    struct RewriteEvent
    {
        RewriteKind kind;
        RewriteOutcome outcome;
        qint64 durationMs;
        friend bool operator==(const RewriteEvent &, const RewriteEvent &) = default;
    };
    // Part of the format; the program itself never records one.
    struct HookStallEvent
    {
        qint64 count;
        friend bool operator==(const HookStallEvent &, const HookStallEvent &) = default;
    };
    // One outcome of an update cycle.
    struct UpdaterEvent
    {
        UpdaterAction action;
        UpdaterOutcome outcome;
        friend bool operator==(const UpdaterEvent &, const UpdaterEvent &) = default;
    };

    std::variant<RewriteEvent, HookStallEvent, UpdaterEvent> value;

    // The rewrite event of a job that took `duration`: whole milliseconds, truncated, from 0 to
    // maxDurationMs.
    static ClientMetricEvent rewrite(RewriteKind kind, RewriteOutcome outcome,
                                     std::chrono::nanoseconds duration);
    static ClientMetricEvent hookStall(qint64 count) { return {HookStallEvent{count}}; }
    static ClientMetricEvent updater(UpdaterAction action, UpdaterOutcome outcome)
    {
        return {UpdaterEvent{action, outcome}};
    }

    friend bool operator==(const ClientMetricEvent &, const ClientMetricEvent &) = default;
};

// Wire names of the event enumerations: `MetricEnum<E>::allCases`, `rawValue(e)`, `fromRawValue<E>(text)`.
template<class E> struct MetricEnum;

#define TOVRIK_METRIC_ENUM(Enum, ...)                                                                        \
    template<> struct MetricEnum<Enum>                                                                       \
    {                                                                                                        \
        static constexpr auto names = std::to_array<const char *>({__VA_ARGS__});                            \
    };

TOVRIK_METRIC_ENUM(ClientMetricEvent::RewriteKind, "correct", "translate", "translateInto", "restyle")
TOVRIK_METRIC_ENUM(ClientMetricEvent::RewriteOutcome, "applied", "copied", "notPasted", "mismatched",
                   "stopped", "error")
TOVRIK_METRIC_ENUM(ClientMetricEvent::UpdaterAction, "check", "install")
TOVRIK_METRIC_ENUM(ClientMetricEvent::UpdaterOutcome, "upToDate", "available", "downloaded", "installed",
                   "error")
#undef TOVRIK_METRIC_ENUM

template<class E> QString rawValue(E value)
{
    return QString::fromLatin1(MetricEnum<E>::names[static_cast<size_t>(value)]);
}

template<class E> std::optional<E> fromRawValue(QStringView text)
{
    for (size_t i = 0; i < MetricEnum<E>::names.size(); ++i) {
        if (text == QLatin1StringView(MetricEnum<E>::names[i]))
            return static_cast<E>(i);
    }
    return std::nullopt;
}

// Every value of an enumeration, in declaration order.
template<class E> constexpr auto allCases()
{
    std::array<E, MetricEnum<E>::names.size()> cases{};
    for (size_t i = 0; i < cases.size(); ++i)
        cases[i] = static_cast<E>(i);
    return cases;
}
