#include "ui/settings/SettingsPanel.h"

#include <QPushButton>
#include <QShowEvent>

namespace Zelvorin {

ServerSettingsPanel::ServerSettingsPanel(AppData& data, Role threshold, const QString& area, const QString& heading,
                                         QWidget* parent)
    : QWidget(parent)
    , data(data)
    , mainForm(new SettingsForm(data, this, threshold, permissionNotice(area), heading))
    , loads(new BackgroundLoads(data, this))
{
}

ServerSettingsPanel::ServerSettingsPanel(AppData& data, QWidget* parent)
    : QWidget(parent)
    , data(data)
    , loads(new BackgroundLoads(data, this))
{
}

SettingsForm& ServerSettingsPanel::form()
{
    Q_ASSERT(mainForm);
    return *mainForm;
}

void ServerSettingsPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    load();
}

int ServerSettingsPanel::keyOf(SettingsForm* target)
{
    int key = int(loadedForms.indexOf(target));
    if (key < 0) {
        key = int(loadedForms.size());
        loadedForms.append(target);
    }
    return key;
}

PreferencePanel::PreferencePanel(AppData& data, QWidget* parent)
    : QWidget(parent)
    , data(data)
    , form(this)
{
}

FormBuilder& PreferencePanel::builder()
{
    return form;
}

QPushButton* PreferencePanel::addApply()
{
    form.addStretch();
    QPushButton* apply = form.addApply();
    connect(apply, &QPushButton::clicked, this, &PreferencePanel::onApply);
    return apply;
}

void PreferencePanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    for (const Binding& row : bindings)
        setFieldValue(row.field, row.get());
    loadMore();
}

void PreferencePanel::onApply()
{
    for (const Binding& row : bindings)
        row.set(fieldValue(row.field));
    saveMore();
    data.settings.save();
}

} // namespace Zelvorin
