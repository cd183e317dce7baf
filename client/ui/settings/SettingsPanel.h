#pragma once

// The two kinds of settings pages. A server page edits the controller's settings through one
// SettingsForm (or several, for pages with tabs) and reloads every time it is shown, off the GUI
// thread; a preference page binds each row to an AppSettings getter and setter and writes them all
// on Apply.

#include "app/AppData.h"
#include "app/BackgroundLoad.h"
#include "ui/widgets/SettingsForm.h"

#include <QList>
#include <QWidget>

#include <utility>

#include <functional>
#include <memory>

class QShowEvent;

namespace Zelvorin {

class ServerSettingsPanel : public QWidget
{
    Q_OBJECT

protected:
    // One form on the page, gated by `threshold`; `area` finishes the notice ("track settings"),
    // `heading` opens the error dialog.
    ServerSettingsPanel(AppData& data, Role threshold, const QString& area, const QString& heading,
                        QWidget* parent = nullptr);
    // A page that lays out forms of its own (tabs) and runs their loads in load().
    ServerSettingsPanel(AppData& data, QWidget* parent = nullptr);

    SettingsForm& form();
    // Another form of the page (a tab, a part with other rights), on `host`; its declared
    // settings load with the page's.
    SettingsForm* addForm(QWidget* host, Role threshold, const QString& noticeText, const QString& heading);

    // Runs on every show: by default each form's declared settings (loadForm), side by side.
    virtual void load();

    // The load of a form's declared settings: its marks are cleared now, the getters run off the
    // GUI thread, and the values land as the form's shows; `after` runs with what was read once
    // they are shown. Without the service nothing is read: false.
    bool loadForm(SettingsForm& target, std::function<void(const SettingsForm::Reads&)> after = {});

    // One load of `target` (null for a page without a form): its marks are cleared now, `fetch`
    // runs off the GUI thread with the service and returns what it read, a plain value that
    // copies what it needs of the page; `apply` gets that on the GUI thread and shows it as the
    // form's landing, so fields the operator edited meanwhile keep the edit. A later load of the
    // same form supersedes it. Without the service nothing is read: false. While an Apply of the
    // page is out, the load starts once its answers are in, so it reads what the Apply wrote.
    template <class Service, class Fetch, class Apply>
    bool loadInto(SettingsForm* target, Fetch fetch, Apply apply)
    {
        if (SettingsForm* writing = applyOut()) {
            auto held = std::make_shared<std::pair<Fetch, Apply>>(std::move(fetch), std::move(apply));
            writing->afterWrites(
                [this, target, held] { loadInto<Service>(target, std::move(held->first), std::move(held->second)); });
            return true;
        }
        if (target)
            target->beginLoad();
        const auto found = service<Service>(data);
        if (!found)
            return false;
        loads->run(
            found, std::move(fetch),
            [target, apply = std::move(apply)](auto result) mutable {
                if (target)
                    target->land([&] { apply(std::as_const(result)); });
                else
                    apply(std::as_const(result));
            },
            keyOf(target));
        return true;
    }

    void showEvent(QShowEvent* event) override;

    AppData& data;

private:
    int keyOf(SettingsForm* target);
    // A form of the page whose Apply is out, or null.
    SettingsForm* applyOut() const;

    SettingsForm* mainForm = nullptr;
    QList<SettingsForm*> forms;
    BackgroundLoads* loads;
    // The forms loaded so far; a form's place is its loads' key.
    QList<SettingsForm*> loadedForms;
};

// A page of the client's own preferences: no gate and no marks; Apply writes every row and
// saves the preferences.
class PreferencePanel : public QWidget
{
    Q_OBJECT

public:
    using Get = std::function<QVariant()>;
    using Set = std::function<void(const QVariant&)>;

protected:
    explicit PreferencePanel(AppData& data, QWidget* parent = nullptr);

    FormBuilder& builder();
    // A row's field bound to its preference: shown from `get` on every show, written with `set`.
    template <class Widget>
    Widget* bind(Widget* field, Get get, Set set)
    {
        bindings.append(Binding{field, std::move(get), std::move(set)});
        return field;
    }
    // The stretch row and the Apply row, last.
    QPushButton* addApply();

    // Hooks for what a row cannot say: run after the bound rows are shown / written.
    virtual void loadMore() {}
    virtual void saveMore() {}

    void showEvent(QShowEvent* event) override;

    AppData& data;

protected slots:
    void onApply();

private:
    struct Binding
    {
        QWidget* field;
        Get get;
        Set set;
    };

    FormBuilder form;
    QList<Binding> bindings;
};

} // namespace Zelvorin
