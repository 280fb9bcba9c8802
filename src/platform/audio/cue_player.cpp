/*
 * Plays sound files through Qt Multimedia, or only checks them when nothing would be heard. A
 * factory hands out a silent, prepared or fresh player, and its Qt players share one failure
 * record, which decides whether a failure gets a log line; the caller receives the CueError either
 * way. Starting a cue is a coroutine that turns the media player's signals, or a time limit, into
 * one result. The fakes write what happens to them into the lists of their factory, which must
 * outlive them.
 */
#include "cue_player.h"

#include <QAudio>
#include <QAudioOutput>
#include <QCoro/QCoroFuture>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QPromise>
#include <QSet>
#include <QTimer>
#include <QUrl>

Q_LOGGING_CATEGORY(lcAudio, "lakvora.audio")

namespace lakvora::audio {

namespace {

// A decoder that neither starts nor fails (a broken pipeline) must not hold a tick forever.
constexpr auto startLimit = std::chrono::seconds(5);

// The cue's file, or CueError when there is none (named in the log once).
QString existingCue(const QString &assets, const QString &source, CueTrouble &trouble)
{
    const QString file = QDir(assets).filePath(source);
    if (!QFileInfo(file).isFile()) {
        // The record holds back only a repeated log line; the throw below happens on each call.
        if (const std::optional<QString> line = trouble.failed(CueTrouble::Kind::File, file, QStringLiteral("Missing asset %1").arg(file)))
            qCWarning(lcAudio).noquote() << *line;
        throw CueError(QStringLiteral("Sound file not found: %1").arg(file));
    }
    return file;
}

// The media player and its output are members, so destroying this object ends the sound. It must
// also stay alive while play() is suspended, because the coroutine uses the members again when it
// resumes.
class MediaCuePlayer : public CuePlayer {
public:
    MediaCuePlayer(const QString &assetRoot, Loudness loudness, std::shared_ptr<CueTrouble> trouble)
        : m_assets(QDir(assetRoot).filePath(QStringLiteral("assets"))), m_trouble(std::move(trouble))
    {
        // The operator's 0 to 100 is heard as even steps; the output takes a linear factor.
        m_output.setVolume(float(QAudio::convertVolume(float(std::clamp(loudness.volume, 0, 100)) / 100.0F, QAudio::LogarithmicVolumeScale,
                                                       QAudio::LinearVolumeScale)));
        m_output.setMuted(loudness.muted);
        m_player.setAudioOutput(&m_output);
    }

    // This is the linear factor, not the operator's share: a volume of 50 becomes 0.5 on the
    // logarithmic scale and about 0.15 here.
    double level() const override { return m_output.isMuted() ? 0.0 : m_output.volume(); }

