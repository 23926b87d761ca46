#include "line_buffer.h"

namespace fondrest {

namespace {
const std::u16string kEmpty;
}

const std::u16string& LineBuffer::line(int i) const
{
    if (i < 0 || i >= count())
        return kEmpty;
    return m_lines[static_cast<std::size_t>(i)];
}

void LineBuffer::replaceLine(int i, const std::u16string& s)
{
    if (i < 0 || i >= count())
        return;
    auto& target = m_lines[static_cast<std::size_t>(i)];
    if (target == s)
        return;
    target = s;
    if (m_lines.size() == 1 && m_lines.front().empty())
        m_lines.clear();
    notifyText();
}

void LineBuffer::appendLine(const std::u16string& s)
{
    if (m_lines.empty()) {
        if (s.empty())
            return; // the empty text has no lines
        m_lines.push_back(s);
    } else {
        m_lines.push_back(s);
    }
    notifyText();
}

void LineBuffer::clear()
{
    if (m_lines.empty())
        return;
    m_lines.clear();
    notifyText();
}

std::u16string LineBuffer::text() const
{
    std::u16string out;
    std::size_t size = 0;
    for (const auto& l : m_lines)
        size += l.size() + 2;
    out.reserve(size);
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        if (i > 0)
            out += u"\r\n";
        out += m_lines[i];
    }
    return out;
}

void LineBuffer::setText(const std::u16string& t)
{
    m_lines.clear();
    if (!t.empty()) {
        std::size_t start = 0;
        for (;;) {
            const std::size_t pos = t.find(u"\r\n", start);
            if (pos == std::u16string::npos) {
                m_lines.emplace_back(t.substr(start));
                break;
            }
            m_lines.emplace_back(t.substr(start, pos - start));
            start = pos + 2;
        }
    }
    notifyText();
}

void LineBuffer::setColour(Colour c)
{
    m_colour = c;
    if (m_listener)
        m_listener->colourChanged(c);
}

void LineBuffer::notifyText()
{
    if (m_listener)
        m_listener->textChanged();
}

} // namespace fondrest
