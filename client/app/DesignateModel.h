#pragma once

#include "app/RecordListModel.h"

#include "designate.pb.h"

namespace Zelvorin {

// The controller's designates: the stored targets the antenna can be sent to.
class DesignateModel : public RecordListModel<Norvex::Designate::Designate>
{
    Q_OBJECT

public:
    explicit DesignateModel(AppData& data, QObject* parent = nullptr);

    Qt::ItemFlags flags(const QModelIndex& index) const override;

public slots:
    void load();
    void addDesignate(Zelvorin::Norvex::Designate::Designate des);
    void updateDesignate(Zelvorin::Norvex::Designate::Designate des);
    void removeDesignate(Zelvorin::Norvex::Designate::Designate des);

protected:
    QVariant cell(const Norvex::Designate::Designate& des, int column, int role) const override;
};

} // namespace Zelvorin
