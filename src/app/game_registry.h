#pragma once

#include <QMetaObject>
#include <QObject>

#include <functional>
#include <vector>

namespace lakvora {

// The root's game state objects: each type is made on its first lookup and the same object is returned
// until the registry goes away, which disposes only the objects it made, newest first.
class GameRegistry {
public:
    GameRegistry() = default;
    GameRegistry(const GameRegistry &) = delete;
    GameRegistry &operator=(const GameRegistry &) = delete;
    ~GameRegistry();

    template<typename T>
    void add(
        std::function<T *()> create, std::function<void(T *)> dispose = [](T *object) { delete object; })
    {
        m_entries.push_back({&T::staticMetaObject, [create = std::move(create)]() -> QObject * { return create(); },
                             [dispose = std::move(dispose)](QObject *object) { dispose(static_cast<T *>(object)); }, nullptr});
    }

    // Makes the object on first use; nullptr for a type that was never added.
    template<typename T>
    T *lookup()
    {
        return static_cast<T *>(lookup(&T::staticMetaObject));
    }
    QObject *lookup(const QMetaObject *type);

    // The object if it was made, without making it.
    template<typename T>
    T *existing() const
    {
        return static_cast<T *>(existing(&T::staticMetaObject));
    }
    QObject *existing(const QMetaObject *type) const;

    // Class names of the objects made so far, in order of creation.
    QStringList created() const;

private:
    struct Entry {
        const QMetaObject *type;
        std::function<QObject *()> create;
        std::function<void(QObject *)> dispose;
        QObject *object;
    };
    Entry *find(const QMetaObject *type);
    std::vector<Entry> m_entries;
    std::vector<const QMetaObject *> m_order;
    bool m_tearingDown = false;
};

} // namespace lakvora
