/*
 * Keeps a combo of slave sources in step with the controller's active source and sends a new
 * source when the operator picks one. Reports from slaveModel move the selection silently through
 * onActiveSourceChanged. A pick goes through onPicked to setActiveSource, and if it is not carried
 * out the same onActiveSourceChanged moves the selection back.
 */
#include "ui/panels/SlavePanel.h"

#include "app/AppData.h"
#include "services/SlaveClientService.h"
#include "ui/widgets/ChoiceCommand.h"
#include "ui/widgets/CommandReport.h"
#include "ui/widgets/FormBuilder.h"
#include "ui/widgets/ListReadNotice.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace Zelvorin {

SlavePanel::SlavePanel(AppData& data, QWidget* parent)
    : QWidget(parent)
    , data(data)
{
    setObjectName(QStringLiteral("SlavePanel"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* group = new QGroupBox(tr("Slave"));
    outer->addWidget(group);
    auto* grid = new QGridLayout(group);
    grid->setHorizontalSpacing(0);
    grid->setColumnStretch(0, 0);
    grid->setColumnStretch(1, 1);
    grid->addWidget(formWidget(new QLabel(tr("Slave Source:")), "sourceLabel", "left"), 0, 0);
    sourceCombo = formWidget(new QComboBox, "source", "right");
    grid->addWidget(sourceCombo, 0, 1);
    grid->addWidget(new ListReadNotice(&data.slaveModel), 1, 0, 1, 2);
    grid->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Expanding), 2, 0);

    connect(&data.slaveModel, &SlaveModel::activeSourceChanged, this, &SlavePanel::onActiveSourceChanged);
    // Index changes also come from the model's reloads and from following the controller; only
    // the operator's pick reaches it.
    connect(sourceCombo, &QComboBox::activated, this, &SlavePanel::onPicked);
    sourceCombo->setModel(&data.slaveModel);
    sourceCombo->setModelColumn(0);
    // Setting the model selects a row of the combo's own choosing; this replaces it with the
    // active source if one is already known.
    onActiveSourceChanged(data.slaveModel.activeSourceRow());
}

// A negative row means no active source is known, and the combo then keeps its selection.
void SlavePanel::onActiveSourceChanged(int row)
{
    if (row < 0 || row == sourceCombo->currentIndex())
        return;
    // activated is not emitted for a change made in code; the blocker silences currentIndexChanged
    // as well.
    const QSignalBlocker blocker(sourceCombo);
    sourceCombo->setCurrentIndex(row);
}

// activated also fires when the current entry is picked again, hence the comparison. With row 2
// active, picking 2 sends nothing and picking 0 sends. The combo has already moved to the picked
// row by then, which setActiveSource relies on when it reads currentIndex.
void SlavePanel::onPicked(int row)
{
    // Picking the source that is already active changes nothing on the controller.
    if (row != data.slaveModel.activeSourceRow())
        setActiveSource();
}

// A refused pick puts the box back on the source the controller has active.
void SlavePanel::setActiveSource()
{
    const Norvex::Slave::Source source = data.slaveModel.get(sourceCombo->currentIndex());
    sendChoice(
        data, this, sourceCombo, QStringLiteral("source"), service<SlaveClientService>(data),
        tr("Failed to set the slave source. The following errors occurred: <br>"),
        tr("%1 -").arg(QString::fromStdString(source.name())),
        [source](SlaveClientService& found) { return found.setActiveSource(source); },
        [this](bool carriedOut) {
            // The active row is looked up when the answer arrives, not when the pick was made, so
            // a change reported in between is respected.
            if (!carriedOut)
                onActiveSourceChanged(data.slaveModel.activeSourceRow());
        });
}

} // namespace Zelvorin
