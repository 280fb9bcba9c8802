#pragma once

#include "platform/services.h"
#include "platform/store/local/local_backend.h"
#include "support/task.h"

#include <QTemporaryDir>

#include <coroutine>
#include <memory>

namespace lakvora::test {

// Where a fault is placed: the kind of call and the first document it concerns (for a listing, a document
// "_" of the listed collection).
enum class StoreCall { Fetch, Commit, List };

// What goes wrong with one call, on virtual time.
struct StoreFault {
    enum class Kind {
        Fail,       // fails at once, nothing applied
        Stall,      // answers after `delay`, then as the store would
        Late,       // reported as failed with `code` at once; the commit is still applied after `delay` (a
                    // write whose deadline passed while the service held it)
        Unexpected, // throws an error that is no store error, as a fault in a library might
    };
    Kind kind = Kind::Fail;
    store::StoreError::Code code = store::StoreError::Code::Unavailable;
    std::chrono::milliseconds delay{0};
};

// The embedded store behind faults placed per call: to show what an operation does when the network
// drops, stalls or loses an answer at a given step.
class FailingBackend : public store::StoreBackend {
public:
    FailingBackend(std::unique_ptr<store::StoreBackend> inner, time::Scheduler &scheduler)
        : m_inner(std::move(inner)), m_scheduler(scheduler)
    {
    }

    QCoro::Task<std::optional<store::StoredDocument>> fetch(store::DocumentRef doc) override
    {
        co_await readFault(StoreCall::Fetch, doc);
        co_return co_await m_inner->fetch(std::move(doc));
    }
    QCoro::Task<std::vector<store::Revision>> commit(std::vector<store::Write> writes) override
    {
        for (const store::Write &write : writes) {
            if (failWrite && failWrite(write.doc))
                throw unavailable();
        }
        std::optional<StoreFault> placed = writes.empty() ? std::nullopt : faultFor(StoreCall::Commit, writes.front().doc);
        if (placed && placed->kind == StoreFault::Kind::Late) {
            applyLater(std::move(writes), placed->delay);
            fail(*placed);
        }
        if (placed) {
            co_await before(*placed);
            if (placed->kind == StoreFault::Kind::Fail || placed->kind == StoreFault::Kind::Unexpected)
                fail(*placed);
        }
        // The embedded store applies a commit when it is called and answers on a later turn, when this
        // double may be gone: it counts before awaiting the answer.
        QCoro::Task<std::vector<store::Revision>> answer = m_inner->commit(std::move(writes));
        ++commits;
        if (committed)
            committed(commits);
        co_return co_await std::move(answer);
    }
    QCoro::Task<std::vector<std::pair<store::DocumentRef, store::Fields>>> list(store::CollectionRef collection, QString orderBy,
                                                                                int limit) override
    {
        co_await readFault(StoreCall::List, collection.doc(QStringLiteral("_")));
        co_return co_await m_inner->list(std::move(collection), std::move(orderBy), limit);
    }
    std::unique_ptr<store::ChangeFeed> watch(store::CollectionRef collection) override { return m_inner->watch(std::move(collection)); }

    // Simple switches: every matching call fails at once as unavailable.
    std::function<bool(const store::DocumentRef &)> failFetch;
    std::function<bool(const store::DocumentRef &)> failWrite;
    // The general form: the fault of a call, or none.
    std::function<std::optional<StoreFault>(StoreCall, const store::DocumentRef &)> fault;
    // Told the count of commits made so far, after each one.
    std::function<void(int)> committed;
    int commits = 0;

private:
    static store::StoreError unavailable()
    {
        return store::StoreError(store::StoreError::Code::Unavailable, QStringLiteral("The service is currently unavailable."));
    }
    [[noreturn]] static void fail(const StoreFault &fault)
    {
        if (fault.kind == StoreFault::Kind::Unexpected)
            throw std::logic_error("a fault in a library");
        throw store::StoreError(fault.code, store::StoreError::codeName(fault.code));
    }
    std::optional<StoreFault> faultFor(StoreCall call, const store::DocumentRef &doc) const
    {
        return fault ? fault(call, doc) : std::nullopt;
    }

    // Throws, or waits out, what goes wrong with a read, if anything.
    QCoro::Task<void> readFault(StoreCall call, store::DocumentRef doc)
    {
        if (failFetch && failFetch(doc))
            throw unavailable();
        const std::optional<StoreFault> placed = faultFor(call, doc);
        if (!placed)
            co_return;
        co_await before(*placed);
        if (placed->kind != StoreFault::Kind::Stall)
            fail(*placed);
    }
    QCoro::Task<void> before(StoreFault fault)
    {
        if (fault.kind == StoreFault::Kind::Stall || fault.kind == StoreFault::Kind::Fail)
            co_await time::SleepFor{m_scheduler, fault.delay};
    }
    // Runs on by itself; a precondition that no longer holds by then makes the late write fail, as the
    // service would.
    QCoro::Task<void> applyLater(std::vector<store::Write> writes, std::chrono::milliseconds delay)
    {
        co_await time::SleepFor{m_scheduler, delay};
        try {
            co_await m_inner->commit(std::move(writes));
        } catch (const store::StoreError &) { // NOLINT(bugprone-empty-catch): a late write refused is the service's answer too
        }
    }

    std::unique_ptr<store::StoreBackend> m_inner;
    time::Scheduler &m_scheduler;
};

// Every outside component as a test double: virtual time, in-memory preferences, recorded cues, console
// lines and exits, fixed random seeds, and an embedded store in a temporary folder.
struct Fakes {
    // The embedded store in a fresh folder, or in the file `storePath`.
    explicit Fakes(const QDateTime &start = QDateTime(QDate(2026, 12, 17), QTime(9, 0)), const QString &storePath = {}) : scheduler(start)
    {
        const QString path = storePath.isEmpty() ? dir.filePath(QStringLiteral("store.sqlite3")) : storePath;
        auto failing = std::make_unique<FailingBackend>(store::LocalBackend::open(path), scheduler);
        backend = failing.get();
        store = std::make_unique<store::DocumentStore>(std::move(failing));
    }
    // Store answers still on their way arrive while the store is there, so that the coroutines waiting for
    // them end (their objects are gone by now) instead of staying suspended when the test ends.
    ~Fakes() { settle(); }
    Fakes(const Fakes &) = delete;
    Fakes &operator=(const Fakes &) = delete;

    Services services()
    {
        Services s{.store = store.get(),
                   .scheduler = &scheduler,
                   .clock = &scheduler,
                   .preferences = &preferences,
                   .cues = &cues,
                   .console = &console,
                   .exit = &exit};
        s.random = [this] { return time::Random(nextSeed++); };
        return s;
    }

    QTemporaryDir dir;
    std::unique_ptr<store::DocumentStore> store;
    FailingBackend *backend = nullptr;
    time::ManualScheduler scheduler;
    prefs::MemoryPreferences preferences;
    audio::FakeCuePlayers cues;
    sys::RecordingConsole console;
    sys::RecordingExit exit;
    quint32 nextSeed = 1;
};

} // namespace lakvora::test
