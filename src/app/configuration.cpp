/*
 * Merges a list of settings files into one map from setting to value and origin, and works out
 * which files those are. A line is skipped, adds or replaces an entry, or ends the whole read with
 * a message in `error`. Lookups then answer from the finished map without touching the disk. The
 * user's file comes after the machine's in the list, and that order alone lets it override.
 */
#include "configuration.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <set>

namespace lakvora::config {

std::optional<Configuration> Configuration::read(const QStringList &files, QString &error)
{
    Configuration configuration;
    for (const QString &name : files) {
        // An empty name is what userFile() gives when it finds no folder, and it is passed over
        // like a missing file.
        if (name.isEmpty() || !QFileInfo::exists(name))
            continue;
        QFile file(name);
        if (QFileInfo(name).isDir() || !file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            error = QStringLiteral("the configuration file %1 cannot be read: %2")
                        .arg(name, QFileInfo(name).isDir() ? QStringLiteral("it is a folder") : file.errorString());
            return std::nullopt;
        }
        QTextStream in(&file);
        // Made anew for each file, so a repeated setting is an error within one file but an
        // override across two.
        std::set<QString> seen;
        int number = 0;
        while (!in.atEnd()) {
            const QString line = in.readLine().trimmed();
            ++number;
            if (line.isEmpty() || line.startsWith(u'#') || line.startsWith(u';'))
                continue;
            const QString where = QStringLiteral("%1:%2").arg(name).arg(number);
            // The first '=' splits the line, so `project = a=b` gives the value `a=b`.
            const qsizetype equals = line.indexOf(u'=');
            if (equals < 0) {
                error = QStringLiteral("%1: expected \"setting = value\", not '%2'").arg(where, line);
                return std::nullopt;
            }
            const QString key = line.left(equals).trimmed();
            if (!keys.contains(key)) {
                error = QStringLiteral("%1: unknown setting '%2'; the settings are %3").arg(where, key, keys.join(QStringLiteral(", ")));
                return std::nullopt;
            }
            if (!seen.insert(key).second) {
                error = QStringLiteral("%1: '%2' is set twice in this file").arg(where, key);
                return std::nullopt;
            }
            // The value may be empty: `store =` still makes an entry, and find() returns it rather
            // than nullopt.
            QString value = line.mid(equals + 1).trimmed();
            // Quotes keep blanks at the ends; they are not part of the value.
            if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
                value = value.mid(1, value.size() - 2);
            configuration.m_entries[key] = {value, where};
        }
    }
    return configuration;
}

std::optional<Entry> Configuration::find(const QString &key) const
{
    const auto found = m_entries.find(key);
    if (found == m_entries.end())
        return std::nullopt;
    return found->second;
}

QString userFile(const QProcessEnvironment &environment)
{
    QString base = environment.value(QStringLiteral("XDG_CONFIG_HOME"));
    // A relative XDG_CONFIG_HOME counts as unset, as the XDG base directory rules ask.
    if (base.isEmpty() || !QFileInfo(base).isAbsolute()) {
        const QString home = environment.value(QStringLiteral("HOME"));
        if (home.isEmpty())
            return {};
        base = home + QStringLiteral("/.config");
    }
    return base + QStringLiteral("/Lakvora/settings.conf");
}

QStringList standardFiles(const QProcessEnvironment &environment)
{
    return {machineFile, userFile(environment)};
}

} // namespace lakvora::config
