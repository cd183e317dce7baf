/*
 * Moves settings between widgets and where they are kept. A server page starts a load for each
 * form on every show, and BackgroundLoads later hands the values to that form; a load asked for
 * while a form is busy waits for its writes. A preference page copies directly through its bound
 * getters and setters and saves once at the end of Apply.
 */
#include "ui/settings/SettingsPanel.h"

#include <QPushButton>
#include <QShowEvent>

namespace Zelvorin {

ServerSettingsPanel::ServerSettingsPanel(AppData& data, Role threshold, const QString& area, const QString& heading,
                                         QWidget* parent)
    : QWidget(parent)
    , data(data)
    , mainForm(new SettingsForm(data, this, threshold, permissionNotice(area), heading))
    , forms({mainForm})
    , loads(new BackgroundLoads(data, this))
{
}

// Leaves mainForm null and forms empty, so form() must not be called on such a page; load() covers
// just what addForm() adds.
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

SettingsForm* ServerSettingsPanel::addForm(QWidget* host, Role threshold, const QString& noticeText,
                                           const QString& heading)
{
    auto* added = new SettingsForm(data, host, threshold, noticeText, heading);
    forms.append(added);
    return added;
}

void ServerSettingsPanel::load()
{
    for (SettingsForm* each : std::as_const(forms))
        loadForm(*each);
}

bool ServerSettingsPanel::loadForm(SettingsForm& target, std::function<void(const SettingsForm::Reads&)> after)
{
    if (!target.declaresReads())
        return false;
    // The busy form need not be the target. The retry enters loadForm() again, so it waits once
    // more if another form is still busy, and true here means queued rather than started.
    if (SettingsForm* writing = applyOut()) {
        writing->afterWrites([this, form = &target, after = std::move(after)] { loadForm(*form, after); });
        return true;
    }
    target.beginLoad();
    const QSharedPointer<QObject> found = target.declaredService();
    if (!found) {
        target.showWithoutService();
        return false;
    }
    loads->run(
        found, target.fetcher(),
        [form = &target, after = std::move(after)](const SettingsForm::Reads& reads) {
            form->land([&] {
                form->showReads(reads);
                if (after)
                    after(reads);
            });
        },
        keyOf(&target));
    return true;
}

void ServerSettingsPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    load();
}

SettingsForm* ServerSettingsPanel::applyOut() const
{
    for (SettingsForm* each : forms)
        if (each->busy())
            return each;
    return nullptr;
}

// A key is the target's place in loadedForms: the first target gets 0, the second 1, and a repeat
// finds its old number. Nothing is removed, since that would shift later keys. Null takes a place
// too, so loads without a form share one key.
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
    // Saved after saveMore() so the hook's changes are included.
    data.settings.save();
}

} // namespace Zelvorin
