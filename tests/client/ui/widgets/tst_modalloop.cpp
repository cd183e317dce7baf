#include "ui/widgets/ModalLoop.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>

#include <functional>
#include <optional>

using namespace Zelvorin;

namespace {

enum class ModalKind { Question, BoxAlone, Directory, OpenFile };
enum class ModalAction { Answer, Cancel, DeleteOwner };

// One nested loop: what opens, what happens while it is open, and what the caller is told.
struct ModalRow
{
    const char* tag;
    ModalKind kind;
    ModalAction action;
    bool told;      // a result at all (false: the owner went)
    QString answer; // the button's text or the path chosen
};

} // namespace

class TestModalLoop : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs); }
    void loops();
    void withoutOwner();
};

// While a dialog's nested loop runs, its owner may be deleted (a lost connection releases the
// settings dialog): the loop ends, the dialog goes, and the caller hears that nothing is left.
void TestModalLoop::loops()
{
    QTemporaryDir directory;
    const QString file = directory.filePath(QStringLiteral("image.img"));
    {
        QFile image(file);
        QVERIFY(image.open(QIODevice::WriteOnly));
    }
    // clang-format off
    const ModalRow rows[] = {
        {"question answered", ModalKind::Question, ModalAction::Answer, true, "Yes"},
        {"question, owner deleted", ModalKind::Question, ModalAction::DeleteOwner, false, ""},
        {"box alone answered", ModalKind::BoxAlone, ModalAction::Answer, true, "Yes"},
        {"box alone, owner deleted", ModalKind::BoxAlone, ModalAction::DeleteOwner, false, ""},
        {"directory chosen", ModalKind::Directory, ModalAction::Answer, true, directory.path()},
        {"directory cancelled", ModalKind::Directory, ModalAction::Cancel, true, ""},
        {"directory, owner deleted", ModalKind::Directory, ModalAction::DeleteOwner, false, ""},
        {"file chosen", ModalKind::OpenFile, ModalAction::Answer, true, file},
        {"file, owner deleted", ModalKind::OpenFile, ModalAction::DeleteOwner, false, ""},
    };
    // clang-format on
    for (const ModalRow& row : rows) {
        QPointer<QWidget> window = new QWidget;
        window->show();
        auto* owner = new QWidget(window);
        QPointer<QWidget> ownerAlive = owner;
        QPointer<QDialog> shown;
        bool seen = false;

        QTimer::singleShot(0, this, [&, owner] {
            auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            shown = modal;
            seen = modal != nullptr;
            if (!modal)
                return;
            if (row.action == ModalAction::DeleteOwner) {
                // As a release from the event loop does it: later, not inside this call.
                owner->deleteLater();
                return;
            }
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                box->button(row.action == ModalAction::Answer ? QMessageBox::Yes : QMessageBox::No)->click();
            } else if (auto* chooser = qobject_cast<QFileDialog*>(modal)) {
                if (row.action == ModalAction::Cancel) {
                    chooser->reject();
                } else {
                    if (row.kind == ModalKind::Directory)
                        chooser->setDirectory(row.answer);
                    chooser->selectFile(row.answer);
                    QMetaObject::invokeMethod(chooser, "accept");
                }
            }
        });

        std::optional<QString> told;
        switch (row.kind) {
        case ModalKind::Question:
            if (const auto button = askQuestion(owner, QStringLiteral("Notice"), QStringLiteral("Go on?")))
                told = *button == QMessageBox::Yes ? QStringLiteral("Yes") : QStringLiteral("No");
            break;
        case ModalKind::BoxAlone: {
            auto* box = new QMessageBox(QMessageBox::Question, QString(), QStringLiteral("Go on?"),
                                        QMessageBox::Yes | QMessageBox::No);
            if (const auto button = askBox(owner, box))
                told = *button == QMessageBox::Yes ? QStringLiteral("Yes") : QStringLiteral("No");
            break;
        }
        case ModalKind::Directory:
            told = chooseExistingDirectory(owner, QStringLiteral("Download Directory"), directory.path());
            break;
        case ModalKind::OpenFile:
            told = chooseOpenFileName(owner, QStringLiteral("Firmware Image"), directory.path(),
                                      QStringLiteral("Firmware Image (*.img)"));
            break;
        }

        QVERIFY2(seen, row.tag);
        QCOMPARE(told.has_value(), row.told);
        if (row.told)
            QCOMPARE(*told, row.answer);
        QCOMPARE(ownerAlive.isNull(), row.action == ModalAction::DeleteOwner);
        // The dialog never outlives the loop, whoever ended it.
        QTRY_VERIFY2(shown.isNull(), row.tag);
        delete window.data();
    }
}

// Without an owner nothing is watched: the dialog's own result comes back.
void TestModalLoop::withoutOwner()
{
    auto* box =
        new QMessageBox(QMessageBox::Question, QString(), QStringLiteral("Go on?"), QMessageBox::Yes | QMessageBox::No);
    QPointer<QMessageBox> alive = box;
    QTimer::singleShot(0, this, [box] { box->button(QMessageBox::No)->click(); });
    QCOMPARE(askBox(nullptr, box), std::optional<QMessageBox::StandardButton>(QMessageBox::No));
    QVERIFY(alive.isNull());
}

NORVEX_TEST_MAIN(TestModalLoop)

#include "tst_modalloop.moc"
