/*
 * Stores texts under keys, either in a QSettings file or in a map in memory. Opening the file
 * store follows a fixed order: find the path, refuse links and directories, test the content, move
 * an unreadable file aside and open again, then restrict the permissions. Each change is synced at
 * once instead of waiting for the event loop, and writing reports whether the store is free of
 * errors afterwards.
 */
#include "preferences.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QDateTime>
#include <QLoggingCategory>
#include <QSettings>
#include <QStringDecoder>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lakvora::prefs {

struct SettingsPreferences::Impl {
    std::unique_ptr<QSettings> settings;
};

namespace {

Q_LOGGING_CATEGORY(lcPrefs, "lakvora.prefs")

// Creates the file owner-only before anything is written; QSettings' atomic save keeps those permissions.
// Never through a symbolic link: the file is ours, its target may not be.
void protect(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Without O_TRUNC an existing file keeps its content. The mode given here applies only to a
    // file created by this call, so fchmod() below narrows one that was there before.
    const int fd = ::open(QFile::encodeName(path).constData(), O_CREAT | O_WRONLY | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return;
    ::fchmod(fd, 0600);
    ::close(fd);
}

void refuseOddPaths(const QString &path)
{
    const QFileInfo info(path);
    // The link test comes first because exists() and isFile() answer for the target: a link to a
    // plain file would pass the second test, and a dangling one would look like a missing file.
    if (info.isSymLink())
        throw PreferencesError(
            QStringLiteral("The preferences file %1 is a symbolic link, not a file: remove it or put a file there").arg(path));
    if (info.exists() && !info.isFile())
        throw PreferencesError(QStringLiteral("The preferences file %1 is %2, not a file: remove it or put a file there")
                                   .arg(path, info.isDir() ? QStringLiteral("a directory") : QStringLiteral("no plain file")));
}

// What QSettings writes: UTF-8 lines that are blank, comments, [sections] or key=value.
bool readable(const QString &path)
{
    QFile file(path);
    // A missing file is the normal first start, not damage.
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Decoding happens in this conversion, so hasError() means something only after it. Stateless
    // makes a character cut off at the end of the file an error too.
    const QString text = utf8(bytes);
    if (utf8.hasError() || text.contains(QChar(0)))
        return false;
    for (QStringView line : QStringView(text).split(u'\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        // A line opening with a bracket is judged as a section only: "[General]" passes, while
        // "[a=b" fails despite its equals sign. Any other line needs the sign, so "username=ann"
        // passes and "username" fails.
        if (line.startsWith(u'[') ? !line.endsWith(u']') : !line.contains(u'='))
            return false;
    }
    return true;
}

} // namespace

SettingsPreferences::SettingsPreferences(const QString &file) : m(std::make_unique<Impl>())
{
    const auto open = [this, &file] {
        if (file.isEmpty())
            m->settings = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Lakvora"),
                                                      QStringLiteral("Lakvora"));
        else
            m->settings = std::make_unique<QSettings>(file, QSettings::IniFormat);
    };
    open();
    const QString path = m->settings->fileName();
    refuseOddPaths(path);
    if (m->settings->status() != QSettings::NoError || !readable(path)) {
        // Kept for whoever wants to look into it; a file that cannot be read would block every sign-in.
        m->settings.reset();
        // The store is null from the reset until open() runs again. A throw in between ends the
        // constructor, so the other methods can rely on having a store. QFile::rename() does not
        // overwrite, so a file already set aside under the same name survives and the constructor
        // throws.
        const QString aside =
            path + QStringLiteral(".unreadable-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        if (!QFile::rename(path, aside))
            throw PreferencesError(QStringLiteral("The preferences file %1 could not be read, nor moved aside to %2").arg(path, aside));
        qCWarning(lcPrefs).noquote() << QStringLiteral(
                                            "The preferences file %1 could not be read; it was moved to %2 and fresh preferences are used")
                                            .arg(path, aside);
        open();
    }
    // Last, so that a file missing after the move is created with owner-only permissions before
    // the first value goes in.
    protect(path);
}

// Defined here because unique_ptr needs the complete Impl to delete it.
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
    // Repeated for each write, since the file may have been removed or its permissions changed
    // since the last one.
    protect(m->settings->fileName());
    m->settings->setValue(key, value);
    // Without the sync, the status below would not yet tell whether the value reached the file.
    m->settings->sync();
    return m->settings->status() == QSettings::NoError;
}

void SettingsPreferences::remove(const QString &key)
{
    // QSettings also removes the keys beneath this one: removing "a" takes "a/b" with it, whereas
    // the memory store erases the exact key only.
    m->settings->remove(key);
    m->settings->sync();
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
    // A refused write leaves the earlier value in place.
    if (failWrites)
        return false;
    m_values.insert_or_assign(key, value);
    return true;
}

} // namespace lakvora::prefs