    // The source is taken by value so that the coroutine keeps its own copy across the suspension.
    // An exception thrown inside reaches the caller when it awaits the task.
    QCoro::Task<void> play(QString source) override
    {
        const QString file = existingCue(m_assets, source, *m_trouble);
        const QUrl url = QUrl::fromLocalFile(file);
        if (m_player.source() == url && m_player.playbackState() == QMediaPlayer::PlayingState) {
            // Already playing this clip: start it over, which is a start of playback too.
            m_player.setPosition(0);
            co_return;
        }
        // An unchanged source keeps its loaded media, so a repeated cue need not be read again.
        if (m_player.source() != url)
            m_player.setSource(url);

        QPromise<QString> promise; // empty text: playback started
        QFuture<QString> started = promise.future();
        promise.start();
        // The lambdas below hold references to locals of this call, while the media player lives
        // on after it. Their connections are bound to this object and end with it, so a later
        // signal cannot reach locals that are gone.
        QObject context;
        bool done = false;
        CueTrouble::Kind kind = CueTrouble::Kind::File;
        // Only the first outcome counts. A broken file can report both an invalid status and an
        // error, and the promise must be given one result.
        const auto finish = [&](const QString &error) {
            if (done)
                return;
            done = true;
            promise.addResult(error);
            promise.finish();
        };
        // The backend reports Playing at once, before it has read a byte: playback has started only once the
        // media is loaded too, and a file that is not a sound fails there.
        const auto check = [&] {
            // Statuses not listed, such as LoadingMedia, decide nothing and leave the wait open.
            switch (m_player.mediaStatus()) {
            case QMediaPlayer::InvalidMedia: finish(QStringLiteral("Cannot decode %1").arg(file)); break;
            case QMediaPlayer::LoadedMedia:
            case QMediaPlayer::BufferingMedia:
            case QMediaPlayer::BufferedMedia:
            case QMediaPlayer::EndOfMedia:
                if (m_player.playbackState() == QMediaPlayer::PlayingState)
                    finish(QString());
                break;
            default: break;
            }
        };
        // Playing and loaded can arrive in either order, so both signals run the same check and
        // whichever completes the pair ends the wait.
        QObject::connect(&m_player, &QMediaPlayer::playbackStateChanged, &context, check);
        QObject::connect(&m_player, &QMediaPlayer::mediaStatusChanged, &context, check);
        QObject::connect(&m_player, &QMediaPlayer::errorOccurred, &context, [&](QMediaPlayer::Error error, const QString &text) {
            // A file that was read and then fails to play points at the output (the sound server or device).
            const QMediaPlayer::MediaStatus status = m_player.mediaStatus();
            // A ResourceError while the media is still loading stays a File problem; the same
            // error after LoadedMedia becomes an Output problem.
            if (error == QMediaPlayer::ResourceError
                && (status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferingMedia || status == QMediaPlayer::BufferedMedia))
                kind = CueTrouble::Kind::Output;
            // An empty text would read as a successful start, so an error without words gets some
            // here.
            finish(text.isEmpty() ? QStringLiteral("Cannot play %1").arg(file) : text);
        });
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &context, [&] {
            // The file was found, so a start that never comes is counted against the output:
            // several cues timing out in a row share one log line.
            kind = CueTrouble::Kind::Output;
            finish(QStringLiteral("Playback of %1 did not start").arg(file));
        });
        limit.start(startLimit);

        // Everything is connected before this call, so a signal sent from within play() is not
        // missed.
        m_player.play();
        // Signals tell only of changes; media that is already loaded and playing is noticed by
        // this direct call.
        check();
        // Control goes back to the caller here until finish() has run, which needs a running event
        // loop unless the result is already there.
        const QString error = co_await started;
        if (!error.isEmpty()) {
            if (const std::optional<QString> line = m_trouble->failed(kind, file, error))
                qCWarning(lcAudio).noquote() << *line;
            throw CueError(error);
        }
        // This yields a line only when an earlier cue had marked the output as failing.
        if (const std::optional<QString> line = m_trouble->played())
            qCInfo(lcAudio).noquote() << *line;
    }

private:
    QString m_assets;
    std::shared_ptr<CueTrouble> m_trouble;
    QMediaPlayer m_player;
    QAudioOutput m_output;
};

// What a kiosk that plays nothing gets: the files are still checked, so that a missing one is named.
class SilentCuePlayer : public CuePlayer {
public:
    SilentCuePlayer(const QString &assetRoot, std::shared_ptr<CueTrouble> trouble)
        : m_assets(QDir(assetRoot).filePath(QStringLiteral("assets"))), m_trouble(std::move(trouble))
    {
    }
    double level() const override { return 0.0; }
    QCoro::Task<void> play(QString source) override
    {
        // A missing file throws the same CueError as in the audible player, so callers handle both
        // alike.
        existingCue(m_assets, source, *m_trouble);
        co_return;
    }

private:
    QString m_assets;
    std::shared_ptr<CueTrouble> m_trouble;
};

class FakeCuePlayer : public CuePlayer {
public:
    explicit FakeCuePlayer(FakeCuePlayers &owner) : m_owner(owner) {}
    ~FakeCuePlayer() override
    {
        // Only a player that played something leaves an entry, and only for its latest source; a
        // play that threw does not change it.
        if (!m_last.isEmpty())
            m_owner.silenced.append(m_last);
    }
    QCoro::Task<void> play(QString source) override
    {
        if (m_owner.failing.contains(source))
            throw CueError(QStringLiteral("Sound file not found: %1").arg(source));
        // This is no CueError, so a handler for CueError alone lets it through. A source in both
        // sets fails as missing, since that test comes first.
        if (m_owner.broken.contains(source))
            throw std::logic_error("the sound stack broke down");
        m_owner.plays.append(source);
        m_last = source;
        co_return;
    }

private:
    FakeCuePlayers &m_owner;
    QString m_last;
};

} // namespace

