#pragma once

#include "animation_document.h"

#include <vector>

namespace lakvora::animation {

// What a document shows at a moment: its default animation, or the one attached state machine moving
// layers towards the targets its inputs set. Time is given, never read, so tests drive it exactly.
class Runtime {
public:
    explicit Runtime(const Document &document);

    const Document &document() const { return m_document; }

    // From now on only this state machine moves the layers (-1: the default animation again).
    void attach(int machine, double now);
    int attached() const { return m_machine; }
    // A new value of an input of the attached state machine, at time `now` (seconds).
    void setInput(const QString &input, double value, double now);

    // Brings every layer to time `now`; true while something is still moving.
    bool advance(double now);
    const LayerBase &layer(int index) const { return m_state[size_t(index)]; }

private:
    struct Motion {
        int binding;
        double from = 0, to = 0, start = 0;
        double value = 0; // where it stands
        bool moving = false;
    };
    double motionValue(const Motion &motion, double now) const;

    const Document &m_document;
    std::vector<LayerBase> m_state;
    int m_machine = -1;
    std::vector<Motion> m_motions; // one per binding of the attached machine
    double m_started = 0;
};

} // namespace lakvora::animation
