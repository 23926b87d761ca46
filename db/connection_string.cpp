// Connection strings for the five drivers.
//
// Two programs read the string we hand over: the driver manager (unixODBC,
// or Windows' own), which looks for the driver to load and for its own
// keywords, and the driver. The driver managers and Microsoft's ODBC Drivers
// 17 and 18 read the standard braced form ("{...}" with every "}" doubled).
// The older two of Microsoft's drivers, Native Client 11 and "SQL Server",
// are documented to end a braced value at its first "}", so a value that
// holds one can only go unbraced, up to the next ";". The FreeTDS driver of
// this platform (1.3) reads a braced value up to the first "};" and keeps
// "}}" as two characters, so the standard form would send a different
// password, and a value holding "};" would let its rest be read as further
// attributes.
//
// So a value is written in the first of these forms that its driver reads
// back exactly: braced when it holds no "}" (every reader agrees); for
// Microsoft's ODBC Drivers, braced with every "}" doubled; for FreeTDS,
// unbraced when it holds a "}" but no ";", starts with no "{" and is plain
// ASCII (every reader reads up to the next ";"), else braced as it stands
// when it holds no "};"; for Native Client 11 and "SQL Server", unbraced when
// it holds a "}" but no ";" and neither starts with "{" nor starts or ends
// with a blank. Whatever the forms, the finished string is then read back
// with a model of each reader: the driver must find exactly the intended
// attributes, and the driver manager must find our driver and none of its
// own keywords, also when it narrows the wide string by dropping high bytes
// ("л", U+043B, would become ";"). A string that fails is not used: the
// connect fails, naming the attribute but never quoting the value.
#include "connection_string.h"

#include "connection_string_readers.h"
#include "error.h"

#include <algorithm>

namespace fondrest::db {

namespace {

struct DriverEntry {
    DriverKind kind;
    const char16_t* name;
};

constexpr DriverEntry kDrivers[] = {
    {DriverKind::MsOdbc18, u"ODBC Driver 18 for SQL Server"},
    {DriverKind::MsOdbc17, u"ODBC Driver 17 for SQL Server"},
    {DriverKind::NativeClient11, u"SQL Server Native Client 11.0"},
    {DriverKind::SqlServer, u"SQL Server"},
    {DriverKind::FreeTds, u"FreeTDS"},
};

// ---------------------------------------------------------------------------
// Platform: which drivers are looked for, and in which order. Everything in
// the choice of a driver that depends on the operating system stands here.
//
// Windows: Microsoft's current drivers first, then Native Client 11, then
// "SQL Server", which every Windows has, so that a computer with no driver
// installed separately still connects. FreeTDS comes last: Windows never
// gets that far, but Wine, whose ODBC hands every call to the host's
// unixODBC, lists only the host's drivers, and the tests run there.
// Elsewhere: Microsoft's drivers for Linux where installed, else FreeTDS.
// ---------------------------------------------------------------------------
constexpr DriverKind kWindowsPreference[] = {DriverKind::MsOdbc18, DriverKind::MsOdbc17, DriverKind::NativeClient11,
                                             DriverKind::SqlServer, DriverKind::FreeTds};
constexpr DriverKind kPosixPreference[] = {DriverKind::MsOdbc18, DriverKind::MsOdbc17, DriverKind::FreeTds};
#ifdef _WIN32
constexpr Platform kThisPlatform = Platform::Windows;
#else
constexpr Platform kThisPlatform = Platform::Posix;
#endif
// ---------------------------------------------------------------------------

bool plainAscii(std::u16string_view value)
{
    return std::all_of(value.begin(), value.end(), [](char16_t c) { return c >= 0x20 && c <= 0x7E; });
}

// "{" + value + "}", built in place (the operator+ form trips a false
// -Wrestrict in optimised builds of GCC 12).
std::u16string inBraces(std::u16string_view value)
{
    std::u16string out;
    out.reserve(value.size() + 2);
    out.push_back(u'{');
    out.append(value);
    out.push_back(u'}');
    return out;
}

std::optional<std::u16string> freeTdsValue(std::u16string_view value)
{
    if (value.find(u'\0') != std::u16string_view::npos)
        return std::nullopt;
    if (value.find(u'}') == std::u16string_view::npos)
        return inBraces(value);
    if (value.front() != u'{' && value.find(u';') == std::u16string_view::npos && plainAscii(value))
        return std::u16string(value);
    if (value.find(u"};") == std::u16string_view::npos)
        return inBraces(value);
    return std::nullopt;
}

bool isBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// Native Client 11 and "SQL Server" end a braced value at its first "}".
std::optional<std::u16string> firstBraceValue(std::u16string_view value)
{
    if (value.find(u'\0') != std::u16string_view::npos)
        return std::nullopt;
    if (value.find(u'}') == std::u16string_view::npos)
        return inBraces(value);
    if (value.find(u';') == std::u16string_view::npos && value.front() != u'{' && !isBlank(value.front())
        && !isBlank(value.back()))
        return std::u16string(value);
    return std::nullopt;
}

std::u16string upper(std::u16string_view s)
{
    std::u16string out(s);
    for (auto& c : out) {
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - 0x20);
    }
    return out;
}

bool sameAttributes(const readers::Attributes& a, const readers::Attributes& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (upper(a[i].first) != upper(b[i].first) || a[i].second != b[i].second)
            return false;
    }
    return true;
}

