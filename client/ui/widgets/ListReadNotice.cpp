/*
 * Mirrors two properties of a model into the label, looked up by name through the meta-object, so
 * no model class has to be known here. The constructor ties the change signal to follow() and then
 * calls it once for the state the model is already in.
 */
#include "ui/widgets/ListReadNotice.h"

#include <QMetaMethod>
#include <QMetaProperty>

namespace Zelvorin {

ListReadNotice::ListReadNotice(const QObject* model, QWidget* parent)
    : QLabel(parent)
    , model(model)
{
    setObjectName(QStringLiteral("listReadNotice"));
    // Our own text only, never rich text.
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setAlignment(Qt::AlignCenter);
    setStyleSheet(QStringLiteral("color: #FF0000; font-weight: bold;"));
    setVisible(false);
    // follow() uses the model unchecked, so without one it must not be connected or called.
    if (!model)
        return;
    const QMetaObject* meta = model->metaObject();
    const QMetaProperty incomplete = meta->property(meta->indexOfProperty("incomplete"));
    // An unknown name gives an invalid property, which reports no signal.
    if (incomplete.hasNotifySignal()) {
        const QMetaMethod slot = metaObject()->method(metaObject()->indexOfSlot("follow()"));
        connect(model, incomplete.notifySignal(), this, slot);
    }
    follow();
}

void ListReadNotice::follow()
{
    const bool incomplete = model->property("incomplete").toBool();
    setText(incomplete ? model->property("incompleteText").toString() : QString());
    setVisible(incomplete);
}

} // namespace Zelvorin
