#include "CIniRegistryStore.h"

#include "settings/Registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QString>
#include <QStringDecoder>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace velquist {

namespace {

QString ToQString(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

bool ValidComponent(std::string_view part)
{
    return !part.empty() && part != "." && part != ".." && part.find('/') == std::string_view::npos;
}

// A file that QSettings would read only in part: binary bytes, text that is not UTF-8, or a section header
// without its closing bracket. QSettings reports such a file only once per process, so it is checked here.
bool IsDamaged(const QString& file)
{
    QFile in(file);
    if (!in.exists()) {
        return false;
    }
    if (!in.open(QIODevice::ReadOnly)) {
        return true;
    }
    const QByteArray data = in.readAll();
    if (data.contains('\0')) {
        return true;
    }
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(data);
    if (decoder.hasError()) {
        return true;
    }
    const auto lines = QStringView(text).split(QLatin1Char('\n'));
    for (const QStringView line : lines) {
        const QStringView trimmed = line.trimmed();
        if (trimmed.startsWith(QLatin1Char('[')) && !trimmed.contains(QLatin1Char(']'))) {
            return true;
        }
    }
    return false;
}

// Reads one value; nullopt when the file is damaged or unreadable, or the value is absent.
std::optional<QString> ReadValue(const QString& file, const QString& group, const QString& name)
{
    if (IsDamaged(file)) {
        return std::nullopt;
    }
    QSettings settings(file, QSettings::IniFormat);
    if (!group.isEmpty()) {
        settings.beginGroup(group);
    }
    const QVariant value = settings.value(name);
    if (settings.status() != QSettings::NoError || !value.isValid()) {
        return std::nullopt;
    }
    if (value.typeId() == QMetaType::QStringList) {
        return value.toStringList().join(QStringLiteral(", "));
    }
    return value.toString();
}

} // namespace

CIniRegistryStore::CIniRegistryStore(std::string configDir) : m_strConfigDir(std::move(configDir)) { }

std::string CIniRegistryStore::DefaultConfigDir()
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg != nullptr && xdg[0] == '/') {
        return xdg;
    }
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : "") + "/.config";
}

bool CIniRegistryStore::Locate(std::string_view subkey, Location& out) const
{
    std::vector<std::string_view> parts;
    while (!subkey.empty()) {
        const auto cut = subkey.find('\\');
        const std::string_view part = subkey.substr(0, cut);
        if (!part.empty()) {
            parts.push_back(part);
        }
        subkey = cut == std::string_view::npos ? std::string_view() : subkey.substr(cut + 1);
    }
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

long CIniRegistryStore::QueryValue(std::string_view subkey, std::string_view name, char* buffer, std::size_t size)
{
    Location where;
    if (!Locate(subkey, where)) {
        return kStoreNotFound;
    }
    const auto value
        = ReadValue(QString::fromStdString(where.file), QString::fromStdString(where.group), ToQString(name));
    if (!value) {
        return kStoreNotFound;
    }
    if (IsDwordValue(name)) {
        bool ok = false;
        const uint number = value->trimmed().toUInt(&ok, 10);
        if (!ok) {
            return kStoreNotFound;
        }
        if (size < 4) {
            return kStoreMoreData;
        }
        for (int i = 0; i < 4; ++i) {
            buffer[i] = static_cast<char>((number >> (8U * static_cast<unsigned>(i))) & 0xFFU);
        }
        return kStoreOk;
    }
    const QByteArray bytes = value->toUtf8();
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

long CIniRegistryStore::SetDword(std::string_view subkey, std::string_view name, std::uint32_t value)
{
    return Write(subkey, name, std::to_string(value));
}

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
    if (info.exists()) {
        if (!info.isReadable()) {
            return kStoreAccessDenied; // writing would replace what we cannot see
        }
        if (IsDamaged(file)) {
            const QString kept = file + QStringLiteral(".damaged");
            QFile::remove(kept);
            if (!QFile::rename(file, kept)) {
                return kStoreAccessDenied;
            }
            std::fprintf(stderr, "Velquist: %s could not be read; it was kept as %s\n", qPrintable(file),
                         qPrintable(kept));
        }
    }
    QSettings settings(file, QSettings::IniFormat);
    settings.setAtomicSyncRequired(true);
    if (!where.group.empty()) {
        settings.beginGroup(QString::fromStdString(where.group));
    }
    settings.setValue(ToQString(name), QString::fromStdString(value));
    settings.sync();
    return settings.status() == QSettings::NoError ? kStoreOk : kStoreAccessDenied;
}

} // namespace velquist
