#pragma once

#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <stdexcept>

namespace lakvora::prefs {

// The keys the program keeps on the device.
inline const QString usernameKey = QStringLiteral("username");
inline const QString loginSessionKey = QStringLiteral("loginSession");

// The desktop user's preferences store.
class Preferences {
public:
    virtual ~Preferences() = default;
    // Nothing when the key was never written; an empty text is a value.
    virtual std::optional<QString> read(const QString &key) const = 0;
    // True once the value is stored.
    virtual bool write(const QString &key, const QString &value) = 0;
    virtual void remove(const QString &key) = 0;
    virtual void clear() = 0;
};

// A preferences path that cannot be used: nothing was changed there.
class PreferencesError : public std::runtime_error {
public:
    explicit PreferencesError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// ~/.config/Lakvora/Lakvora.conf, readable by its owner only since it holds the session token.
class SettingsPreferences : public Preferences {
public:
    // The current desktop user's store, or the given file (tests, other profiles). A directory or a
    // symbolic link at that path is refused with PreferencesError; a file that cannot be read is moved
    // aside (with a warning naming both) and fresh preferences are used.
    explicit SettingsPreferences(const QString &file = {});
    ~SettingsPreferences() override;
    std::optional<QString> read(const QString &key) const override;
    bool write(const QString &key, const QString &value) override;
    void remove(const QString &key) override;
    void clear() override;
    QString fileName() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

class MemoryPreferences : public Preferences {
public:
    std::optional<QString> read(const QString &key) const override;
    bool write(const QString &key, const QString &value) override;
    void remove(const QString &key) override { m_values.erase(key); }
    void clear() override { m_values.clear(); }
    bool failWrites = false;

private:
    std::map<QString, QString> m_values;
};

} // namespace lakvora::prefs
