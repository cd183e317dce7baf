#pragma once

#include "app/RecordListModel.h"

#include "search.pb.h"

namespace Zelvorin {

class SearchClientService;

// The controller's search patterns in its own order, and which one is active. Column c answers
// the display and edit roles as role 257 + c, so a widget mapper can bind an editor to a column.
class SearchModel : public RecordListModel<Norvex::Search::Search>
{
    Q_OBJECT

public:
    static constexpr int FirstRole = Qt::UserRole + 1; // 257
    static constexpr int Columns = 11;

    explicit SearchModel(AppData& data, QObject* parent = nullptr);

    QHash<int, QByteArray> roleNames() const override;

    // The active pattern's row, or -1 when none is known; so a panel built after the load shows
    // the active pattern rather than the first.
    int activeSearchRow() const;

signals:
    void activeSearchChanged(int row);

public slots:
    void load();
    void onActiveSearchChanged(Zelvorin::Norvex::Search::Search search);
    void onSearchChanged(Zelvorin::Norvex::Search::Search search);

protected:
    QVariant cell(const Norvex::Search::Search& search, int column, int role) const override;
    void forget() override;

private:
    std::string activeUid;
    bool hasActive = false;
    ActiveBesideRows<Norvex::Search::Search> activeRead;
};

} // namespace Zelvorin
