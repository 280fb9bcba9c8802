/*
 * Clears a player's session token in a loop of read, check and conditional write.
 */
#include "session.h"

#include "engine/player_document.h"

namespace lakvora {

QCoro::Task<void> releaseSession(Services services, QString userName, std::optional<QString> mine)
{
    const store::DocumentRef player = player::document(userName);
    // A lost race reads again.
    for (int attempt = 1;; ++attempt) {
        const std::optional<store::DocumentSnapshot> doc = co_await services.store->find(player);
        if (!doc)
            co_return;
        const std::optional<store::Value> stored = doc->field(player::field::loginSession);
        const std::optional<QString> held = stored ? stored->toText() : std::nullopt;
        // No token, or one that is no text, leaves held unset and goes on to the write. With "A"
        // held and "B" or nothing in mine, the document stays untouched.
        if (held && (held->isEmpty() || held != mine))
            co_return;
        store::WriteBatch free;
        free.update(player, {{player::field::loginSession, QStringLiteral("")}}, doc->revision());
        try {
            co_await services.store->commit(std::move(free));
            co_return;
        } catch (const store::StoreError &error) {
            // A conflict on attempt 1 or 2 reads the document afresh; one on attempt 3, or another
            // error, reaches the caller.
            if (!error.conflict() || attempt >= maxWriteAttempts)
                throw;
        }
    }
}

} // namespace lakvora
