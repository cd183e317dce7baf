/*
 * Lets the operator pick a stored target or type angles, then sends the axes there. Choosing a row
 * copies its two angles into the enabled spin boxes, and Go turns the box values into one absolute
 * move per axis in manual mode. The status model drives which boxes are enabled, both through its
 * mode signal and through a full refresh at each received status. Showing the panel loads the
 * boxes with the positions currently commanded.
 */
#include "ui/panels/DesignatesPanel.h"

#include "app/AppData.h"
#include "services/MotionClientService.h"
#include "ui/widgets/CommandReport.h"
#include "ui/delegates/DesignateItemDelegate.h"
#include "ui/widgets/ListReadNotice.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScroller>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <cmath>

namespace Zelvorin {

namespace {

// The axis entry of the status, if the status holds one; the first entry is azimuth.
const Norvex::Status::AxisStatus* axisEntry(const Norvex::Status::Status& status, Axis axis)
{
    // A status may list fewer axes than asked for: with one entry, azimuth (index 0) is found and
    // elevation gives null, which callers must check. The pointer refers into the status message
    // itself, so use it at once and do not keep it.
    const int index = int(axis);
    return index >= 0 && index < status.axis_size() ? &status.axis(index) : nullptr;
}

QDoubleSpinBox* angleBox(const char* name, double minimum, double maximum)
{
    auto* box = new QDoubleSpinBox;
    box->setObjectName(QString::fromLatin1(name));
    box->setDecimals(3);
    box->setRange(minimum, maximum);
    box->setProperty("control", QStringLiteral("form"));
    box->setProperty("align", QStringLiteral("bottom"));
    return box;
}

// A value from the controller that is not a number leaves the box as it is.
void setFinite(QDoubleSpinBox* box, double value)
{
    // setValue also rounds to the box's three decimals and clamps to its range: 215.0 given to the
    // elevation box becomes 210.0, and that is what Go would send.
    if (std::isfinite(value))
        box->setValue(value);
}

QLabel* formLabel(const QString& text)
{
    auto* label = new QLabel(text);
    label->setProperty("control", QStringLiteral("form"));
    label->setProperty("align", QStringLiteral("top"));
    return label;
}

QPushButton* designatesButton(const QString& text, const char* name)
{
    auto* button = new QPushButton(text);
    button->setObjectName(QString::fromLatin1(name));
    button->setProperty("control", QStringLiteral("primary"));
    return button;
}

} // namespace

DesignatesPanel::DesignatesPanel(AppData& data, bool showClose, QWidget* parent)
    : QWidget(parent)
    , data(data)
    , showClose(showClose)
{
    setObjectName(QStringLiteral("DesignatesPanel"));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* box = new QGroupBox(tr("Designates"));
    outer->addWidget(box);
    auto* column = new QVBoxLayout(box);

    auto* grid = new QGridLayout;
    grid->setVerticalSpacing(0);
    elevation = angleBox("elevation", -30.0, 210.0);
    azimuth = angleBox("azimuth", -720.0, 720.0);
    // The grid has four columns. Each box spans two, while the buttons take the inner columns 1
    // and 2, aligned towards each other, so they meet in the middle.
    grid->addWidget(formLabel(tr("El")), 0, 0, 1, 2);
    grid->addWidget(formLabel(tr("Az")), 0, 2, 1, 2);
    grid->addWidget(elevation, 1, 0, 1, 2);
    grid->addWidget(azimuth, 1, 2, 1, 2);
    grid->addItem(new QSpacerItem(1, 6, QSizePolicy::Minimum, QSizePolicy::MinimumExpanding), 2, 0);
    go = designatesButton(tr("Go"), "go");
    grid->addWidget(go, 3, 1, Qt::AlignRight);
    if (showClose) {
        QPushButton* close = designatesButton(tr("Close"), "close");
        grid->addWidget(close, 3, 2, Qt::AlignLeft);
        connect(close, &QPushButton::clicked, this, &DesignatesPanel::closePanel);
    }
    column->addLayout(grid);

    designates = new QListView;
    designates->setObjectName(QStringLiteral("designates"));
    // The view does not own the model, which belongs to the application data. setModel also gives
    // the view a new selection model, so the connection to selectionModel() below must come after
    // it and would have to be made again if the model were replaced.
    designates->setModel(&data.designateModel);
    // A view does not take ownership of its delegate; the panel as parent deletes it.
    delegate = new DesignateItemDelegate(this);
    designates->setItemDelegate(delegate);
    designates->setEditTriggers(QAbstractItemView::NoEditTriggers);
    designates->setSelectionMode(QAbstractItemView::SingleSelection);
    designates->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    designates->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    designates->setFrameShape(QFrame::NoFrame);
    designates->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Every row is the delegate's one size; a reload of thousands then lays out in one step.
    designates->setUniformItemSizes(true);
    designates->setProperty("control", QStringLiteral("designates"));
    // With both scroll bars hidden, dragging with the left button is how a pointer scrolls the
    // list.
    QScroller::grabGesture(designates->viewport(), QScroller::LeftMouseButtonGesture);
    column->addWidget(designates, 1);
    column->addWidget(new ListReadNotice(&data.designateModel));

    StatusModel* status = &data.statusModel;
    connect(status, &StatusModel::activeModeChanged, this, &DesignatesPanel::onActiveModeChanged);
    // The mode signals compare two full statuses; the first status, or one with a missing
    // axis, changes the modes without them.
    connect(status, &StatusModel::statusReceived, this, &DesignatesPanel::refreshFromStatus);
    // A new spin box starts enabled, so without this call both axes would look editable until the
    // next status.
    refreshFromStatus();

    // Two signals feed one slot: currentChanged covers moves by keyboard, and clicked covers a
    // click on the row that is already current, which changes nothing in the selection. A click on
    // another row fires both and merely copies the same angles twice.
    connect(designates->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &DesignatesPanel::designateChanged);
    connect(designates, &QListView::clicked, this, &DesignatesPanel::designateChanged);
    connect(go, &QPushButton::clicked, this, &DesignatesPanel::onGoClicked);
}

// Answers from the last status. An axis without an entry counts as not manual, so its box is
// disabled and Go leaves it out.
bool DesignatesPanel::isManual(Axis axis) const
{
    const auto* entry = axisEntry(data.statusModel.status(), axis);
    return entry && entry->modeactive() == AOM_Manual;
}

void DesignatesPanel::refreshFromStatus()
{
    azimuth->setEnabled(isManual(Az));
    elevation->setEnabled(isManual(El));
}

void DesignatesPanel::onActiveModeChanged(Axis axis, AxisOpMode mode)
{
    if (axis == Az)
        azimuth->setEnabled(mode == AOM_Manual);
    else if (axis == El)
        elevation->setEnabled(mode == AOM_Manual);
}

void DesignatesPanel::designateChanged(const QModelIndex&)
{
    // The current row is read from the list, not from the argument, so both signals act on the
    // same row. With no current row the boxes keep their values.
    const QModelIndex current = designates->currentIndex();
    if (!current.isValid())
        return;
    // A designate the controller has not placed yet has no direction to copy.
    if (!data.designateModel.get(current.row()).has_look())
        return;
    // Column 1 holds the azimuth and column 2 the elevation. Each axis is copied separately: with
    // only azimuth manual, a target at 45 and 10 sets the azimuth box to 45 and leaves elevation
    // alone.
    if (azimuth->isEnabled())
        setFinite(azimuth, current.siblingAtColumn(1).data().toDouble());
    if (elevation->isEnabled())
        setFinite(elevation, current.siblingAtColumn(2).data().toDouble());
}

void DesignatesPanel::onGoClicked()
{
    struct Move
    {
        bool azimuth, elevation;
        double azimuthTo, elevationTo;
        QString azimuthLabel, elevationLabel;
    };
    // Everything the command needs is copied here, and the lambda captures only this copy. It
    // touches no widget, and later edits or mode changes do not alter a move already requested.
    const Move move{isManual(Az), isManual(El), azimuth->value(), elevation->value(), tr("Azimuth -"),
                    tr("Elevation -")};
    sendCommands(data, this, go, service<MotionClientService>(data),
                 tr("Failed to go to the position. The following errors occurred: <br>"),
                 [move](MotionClientService& motion) {
                     // Each manual axis adds its own line, so a refused azimuth move does not keep
                     // elevation from being tried. With neither axis manual the list stays empty
                     // and no move is asked for.
                     CommandLines lines;
                     if (move.azimuth)
                         lines.append({move.azimuthLabel, motion.movePositionAbsolute(Az, move.azimuthTo, 0.0, 0.0, 0.0)});
                     if (move.elevation)
                         lines.append(
                             {move.elevationLabel, motion.movePositionAbsolute(El, move.elevationTo, 0.0, 0.0, 0.0)});
                     return lines;
                 });
}

// Unlike a picked designate, this fills both boxes whether enabled or not, and replaces angles
// typed before the panel was hidden. An axis missing from the status keeps its old value.
void DesignatesPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    const auto& status = data.statusModel.status();
    if (const auto* entry = axisEntry(status, Az))
        setFinite(azimuth, entry->positioncommand());
    if (const auto* entry = axisEntry(status, El))
        setFinite(elevation, entry->positioncommand());
}

} // namespace Zelvorin
