/*
 * Keeps registry-style values in INI files, one per product. Locate turns a subkey into a file
 * path and a group; QueryValue reads that file afresh on each call and searches it with the parser
 * here, while SetString and SetDword go through Write, which uses QSettings. The parser must
 * therefore undo the escapes QSettings writes. Both sides pass the file through LoadFile first,
 * and its FileState decides whether they go on, move the file aside or give up.
 */
#include "CIniRegistryStore.h"

#include "settings/Registry.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QString>
#include <QStringDecoder>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace velquist {

namespace {

// The length is passed because a string_view need not end in a zero byte.
QString ToQString(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The parts become folder, file and group names. A ".." would lead out of the configuration
// folder, and a "/" would add a level the subkey does not have.
bool ValidComponent(std::string_view part)
{
    return !part.empty() && part != "." && part != ".." && part.find('/') == std::string_view::npos;
}

// A settings file is a few hundred bytes; one far larger than any we write is damaged.
constexpr qint64 kMaxFileSize = 1024 * 1024;

// Reading accepts only Ok. Writing also accepts Absent, moves TooLarge and Damaged aside first,
// and fails on Refused.
enum class FileState {
    Absent,
    Ok,
    TooLarge, // damaged beyond doubt; reading it at every access would stall the program
    Damaged, // what QSettings would read only in part
    Refused, // not a regular file (a FIFO would stall every read), or unreadable
};

struct FileContent {
    FileState state = FileState::Absent;
    QByteArray data;
};

// Text that QSettings would read only in part: binary bytes, text that is not UTF-8, or a section header
// without its closing bracket.
bool IsDamagedText(const QByteArray& data, QString& text)
{
    // A zero byte is valid UTF-8, so the decoder below would not report it.
    if (data.contains('\0')) {
        return true;
    }
    // Stateless makes a sequence cut off at the end of the data an error; otherwise the decoder
    // would hold it back for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    text = decoder.decode(data);
    if (decoder.hasError()) {
        return true;
    }
    const auto lines = QStringView(text).split(QLatin1Char('\n'));
    for (const QStringView line : lines) {
        const QStringView trimmed = line.trimmed();
        // FindValue relies on this check: it cuts a section name at the "]" without testing that
        // there is one.
        if (trimmed.startsWith(QLatin1Char('[')) && !trimmed.contains(QLatin1Char(']'))) {
            return true;
        }
    }
    return false;
}

// Reads a settings file once, never waiting on something that is not a regular file and never reading more
// than kMaxFileSize + 1 bytes.
FileContent LoadFile(const std::string& path, QString& text)
{
    FileContent content;
    // Without O_NONBLOCK, opening a FIFO would wait for a writer before fstat could tell what it
    // is. The check is made on the descriptor, so the file checked is the file read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // Only a missing file counts as absent. Any other error, such as no permission, must stop
        // Write from starting a new file in its place.
        content.state = errno == ENOENT ? FileState::Absent : FileState::Refused;
        return content;
    }
    struct stat info { };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        content.state = FileState::Refused;
        return content;
    }
    if (info.st_size > kMaxFileSize) {
        ::close(fd);
        content.state = FileState::TooLarge;
        return content;
    }
    // The extra byte lets the loop see the end without growing the buffer: for 300 bytes the
    // buffer is 301, the first read returns 300 and the next returns 0.
    content.data.resize(static_cast<qsizetype>(info.st_size) + 1);
    qsizetype got = 0;
    while (got < content.data.size()) {
        const ssize_t n = ::read(fd, content.data.data() + got, static_cast<std::size_t>(content.data.size() - got));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            ::close(fd);
            content.state = FileState::Refused;
            return content;
        }
        if (n == 0) {
            break;
        }
        got += n;
        // A full buffer means more may follow, so it doubles, up to one byte past the limit. Once
        // that last byte is filled the loop ends, and the size test below reports TooLarge.
        if (got == content.data.size() && got <= kMaxFileSize) {
            content.data.resize(std::min<qsizetype>(kMaxFileSize + 1, got * 2)); // the file grew meanwhile
        }
    }
    ::close(fd);
    content.data.resize(got);
    if (got > kMaxFileSize) {
        content.state = FileState::TooLarge;
    } else {
        content.state = IsDamagedText(content.data, text) ? FileState::Damaged : FileState::Ok;
    }
    return content;
}

int HexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') {
        return u - '0';
    }
    if (u >= 'a' && u <= 'f') {
        return u - 'a' + 10;
    }
    if (u >= 'A' && u <= 'F') {
        return u - 'A' + 10;
    }
    // Callers test for a negative result to find where the digits end.
    return -1;
}

