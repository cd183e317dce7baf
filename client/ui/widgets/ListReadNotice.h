#pragma once

#include <QLabel>

namespace Zelvorin {

// Says, in the red of the notices, that a list model's last read did not come to its end, while
// that is so; hidden otherwise. It follows any model with the properties "incomplete" (with its
// change signal) and "incompleteText", as every list model of the controller's records has.
class ListReadNotice : public QLabel
{
    Q_OBJECT

public:
    explicit ListReadNotice(const QObject* model, QWidget* parent = nullptr);

private slots:
    void follow();

private:
    const QObject* model;
};

} // namespace Zelvorin
