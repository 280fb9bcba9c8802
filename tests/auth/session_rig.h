/*
 * Builds the application's root on faked services with one stored player and records what a
 * session does to screens, console and store. Console lines and moves run into one list, so a test
 * can compare their order. Reads are counted in the backend's hook; the helpers that prepare or
 * inspect the player's document put the count right afterwards, so that it shows the reads of the
 * code under test.
 */
#pragma once

#include "app/my_app.h"
#include "engine/player_document.h"
#include "support/fakes.h"
#include "support/player_fixture.h"
#include "support/task.h"

#include <QCoreApplication>

namespace lakvora::test {

// Console lines and moves between screens in the one order they happened.
class Timeline : public sys::Console {
public:
    void line(const QString &text) override { entries.append(text); }
    QStringList entries;
};

// The root with every outside component faked, and one player document "ana". Pictures come from
// `assetRoot` (none by default); the clock starts at `start`.
struct SessionRig {
    explicit SessionRig(const QString &assetRoot = {}, const QDateTime &start = QDateTime(QDate(2026, 12, 17), QTime(9, 0))) : fakes(start)
    {
        Services services = fakes.services();
        services.console = &timeline;
        root = std::make_unique<MyApp>(services, assetRoot.isEmpty() ? fakes.dir.path() : assetRoot);
        QObject::connect(root->navigator(), &Navigator::moved, [this](const QUrl &, const QVariantMap &arguments) {
            moves.append(root->navigator()->screen());
            lastArguments = arguments;
            timeline.entries.append(QStringLiteral("-> ") + root->navigator()->screen());
        });
        // The count goes up before the answer, so a read that fails while storeDown is set counts
        // too.
        fakes.backend->failFetch = [this](const store::DocumentRef &) {
            ++fetches;
            return storeDown;
        };
        await(fakes.store->set(player(), playerFields()));
        fetches = 0;
    }

    static store::DocumentRef player(const QString &name = QStringLiteral("ana")) { return playerCollection().doc(name); }
    void update(store::Fields fields)
    {
        await(fakes.store->update(player(), std::move(fields)));
        fetches = 0;
    }
    store::Fields document()
    {
        const int before = fetches;
        auto f = await(fakes.store->get(player())).fields();
        fetches = before;
        return f;
    }
    // A missing field gives no value, an existing empty text gives an empty string; the tests tell
    // the two apart.
    std::optional<QString> text(const QString &field)
    {
        const store::Fields f = document();
        const auto it = f.find(field);
        return it == f.end() ? std::nullopt : it->second.toText();
    }
    std::optional<QString> pref(const QString &key) const { return fakes.preferences.read(key); }

    // Members are destroyed in reverse order: the root goes before the timeline and the fakes it
    // holds pointers to.
    Fakes fakes;
    Timeline timeline;
    std::unique_ptr<MyApp> root;
    QStringList moves;
    QVariantMap lastArguments;
    int fetches = 0;
    bool storeDown = false;
};

} // namespace lakvora::test