// A key or section name as QSettings writes it: "%XX" and "%UXXXX" escapes, "\" for the group separator.
QString UnescapeKey(QStringView key)
{
    QString out;
    for (qsizetype i = 0; i < key.size(); ++i) {
        const QChar c = key[i];
        // Groups are compared in the form "a/b", the one Locate builds.
        if (c == QLatin1Char('\\')) {
            out += QLatin1Char('/');
            continue;
        }
        if (c == QLatin1Char('%')) {
            // "%20" has its digits from i + 1 and gives a space; "%U00E9" has four from i + 2 and
            // gives U+00E9.
            const bool wide = i + 1 < key.size() && key[i + 1] == QLatin1Char('U');
            const qsizetype digits = wide ? 4 : 2;
            const qsizetype from = i + (wide ? 2 : 1);
            int value = 0;
            bool ok = from + digits <= key.size();
            for (qsizetype k = 0; ok && k < digits; ++k) {
                const int d = HexValue(key[from + k]);
                ok = d >= 0;
                value = value * 16 + d;
            }
            // An escape that is cut short or has a wrong digit is not an error: the "%" is kept as
            // it stands and the characters after it are read normally.
            if (ok) {
                out += QChar(static_cast<char16_t>(value));
                // Left on the last digit, because the loop's ++i steps past it.
                i = from + digits - 1;
                continue;
            }
        }
        out += c;
    }
    return out;
}

// A value as QSettings writes a string: quotes around parts, C escapes, ',' between the items of a list, ';'
// before a comment. The items of a list are joined with ", ", as a list value has always been read.
QString UnescapeValue(QStringView raw)
{
    QStringList items;
    QString item;
    bool quoted = false;
    bool any = false;
    qsizetype pendingBlanks = 0; // blanks outside quotes, kept only between other characters
    // Adds one character to the current item. Bare blanks are only counted and are written out
    // when something follows, so "  a  b  " becomes "a  b". Escaped characters (literal) and those
    // in quotes are taken as they are.
    auto append = [&](QChar c, bool literal) {
        if (!literal && !quoted && (c == QLatin1Char(' ') || c == QLatin1Char('\t'))) {
            if (any) {
                ++pendingBlanks;
            }
            return;
        }
        item += QString(pendingBlanks, QLatin1Char(' '));
        pendingBlanks = 0;
        item += c;
        any = true;
    };
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw[i];
        if (c == QLatin1Char('"')) {
            // An opening quote counts as content even if nothing is inside: blanks before it are
            // kept when the item has already begun, and those after it are no longer leading ones.
            if (!quoted) {
                item += QString(pendingBlanks, QLatin1Char(' '));
                pendingBlanks = 0;
                any = true;
            }
            quoted = !quoted;
            continue;
        }
        if (!quoted && c == QLatin1Char(';')) {
            break;
        }
        // The text a, b without quotes makes two items, joined again below as "a, b"; inside
        // quotes the comma is an ordinary character and the result is the same.
        if (!quoted && c == QLatin1Char(',')) {
            items.append(item);
            item.clear();
            any = false;
            pendingBlanks = 0;
            continue;
        }
        // A backslash with nothing after it is kept as a plain character, which also keeps
        // raw[++i] below within range.
        if (c != QLatin1Char('\\') || i + 1 >= raw.size()) {
            append(c, false);
            continue;
        }
        const QChar e = raw[++i];
        switch (e.unicode()) {
        case 'a':
            append(QChar(u'\a'), true);
            break;
        case 'b':
            append(QChar(u'\b'), true);
            break;
        case 'f':
            append(QChar(u'\f'), true);
            break;
        case 'n':
            append(QChar(u'\n'), true);
            break;
        case 'r':
            append(QChar(u'\r'), true);
            break;
        case 't':
            append(QChar(u'\t'), true);
            break;
        case 'v':
            append(QChar(u'\v'), true);
            break;
        case 'x': {
            // Takes as many hex digits as follow, so \x41 gives 0x41, "A". The mask keeps the
            // value within one UTF-16 unit however long the run is.
            int value = 0;
            while (i + 1 < raw.size() && HexValue(raw[i + 1]) >= 0) {
                value = (value * 16 + HexValue(raw[++i])) & 0xFFFF;
            }
            append(QChar(static_cast<char16_t>(value)), true);
            break;
        }
        case '0':
        case '1':
        case '2':
        case '3':
        case '4':
        case '5':
        case '6':
        case '7': {
            // The first digit is already read. \101 goes 1, then 1 * 8 + 0 = 8, then 8 * 8 + 1 =
            // 65, "A".
            int value = e.unicode() - '0';
            while (i + 1 < raw.size() && raw[i + 1] >= QLatin1Char('0') && raw[i + 1] <= QLatin1Char('7')) {
                value = (value * 8 + (raw[++i].unicode() - '0')) & 0xFFFF;
            }
            append(QChar(static_cast<char16_t>(value)), true);
            break;
        }
        default:
            append(e, true); // \" \' \\ \? and any other character stand for themselves
            break;
        }
    }
    items.append(item);
    QString value = items.join(QStringLiteral(", "));
    if (items.size() == 1 && value.startsWith(QLatin1Char('@'))) {
        value.remove(0, 1); // "@@text" is the text "@text"; other "@" forms are Qt's own types
        if (!value.startsWith(QLatin1Char('@'))) {
            // The key still counts as present: QueryValue returns an empty text for a string
            // value, and not found for a number.
            return {};
        }
    }
    return value;
}