MediaCuePlayers::MediaCuePlayers(QString assetRoot, Loudness loudness) : m_assetRoot(std::move(assetRoot)), m_loudness(loudness) {}

MediaCuePlayers::~MediaCuePlayers() = default;

bool MediaCuePlayers::soundServerPresent()
{
    // A PULSE_SERVER that is set counts by itself, without contacting the server. Otherwise the
    // socket file decides: with XDG_RUNTIME_DIR at /run/user/1000, that is
    // /run/user/1000/pulse/native.
    if (!qEnvironmentVariableIsEmpty("PULSE_SERVER"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(QDir(runtime).filePath(QStringLiteral("pulse/native")));
}

void MediaCuePlayers::prepare(int count)
{
    if (m_loudness.muted || m_loudness.volume <= 0 || !soundServerPresent())
        return;
    // The count is a total, not an addition: with two players held, prepare(3) makes one more. The
    // signed comparison lets a negative count make none.
    while (int(m_prepared.size()) < count)
        m_prepared.push_back(makePlayer());
}

std::optional<QString> CueTrouble::failed(Kind kind, const QString &file, const QString &error)
{
    // An output failure is one state for all files, while file problems are remembered by path:
    // two cues failing on the output give one line, two missing files give two.
    if (kind == Kind::Output) {
        if (m_outputDown)
            return std::nullopt;
        m_outputDown = true;
        return QStringLiteral("%1; the sound output seems to fail, so the cues may stay silent (said once, until a cue plays again)")
            .arg(error);
    }
    if (m_files.contains(file))
        return std::nullopt;
    m_files.insert(file);
    return error;
}

std::optional<QString> CueTrouble::played()
{
    if (!m_outputDown)
        return std::nullopt;
    // Only the output is forgiven; files already named stay silent for as long as this record
    // lives.
    m_outputDown = false;
    return QStringLiteral("The cues play again");
}

std::shared_ptr<CuePlayer> MediaCuePlayers::create()
{
    // Silence is decided before the prepared players are looked at, by the same condition that
    // keeps prepare() from making any.
    if (m_loudness.muted || m_loudness.volume <= 0)
        return std::make_shared<SilentCuePlayer>(m_assetRoot, m_trouble);
    if (!m_prepared.empty()) {
        std::shared_ptr<CuePlayer> prepared = std::move(m_prepared.back());
        m_prepared.pop_back();
        return prepared;
    }
    return makePlayer();
}

std::shared_ptr<CuePlayer> MediaCuePlayers::makePlayer()
{
    auto player = std::make_shared<MediaCuePlayer>(m_assetRoot, m_loudness, m_trouble);
    // Asked once, after the first player has started the sound stack, which then answers at once.
    if (!m_outputsAsked) {
        // Set before the answer is known, so a device that appears or vanishes later is not asked
        // about again. A missing output does not stop the player from being returned.
        m_outputsAsked = true;
        if (QMediaDevices::audioOutputs().isEmpty())
            qCWarning(lcAudio).noquote() << "No sound output: no sound server or device was found, so the cues play into nothing;"
                                            " the games go on without sound";
    }
    return player;
}

std::shared_ptr<CuePlayer> FakeCuePlayers::create()
{
    ++created;
    return std::make_shared<FakeCuePlayer>(*this);
}

} // namespace lakvora::audio