// The driver manager must load our driver and take nothing else from the
// string for itself.
bool driverManagerAgrees(std::u16string_view s, const std::u16string& driver)
{
    static const std::u16string own[] = {u"DSN", u"FILEDSN", u"SAVEFILE", u"DMENVATTR", u"DMCONNATTR", u"DMSTMTATTR"};
    int drivers = 0;
    for (const auto& [key, value] : readers::driverManager(s)) {
        const std::u16string k = upper(key);
        if (k == u"DRIVER") {
            if (value != driver)
                return false;
            ++drivers;
        } else if (std::find(std::begin(own), std::end(own), k) != std::end(own)) {
            return false;
        }
    }
    return drivers == 1;
}

struct Part {
    std::u16string keyword;
    std::u16string value;
    const char* what; // names the attribute in an error; null: a fixed value
};

std::u16string toU16(int number)
{
    const std::string digits = std::to_string(number);
    return std::u16string(digits.begin(), digits.end());
}

} // namespace

std::u16string driverName(DriverKind kind)
{
    for (const auto& entry : kDrivers) {
        if (entry.kind == kind)
            return entry.name;
    }
    return {};
}

Platform thisPlatform() { return kThisPlatform; }

std::vector<DriverKind> driverPreference(Platform platform)
{
    if (platform == Platform::Windows)
        return {std::begin(kWindowsPreference), std::end(kWindowsPreference)};
    return {std::begin(kPosixPreference), std::end(kPosixPreference)};
}

std::optional<DriverKind> chooseDriver(const std::vector<std::u16string>& installedDrivers, Platform platform)
{
    for (const DriverKind kind : driverPreference(platform)) {
        if (std::find(installedDrivers.begin(), installedDrivers.end(), driverName(kind)) != installedDrivers.end())
            return kind;
    }
    return std::nullopt;
}

std::optional<std::u16string> bracedValue(std::u16string_view value)
{
    std::u16string out;
    out.reserve(value.size() + 2);
    out += u'{';
    for (char16_t c : value) {
        if (c == u'\0')
            return std::nullopt;
        out += c;
        if (c == u'}')
            out += u'}';
    }
    out += u'}';
    return out;
}

