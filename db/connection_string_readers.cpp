#include "connection_string_readers.h"

#include <algorithm>

namespace fondrest::db::readers {

namespace {

bool isBlank(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

} // namespace

Attributes driverManager(std::u16string_view s)
{
    if (const auto nul = s.find(u'\0'); nul != std::u16string_view::npos)
        s = s.substr(0, nul);
    Attributes out;
    std::size_t p = 0;
    for (;;) {
        while (p < s.size() && (isBlank(s[p]) || s[p] == u';'))
            ++p;
        if (p >= s.size())
            break;
        const auto eq = s.find(u'=', p);
        if (eq == std::u16string_view::npos)
            break;
        std::u16string key(s.substr(p, eq - p));
        std::u16string value;
        p = eq + 1;
        if (p < s.size() && s[p] == u'{') {
            ++p;
            while (p < s.size() && (s[p] != u'}' || (p + 1 < s.size() && s[p + 1] == u'}'))) {
                if (s[p] == u'}')
                    ++p;
                value += s[p++];
            }
            if (p < s.size())
                ++p; // the closing "}"
        } else {
            while (p < s.size() && s[p] != u';')
                value += s[p++];
        }
        out.emplace_back(std::move(key), std::move(value));
    }
    return out;
}

Attributes freeTds13(std::u16string_view s)
{
    Attributes out;
    std::size_t p = 0;
    while (p < s.size() && s[p] != u'\0') {
        while (p < s.size() && s[p] == u';')
            ++p;
        const auto eq = s.find(u'=', p);
        if (eq == std::u16string_view::npos)
            break;
        while (p < eq && s[p] == u' ')
            ++p;
        std::u16string key(s.substr(p, eq - p));
        p = eq + 1;
        std::size_t end;
        if (p < s.size() && s[p] == u'{') {
            ++p;
            end = p;
            for (;;) {
                end = s.find(u'}', end);
                if (end == std::u16string_view::npos) {
                    end = s.size();
                    break;
                }
                if (end + 1 != s.size() && s[end + 1] == u';')
                    break;
                ++end;
            }
        } else {
            end = s.find(u';', p);
            if (end == std::u16string_view::npos)
                end = s.size();
        }
        out.emplace_back(std::move(key), std::u16string(s.substr(p, end - p)));
        p = end + 1;
    }
    return out;
}

std::optional<Attributes> standard(std::u16string_view s)
{
    Attributes out;
    std::size_t p = 0;
    for (;;) {
        while (p < s.size() && s[p] == u';')
            ++p;
        if (p >= s.size())
            break;
        const auto eq = s.find(u'=', p);
        if (eq == std::u16string_view::npos)
            break;
        while (p < eq && s[p] == u' ')
            ++p;
        std::u16string key(s.substr(p, eq - p));
        std::u16string value;
        p = eq + 1;
        if (p < s.size() && s[p] == u'{') {
            ++p;
            for (;;) {
                if (p >= s.size())
                    return std::nullopt;
                if (s[p] != u'}') {
                    value += s[p++];
                    continue;
                }
                if (p + 1 == s.size() || s[p + 1] == u';') {
                    ++p;
                    break;
                }
                if (s[p + 1] != u'}')
                    return std::nullopt;
                value += u'}';
                p += 2;
            }
        } else {
            while (p < s.size() && s[p] != u';')
                value += s[p++];
        }
        out.emplace_back(std::move(key), std::move(value));
    }
    return out;
}

std::optional<Attributes> firstBraceEnds(std::u16string_view s)
{
    Attributes out;
    std::size_t p = 0;
    for (;;) {
        while (p < s.size() && s[p] == u';')
            ++p;
        if (p >= s.size())
            break;
        const auto eq = s.find(u'=', p);
        if (eq == std::u16string_view::npos)
            break;
        while (p < eq && s[p] == u' ')
            ++p;
        std::u16string key(s.substr(p, eq - p));
        p = eq + 1;
        std::size_t end;
        if (p < s.size() && s[p] == u'{') {
            end = s.find(u'}', ++p);
            if (end == std::u16string_view::npos || (end + 1 < s.size() && s[end + 1] != u';'))
                return std::nullopt;
            out.emplace_back(std::move(key), std::u16string(s.substr(p, end - p)));
            p = end + 1;
        } else {
            end = std::min(s.find(u';', p), s.size());
            out.emplace_back(std::move(key), std::u16string(s.substr(p, end - p)));
            p = end;
        }
    }
    return out;
}

std::u16string narrowedByTruncation(std::u16string_view s)
{
    std::u16string out(s);
    for (auto& c : out)
        c = static_cast<char16_t>(c & 0xFF);
    return out;
}

std::u16string asciiOnly(std::u16string_view s)
{
    std::u16string out(s);
    for (auto& c : out) {
        if (c > 0x7F)
            c = 0x80;
    }
    return out;
}

} // namespace fondrest::db::readers
