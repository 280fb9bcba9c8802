#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <map>
#include <optional>

namespace lakvora::config {

// The settings a configuration file may hold; each is also the name of its command-line option.
inline const QStringList keys{
    QStringLiteral("project"),    QStringLiteral("emulator-host"),  QStringLiteral("credentials"), QStringLiteral("store"),
    QStringLiteral("store-path"), QStringLiteral("store-deadline"), QStringLiteral("assets"),      QStringLiteral("screen"),
    QStringLiteral("renderer"),   QStringLiteral("volume"),         QStringLiteral("mute"),        QStringLiteral("cursor"),
    QStringLiteral("log-level"),
};

// A value and where it came from: "command line", "FILE:LINE", "environment NAME" or "default".
struct Entry {
    QString value;
    QString origin;
};

// The kiosk's own settings: "key = value" lines, blank lines and "#" or ";" comments. The program reads
// these files and never writes them, so a logout or a new player cannot change them.
class Configuration {
public:
    // Reads each file that exists, a later one overriding an earlier. An unknown key, a line that is not
    // "key = value", a key given twice in one file or a file that exists but cannot be read is an error
    // naming the file and line; nothing is returned then.
    static std::optional<Configuration> read(const QStringList &files, QString &error);

    std::optional<Entry> find(const QString &key) const;

private:
    std::map<QString, Entry> m_entries;
};

// The machine's file, for every user of the kiosk.
inline const QString machineFile = QStringLiteral("/etc/lakvora/lakvora.conf");
// The desktop user's file under $XDG_CONFIG_HOME (else ~/.config); empty when neither is known.
QString userFile(const QProcessEnvironment &environment);
// Both, in the order they apply.
QStringList standardFiles(const QProcessEnvironment &environment);

} // namespace lakvora::config
