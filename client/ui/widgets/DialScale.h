#pragma once

#include <QString>
#include <QVector>

namespace Zelvorin {

// What a dial face shows, worked out without painting: which ticks and labels exist, which
// ticks fall in a limit or multipath-clip zone, and the arcs that mark those zones. Screen
// directions are degrees clockwise from 12 o'clock; a value v is drawn at v + offset.
struct DialScaleSetup
{
    double startAngle = 0.0;
    double stopAngle = 360.0;
    double displayStartAngle = 0.0;
    double displayStopAngle = 360.0;
    double offset = 0.0;
    bool limitsEnabled = false;
    double minLimit = 0.0;
    double maxLimit = 0.0;
    bool mpcEnable = false;
    double mpcAngle = 0.0;
};

struct DialScale
{
    enum class TickKind { Normal, Mpc, Limit };

    struct Tick
    {
        double direction; // screen direction
        bool major;       // every second tick runs further in
        TickKind kind;
    };

    struct Label
    {
        double direction;
        QString text;
    };

    // Qt's arc angles: sixteenths of a degree, counter-clockwise from 3 o'clock.
    struct Arc
    {
        int start;
        int span;
    };

    QVector<Tick> ticks;
    QVector<Label> labels;
    QVector<Arc> limitArcs;
    QVector<Arc> mpcArcs;
};

DialScale dialScale(const DialScaleSetup& setup);

} // namespace Zelvorin
