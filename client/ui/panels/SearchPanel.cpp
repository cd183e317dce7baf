/*
 * Shows one search pattern from the shared searchModel in a form and sends it to the controller on
 * Apply. Selecting a pattern in searchCombo, by hand or because the controller reports another
 * active one, first refills the two steps combos and then lets the mapper load that row into the
 * six fields. Selecting alone sends nothing. Apply copies the chosen pattern's uid and the fields'
 * present values, then sends them as seven commands in one batch, the active pattern first.
 */
#include "ui/panels/SearchPanel.h"

#include "app/AppData.h"
#include "services/SearchClientService.h"
#include "ui/widgets/ChoiceCommand.h"
#include "ui/widgets/CommandReport.h"
#include "ui/widgets/ErrorReport.h"
#include "ui/widgets/FormBuilder.h"
#include "ui/widgets/ListReadNotice.h"

#include <QComboBox>
#include <QDataWidgetMapper>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace Zelvorin {

using Norvex::Search::Search;

namespace {

// The range also limits what the mapper can show: a spin box clamps a value it is given, so with
// 0.0 to 89.9 a model value of 95 appears as 89.9, and Apply reads 89.9 back.
QDoubleSpinBox* spinBox(const char* name, const char* align, double minimum, double maximum)
{
    auto* box = formWidget(new QDoubleSpinBox, name, align);
    box->setRange(minimum, maximum);
    return box;
}

QLabel* centred(const QString& text, const char* name)
{
    auto* label = new QLabel(text);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    return label;
}

// The combo offers the pattern's allowable step counts; without any it shows the pattern's own
// count alone, disabled, so Apply sends back what the pattern has rather than another's.
void fillSteps(QComboBox* combo, const google::protobuf::RepeatedField<int32_t>& allowed, double steps)
{
    // Clearing and refilling moves the current index several times; the blocker keeps those
    // passing states from anyone listening to the combo.
    const QSignalBlocker blocker(combo);
    combo->clear();
    if (allowed.empty()) {
        // A whole count prints without a decimal point, 8.0 as "8", so stepsOf can still parse it
        // as an integer.
        combo->addItem(QString::number(steps), steps);
        combo->setEnabled(false);
        return;
    }
    for (const int32_t value : allowed) {
        combo->addItem(QString::number(value), value);
        // Every int32 has an exact double, so plain equality is enough. With counts 4, 8, 16 and
        // steps 8.0 the second pass selects index 1. When nothing matches, the first item stays
        // selected, as a combo selects the first item added while it is empty.
        if (double(value) == steps)
            combo->setCurrentIndex(combo->count() - 1);
    }
    combo->setEnabled(true);
}

// The text as a decimal integer; 0 when it is not one.
int stepsOf(const QComboBox* combo)
{
    // Reads the text rather than the item data, because the text is the property the mapper writes
    // into a combo.
    return combo->currentText().toInt();
}

} // namespace

SearchPanel::SearchPanel(AppData& data, QWidget* parent)
    : QWidget(parent)
    , data(data)
{
    setObjectName(QStringLiteral("SearchPanel"));
    buildForm();

    mapper = new QDataWidgetMapper(this);
    // AutoSubmit hands an edited field to the model as soon as it loses focus, before Apply. Apply
    // itself reads the widgets, not the model.
    mapper->setSubmitPolicy(QDataWidgetMapper::AutoSubmit);
    mapper->setModel(&data.searchModel);
    // The numbers are searchModel columns and must follow its column order: radius, velocity,
    // steps, each with azimuth before elevation.
    mapper->addMapping(azimuthRadius, 5);
    mapper->addMapping(elevationRadius, 6);
    mapper->addMapping(azimuthVelocity, 7);
    mapper->addMapping(elevationVelocity, 8);
    mapper->addMapping(azimuthSteps, 9);
    mapper->addMapping(elevationSteps, 10);

    connect(&data.searchModel, &SearchModel::activeSearchChanged, this, &SearchPanel::onActiveSearchChanged);
    // The steps combos get the pattern's items before the mapper writes its values into them.
    connect(searchCombo, &QComboBox::currentIndexChanged, this, &SearchPanel::onSearchChanged);
    // Qt calls slots in the order they were connected, so this connection has to stay below the
    // one to onSearchChanged. The other way round the mapper would look for a step count among the
    // previous pattern's items.
    connect(searchCombo, &QComboBox::currentIndexChanged, mapper, &QDataWidgetMapper::setCurrentIndex);
    // The model is set after the connections so that the first selection it causes already fills
    // the form.
    searchCombo->setModel(&data.searchModel);
    searchCombo->setModelColumn(0);
    searchCombo->setCurrentIndex(0);
    // Built after the load (each return to the Standard view): show the active pattern.
    if (data.searchModel.activeSearchRow() >= 0)
        onActiveSearchChanged(data.searchModel.activeSearchRow());
}

