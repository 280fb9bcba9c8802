/*
 * Works out where each layer of a document stands at a given time. Each advance starts again from
 * the layers' resting transforms, then applies either the default animation's tracks or the
 * bindings of the one attached state machine. Attaching builds one motion per binding, a new input
 * value only retargets those motions, and the layers themselves change at the next advance. The
 * document is held by reference, so it has to outlive the runtime.
 */
#include "animation_runtime.h"

#include <cmath>

namespace lakvora::animation {

namespace {

// Returns a reference, so that a track can overwrite the property and a binding can add to it or
// multiply it.
double &field(LayerBase &layer, Property p)
{
    switch (p) {
    case Property::X: return layer.x;
    case Property::Y: return layer.y;
    case Property::Rotation: return layer.rotation;
    case Property::Scale: return layer.scale;
    case Property::Opacity: return layer.opacity;
    }
    return layer.x;
}

// Needs at least one key, with keys in time order; outside their range the first or last value
// holds. With linear easing, keys of 10 at 0 s and 30 at 2 s give 20 at 1 s. Where two keys share
// a time, that exact time gives the first one's value and later times start from the second, which
// makes a jump.
double trackValue(const Track &track, double t)
{
    const auto &keys = track.keys;
    if (t <= keys.front().time)
        return keys.front().value;
    for (size_t i = 1; i < keys.size(); ++i) {
        if (t <= keys[i].time) {
            const double span = keys[i].time - keys[i - 1].time;
            const double progress = span > 0 ? track.easing.valueForProgress((t - keys[i - 1].time) / span) : 1;
            return keys[i - 1].value + (keys[i].value - keys[i - 1].value) * progress;
        }
    }
    return keys.back().value;
}

} // namespace

Runtime::Runtime(const Document &document) : m_document(document)
{
    for (const Layer &layer : document.layers)
        m_state.push_back(layer.base);
}

void Runtime::attach(int machine, double now)
{
    m_machine = machine;
    m_motions.clear();
    m_started = now;
    // The default animation needs no motions: its clock restarts here, and the layers follow at
    // the next advance.
    if (machine < 0)
        return;
    const StateMachine &sm = m_document.stateMachines[size_t(machine)];
    for (size_t i = 0; i < sm.bindings.size(); ++i)
        m_motions.push_back({int(i)});
    // The inputs' starting values place the layers at once.
    for (const Input &input : sm.inputs) {
        for (Motion &motion : m_motions) {
            const Binding &binding = sm.bindings[size_t(motion.binding)];
            if (binding.input != input.name)
                continue;
            switch (binding.map.kind) {
            case Mapping::Kind::Linear: motion.value = binding.map.scale * input.value + binding.map.offset; break;
            case Mapping::Kind::Wheel: motion.value = wheelAngle(binding.map, input.value); break;
            case Mapping::Kind::Table: {
                const auto it = binding.map.table.find(std::llround(input.value));
                motion.value = it != binding.map.table.end() ? it->second : binding.map.otherwise.value_or(0);
            }
            }
        }
    }
    // Writes the starting values into the layers, so they can be read before the first frame.
    advance(now);
}

void Runtime::setInput(const QString &input, double value, double now)
{
    if (m_machine < 0)
        return;
    const StateMachine &sm = m_document.stateMachines[size_t(m_machine)];
    for (Motion &motion : m_motions) {
        const Binding &binding = sm.bindings[size_t(motion.binding)];
        if (binding.input != input)
            continue;
        // A new value mid-motion starts from where the layer stands now.
        const double current = motionValue(motion, now);
        double target = current;
        switch (binding.map.kind) {
        case Mapping::Kind::Linear: target = binding.map.scale * value + binding.map.offset; break;
        case Mapping::Kind::Wheel: {
            // The resting angle, reached the way the wheel turns, after at least `turns` whole turns.
            const double rest = wheelAngle(binding.map, value);
            const double d = binding.map.direction;
            // Example: from 300 to a rest of 90, clockwise with 2 turns, the remainder is -210, so
            // the step becomes 150 and the target 300 + 150 + 720 = 1170, which is 90 again after
            // whole turns.
            double step = std::fmod(d * (rest - current), 360.0);
            if (step < 0)
                step += 360.0;
            target = current + d * (step + 360.0 * binding.map.turns);
            break;
        }
        case Mapping::Kind::Table: {
            // The value is rounded to the nearest whole number for the lookup. With no entry and
            // no fallback, the motion is left as it was, even if still under way.
            const auto it = binding.map.table.find(std::llround(value));
            if (it != binding.map.table.end())
                target = it->second;
            else if (binding.map.otherwise)
                target = *binding.map.otherwise;
            else
                continue;
        }
        }
        motion.from = current;
        motion.to = target;
        motion.start = now;
        motion.value = current;
        motion.moving = true;
    }
}

double Runtime::motionValue(const Motion &motion, double now) const
{
    if (!motion.moving)
        return motion.value;
    const Binding &binding = m_document.stateMachines[size_t(m_machine)].bindings[size_t(motion.binding)];
    // Also keeps a zero duration out of the division below.
    if (binding.duration <= 0 || now >= motion.start + binding.duration)
        return motion.to;
    const double progress = binding.easing.valueForProgress(std::max(0.0, now - motion.start) / binding.duration);
    return motion.from + (motion.to - motion.from) * progress;
}

bool Runtime::advance(double now)
{
    // Bindings accumulate onto the state, so without this reset their offsets would pile up frame
    // after frame.
    for (size_t i = 0; i < m_state.size(); ++i)
        m_state[i] = m_document.layers[i].base;
    bool moving = false;
    if (m_machine < 0) {
        const DefaultAnimation &a = m_document.animation;
        if (a.duration > 0 && !a.tracks.empty()) {
            double t = now - m_started;
            if (a.loop)
                t = std::fmod(std::max(0.0, t), a.duration);
            else
                t = std::min(t, a.duration);
            for (const Track &track : a.tracks)
                field(m_state[size_t(track.layer)], track.property) = trackValue(track, t);
            // A loop never comes to rest; a single run reports false once its end is reached, with
            // the final values already set.
            moving = a.loop || now - m_started < a.duration;
        }
        return moving;
    }
    const StateMachine &sm = m_document.stateMachines[size_t(m_machine)];
    // Bindings add to the layer's resting value, so that two inputs can move one layer (a wheel's pocket
    // and its angle).
    for (Motion &motion : m_motions) {
        motion.value = motionValue(motion, now);
        const Binding &binding = sm.bindings[size_t(motion.binding)];
        if (motion.moving && (binding.duration <= 0 || now >= motion.start + binding.duration)) {
            motion.moving = false;
            // Whole turns are forgotten once at rest, so the angle stays small.
            if (binding.map.kind == Mapping::Kind::Wheel) {
                // The remainder keeps its sign, so a target of -630 gives -270 and then 90.
                motion.value = std::fmod(motion.to, 360.0);
                if (motion.value < 0)
                    motion.value += 360.0;
            }
        }
        moving = moving || motion.moving;
        double &value = field(m_state[size_t(binding.layer)], binding.property);
        // Scale and opacity combine as factors, where 1 changes nothing: a resting 0.5 with a
        // motion at 0.8 shows 0.4. Position and rotation are offsets, where 0 changes nothing.
        if (binding.property == Property::Scale || binding.property == Property::Opacity)
            value *= motion.value;
        else
            value += motion.value;
    }
    return moving;
}

} // namespace lakvora::animation
