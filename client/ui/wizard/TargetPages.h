#pragma once

#include "ui/wizard/OffsetPage.h"

class QDoubleSpinBox;
class QLabel;

namespace Zelvorin {

// The landmark route: the operator types the landmark's true azimuth and points at it.
class KnownLocationPage : public OffsetPage
{
    Q_OBJECT

public:
    KnownLocationPage(AppData& data, QWidget* parent = nullptr);

protected:
    OffsetTarget target() const override;

private:
    QDoubleSpinBox* landmarkAzimuth;
    PositionControls* position;
};

// The boresight route, first page: the boresight's true position, a move there, pointing by hand.
class FindBoresightPage : public OffsetPage
{
    Q_OBJECT

public:
    FindBoresightPage(AppData& data, QWidget* parent = nullptr);

    void initializePage() override;

public slots:
    void moveBoresight();

protected:
    OffsetTarget target() const override;

private:
    QDoubleSpinBox* boresightAzimuth;
    QDoubleSpinBox* boresightElevation;
    PositionControls* position;
};

// The boresight route, second page: back to the boresight entered before, and refine while tracking.
class TrackBoresightPage : public OffsetPage
{
    Q_OBJECT

public:
    TrackBoresightPage(AppData& data, QWidget* parent = nullptr);

    void initializePage() override;

public slots:
    void moveBoresight();

protected:
    OffsetTarget target() const override;

private:
    QLabel* boresightAzimuth;
    QLabel* boresightElevation;
};

} // namespace Zelvorin
