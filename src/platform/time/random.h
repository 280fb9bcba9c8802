#pragma once

#include <QList>
#include <QRandomGenerator>

#include <optional>

namespace lakvora::time {

// The draws' generator: seeded by the platform, or with a fixed seed in tests.
class Random {
public:
    explicit Random(std::optional<quint32> seed = std::nullopt)
        : m_generator(seed ? QRandomGenerator(*seed) : QRandomGenerator(QRandomGenerator::system()->generate()))
    {
    }

    // Uniform in 0 .. bound - 1.
    int below(int bound) { return int(m_generator.bounded(bound)); }

    // Fisher-Yates: every order equally likely.
    template<typename T>
    void shuffle(QList<T> &list)
    {
        for (qsizetype i = list.size() - 1; i > 0; --i)
            list.swapItemsAt(i, qsizetype(m_generator.bounded(quint64(i + 1))));
    }

private:
    QRandomGenerator m_generator;
};

} // namespace lakvora::time
