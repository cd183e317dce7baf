/*
 * Edits one designate held as a member copy. Both public constructors delegate to the private one,
 * which builds the rows, connects the type box and, in edit mode, fills the boxes from the copy.
 * The kind stored as data on the selected type item decides which rows updateControls shows and
 * which coordinates writeFields stores. At save, send() first writes the widgets into the copy,
 * then returns the create or update call for it.
 */
#include "ui/dialogs/DesignateDialog.h"

#include "app/AppData.h"
#include "services/DesignateClientService.h"
#include "ui/widgets/FormBuilder.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>

#include <cmath>

namespace Zelvorin {

using Norvex::Designate::Designate;

namespace {

// Limits are symmetric, so an uneven range has to be set afterwards. Qt rounds the limits to the
// decimals in force, still the default when the range is set; whole-number limits pass through
// that unchanged.
QDoubleSpinBox* valueBox(double range, int decimals, const QString& suffix)
{
    auto* box = new QDoubleSpinBox;
    box->setRange(-range, range);
    box->setDecimals(decimals);
    box->setSuffix(suffix);
    return box;
}

// Shows or hides a row, caption and field alike.
void showRow(QWidget* field, bool visible)
{
    field->setVisible(visible);
    // The caption is found by name: the field "azimuth" looks for a label called "azimuthLabel"
    // under its parent. The field must therefore already have a parent; with no such label only
    // the field changes.
    if (auto* label = field->parentWidget()->findChild<QLabel*>(field->objectName() + QStringLiteral("Label")))
        label->setVisible(visible);
}

} // namespace

DesignateDialog::DesignateDialog(AppData& data, QWidget* parent)
    : DesignateDialog(data, Designate(), false, parent)
{
}

DesignateDialog::DesignateDialog(AppData& data, Designate designate, QWidget* parent)
    : DesignateDialog(data, std::move(designate), true, parent)
{
}

DesignateDialog::DesignateDialog(AppData& data, Designate designate, bool edit, QWidget* parent)
    : ItemDialog(data, edit, tr("Designate"), tr("Save"), parent)
    , designate(std::move(designate))
    , name(new QLineEdit)
    , type(new QComboBox)
    , azimuth(valueBox(720, 3, tr(" \u00b0")))
    , elevation(valueBox(90, 3, tr(" \u00b0")))
    , latitude(valueBox(90, 6, tr(" \u00b0")))
    , longitude(valueBox(180, 6, tr(" \u00b0")))
    , altitude(valueBox(1000000, 3, tr(" m")))
    , x(valueBox(1000000, 3, tr(" m")))
    , y(valueBox(1000000, 3, tr(" m")))
    , z(valueBox(1000000, 3, tr(" m")))
    , useCurrentPosition(primaryButton(tr("Use Current Position"), "useCurrentPosition"))
{
    setObjectName(QStringLiteral("designateDialog"));
    // Replaces the symmetric limits from valueBox: an elevation of 200 stays 200 instead of being
    // clamped to 90.
    elevation->setRange(-90, 270);
    type->addItem(tr("Azimuth & Elevation"), int(Hcs));
    type->addItem(tr("GPS"), int(Gps));
    type->addItem(tr("ECEF (XYZ)"), int(Ecef));

    FormBuilder form(this);
    form.addRow(tr("Name"), name, "name");
    form.addRow(tr("Type"), type, "type");
    form.addRow(tr("Azimuth [\u00b0]:"), azimuth, "azimuth");
    form.addRow(tr("Elevation:"), elevation, "elevation");
    form.addRow(tr("Latitude:"), latitude, "latitude");
    form.addRow(tr("Longitude:"), longitude, "longitude");
    form.addRow(tr("Altitude:"), altitude, "altitude");
    form.addRow(tr("X:"), x, "x");
    form.addRow(tr("Y:"), y, "y");
    form.addRow(tr("Z:"), z, "z");
    form.addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->setObjectName(QStringLiteral("buttonRow"));
    buttons->setSpacing(6);
    buttons->addWidget(useCurrentPosition);
    buttons->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttons->addWidget(saveButton);
    buttons->addWidget(cancelButton);
    form.grid()->addLayout(buttons, form.row(), 0, 1, 2);

    connect(useCurrentPosition, &QPushButton::clicked, this, &DesignateDialog::onUseCurrentPosition);
    type->setCurrentIndex(0);
    // Connected after the initial index is set, so the explicit call below does the first pass.
    // Later changes, including the selection made by the prefill, arrive through the signal.
    connect(type, &QComboBox::currentIndexChanged, this, &DesignateDialog::updateControls);
    updateControls();

    if (edit) {
        // The constructor parameter of the same name has been moved from, so the member must be
        // read through this->.
        prefill(name, QString::fromStdString(this->designate.name()));
        switch (this->designate.coords_case()) {
        case Designate::kHcs:
            // The boxes clamp to their range and round to their decimals, so a stored azimuth of
            // 12.3456 is shown, and saved again, as 12.346.
            azimuth->setValue(this->designate.hcs().az());
            elevation->setValue(this->designate.hcs().el());
            break;
        case Designate::kGps:
            latitude->setValue(this->designate.gps().lat());
            longitude->setValue(this->designate.gps().lon());
            altitude->setValue(this->designate.gps().alt());
            break;
        case Designate::kEcef:
            x->setValue(this->designate.ecef().x());
            y->setValue(this->designate.ecef().y());
            z->setValue(this->designate.ecef().z());
            break;
        case Designate::COORDS_NOT_SET:
            break;
        }
        // A designate without coordinates matches no item, findData gives -1 and the first kind,
        // azimuth and elevation, stays selected.
        const int kind = type->findData(int(this->designate.coords_case()));
        if (kind >= 0)
            type->setCurrentIndex(kind);
    }
}

void DesignateDialog::updateControls()
{
    // Compares the item's data, not its index, so the items can be reordered freely. Only
    // visibility changes here: hidden boxes keep their values when the user switches kind and
    // back.
    const int kind = type->currentData().toInt();
    for (QWidget* field : {static_cast<QWidget*>(azimuth), static_cast<QWidget*>(elevation)})
        showRow(field, kind == Hcs);
    useCurrentPosition->setVisible(kind == Hcs);
    for (QWidget* field : {latitude, longitude, altitude})
        showRow(field, kind == Gps);
    for (QWidget* field : {x, y, z})
        showRow(field, kind == Ecef);
}

void DesignateDialog::onUseCurrentPosition()
{
    const Norvex::Status::Status status = data.statusModel.status();
    // Azimuth and elevation only from a two-axis status the controller sent; anything else leaves
    // the boxes alone.
    if (!data.statusModel.hasStatus() || status.axis_size() != 2)
        return;
    const double az = status.axis(0).positionactual();
    const double el = status.axis(1).positionactual();
    // Each axis is tested separately, so a NaN or infinite azimuth leaves its box alone while a
    // finite elevation is still taken.
    if (std::isfinite(az))
        azimuth->setValue(az);
    if (std::isfinite(el))
        elevation->setValue(el);
}

// Writes into the member itself, so the changes stay in it for a later save even if the call made
// from it fails.
void DesignateDialog::writeFields()
{
    designate.set_name(name->text().toStdString());
    switch (type->currentData().toInt()) {
    case Hcs: {
        // A stored range stays with coordinates of the same kind.
        auto* hcs = designate.mutable_hcs();
        hcs->set_az(azimuth->value());
        hcs->set_el(elevation->value());
        break;
    }
    case Gps: {
        // The coordinate kinds share one protobuf oneof: asking for another kind discards the
        // message held before. Going from azimuth and elevation to GPS thus drops the stored range
        // as well, and switching back later starts without it.
        auto* gps = designate.mutable_gps();
        gps->set_lat(latitude->value());
        gps->set_lon(longitude->value());
        gps->set_alt(altitude->value());
        break;
    }
    case Ecef: {
        auto* ecef = designate.mutable_ecef();
        ecef->set_x(x->value());
        ecef->set_y(y->value());
        ecef->set_z(z->value());
        break;
    }
    default:
        break;
    }
}

std::function<Core::Status()> DesignateDialog::send()
{
    writeFields();
    const auto designates = service<DesignateClientService>(data);
    // Without the service the result is an empty function, which must be tested before it is
    // called.
    if (!designates)
        return {};
    // The call owns copies of the designate and the mode and reads no widget, so edits made after
    // this point do not reach it. It is mutable because the captured designate would otherwise be
    // const.
    return [designates, designate = designate, edit = edit]() mutable {
        return edit ? designates->updateDesignate(designate) : designates->createDesignate(designate);
    };
}

} // namespace Zelvorin
