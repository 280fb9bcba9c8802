/*
 * Builds document and collection paths as lists of segments and checks them. Names alternate
 * between collection and document, so an even count names a document and an odd count a
 * collection. Building a reference accepts any text; isValid applies the rules, and check turns a
 * failure into a StoreError.
 */
#include "paths.h"

#include "platform/system/log_text.h"
#include "store_error.h"

namespace lakvora::store {

namespace {

bool allValid(const QStringList &segments)
{
    for (const QString &s : segments)
        if (!isValidSegment(s))
            return false;
    return true;
}

} // namespace

bool isValidSegment(const QString &segment)
{
    if (segment.isEmpty() || segment == u"." || segment == u"..")
        return false;
    // The length test keeps the two underscore pairs from overlapping: "___" is accepted, "____"
    // is refused.
    if (segment.size() >= 4 && segment.startsWith(u"__") && segment.endsWith(u"__"))
        return false;
    for (qsizetype i = 0; i < segment.size(); ++i) {
        const QChar c = segment.at(i);
        if (c == u'/' || c.unicode() < 0x20 || c.unicode() == 0x7f || (c.unicode() >= 0x80 && c.unicode() < 0xa0))
            return false;
        // A high surrogate must be followed by its low half, and the pair is then skipped
        // together. A low half met on its own is therefore always unpaired.
        if (c.isHighSurrogate()) {
            if (i + 1 >= segment.size() || !segment.at(i + 1).isLowSurrogate())
                return false;
            ++i;
        } else if (c.isLowSurrogate()) {
            return false;
        }
    }
    // The limit counts bytes, not characters: 750 letters of two bytes each fit, 751 do not.
    return segment.toUtf8().size() <= 1500;
}

CollectionRef DocumentRef::collection(const QString &name) const
{
    return CollectionRef(m_segments + QStringList{name});
}

CollectionRef DocumentRef::parent() const
{
    return CollectionRef(m_segments.mid(0, m_segments.size() - 1));
}

bool DocumentRef::isValid() const
{
    // Zero is even, so the empty path has to be excluded by name; the odd count of a collection
    // excludes it already.
    return !m_segments.isEmpty() && m_segments.size() % 2 == 0 && allValid(m_segments);
}

void DocumentRef::check() const
{
    if (!isValid())
        throw StoreError(StoreError::Code::InvalidArgument, QStringLiteral("Path is not a document: ") + sys::forLog(path()));
}

DocumentRef CollectionRef::doc(const QString &id) const
{
    return DocumentRef(m_segments + QStringList{id});
}

bool CollectionRef::isValid() const
{
    return m_segments.size() % 2 == 1 && allValid(m_segments);
}

void CollectionRef::check() const
{
    if (!isValid())
        throw StoreError(StoreError::Code::InvalidArgument, QStringLiteral("Path is not a collection: ") + sys::forLog(path()));
}

} // namespace lakvora::store
