#pragma once

#include "platform/audio/cue_player.h"
#include "platform/prefs/preferences.h"
#include "platform/store/store_settings.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QProcessEnvironment>
#include <QSize>
#include <QStringList>
#include <QVariantMap>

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
    // Cue loudness from the command line; unset: the preferences file's, else full.
    std::optional<int> volume;
    bool mute = false;
    // The screen gallery: a picture of every screen into this folder, at this size.
    QString galleryDir;
    QSize gallerySize{1920, 1080};
};

// The store options that the application and the operator tool share.
class StoreOptions {
public:
    StoreOptions();
    void addTo(QCommandLineParser &parser) const;
    // Empty on success, else what is wrong.
    QString resolve(const QCommandLineParser &parser, const QProcessEnvironment &environment, const QString &buildDefaultProject,
                    store::StoreSettings &out) const;

private:
    QCommandLineOption m_project, m_emulator, m_store, m_storePath, m_deadline;
};

// The logging rules that leave out the program's lines below `level` (error, warning, info or debug).
QString logFilterRules(const QString &level);

struct SettingsParse {
    std::optional<AppSettings> settings; // set when the program should start
    int exitCode = 0;                    // otherwise: exit with this after printing `output`
    QString output;
};

// --project (else GOOGLE_CLOUD_PROJECT, else the build's default), --emulator-host (else
// FIRESTORE_EMULATOR_HOST), --store, --store-path, --store-deadline, --assets, --screen, --windowed,
// --help, --version. No project means the embedded store.
// How loud the cues play: --volume, else "volume" of the preferences (`where` names their file), else 100;
// muted by --mute or "mute" = true. A value out of range is refused: nothing, and `error` says why.
std::optional<audio::Loudness> resolveLoudness(const AppSettings &settings, const prefs::Preferences &preferences, const QString &where,
                                               QString &error);

SettingsParse parseSettings(const QStringList &arguments, const QProcessEnvironment &environment,
                            const QString &buildDefaultProject = QStringLiteral(LAKVORA_DEFAULT_PROJECT));

} // namespace lakvora