std::u16string buildConnectionString(DriverKind driver, const ServerAddress& server, const LoginValues& login,
                                     Encryption encryption)
{
    const bool required = encryption == Encryption::Required;
    const bool freeTds = driver == DriverKind::FreeTds;
    // Native Client 11 and "SQL Server" end a braced value at its first "}".
    const bool firstBraceEnds = driver == DriverKind::NativeClient11 || driver == DriverKind::SqlServer;
    std::vector<Part> parts;
    parts.push_back({u"DRIVER", driverName(driver), nullptr});
    // Fixed options come first, so that no misreading of a value from
    // outside could swallow them.
    switch (driver) {
    case DriverKind::FreeTds:
        // An explicit protocol version: with "auto" a failed connect is
        // retried with an old login that can hang far past the login
        // timeout. An explicit client character set: otherwise the driver
        // follows the process locale, which QApplication sets at start.
        parts.push_back({u"TDS_Version", u"7.4", nullptr});
        parts.push_back({u"ClientCharset", u"CP1251", nullptr});
        // "require" asks for the whole session encrypted and refuses a
        // server that cannot encrypt; "request" asks for the login only,
        // encrypts whatever a server insists on, and goes in the clear with
        // a server that cannot encrypt. This driver reads no CA file for a
        // connection by SERVER, so it never checks the certificate.
        parts.push_back({u"Encryption", required ? u"require" : u"request", nullptr});
        break;
    case DriverKind::MsOdbc18:
    case DriverKind::MsOdbc17:
    case DriverKind::NativeClient11:
    case DriverKind::SqlServer: {
        // An office server rarely has a certificate from a trusted
        // authority; SQL Server makes itself a self-signed one. Its
        // certificate is therefore taken as it is: the encryption keeps the
        // login and the batches from being read on the way, though not from
        // a server that stands in for the real one. Version 18 names its
        // settings Mandatory and Optional; the others know only yes and no,
        // and "no" still lets a server that insists encrypt everything.
        const bool v18 = driver == DriverKind::MsOdbc18;
        parts.push_back({u"Encrypt", required ? (v18 ? u"Mandatory" : u"yes") : (v18 ? u"Optional" : u"no"), nullptr});
        parts.push_back({u"TrustServerCertificate", u"yes", nullptr});
        // "SQL Server" knows no protocol prefix in the server name: TCP/IP
        // is chosen by its network library's name.
        if (driver == DriverKind::SqlServer)
            parts.push_back({u"Network", u"DBMSSOCN", nullptr});
        break;
    }
    }

    // The server: FreeTDS takes the port apart; Microsoft's drivers take
    // "host,port", the newer three with the prefix that chooses TCP/IP. A
    // named instance without a port goes as host\instance, for the driver to
    // look its port up.
    if (server.port == 0) {
        parts.push_back({u"SERVER", server.host + u"\\" + server.instance, "server name"});
    } else if (freeTds) {
        parts.push_back({u"SERVER", server.host, "server name"});
        parts.push_back({u"PORT", toU16(server.port), nullptr});
    } else {
        const std::u16string prefix = driver == DriverKind::SqlServer ? u"" : u"tcp:";
        parts.push_back({u"SERVER", prefix + server.host + u"," + toU16(server.port), "server name"});
    }
    if (!login.database.empty())
        parts.push_back({u"DATABASE", login.database, "database name"});
    const bool defaultLogin = login.userName.empty() && login.password.empty();
    parts.push_back({u"UID", defaultLogin ? std::u16string(u"sa") : login.userName, "user name"});
    parts.push_back({u"PWD", login.password.str(), "password"});

    const std::u16string name = driverName(driver);
    const auto readsBackAsIntended = [&](const std::u16string& text, const readers::Attributes& intended) {
        if (freeTds && !sameAttributes(readers::freeTds13(text), intended))
            return false;
        if (firstBraceEnds) {
            const auto firstBrace = readers::firstBraceEnds(text);
            if (!firstBrace || !sameAttributes(*firstBrace, intended))
                return false;
        }
        // A later FreeTDS or a Microsoft driver reads the standard form: it
        // must read the same, or (FreeTDS) refuse the string as malformed.
        const auto standard = readers::standard(text);
        if (standard ? !sameAttributes(*standard, intended) : !freeTds)
            return false;
        return driverManagerAgrees(readers::narrowedByTruncation(text), name)
            && driverManagerAgrees(readers::asciiOnly(text), name);
    };
    const auto refuse = [](const char* what) {
        throw Error(std::string("cannot connect: the ") + what
                    + " holds characters that cannot be passed to the SQL Server driver");
    };
    const auto place = [&](std::u16string_view value) {
        if (freeTds)
            return freeTdsValue(value);
        if (firstBraceEnds)
            return firstBraceValue(value);
        return bracedValue(value);
    };

    std::u16string out;
    readers::Attributes intended;
    for (const auto& part : parts) {
        std::optional<std::u16string> placed;
        if (!part.what)
            placed = part.keyword == u"DRIVER" ? inBraces(part.value) : part.value;
        else
            placed = place(part.value);
        if (!placed)
            refuse(part.what);
        out += part.keyword + u"=" + *placed + u";";
        intended.emplace_back(part.keyword, part.value);
        // Checked as each value is added, so that a refusal names the value
        // at fault; then once more as a whole.
        if (part.what && !readsBackAsIntended(out, intended))
            refuse(part.what);
    }
    if (!readsBackAsIntended(out, intended))
        refuse("connection settings");
    return out;
}

} // namespace fondrest::db
