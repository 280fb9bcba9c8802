#pragma once

#include "app/configuration.h"
#include "platform/audio/cue_player.h"
#include "platform/prefs/preferences.h"
#include "platform/store/store_settings.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QProcessEnvironment>
#include <QSize>
#include <QStringList>
#include <QVariantMap>

#include <map>
#include <optional>

namespace lakvora {

// Everything the command line and the environment decide, resolved once at start-up.
struct AppSettings {
    store::StoreSettings store;
    QString assetRoot; // empty: the pack that comes with the build or the installation
    int screen = -1;   // monitor to fill; -1: the primary one
    bool windowed = false;
    bool showCursor = false;
    QString renderer = QStringLiteral("auto"); // auto, software or opengl
    QString logLevel = QStringLiteral("info"); // error, warning, info or debug
    // Authoring: show one animation file in a window and drive its inputs.
    QString previewAnimation;
    QString previewMachine;
    QVariantMap previewInputs; // input name to value
    audio::Loudness loudness;
    // The screen gallery: a picture of every screen into this folder, at this size.
    QString galleryDir;
    QSize gallerySize{1920, 1080};
    // Only print OpenGL's renderer (the kiosk's own child run, which keeps the drivers out of the kiosk).
    bool openGlRenderer = false;
};

// Where a setting is looked up: the command line, then the environment for the two that Google's tools
// name, then the configuration files (the user's over the machine's). Remembers where each one it found
// came from.
class SettingSources {
public:
    SettingSources(const QCommandLineParser &parser, const QProcessEnvironment &environment, const config::Configuration &files);
    std::optional<config::Entry> find(const QCommandLineOption &option, const QString &variable = {}) const;
    // A switch: set on the command line, or "true"/"false" in a file; `error` says what else was found.
    bool isOn(const QCommandLineOption &option, QString &error) const;
    // Where the value of `key` came from, "default" when nothing set it.
    QString origin(const QString &key) const;
    // How an error names the setting: "--volume", "GOOGLE_CLOUD_PROJECT" or "\"volume\" in FILE:LINE".
    static QString named(const QString &key, const config::Entry &entry);
    const QProcessEnvironment &environment() const { return m_environment; }

private:
    const QCommandLineParser &m_parser;
    const QProcessEnvironment &m_environment;
    const config::Configuration &m_files;
    mutable std::map<QString, QString> m_origins;
};

// The store options that the application and the operator tool share.
class StoreOptions {
public:
    StoreOptions();
    void addTo(QCommandLineParser &parser) const;
    // Empty on success, else what is wrong.
    QString resolve(const SettingSources &sources, const QString &buildDefaultProject, store::StoreSettings &out) const;

private:
    QCommandLineOption m_project, m_emulator, m_credentials, m_store, m_storePath, m_deadline;
};

// The logging rules that leave out the program's lines below `level` (error, warning, info or debug).
QString logFilterRules(const QString &level);

struct SettingsParse {
    std::optional<AppSettings> settings; // set when the program should start
    int exitCode = 0;                    // otherwise: exit with this after printing `output`
    QString output;
};

// The command line over the configuration files; --project also from GOOGLE_CLOUD_PROJECT and
// --emulator-host from FIRESTORE_EMULATOR_HOST, over the files. No project means the embedded store.
// --help, --version and --print-config answer in `output`.

SettingsParse parseSettings(const QStringList &arguments, const QProcessEnvironment &environment,
                            const QString &buildDefaultProject = QStringLiteral(LAKVORA_DEFAULT_PROJECT),
                            const QStringList &configFiles = {});

// Earlier versions kept the loudness in the preferences store, which a logout clears. Moves "volume" and
// "mute" from there to the end of `userFile` (where it does not set them already), once. Returns the line to
// log, empty when there was nothing to move; false with `error` when the file could not be written, and then
// the preferences keep them.
bool moveLoudnessOutOfPreferences(prefs::Preferences &preferences, const QString &userFile, QString &logLine, QString &error);

} // namespace lakvora
