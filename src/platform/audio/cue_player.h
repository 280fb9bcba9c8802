#pragma once

#include <QCoro/QCoroTask>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace lakvora::audio {

class CueError : public std::runtime_error {
public:
    explicit CueError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// One player per cue, so that cues overlap. play() gives the player its source, a path relative to the
// assets/ folder, and completes once playback has started (not when the sound ends); it throws CueError
// when the sound cannot be played.
class CuePlayer {
public:
    virtual ~CuePlayer() = default;
    virtual QCoro::Task<void> play(QString source) = 0;
    // The level the player's sound goes out at: 0 silent to 1 full (muted counts as 0).
    virtual double level() const { return 1.0; }
};

// How loud every cue plays, as the kiosk's operator set it: 0 to 100 on a scale that sounds even, or muted.
struct Loudness {
    int volume = 100;
    bool muted = false;
};

class CuePlayers {
public:
    virtual ~CuePlayers() = default;
    virtual std::shared_ptr<CuePlayer> create() = 0;
};

// Which cue failures are worth a log line: each file's problem once, and a failing sound output once until
// a cue plays again, so that a kiosk without sound does not repeat itself every round.
class CueTrouble {
public:
    enum class Kind {
        File,   // missing, not a sound, unreadable
        Output, // the sound server or device
    };
    // The line to log for this failure, or nothing when it was said already.
    std::optional<QString> failed(Kind kind, const QString &file, const QString &error);
    // After an output failure, the line to log when a cue plays again; nothing otherwise.
    std::optional<QString> played();

private:
    QSet<QString> m_files;
    bool m_outputDown = false;
};

// Qt Multimedia on GStreamer, reading from <asset root>/assets/. Nothing of the sound stack is started
// for a kiosk that plays nothing (muted, or at volume 0): its players only check that their files exist.
class MediaCuePlayers : public CuePlayers {
public:
    explicit MediaCuePlayers(QString assetRoot, Loudness loudness = {});
    ~MediaCuePlayers() override;
    std::shared_ptr<CuePlayer> create() override;
    // Makes `count` players ahead, which create() hands out first: the first player starts the sound stack
    // (GStreamer's plugins, the sound server's connection), some 50 ms that would otherwise fall on the
    // opening of the first game. Nothing when nothing would be heard, or when no sound server runs (the
    // stack is then started only by a game that asks for a player).
    void prepare(int count);
    // Whether a sound server answers on this desktop's usual socket (PulseAudio, or PipeWire's stand-in).
    static bool soundServerPresent();

private:
    std::shared_ptr<CuePlayer> makePlayer();

    QString m_assetRoot;
    Loudness m_loudness;
    std::shared_ptr<CueTrouble> m_trouble = std::make_shared<CueTrouble>();
    bool m_outputsAsked = false;
    std::vector<std::shared_ptr<CuePlayer>> m_prepared;
};

// Records every play; a source listed in `failing` fails as a missing file would.
class FakeCuePlayers : public CuePlayers {
public:
    std::shared_ptr<CuePlayer> create() override;
    QStringList plays;
    QSet<QString> failing;
    // Cues whose playing throws an error of another type, as a faulty sound stack might.
    QSet<QString> broken;
    int created = 0;
    // The last cue of each player destroyed after it played: a real player's sound stops there.
    QStringList silenced;
};

} // namespace lakvora::audio
