#pragma once

#include "app/SessionTask.h"

#include <QList>
#include <QSharedPointer>
#include <QString>

namespace Zelvorin {

class TrackClientService;

// Zeroes the RSSI of a list of channels with one call off the GUI thread and reports once. The
// tracking service is taken when the task is made, on the GUI thread; the pool thread only calls it.
// The end of its connection's session cancels the call and is what it reports then.
class ZeroRssiTask : public SessionTask
{
    Q_OBJECT

public:
    ZeroRssiTask(AppData& data, QList<int> channels);

    // Code 3 when the tracking service is missing, so the waiting operator always hears back.
    static constexpr int NoService = 3;

signals:
    void statusChanged(int code, QString message);

protected:
    Core::Status run(CallCancel& calls) override;
    void report(const Core::Status& result) override;

private:
    QList<int> channels;
    QSharedPointer<TrackClientService> track;
};

} // namespace Zelvorin
