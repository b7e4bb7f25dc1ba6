#pragma once

#include <QByteArray>
#include <QList>

#include <memory>
#include <optional>
#include <vector>

class X11Connection;

// Reads another program's CLIPBOARD selection over an X connection of our own, every target asked
// at once: the owner answers them all in one pass of its event loop, where targets asked one after
// the other each wait for the owner's next pass (the list of formats first, then the text).
//
// Only whole answers are taken. A target the owner refuses, one it sends in pieces (INCR) and one
// not answered in time come back unread; the caller reads those the ordinary way.
class SelectionReader
{
public:
    // One target's answer: the name of its type and its bytes; a list of atoms (the TARGETS answer)
    // also comes as their names.
    struct Answer
    {
        QByteArray type;
        QByteArray bytes;
        QList<QByteArray> names;
    };

    // Null when there is no X display.
    static std::unique_ptr<SelectionReader> open();
    ~SelectionReader();
    SelectionReader(const SelectionReader &) = delete;
    SelectionReader &operator=(const SelectionReader &) = delete;

    // Asks the clipboard's owner for every target at once and waits at most `timeoutMs` for the
    // answers; one entry per target, in order, empty where nothing whole came back.
    std::vector<std::optional<Answer>> read(const std::vector<QByteArray> &targets, int timeoutMs);

    // Answers larger than this are not taken (an owner sends most of them in pieces anyway).
    static constexpr long maxAnswerBytes = 16 * 1024 * 1024;

private:
    explicit SelectionReader(std::unique_ptr<X11Connection> x);
    void makeWindow();
    unsigned long atom(const QByteArray &name);

    std::unique_ptr<X11Connection> m_x;
    unsigned long m_window = 0;
    // An earlier read left an answer on its way (a piecewise transfer, a late owner): the next read
    // asks from a new window, so nothing of it lands among the new answers.
    bool m_windowUsed = false;
};