// The value of group/name in the INI text; nullopt when absent. Later lines win, as they do in QSettings.
std::optional<QString> FindValue(const QString& text, const QString& group, const QString& name)
{
    // The full path is compared, not section and key apart, because a key can hold part of the
    // group: in section [a] the line b\c=1 matches group "a/b" with name "c".
    const QString wanted = group.isEmpty() ? name : group + QLatin1Char('/') + name;
    std::optional<QString> found;
    QString section;
    const auto lines = QStringView(text).split(QLatin1Char('\n'));
    for (qsizetype n = 0; n < lines.size(); ++n) {
        QStringView line = lines[n].trimmed();
        // A line that ends in "\" goes on in the next one.
        QString joined;
        while (line.endsWith(QLatin1Char('\\')) && n + 1 < lines.size()) {
            joined += line.chopped(1);
            line = lines[++n].trimmed();
        }
        if (!joined.isEmpty()) {
            joined += line;
            // line now points into joined, so joined must stay unchanged for the rest of this
            // pass.
            line = joined;
        }
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#'))) {
            continue;
        }
        if (line.startsWith(QLatin1Char('['))) {
            section = UnescapeKey(line.mid(1, line.indexOf(QLatin1Char(']')) - 1).trimmed());
            // QSettings writes keys that have no group under [General], so that section stands for
            // the empty group.
            if (section.compare(QStringLiteral("General"), Qt::CaseInsensitive) == 0) {
                section.clear();
            }
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Skips lines without "=" and those with nothing before it.
        if (equals <= 0) {
            continue;
        }
        const QString key = UnescapeKey(line.left(equals).trimmed());
        if ((section.isEmpty() ? key : section + QLatin1Char('/') + key) == wanted) {
            found = UnescapeValue(line.mid(equals + 1));
        }
    }
    return found;
}

// Moves a damaged file aside as "<name>.damaged", so that it is looked at once and the next write starts anew.
bool KeepDamaged(const std::string& path)
{
    const std::string kept = path + ".damaged";
    // The rename replaces an earlier ".damaged" file of the same name. If it fails the file stays
    // where it is, and Write gives up instead of overwriting it.
    if (::rename(path.c_str(), kept.c_str()) != 0) {
        return false;
    }
    std::fprintf(stderr, "Velquist: %s could not be read; it was kept as %s\n", path.c_str(), kept.c_str());
    return true;
}

} // namespace

CIniRegistryStore::CIniRegistryStore(std::string configDir) : m_strConfigDir(std::move(configDir)) { }

std::string CIniRegistryStore::DefaultConfigDir()
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // Only an absolute path is taken; an empty or relative one falls through to the folder under
    // HOME.
    if (xdg != nullptr && xdg[0] == '/') {
        return xdg;
    }
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : "") + "/.config";
}

// Splits the subkey at its backslashes: Software\A\B\C\D gives the file A/B.conf in the
// configuration folder and the group "C/D". False when the subkey does not have that form; out is
// then left alone.
bool CIniRegistryStore::Locate(std::string_view subkey, Location& out) const
{
    std::vector<std::string_view> parts;
    while (!subkey.empty()) {
        const auto cut = subkey.find('\\');
        const std::string_view part = subkey.substr(0, cut);
        // Empty parts are dropped, so a doubled, leading or trailing backslash makes no
        // difference.
        if (!part.empty()) {
            parts.push_back(part);
        }
        subkey = cut == std::string_view::npos ? std::string_view() : subkey.substr(cut + 1);
    }
    // Three parts are the least that name a file; with exactly three the group is empty.
    if (parts.size() < 3
        || QString::compare(ToQString(parts[0]), QStringLiteral("Software"), Qt::CaseInsensitive) != 0) {
        return false;
    }
    for (std::size_t i = 1; i < parts.size(); ++i) {
        if (!ValidComponent(parts[i])) {
            return false;
        }
    }
    out.file = m_strConfigDir + "/" + std::string(parts[1]) + "/" + std::string(parts[2]) + ".conf";
    out.group.clear();
    for (std::size_t i = 3; i < parts.size(); ++i) {
        if (!out.group.empty()) {
            out.group += '/';
        }
        out.group += parts[i];
    }
    return true;
}

