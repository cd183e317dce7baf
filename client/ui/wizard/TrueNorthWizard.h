#pragma once

#include <QWizard>

namespace Zelvorin {

class AppData;

// Calibrates the controller's azimuth offset to true north from a landmark, a boresight, the sun
// or a differential GPS heading. The pages send their commands when pressed; the wizard keeps no
// result and sends nothing when it closes.
class TrueNorthWizard : public QWizard
{
    Q_OBJECT

public:
    enum PageId {
        Intro = 0,
        Method = 1,
        Settings = 2,
        Receiver = 3,
        Manual = 4,
        KnownLocation = 5,
        FindSun = 6,
        TrackSun = 7,
        FindBoresight = 8,
        TrackBoresight = 9,
        Gps = 10,
        Finish = 11,
    };

    TrueNorthWizard(AppData& data, QWidget* parent = nullptr);

public slots:
    int nextId() const override;
    void cleanup();

private:
    bool chosen(const char* method) const;
    bool gpsOffered() const;

    AppData& data;
};

} // namespace Zelvorin
