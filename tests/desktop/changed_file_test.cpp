// The window's questions before a write-back: a tape or SD file another
// program changed since it was read (overwrite, save under a new name,
// discard, or close the box), and the save dialog for a changed tape
// restored from a snapshot. Each answer is checked on the files on disk.
#include <QFile>
#include <QMessageBox>
#include <QtTest>

#include "core/machine/machine.h"
#include "core/settings/settings.h"
#include "core/shell/snapshot.h"
#include "core/storage/sd_card.h"
#include "core/storage/tape_deck.h"
#include "desktop/app.h"
#include "desktop/main_window.h"
#include "desktop/media_commands.h"
#include "desktop/snapshot_commands.h"
#include "desktop_test.h"
#include "tests/desktop_tools/tool_test_support.h"

namespace {
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QByteArray("<missing>");
    return f.readAll();
}

void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Clicks the button of the given role on the next modal message box; the
// result holds the box's text once answered.
std::shared_ptr<QString> ClickNextBoxRole(QMessageBox::ButtonRole role) {
    auto text = std::make_shared<QString>();
    auto* poll = new QTimer;
    PendingBoxAnswers() << poll;
    QObject::connect(poll, &QTimer::timeout, [poll, role, text] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        poll->stop();
        poll->deleteLater();
        *text = box->text();
        for (QAbstractButton* b : box->buttons())
            if (box->buttonRole(b) == role) {
                b->click();
                return;
            }
        box->reject();
    });
    poll->start(10);
    return text;
}

// A file dialog accepted before its list caught up with the name chosen
// asks about the name it still shows ("already exists, replace it?"),
// from inside the answerer's own tick: that box is turned down and the
// dialog answered again.
struct FileDialogBoxes : BoxAnswerer {
    FileDialogBoxes() : BoxAnswerer(QMessageBox::No) {
        accepts = [](QWidget* w) {
            return qobject_cast<QMessageBox*>(w) && qobject_cast<QFileDialog*>(w->parentWidget());
        };
    }
};

enum Medium { kTape, kSd };
enum Answer { kOverwrite, kSaveAs, kDiscard, kCloseBox };

const QByteArray kOriginal(4096, '\x11');
const QByteArray kOthers(3000, '\x22');  // another size: the stamp differs at once
}  // namespace

class ChangedFileTest : public QObject {
    Q_OBJECT
private slots:
    void init() { SetPause(DesktopSession().pause, DesktopSession().host, true); }
    void cleanup() {
        CancelBoxAnswers();
        // Changes left in memory are dropped, not asked about again.
        TapeClear(DesktopMachine(), DesktopSession().media);
        DesktopMachine().sdCard.sdModified = false;
        SdUnload(DesktopMachine(), DesktopSession().media, DesktopSession().host);
    }

