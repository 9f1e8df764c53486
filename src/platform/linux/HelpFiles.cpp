#include "platform/linux/HelpFiles.h"

#include "platform/linux/SharedLibrary.h"
#include "scheduler/HelpTargets.h"

#include <QDirIterator>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <chm_lib.h>
#include <deque>
#include <fcntl.h>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace velquist {

namespace {

// The type of compiled help files and its alias.
const QStringList kChmTypes {QStringLiteral("application/vnd.ms-htmlhelp"), QStringLiteral("application/x-chm")};
// The type of the extracted pages, as a browser declares it.
const QStringList kPageTypes {QStringLiteral("text/html"), QStringLiteral("application/xhtml+xml")};

// Desktop entry values are lists separated by ";".
QStringList ListValue(const QString& value)
{
    return value.split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

// The groups of a desktop key file (desktop entries, mimeapps.list) with their keys and values.
using KeyFile = QHash<QString, QHash<QString, QString>>;

KeyFile ReadKeyFile(const QString& path)
{
    KeyFile groups;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return groups;
    }
    QString group;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            group = line.mid(1, line.size() - 2);
            continue;
        }
        const auto equals = line.indexOf(QLatin1Char('='));
        if (line.startsWith(QLatin1Char('#')) || equals <= 0) {
            continue;
        }
        groups[group].insert(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
    }
    return groups;
}

// A desktop entry that the desktop may launch, and the types it declares.
struct DesktopEntry {
    bool usable = false;
    QStringList types;
};

DesktopEntry ReadDesktopEntry(const QString& path)
{
    const QHash<QString, QString> main = ReadKeyFile(path).value(QStringLiteral("Desktop Entry"));
    DesktopEntry entry;
    entry.usable = !main.isEmpty() && main.value(QStringLiteral("Hidden")) != QStringLiteral("true")
        && main.value(QStringLiteral("Type"), QStringLiteral("Application")) == QStringLiteral("Application");
    entry.types = ListValue(main.value(QStringLiteral("MimeType")));
    return entry;
}

// The desktop entries of every applications folder by their desktop id ("vendor-name.desktop" for
// vendor/name.desktop); a folder earlier in the search order wins.
QHash<QString, DesktopEntry> DesktopEntries()
{
    QHash<QString, DesktopEntry> entries;
    for (const QString& dir : QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation)) {
        QDirIterator it(dir, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QString id = path.mid(dir.size() + 1);
            id.replace(QLatin1Char('/'), QLatin1Char('-'));
            if (!entries.contains(id)) {
                entries.insert(id, ReadDesktopEntry(path));
            }
        }
    }
    return entries;
}

// The applications that the user's or the system's mimeapps.list associate with one of types.
QStringList AssociatedApplications(const QStringList& types)
{
    QStringList lists;
    for (const QString& dir : QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation)) {
        lists << dir + QStringLiteral("/mimeapps.list");
    }
    for (const QString& dir : QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation)) {
        lists << dir + QStringLiteral("/mimeapps.list");
    }
    QStringList ids;
    for (const QString& list : lists) {
        const KeyFile groups = ReadKeyFile(list);
        for (const QString& group : {QStringLiteral("Default Applications"), QStringLiteral("Added Associations")}) {
            for (const QString& type : types) {
                ids << ListValue(groups.value(group).value(type));
            }
        }
    }
    return ids;
}

// chmlib, loaded only while a topic is extracted.
struct ChmApi {
    ChmApi() : library("chmlib", {"libchm.so.1", "libchm.so"})
    {
        library.Bind(open, "chm_open");
        library.Bind(close, "chm_close");
        library.Bind(resolve_object, "chm_resolve_object");
        library.Bind(retrieve_object, "chm_retrieve_object");
    }

    CSharedLibrary library;
    decltype(&::chm_open) open = nullptr;
    decltype(&::chm_close) close = nullptr;
    decltype(&::chm_resolve_object) resolve_object = nullptr;
    decltype(&::chm_retrieve_object) retrieve_object = nullptr;
};

bool WriteAll(int fd, const std::string& data)
{
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t written = ::write(fd, data.data() + done, data.size() - done);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    return true;
}

