#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QStringList>

namespace lakvora {

// The Sorat pictures by result number, 0 to 12; 0 repeats the umbrella of 1. Built once, never changed.
const QStringList &lasttenData();

// The picture table for QML.
class Images : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QStringList lasttenData READ lasttenData CONSTANT)

public:
    using QObject::QObject;
    QStringList lasttenData() const { return lakvora::lasttenData(); }
    // The picture of a stored result, or "" for anything that is not a whole number from 0 to 12.
    Q_INVOKABLE QString soratPicture(const QVariant &result) const;
};

} // namespace lakvora
