/*
 * Keeps one clipboard item in memory along with who put it there. Both kinds of copy replace the
 * item, set the ownership and raise the change count before announcing, so a listener sees the new
 * state.
 */
#include "Tovrik/desktop/fake/FakePasteboard.h"

void FakePasteboard::setContents(QMimeData *data)
{
    // Takes ownership of the data and deletes the previous item.
    m_contents.reset(data);
    m_ours = true;
    ++m_changes;
    if (announcesChanges)
        announceChange();
}

void FakePasteboard::copyByOtherProgram(QMimeData *data)
{
    m_contents.reset(data);
    m_ours = false;
    ++m_changes;
    if (announcesChanges)
        announceChange();
}

void FakePasteboard::copyTextByOtherProgram(const QString &text)
{
    auto *data = new QMimeData;
    data->setText(text);
    copyByOtherProgram(data);
}

QString FakePasteboard::readText() const
{
    return m_contents ? m_contents->text() : QString();
}

QStringList FakePasteboard::formats() const
{
    return m_contents ? m_contents->formats() : QStringList();
}

QByteArray FakePasteboard::data(const QString &format) const
{
    return m_contents ? m_contents->data(format) : QByteArray();
}

std::optional<Pasteboard::QuickText> FakePasteboard::quickText() const
{
    if (!offersQuickText || m_ours || !m_contents)
        return std::nullopt;
    QuickText quick{m_contents->formats(), std::nullopt};
    // The formats are returned even when the text is left out.
    if (quickTextWhole && m_contents->hasText())
        quick.text = m_contents->text();
    return quick;
}
