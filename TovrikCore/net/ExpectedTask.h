#pragma once

// Include wherever a QCoro::Task<std::expected<T, E>> is awaited.
//
// QCoro's task awaiter compares its coroutine handle with nullptr. With libstdc++ 12 that
// comparison also weighs std::expected's own operator== (the handle's promise names the
// expected type) and fails to compile whenever T converts from nullptr (QString, QByteArray,
// std::unique_ptr). An exact overload in QCoro's own namespace, found first, settles it.

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <cstddef>

namespace QCoro::detail {

template<typename Promise>
constexpr bool operator==(std::coroutine_handle<Promise> handle, std::nullptr_t) noexcept
{
    return !handle;
}

template<typename Promise>
constexpr bool operator!=(std::coroutine_handle<Promise> handle, std::nullptr_t) noexcept
{
    return bool(handle);
}

} // namespace QCoro::detail
