#include "preferences.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <fcntl.h>
#include <unistd.h>

namespace lakvora::prefs {

struct SettingsPreferences::Impl {
    std::unique_ptr<QSettings> settings;
};

namespace {

// Creates the file owner-only before anything is written; QSettings' atomic save keeps those permissions.
void protect(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    const int fd = ::open(QFile::encodeName(path).constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace

SettingsPreferences::SettingsPreferences(const QString &file)
    : m(std::make_unique<Impl>())
{
    if (file.isEmpty())
        m->settings = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Lakvora"), QStringLiteral("Lakvora"));
    else
        m->settings = std::make_unique<QSettings>(file, QSettings::IniFormat);
    protect(m->settings->fileName());
}

SettingsPreferences::~SettingsPreferences() = default;

QString SettingsPreferences::fileName() const
{
    return m->settings->fileName();
}

std::optional<QString> SettingsPreferences::read(const QString &key) const
{
    const QVariant value = m->settings->value(key);
    if (!value.isValid())
        return std::nullopt;
    return value.toString();
}

bool SettingsPreferences::write(const QString &key, const QString &value)
{
    protect(m->settings->fileName());
    m->settings->setValue(key, value);
    m->settings->sync();
    return m->settings->status() == QSettings::NoError;
}

void SettingsPreferences::clear()
{
    m->settings->clear();
    m->settings->sync();
}

std::optional<QString> MemoryPreferences::read(const QString &key) const
{
    auto it = m_values.find(key);
    if (it == m_values.end())
        return std::nullopt;
    return it->second;
}

bool MemoryPreferences::write(const QString &key, const QString &value)
{
    if (failWrites)
        return false;
    m_values.insert_or_assign(key, value);
    return true;
}

} // namespace lakvora::prefs
