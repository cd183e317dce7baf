#pragma once

// The two kinds of settings pages. A server page edits the controller's settings through one
// SettingsForm (or several, for pages with tabs) and reloads every time it is shown; a preference
// page binds each row to an AppSettings getter and setter and writes them all on Apply.

#include "app/AppData.h"
#include "ui/settings/SettingsForm.h"

#include <QList>
#include <QWidget>

#include <functional>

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

    // Apply and the load need this service; without it nothing is read or sent.
    template <class Service>
    void needs(SettingsForm& target)
    {
        target.setServiceCheck([this] { return bool(service<Service>(data)); });
    }

    SettingsForm& form();

    // Reads the controller's values into the fields; the marks are cleared afterwards.
    virtual void load() = 0;

    void showEvent(QShowEvent* event) override;

    AppData& data;

private:
    SettingsForm* mainForm = nullptr;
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
