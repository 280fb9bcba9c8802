#pragma once

#include <QObject>
#include <QQmlEngine>

namespace lakvora::animation {

// A named number input of a state machine. Setting the value it already holds changes nothing; any other
// value is stored and the state machine reacts on the next frames.
class NumberInput : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by an animation's controller")
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(double value READ value WRITE setValue NOTIFY valueChanged)

public:
    NumberInput(QString name, double value, QObject *parent = nullptr) : QObject(parent), m_name(std::move(name)), m_value(value) {}
    QString name() const { return m_name; }
    double value() const { return m_value; }
    void setValue(double value)
    {
        if (value == m_value)
            return;
        m_value = value;
        emit valueChanged(value);
    }

signals:
    void valueChanged(double value);

private:
    QString m_name;
    double m_value;
};

// The controller of one named state machine; it owns the machine's number inputs.
class StateMachineController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by an animation player")
    Q_PROPERTY(QString stateMachine READ stateMachine CONSTANT)

public:
    explicit StateMachineController(QString stateMachine, QObject *parent = nullptr)
        : QObject(parent), m_stateMachine(std::move(stateMachine))
    {
    }
    QString stateMachine() const { return m_stateMachine; }

    NumberInput *addInput(const QString &name, double value) { return new NumberInput(name, value, this); }
    // The input of that name, or null when the state machine has none.
    Q_INVOKABLE lakvora::animation::NumberInput *findInput(const QString &name) const
    {
        for (NumberInput *input : findChildren<NumberInput *>(QString(), Qt::FindDirectChildrenOnly)) {
            if (input->name() == name)
                return input;
        }
        return nullptr;
    }

private:
    QString m_stateMachine;
};

} // namespace lakvora::animation
