#pragma once

#include <QSortFilterProxyModel>

namespace Zelvorin {

// A sort-filter proxy that tells when its row count changes and maps a row to the source.
class SortFilterProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit SortFilterProxyModel(QObject* parent = nullptr);

    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

public slots:
    // The source row of the proxy's row, or -1 for a row the proxy does not have.
    int getSourceIndex(int index);
};

} // namespace Zelvorin

Q_DECLARE_METATYPE(Zelvorin::SortFilterProxyModel*)