void SearchPanel::buildForm()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* group = new QGroupBox(tr("Search"));
    outer->addWidget(group);
    auto* grid = new QGridLayout(group);
    grid->setHorizontalSpacing(0);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 0);
    grid->setColumnStretch(2, 1);

    auto* top = new QHBoxLayout;
    top->setSpacing(0);
    top->addWidget(formWidget(new QLabel(tr("Search")), "searchLabel", "left"));
    searchCombo = formWidget(new QComboBox, "search", "right");
    top->addWidget(searchCombo, 1);
    grid->addLayout(top, 0, 0, 1, 3);
    // The spacer's row also holds what is said when the patterns could not all be read.
    grid->addItem(new QSpacerItem(1, 6, QSizePolicy::Fixed, QSizePolicy::Fixed), 1, 1);
    grid->addWidget(new ListReadNotice(&data.searchModel), 1, 0, 1, 3);

    grid->addWidget(centred(tr("Elevation"), "elevationLabel"), 2, 0);
    grid->addWidget(centred(tr("Azimuth"), "azimuthLabel"), 2, 2);

    elevationRadius = spinBox("elevationRadius", "left", 0.0, 89.9);
    azimuthRadius = spinBox("azimuthRadius", "right", 0.0, 89.9);
    elevationVelocity = spinBox("elevationVelocity", "left", 0.1, 100.0);
    azimuthVelocity = spinBox("azimuthVelocity", "right", 0.1, 100.0);
    elevationSteps = formWidget(new QComboBox, "elevationSteps", "left");
    azimuthSteps = formWidget(new QComboBox, "azimuthSteps", "right");

    const struct
    {
        QString caption;
        const char* name;
        QWidget* elevation;
        QWidget* azimuth;
    } rows[] = {
        {tr("Radius"), "radiusLabel", elevationRadius, azimuthRadius},
        {tr("Velocity"), "velocityLabel", elevationVelocity, azimuthVelocity},
        {tr("Steps"), "stepsLabel", elevationSteps, azimuthSteps},
    };
    // Rows 0 to 2 are taken by the pattern combo, the notice and the axis headings. The three
    // entries land on rows 3, 4 and 5, and the spacer and Apply follow on the fixed rows 6 and 7,
    // so a fourth entry would need those two moved down.
    int row = 3;
    for (const auto& entry : rows) {
        QLabel* caption = formWidget(new QLabel(entry.caption), entry.name, "center");
        caption->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        grid->addWidget(entry.elevation, row, 0);
        grid->addWidget(caption, row, 1);
        grid->addWidget(entry.azimuth, row, 2);
        ++row;
    }
    grid->addItem(new QSpacerItem(1, 10, QSizePolicy::Expanding, QSizePolicy::Expanding), 6, 0, 1, 3);

    QPushButton* apply = primaryButton(tr("Apply"), "applyButton");
    auto* applyRow = new QHBoxLayout;
    applyRow->addItem(new QSpacerItem(1, 10, QSizePolicy::Expanding, QSizePolicy::Minimum));
    applyRow->addWidget(apply);
    applyRow->addItem(new QSpacerItem(1, 10, QSizePolicy::Expanding, QSizePolicy::Minimum));
    grid->addLayout(applyRow, 7, 0, 1, 3);
    connect(apply, &QPushButton::clicked, this, &SearchPanel::onApply);
}