// Copies the value into buffer: four bytes for a number, or UTF-8 text with a closing zero. The
// size is checked before anything is written, so a failed call leaves buffer untouched.
long CIniRegistryStore::QueryValue(std::string_view subkey, std::string_view name, char* buffer, std::size_t size)
{
    Location where;
    if (!Locate(subkey, where)) {
        return kStoreNotFound;
    }
    QString text;
    const FileContent content = LoadFile(where.file, text);
    // An oversized file is moved aside even on a read, so that later reads simply find none. A
    // merely damaged one stays in place until the next write.
    if (content.state == FileState::TooLarge) {
        KeepDamaged(where.file);
    }
    if (content.state != FileState::Ok) {
        return kStoreNotFound;
    }
    const auto value = FindValue(text, QString::fromStdString(where.group), ToQString(name));
    if (!value) {
        return kStoreNotFound;
    }
    if (IsDwordValue(name)) {
        bool ok = false;
        // Text that is no plain decimal number, is negative or exceeds 32 bits, such as
        // 4294967296, is treated as not found.
        const uint number = value->trimmed().toUInt(&ok, 10);
        if (!ok) {
            return kStoreNotFound;
        }
        if (size < 4) {
            return kStoreMoreData;
        }
        // Lowest byte first, whatever the machine's own order: 258 is stored as 2, 1, 0, 0.
        for (int i = 0; i < 4; ++i) {
            buffer[i] = static_cast<char>((number >> (8U * static_cast<unsigned>(i))) & 0xFFU);
        }
        return kStoreOk;
    }
    const QByteArray bytes = value->toUtf8();
    // The closing zero needs room too: five bytes of text need a size of at least 6.
    if (static_cast<std::size_t>(bytes.size()) + 1 > size) {
        return kStoreMoreData;
    }
    std::memcpy(buffer, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    buffer[bytes.size()] = '\0';
    return kStoreOk;
}

long CIniRegistryStore::SetString(std::string_view subkey, std::string_view name, std::string_view text)
{
    return Write(subkey, name, std::string(text));
}

// Stored as decimal text, the form QueryValue parses for a name that IsDwordValue accepts.
long CIniRegistryStore::SetDword(std::string_view subkey, std::string_view name, std::uint32_t value)
{
    return Write(subkey, name, std::to_string(value));
}

// Sets one value and leaves the file's other keys in place. The folder is created and the present
// file examined before QSettings opens it, since QSettings would take over only the readable part
// of a damaged file and write that back.
long CIniRegistryStore::Write(std::string_view subkey, std::string_view name, const std::string& value)
{
    Location where;
    if (!Locate(subkey, where)) {
        return kStoreNotFound;
    }
    const QString file = QString::fromStdString(where.file);
    const QFileInfo info(file);
    if (!QDir().mkpath(info.absolutePath())) {
        return kStoreAccessDenied;
    }
    QString text;
    switch (LoadFile(where.file, text).state) {
    case FileState::Refused:
        return kStoreAccessDenied; // writing would replace what we cannot see, or stall on it
    case FileState::TooLarge:
    case FileState::Damaged:
        if (!KeepDamaged(where.file)) {
            return kStoreAccessDenied;
        }
        break;
    case FileState::Absent:
    case FileState::Ok:
        break;
    }
    QSettings settings(file, QSettings::IniFormat);
    // Makes sync() fail where the file cannot be replaced as a whole, instead of writing over it
    // in place and risking a half-written file.
    settings.setAtomicSyncRequired(true);
    if (!where.group.empty()) {
        settings.beginGroup(QString::fromStdString(where.group));
    }
    settings.setValue(ToQString(name), QString::fromStdString(value));
    // Writes now instead of in the destructor, so that status() below covers the write itself.
    settings.sync();
    return settings.status() == QSettings::NoError ? kStoreOk : kStoreAccessDenied;
}

} // namespace velquist
