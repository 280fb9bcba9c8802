#pragma once

#include <QString>
#include <QStringList>

namespace lakvora::store {

class CollectionRef;

// References are plain values and may name anything; every operation checks its path first, so a
// segment typed by a user can never reach another document.
class DocumentRef {
public:
    DocumentRef() = default;
    explicit DocumentRef(QStringList segments) : m_segments(std::move(segments)) {}

    CollectionRef collection(const QString &name) const;
    CollectionRef parent() const;
    QString id() const { return m_segments.isEmpty() ? QString() : m_segments.last(); }
    QString path() const { return m_segments.join(u'/'); }
    const QStringList &segments() const { return m_segments; }
    bool isValid() const;
    // Throws StoreError "Path is not a document: <path>" unless this names a document.
    void check() const;

    bool operator==(const DocumentRef &) const = default;

private:
    QStringList m_segments;
};

class CollectionRef {
public:
    CollectionRef() = default;
    explicit CollectionRef(QStringList segments) : m_segments(std::move(segments)) {}
    static CollectionRef root(const QString &name) { return CollectionRef(QStringList{name}); }

    DocumentRef doc(const QString &id) const;
    QString id() const { return m_segments.isEmpty() ? QString() : m_segments.last(); }
    QString path() const { return m_segments.join(u'/'); }
    const QStringList &segments() const { return m_segments; }
    bool isValid() const;
    void check() const;

    bool operator==(const CollectionRef &) const = default;

private:
    QStringList m_segments;
};

// One path segment as the cloud store accepts it: not empty, no "/", not "." or "..", not "__x__", at most
// 1,500 bytes of UTF-8, no control characters, well-formed Unicode.
bool isValidSegment(const QString &segment);

} // namespace lakvora::store