// Opens (creating when missing) a private folder of this user without following a link at its name.
int OpenPrivateFolder(int parent, const std::string& name)
{
    ::mkdirat(parent, name.c_str(), 0700);
    const int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat info { };
    if (fd >= 0 && (::fstat(fd, &info) != 0 || info.st_uid != ::getuid())) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Opens the folder of relative (a path of plain segments) below the folder open as root, creating what is
// missing; -1 when it cannot. The last segment's name is left in name.
int OpenParentBelow(int root, const std::string& relative, std::string& name)
{
    int dir = ::dup(root);
    std::size_t start = 0;
    std::size_t slash = 0;
    while (dir >= 0 && (slash = relative.find('/', start)) != std::string::npos) {
        const int next = OpenPrivateFolder(dir, relative.substr(start, slash - start));
        ::close(dir);
        dir = next;
        start = slash + 1;
    }
    name = relative.substr(start);
    return dir;
}

// Writes data as relative below the folder open as root.
bool WriteBelow(int root, const std::string& relative, const std::string& data)
{
    std::string name;
    const int dir = OpenParentBelow(root, relative, name);
    if (dir < 0) {
        return false;
    }
    const int fd
        = ::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    ::close(dir);
    if (fd < 0) {
        return false;
    }
    struct stat info { };
    const bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && WriteAll(fd, data);
    ::close(fd);
    return ok;
}

bool IsPage(const std::string& object)
{
    const QString name = QString::fromStdString(object);
    return name.endsWith(QStringLiteral(".htm"), Qt::CaseInsensitive)
        || name.endsWith(QStringLiteral(".html"), Qt::CaseInsensitive);
}

void RemoveBelow(int root, const std::string& relative)
{
    std::string name;
    const int dir = OpenParentBelow(root, relative, name);
    if (dir >= 0) {
        ::unlinkat(dir, name.c_str(), 0);
        ::close(dir);
    }
}

// Limits against a damaged help file: the number of objects taken and the size of one.
constexpr std::size_t kMaxObjects = 256;
constexpr LONGUINT64 kMaxObjectSize = 16U << 20U;

} // namespace

namespace {

// True when a usable desktop application is associated with, or declares, one of types.
bool HaveApplicationFor(const QStringList& types)
{
    const QHash<QString, DesktopEntry> entries = DesktopEntries();
    for (const QString& id : AssociatedApplications(types)) {
        const auto it = entries.constFind(id);
        if (it != entries.constEnd() && it->usable) {
            return true;
        }
    }
    for (const DesktopEntry& entry : entries) {
        for (const QString& type : entry.types) {
            if (entry.usable && types.contains(type)) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

bool HaveChmViewer()
{
    return HaveApplicationFor(kChmTypes);
}

bool HaveWebBrowser()
{
    return HaveApplicationFor(kPageTypes);
}

std::string ExtractHelpTopic(const std::string& chmFile, const std::string& topic, const std::string& folder,
                             std::uint64_t budget)
{
    const ChmApi chm;
    if (!chm.library.Loaded()) {
        return {};
    }
    const auto closer = [&chm](struct chmFile* file) { chm.close(file); };
    const std::unique_ptr<struct chmFile, decltype(closer)> help(chm.open(chmFile.c_str()), closer);
    const auto topicPath = ExtractionPath(topic);
    if (!help || !topicPath || folder.empty()) {
        return {};
    }
    const int root = OpenPrivateFolder(AT_FDCWD, folder);
    if (root < 0) {
        return {};
    }
    bool topicWritten = false;
    std::uint64_t total = 0;
    std::vector<std::string> written;
    std::deque<std::string> pending {topic};
    std::set<std::string> seen;
    while (!pending.empty() && seen.size() < kMaxObjects) {
        const std::string object = pending.front();
        pending.pop_front();
        const auto relative = ExtractionPath(object);
        if (!seen.insert(object).second || !relative) {
            continue;
        }
        chmUnitInfo unit {};
        if (chm.resolve_object(help.get(), object.c_str(), &unit) != CHM_RESOLVE_SUCCESS
            || unit.length > kMaxObjectSize) {
            continue;
        }
        // A help file that unpacks to more than the budget is damaged or hostile: nothing of it is kept.
        if (unit.length > budget - total) {
            for (const std::string& done : written) {
                RemoveBelow(root, done);
            }
            ::close(root);
            return {};
        }
        total += unit.length;
        std::string data(static_cast<std::size_t>(unit.length), '\0');
        if (unit.length > 0
            && chm.retrieve_object(help.get(), &unit, reinterpret_cast<unsigned char*>(data.data()), 0,
                                   static_cast<LONGINT64>(unit.length))
                != static_cast<LONGINT64>(unit.length)) {
            continue;
        }
        if (!WriteBelow(root, *relative, data)) {
            continue;
        }
        written.push_back(*relative);
        topicWritten = topicWritten || object == topic;
        if (IsPage(object)) {
            for (std::string& linked : LinkedHelpObjects(data, object)) {
                if (!seen.contains(linked)) {
                    pending.push_back(std::move(linked));
                }
            }
        }
    }
    ::close(root);
    if (!topicWritten) {
        return {};
    }
    std::string path = folder;
    if (path.back() != '/') {
        path += '/';
    }
    return path + *topicPath;
}

} // namespace velquist
