#pragma once

#include "common.pb.h"

#include <QObject>

struct _SDL_Joystick;

namespace Zelvorin {

// The hand wheel of one axis: an absolute encoder that SDL presents as a joystick, found by
// its device name; its first axis gives the wheel's angle.
class Handwheel : public QObject
{
    Q_OBJECT

public:
    explicit Handwheel(Axis axis, QObject* parent = nullptr);

    void close();
    bool isOpen() const { return device && open; }
    short value() const { return position; }
    Axis wheelAxis() const { return axis; }

    // The lower-cased device name a wheel of this axis contains.
    static QString targetName(Axis axis);
    // Whole degrees, 0 to 359, of a raw reading of -32768 to 32767.
    static short degrees(short raw);

public slots:
    void checkForHandwheel();
    void update();

signals:
    void onOpened();
    void onClosed();
    void onValueChanged(Zelvorin::Axis axis, short value);

private:
    void search();

    Axis axis;
    _SDL_Joystick* device = nullptr;
    int deviceIndex = -1;
    short position = 0;
    bool open = false;
};

} // namespace Zelvorin
