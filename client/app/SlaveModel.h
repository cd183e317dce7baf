#pragma once

#include "app/RecordListModel.h"

#include "slave.pb.h"

#include <string>

namespace Zelvorin {

class SlaveClientService;

// The controller's slave sources (the position sources Slave mode follows), the providers they
// name, and which source is active. The active source is kept by its id, so deleting or
// reloading rows never makes it name another source.
class SlaveModel : public RecordListModel<Norvex::Slave::Source>
{
    Q_OBJECT

public:
    explicit SlaveModel(AppData& data, QObject* parent = nullptr);

    // The active source's row, or -1 when it is not (or no longer) listed.
    int activeSourceRow() const;

signals:
    void activeSourceChanged(int row);

public slots:
    void load();
    void onActiveSourceChanged(Zelvorin::Norvex::Slave::Source source);
    void onSourceCreated(Zelvorin::Norvex::Slave::Source source);
    void onSourceUpdated(Zelvorin::Norvex::Slave::Source source);
    void onSourceDeleted(Zelvorin::Norvex::Slave::Source source);
    void onSourceStarted(Zelvorin::Norvex::Slave::Source source);
    void onSourceStopped(Zelvorin::Norvex::Slave::Source source);

protected:
    QVariant cell(const Norvex::Slave::Source& source, int column, int role) const override;
    void forget() override;

private:
    QList<Norvex::Slave::Provider> providers;
    std::string activeId;
    bool hasActive = false;
    ActiveBesideRows<Norvex::Slave::Source> activeRead;
};

} // namespace Zelvorin
