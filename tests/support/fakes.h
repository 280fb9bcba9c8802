#pragma once

#include "platform/services.h"
#include "platform/store/local/local_backend.h"

#include <QTemporaryDir>

#include <memory>

namespace lakvora::test {

// The embedded store with writes and reads that fail on demand, to show what an operation does when the
// network drops at a given step.
class FailingBackend : public store::StoreBackend {
public:
    explicit FailingBackend(std::unique_ptr<store::StoreBackend> inner) : m_inner(std::move(inner)) {}

    QCoro::Task<std::optional<store::Fields>> fetch(store::DocumentRef doc) override
    {
        if (failFetch && failFetch(doc))
            throw store::StoreError(store::StoreError::Code::Unavailable, QStringLiteral("The service is currently unavailable."));
        co_return co_await m_inner->fetch(std::move(doc));
    }
    QCoro::Task<void> write(store::DocumentRef doc, store::Fields fields, WriteKind kind) override
    {
        if (failWrite && failWrite(doc))
            throw store::StoreError(store::StoreError::Code::Unavailable, QStringLiteral("The service is currently unavailable."));
        co_await m_inner->write(std::move(doc), std::move(fields), kind);
    }
    QCoro::Task<std::vector<std::pair<store::DocumentRef, store::Fields>>> list(store::CollectionRef collection, QString orderBy, int limit) override
    {
        if (failFetch && failFetch(collection.doc(QStringLiteral("_"))))
            throw store::StoreError(store::StoreError::Code::Unavailable, QStringLiteral("The service is currently unavailable."));
        co_return co_await m_inner->list(std::move(collection), std::move(orderBy), limit);
    }

    std::function<bool(const store::DocumentRef &)> failFetch;
    std::function<bool(const store::DocumentRef &)> failWrite;

private:
    std::unique_ptr<store::StoreBackend> m_inner;
};

// Every outside component as a test double: virtual time, in-memory preferences, recorded cues, console
// lines and exits, fixed random seeds, and an embedded store in a temporary folder.
struct Fakes {
    explicit Fakes(QDateTime start = QDateTime(QDate(2026, 12, 17), QTime(9, 0)))
        : scheduler(start)
    {
        auto failing = std::make_unique<FailingBackend>(store::LocalBackend::open(dir.filePath(QStringLiteral("store.sqlite3"))));
        backend = failing.get();
        store = std::make_unique<store::DocumentStore>(std::move(failing));
    }

    Services services()
    {
        Services s{store.get(), &scheduler, &scheduler, &preferences, &cues, &console, &exit};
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
