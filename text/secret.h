#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace fondrest {

// Overwrites size bytes at data with zeros. The writes go through a volatile
// pointer so that the compiler cannot drop them as stores to memory about to
// be released.
inline void wipeBytes(void* data, std::size_t size) noexcept
{
    volatile unsigned char* p = static_cast<unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i)
        p[i] = 0;
}

// A text that must not outlive its use in memory: a password, or a
// connection string that carries one. Its characters are overwritten before
// its memory is released or reused: when it is destroyed, assigned to,
// cleared or moved from.
//
// What it hands out by str() or view() is the caller's to keep short-lived;
// a copy made of it is an ordinary string again.
template <class CharT>
class Secret {
public:
    using String = std::basic_string<CharT>;

    Secret() = default;
    // Implicit, so that a plain string can stand where a secret is wanted.
    // Taken over from an rvalue, the source string is left wiped and empty.
    Secret(String&& text) noexcept
        : m_text(std::move(text))
    {
        wipe(text);
    }
    Secret(const String& text)
        : m_text(text)
    {
    }
    Secret(const CharT* text)
        : m_text(text)
    {
    }
    Secret(const Secret& other)
        : m_text(other.m_text)
    {
    }
    Secret(Secret&& other) noexcept
        : m_text(std::move(other.m_text))
    {
        wipe(other.m_text);
    }
    Secret& operator=(Secret other) noexcept
    {
        wipe(m_text);
        m_text.swap(other.m_text);
        return *this;
    }
    ~Secret() { wipe(m_text); }

    const String& str() const { return m_text; }
    std::basic_string_view<CharT> view() const { return m_text; }
    bool empty() const { return m_text.empty(); }
    std::size_t size() const { return m_text.size(); }
    // For interfaces that take a writable buffer (ODBC's connection string).
    CharT* data() { return m_text.data(); }

    void clear() { wipe(m_text); }

    friend bool operator==(const Secret& a, const Secret& b) { return a.m_text == b.m_text; }

private:
    // Overwrites the string's whole buffer, also the part past its current
    // length that earlier, longer contents (or a moved-away text kept in the
    // string's own small buffer) may still hold, then empties it.
    static void wipe(String& s) noexcept
    {
        s.resize(s.capacity());
        wipeBytes(s.data(), s.size() * sizeof(CharT));
        s.clear();
    }

    String m_text;
};

// Bytes that must not outlive their use in memory, such as the text of a
// file that holds a password: a buffer of fixed size on the heap, overwritten
// before its memory is released. Its bytes never move elsewhere.
class SecretBuffer {
public:
    explicit SecretBuffer(std::size_t size)
        : m_data(new char[size]())
        , m_size(size)
    {
    }
    SecretBuffer(const SecretBuffer&) = delete;
    SecretBuffer& operator=(const SecretBuffer&) = delete;
    ~SecretBuffer() { wipe(m_size); }

    char* data() { return m_data.get(); }
    const char* data() const { return m_data.get(); }
    std::size_t size() const { return m_size; }

    // Overwrites the first bytes of the buffer, which stays in use.
    void wipe(std::size_t bytes) noexcept { wipeBytes(m_data.get(), bytes < m_size ? bytes : m_size); }

private:
    std::unique_ptr<char[]> m_data;
    std::size_t m_size;
};

using SecretString = Secret<char>;
using SecretU16 = Secret<char16_t>;

} // namespace fondrest
