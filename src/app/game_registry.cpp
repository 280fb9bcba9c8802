/*
 * Makes objects on demand and takes them down in reverse. The first lookup of a type runs its
 * create function and notes the type in m_order, which the destructor walks backwards. Types are
 * told apart by the address of their meta-object.
 */
#include "game_registry.h"

#include <QStringList>

namespace lakvora {

GameRegistry::~GameRegistry()
{
    m_tearingDown = true;
    for (auto it = m_order.rbegin(); it != m_order.rend(); ++it) {
        Entry *entry = find(*it);
        // Cleared before the call, so a lookup made from within dispose gets nullptr, not an
        // object half gone.
        QObject *object = std::exchange(entry->object, nullptr);
        entry->dispose(object);
    }
}

GameRegistry::Entry *GameRegistry::find(const QMetaObject *type)
{
    for (Entry &entry : m_entries) {
        if (entry.type == type)
            return &entry;
    }
    return nullptr;
}

QObject *GameRegistry::lookup(const QMetaObject *type)
{
    Entry *entry = find(type);
    if (!entry)
        return nullptr;
    // Teardown never makes an object just to dispose of it.
    if (!entry->object && !m_tearingDown) {
        entry->object = entry->create();
        // Noted after create() returns: an object that create() itself looks up stands earlier in
        // the order and is disposed later.
        m_order.push_back(type);
    }
    return entry->object;
}

QObject *GameRegistry::existing(const QMetaObject *type) const
{
    for (const Entry &entry : m_entries) {
        if (entry.type == type)
            return entry.object;
    }
    return nullptr;
}

QStringList GameRegistry::created() const
{
    QStringList names;
    for (const QMetaObject *type : m_order)
        names.append(QString::fromLatin1(type->className()));
    return names;
}

} // namespace lakvora