    void changedFileAnswer_data() {
        QTest::addColumn<int>("medium");
        QTest::addColumn<int>("answer");
        QTest::newRow("tape overwrite") << int(kTape) << int(kOverwrite);
        QTest::newRow("tape save as") << int(kTape) << int(kSaveAs);
        QTest::newRow("tape discard") << int(kTape) << int(kDiscard);
        QTest::newRow("tape box closed") << int(kTape) << int(kCloseBox);
        QTest::newRow("sd overwrite") << int(kSd) << int(kOverwrite);
        QTest::newRow("sd save as") << int(kSd) << int(kSaveAs);
        QTest::newRow("sd discard") << int(kSd) << int(kDiscard);
        QTest::newRow("sd box closed") << int(kSd) << int(kCloseBox);
    }
    void changedFileAnswer() {
        QFETCH(int, medium);
        QFETCH(int, answer);
        const bool tape = medium == kTape;
        const QString file = TestDirectory() + (tape ? "changed.k7" : "changed.sd");
        const QString other = TestDirectory() + (tape ? "renamed.k7" : "renamed.sd");
        QFile::remove(other);
        WriteAll(file, kOriginal);
        OpenDroppedFile(TestDesktop(), file);
        // The changes in memory: the first byte of the file's part.
        QByteArray changed = kOriginal;
        changed[0] = '\x33';
        if (tape) {
            QVERIFY(DesktopMachine().tapeDeck.loaded);
            QCOMPARE(DesktopMachine().tapeDeck.length, int32_t(kOriginal.size()));
            DesktopMachine().tapeDeck.data[0] = 0x33;
            DesktopMachine().tapeDeck.modified = true;
        } else {
            QCOMPARE(DesktopMachine().sdCard.sdSize, int32_t(kOriginal.size() + kSdVolumeBytes));
            DesktopMachine().sdCard.sdImage[kSdVolumeBytes] = 0x33;
            DesktopMachine().sdCard.sdModified = true;
        }
        WriteAll(file, kOthers);  // another program's write

        static const QMessageBox::ButtonRole roles[] = {QMessageBox::AcceptRole, QMessageBox::ActionRole,
                                                        QMessageBox::DestructiveRole, QMessageBox::RejectRole};
        std::shared_ptr<QString> asked = ClickNextBoxRole(roles[answer]);
        std::shared_ptr<bool> dialog;
        if (answer == kSaveAs) dialog = AnswerNextFileDialog(other);
        FileDialogBoxes dialogBoxes;
        if (tape)
            WriteTapeBack(DesktopSession());
        else
            WriteSdBack(DesktopSession());
        QVERIFY2(asked->contains(file), qPrintable(*asked));
        if (dialog) QVERIFY(*dialog);
        const bool modified = tape ? DesktopMachine().tapeDeck.modified : DesktopMachine().sdCard.sdModified;
        const QString path = QFile::decodeName((tape ? DesktopSession().media.tapePath : DesktopSession().media.sdPath).c_str());
        switch (answer) {
            case kOverwrite:
                QCOMPARE(ReadAll(file), changed);
                QVERIFY(!modified);
                break;
            case kSaveAs:
                QCOMPARE(ReadAll(other), changed);
                QCOMPARE(ReadAll(file), kOthers);
                QVERIFY(!modified);
                // The new file is the medium's from now on.
                QCOMPARE(path, other);
                break;
            case kDiscard:
                QCOMPARE(ReadAll(file), kOthers);
                QVERIFY(!modified);
                break;
            case kCloseBox:
                // Nothing written; the changes stay in memory.
                QCOMPARE(ReadAll(file), kOthers);
                QVERIFY(modified);
                QCOMPARE(path, file);
                break;
        }
        QVERIFY(!QFile::exists(TestDirectory() + (tape ? "changed-korvex.k7" : "changed-korvex.sd")));
    }

    void restoredTapeSaveDialog_data() {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("confirmed") << true;
        QTest::newRow("cancelled") << false;
    }
    void restoredTapeSaveDialog() {
        QFETCH(bool, confirm);
        const QString remembered = TestDirectory() + "remembered.k7";
        const QString chosen = TestDirectory() + "chosen.k7";
        const QString snapshot = TestDirectory() + "restored.mrx";
        QFile::remove(chosen);
        WriteAll(remembered, kOriginal);
        OpenDroppedFile(TestDesktop(), remembered);
        QVERIFY(DesktopMachine().tapeDeck.loaded);
        DesktopMachine().tapeDeck.data[0] = 0x33;
        DesktopMachine().tapeDeck.modified = true;
        QVERIFY(SnapshotWrite(DesktopSession(), QFile::encodeName(snapshot).constData()));
        TapeClear(DesktopMachine(), DesktopSession().media);  // the changes are only in the snapshot
        QVERIFY(RestoreSnapshotFrom(TestDesktop(), QFile::encodeName(snapshot).constData(), false));
        QVERIFY(DesktopMachine().tapeDeck.loaded && DesktopMachine().tapeDeck.modified);
        QVERIFY(!TapeHasFile(DesktopSession().media));
        QByteArray changed = kOriginal;
        changed[0] = '\x33';

        std::shared_ptr<bool> dialog = AnswerNextFileDialog(confirm ? chosen : QString());
        FileDialogBoxes dialogBoxes;
        WriteTapeBack(DesktopSession());
        QVERIFY(*dialog);
        // The remembered file is never written without the user's word.
        QCOMPARE(ReadAll(remembered), kOriginal);
        if (confirm) {
            QCOMPARE(ReadAll(chosen), changed);
            QVERIFY(!DesktopMachine().tapeDeck.modified);
            QVERIFY(TapeHasFile(DesktopSession().media));
            QCOMPARE(QFile::decodeName(DesktopSession().media.tapePath.c_str()), chosen);
        } else {
            QVERIFY(!QFile::exists(chosen));
            QVERIFY(DesktopMachine().tapeDeck.loaded && DesktopMachine().tapeDeck.modified && !TapeHasFile(DesktopSession().media));
            QCOMPARE(QByteArray(reinterpret_cast<const char*>(DesktopMachine().tapeDeck.data), DesktopMachine().tapeDeck.length), changed);
        }
    }
};

static QObject* MakeChangedFileTest() { return new ChangedFileTest; }
static DesktopSuiteRegistration changedFileSuite({"changed_file", MakeChangedFileTest, true, true});

#include "changed_file_test.moc"
#include "tests/support/desktop_record.h"