// Replaces whatever pattern the operator was looking at. Signals are left on here on purpose: the
// index change is what refills the steps combos and moves the mapper.
void SearchPanel::onActiveSearchChanged(int row)
{
    if (row != searchCombo->currentIndex())
        searchCombo->setCurrentIndex(row);
}

void SearchPanel::onSearchChanged(int index)
{
    // The local object keeps the allowed step lists alive while both combos are filled from them.
    // The index is -1 when the combo has been emptied, so get has to cope with that row.
    const Search search = data.searchModel.get(index);
    fillSteps(azimuthSteps, search.allowablesteps().az(), search.steps().az());
    fillSteps(elevationSteps, search.allowablesteps().el(), search.steps().el());
}

void SearchPanel::setActiveSearch()
{
    // Sends the choice of pattern alone, without the six values that onApply adds. The uid is
    // captured by value, so a later change of selection cannot alter a command already on its way.
    const Search search = data.searchModel.get(searchCombo->currentIndex());
    sendChoice(data, this, nullptr, QStringLiteral("activeSearch"), service<SearchClientService>(data),
               tr("Failed to set search settings. The following errors occurred: <br>"), tr("Active Search -"),
               [uid = QString::fromStdString(search.uid())](SearchClientService& found) {
                   return found.setActiveSearch(uid);
               });
}

void SearchPanel::onApply()
{
    // A snapshot of the form, filled by position: velocity comes before radius, and azimuth before
    // elevation. Swapping two doubles here would still compile and would send them to the wrong
    // setter.
    struct Values
    {
        QString uid;
        double azimuthVelocity, elevationVelocity, azimuthRadius, elevationRadius;
        int azimuthSteps, elevationSteps;
    };
    const Values values{QString::fromStdString(data.searchModel.get(searchCombo->currentIndex()).uid()),
                        azimuthVelocity->value(),
                        elevationVelocity->value(),
                        azimuthRadius->value(),
                        elevationRadius->value(),
                        stepsOf(azimuthSteps),
                        stepsOf(elevationSteps)};
    // Each label belongs to the command with the same index in the list below, so both lists must
    // keep the same order.
    const QStringList labels{tr("Active Search -"), tr("Az Velocity -"), tr("El Velocity -"), tr("Az Radius -"),
                             tr("El Radius -"),     tr("Az Steps -"),    tr("El Steps -")};
    // sender() is the Apply button while its click is being handled and null when onApply is
    // called directly, so it has to be read here and not inside the lambda.
    sendWrites(data, this, qobject_cast<QWidget*>(sender()), service<SearchClientService>(data),
               tr("Failed to set search settings. The following errors occurred: <br>"),
               [values, labels](SearchClientService& found) {
                   const QString& uid = values.uid;
                   // A braced list is evaluated from left to right, so the pattern is made active
                   // before its values are set. No result is checked in between: if the first
                   // command fails, the other six are still sent and each line keeps its own
                   // status.
                   return CommandLines{{labels[0], found.setActiveSearch(uid)},
                                       {labels[1], found.setSearchVelocity(uid, Az, values.azimuthVelocity)},
                                       {labels[2], found.setSearchVelocity(uid, El, values.elevationVelocity)},
                                       {labels[3], found.setSearchRadius(uid, Az, values.azimuthRadius)},
                                       {labels[4], found.setSearchRadius(uid, El, values.elevationRadius)},
                                       {labels[5], found.setSearchSteps(uid, Az, values.azimuthSteps)},
                                       {labels[6], found.setSearchSteps(uid, El, values.elevationSteps)}};
               });
}

} // namespace Zelvorin
