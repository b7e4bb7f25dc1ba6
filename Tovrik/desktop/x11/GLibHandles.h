#pragma once

#include <glib-object.h>

#include <memory>
#include <utility>

// Owners for what GLib and libatspi hand out: each handle is given back by one destructor, so no
// early return can leak a reference or free one twice. Used by the accessibility layer, its
// benchmark and the tests that read windows as a screen reader does.

// One reference to a GObject (an accessible, a state set, an interface of an accessible).
template<typename T> class GRef
{
public:
    GRef() = default;
    // Takes over a reference the caller was given (libatspi's "transfer full").
    explicit GRef(T *owned) : m_object(owned) {}
    // A reference of its own to an object someone else holds.
    static GRef share(T *object) { return GRef(object ? static_cast<T *>(g_object_ref(object)) : nullptr); }

    ~GRef() { reset(); }
    GRef(GRef &&other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    GRef &operator=(GRef &&other) noexcept
    {
        if (this != &other)
            reset(std::exchange(other.m_object, nullptr));
        return *this;
    }
    GRef(const GRef &) = delete;
    GRef &operator=(const GRef &) = delete;

    T *get() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }
    // Hands the reference over to the caller.
    T *release() { return std::exchange(m_object, nullptr); }
    void reset(T *owned = nullptr)
    {
        if (T *old = std::exchange(m_object, owned))
            g_object_unref(old);
    }

private:
    T *m_object = nullptr;
};

// The error out-parameter of one GLib call: pass `out()`, then ask `failed()`. A slot used again
// drops the earlier error first.
class GErrorSlot
{
public:
    GErrorSlot() = default;
    ~GErrorSlot() { clear(); }
    GErrorSlot(const GErrorSlot &) = delete;
    GErrorSlot &operator=(const GErrorSlot &) = delete;

    GError **out()
    {
        clear();
        return &m_error;
    }
    bool failed() const { return m_error != nullptr; }
    const GError *get() const { return m_error; }
    void clear() { g_clear_error(&m_error); }

private:
    GError *m_error = nullptr;
};

// Memory given with g_malloc: strings (gchar *) and plain structures (AtspiRect, AtspiRange).
struct GFreeDeleter
{
    void operator()(void *memory) const { g_free(memory); }
};
template<typename T> using GFreed = std::unique_ptr<T, GFreeDeleter>;
using GText = GFreed<gchar>;

// An array of plain values (state types).
struct GArrayDeleter
{
    void operator()(GArray *array) const { g_array_unref(array); }
};
using GArrayPtr = std::unique_ptr<GArray, GArrayDeleter>;

// An array of GObject references the caller was given (a collection's matches, a relation set):
// every element is released with the array.
template<typename T> class GRefArray
{
public:
    explicit GRefArray(GArray *owned) : m_array(owned) {}
    ~GRefArray()
    {
        for (guint i = 0; i < size(); ++i)
            if (T *element = at(i))
                g_object_unref(element);
    }
    GRefArray(const GRefArray &) = delete;
    GRefArray &operator=(const GRefArray &) = delete;

    guint size() const { return m_array ? m_array->len : 0; }
    // Borrowed: the array keeps its reference.
    T *at(guint index) const { return g_array_index(m_array.get(), T *, index); }

private:
    GArrayPtr m_array;
};
