#include "desktop/app.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QProxyStyle>
#include <QPushButton>
#include <QStatusBar>
#include <QSocketNotifier>
#include <QTimer>
#include <QTranslator>
#include <QUrl>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include "core/files/files.h"
#include "core/host/frame_buffer.h"
#include "core/host/sound.h"
#include "core/keyboard/typing.h"
#include "core/machine/machine.h"
#include "core/shell/cold_start.h"
#include "core/shell/file_places.h"
#include "core/shell/printer.h"
#include "core/shell/settings_file.h"
#include "core/shell/snapshot.h"
#include "desktop/window_texts.h"
#include "core/storage/sd_card.h"
#include "core/storage/storage_hooks.h"
#include "core/storage/tape_deck.h"
#include "desktop/machine_record.h"
#include "desktop/main_window.h"
#include "desktop/platform/joysticks.h"
#include "desktop/platform/message_boxes.h"
#include "desktop/platform/modal.h"
#include "desktop/platform/sound_device.h"
#include "desktop/screen_view.h"
#include "desktop/snapshot_commands.h"
#include "desktop/windows/program_icon.h"
#include "desktop/windows/tool_windows.h"

namespace {
void CopyPath(char* out, const QString& path) {
    QByteArray bytes = QFile::encodeName(path);
    std::strncpy(out, bytes.constData(), kPathSize - 1);
    out[kPathSize - 1] = 0;
}

// Alt is a key like the others for the VG5000 user: tapping it must not
// move the focus to the menu bar.
class NoAltMenuStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        if (hint == QStyle::SH_MenuBar_AltKeyNavigation) return 0;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

// A tape or disk named here may be a new one, made on confirmation.
bool AskTape(void*, char path[kPathSize]) { return AskFileName(kFileTape, path, kDialogOpenOrCreate); }
bool AskSd(void*, char path[kPathSize]) { return AskFileName(kFileSdImage, path, kDialogOpenOrCreate); }
// Where a changed tape restored from a snapshot goes: only a file the user
// confirms, the remembered name proposed. Closing on a signal, nobody can
// answer: a new file beside the proposed name (or in the files folder), so
// neither the changes nor the file named are lost.
bool AskTapeSave(void*, char path[kPathSize]) {
    if (!ClosingOnSignal()) return AskFileName(kFileTape, path, kDialogSave);
    std::string proposed = path[0] ? std::string(path) : DesktopSession().media.places.dataDirectory + "korvex.k7";
    std::string beside = FreeSiblingName(proposed);
    if (beside.empty() || beside.size() >= kPathSize) return false;
    std::snprintf(path, kPathSize, "%s", beside.c_str());
    std::fprintf(stderr, "korvex: the tape's changes go to %s\n", path);
    return true;
}

// Another program changed the tape or SD file: overwrite it, save under a
// new name, or drop the changes. Closing the box keeps them in memory;
// closing on a signal they go beside the file, unasked.
int AskChangedFile(void*, const char* path, char newPath[kPathSize]) {
    if (ClosingOnSignal()) return kChangedSaveBeside;
    HeapModal<QMessageBox> box(
        new QMessageBox(QMessageBox::Warning, QString::fromUtf8(MessageText(kMsgWarningTitle)),
                        QString::fromUtf8(Text({"Le fichier a été modifié par un autre programme depuis sa lecture :",
                                                "The file was changed by another program since it was read:"})) +
                            "\n" + QString::fromLocal8Bit(path),
                        QMessageBox::NoButton, mainWindow));
    QPushButton* overwrite = box->addButton(QString::fromUtf8(Text({"Écraser", "Overwrite"})), QMessageBox::AcceptRole);
    QPushButton* saveAs = box->addButton(QString::fromUtf8(Text({"Enregistrer sous…", "Save under a new name…"})),
                                         QMessageBox::ActionRole);
    QPushButton* discard = box->addButton(
        QString::fromUtf8(Text({"Abandonner les changements", "Discard the changes"})), QMessageBox::DestructiveRole);
    box->addButton(QMessageBox::Cancel);
    box.Exec();
    if (!box.get()) return ClosingOnSignal() ? kChangedSaveBeside : kChangedKeep;
    QAbstractButton* clicked = box->clickedButton();
    if (clicked == overwrite) return kChangedOverwrite;
    if (clicked == discard) return kChangedDiscard;
    if (ClosingOnSignal()) return kChangedSaveBeside;  // closed by the signal
    if (clicked == saveAs) {
        std::snprintf(newPath, kPathSize, "%s", path);
        bool sd = ResolveLinks(settings.sdPath) == path;
        if (AskFileName(sd ? kFileSdImage : kFileTape, newPath, kDialogSave)) return kChangedSaveAs;
    }
    return kChangedKeep;
}

bool shuttingDown = false;

// Closing on a signal, on standard error instead: no box would be answered.
void ShowWriteProblem(const QString& text) {
    if (ClosingOnSignal()) {
        std::fprintf(stderr, "korvex: %s\n", text.toLocal8Bit().constData());
        return;
    }
    HeapModal<QMessageBox> box(new QMessageBox(QMessageBox::Warning, QString::fromUtf8(MessageText(kMsgWarningTitle)),
                                               text, QMessageBox::Ok, mainWindow));
    box.Exec();
}

// A failed or non-atomic write of the user's file. While the machine runs
// the box waits for the event loop (a printer byte must not open a box in
// the middle of an instruction); at exit it shows at once.
void ReportWrite(void*, const WriteOutcome& outcome) {
    QString text = QString::fromLocal8Bit(OutcomeText(outcome).c_str());
    if (shuttingDown || !mainWindow) {
        ShowWriteProblem(text);
        return;
    }
    QMetaObject::invokeMethod(qApp, [text] { ShowWriteProblem(text); }, Qt::QueuedConnection);
}

// The settings or key map file is there but cannot be read: the run goes on
// with the defaults, and the box says why once the event loop runs.
void ReportRead(void*, const std::string& problem) {
    QString text = QString::fromLocal8Bit(problem.c_str());
    QMetaObject::invokeMethod(qApp, [text] { ShowWriteProblem(text); }, Qt::QueuedConnection);
}

// SIGTERM and SIGINT close the window as the user would: tape, SD image and
// settings are written first. The handler only writes to a pipe; the
// event loop does the rest. Open boxes close first, as Cancel; the window
// closes once every one of them has returned, never from inside one.
int signalPipe[2] = {-1, -1};
void CloseOnSignal() {
    SetClosingOnSignal();
    if (CancelOpenModals() || ModalOpen()) {
        QTimer::singleShot(20, qApp, CloseOnSignal);
        return;
    }
    if (shuttingDown) return;  // already closing; it ends by itself
    if (mainWindow)
        mainWindow->close();
    else
        qApp->quit();
}
void OnSignal(int) {
    char c = 1;
    ssize_t ignored = write(signalPipe[1], &c, 1);
    (void)ignored;
}
void InstallCloseOnSignal() {
    if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
        char c;
        while (read(signalPipe[0], &c, 1) > 0) {
        }
        CloseOnSignal();
    });
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}
}  // namespace

void ApplyQtTranslations() {
    // Qt's own texts: file dialogs and the standard buttons of the boxes.
    static QTranslator* translator = nullptr;
    if (translator) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
        translator = nullptr;
    }
    if (settings.language != kFrench) return;
    auto* loaded = new QTranslator;
    if (loaded->load(QStringLiteral("qtbase_fr"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(loaded);
        translator = loaded;
    } else {
        delete loaded;
    }
}

bool AskFileName(FileKind kind, char* path, FileDialogMode mode) {
    const FileKindInfo& info = fileKinds[kind];
    QStringList filters;
    for (const FileFilter& f : info.filters) {
        if (!f.pattern) break;
        // Qt matches "*" for every file where the Windows filter said "*.*".
        QString pattern = QString::fromLatin1(f.pattern) == "*.*" ? "*" : QString::fromLatin1(f.pattern);
        filters << QString::fromUtf8(Text(f.name)).section(" (", 0, 0) + " (" + pattern + ")";
    }
    HeapModal<QFileDialog> dialog(new QFileDialog(BoxOwner(), QString(), QFile::decodeName(path), filters.join(";;")));
    dialog->setAcceptMode(mode == kDialogSave ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Any name may be typed: the command reports a file it cannot read.
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setDefaultSuffix(QString::fromLatin1(info.defaultExtension));
    dialog->setOption(QFileDialog::ReadOnly, false);
    if (dialog.Exec() != QDialog::Accepted || !dialog.get() || dialog->selectedFiles().isEmpty()) return false;
    QString chosen = dialog->selectedFiles().first();
    if (mode == kDialogOpenOrCreate && !QFileInfo::exists(chosen)) {
        // The same dialog serves for saving: creating a file is confirmed.
        QString question = QString::fromUtf8(Text({"%1\nCe fichier n'existe pas.\nVoulez-vous le créer ?",
                                                   "%1\nThis file does not exist.\nCreate the file?"}))
                               .arg(chosen);
        if (!AskYesNo(question)) return false;
    }
    CopyPath(path, chosen);
    return true;
}

void StartUp(const QString& file) {
    qApp->setStyle(new NoAltMenuStyle);
    QApplication::setWindowIcon(ProgramIcon());
    auto* window = new MainWindow();
    window->setAttribute(Qt::WA_DeleteOnClose);

    HostInterface& host = DesktopSession().host;
    host.presentFrame = [](void*) {
        if (mainWindow) mainWindow->PresentFrame();
    };
    host.refreshStatusBar = [](void*) {
        if (mainWindow) mainWindow->RefreshStatusBar();
    };
    host.postWarning = [](void*, int n) {
        if (mainWindow) mainWindow->PostWarning(n);
    };
    host.pauseChanged = [](void*, bool paused) {
        if (!mainWindow) return;
        mainWindow->action(Command::Pause)->setChecked(paused);
        if (paused) mainWindow->ReleaseKeys();
        mainWindow->RefreshSpeedSign();
    };
    host.storage.updateMenuState = [](void*) {
        if (mainWindow) mainWindow->UpdateMenuState();
    };
    host.storage.askTapeFile = AskTape;
    host.storage.askSdFile = AskSd;
    host.storage.askTapeSaveFile = AskTapeSave;
    host.storage.askChangedFile = AskChangedFile;
    host.files.write = ReportWrite;
    host.files.read = ReportRead;
    InstallCloseOnSignal();
    host.storage.messageBox = [](void*, const char* text, const char* title) { ShowPlainBox(text, title); };
    host.typingRefreshScreen = HostInterface::RefreshScreenHook;
    ConnectPrinter(DesktopSession());

    // An installed copy keeps its files in the XDG directories, made now so
    // the first start leaves them ready and the files folder can be opened.
    FilePlaces places = WindowPlaces(ProcessEnvironment());
    SettingsReadOutcome outcome = SettingsInit(DesktopSession(), places);
    // No saved language yet: the locale's, until the settings are saved.
    if (outcome == kSettingsFirstStart)
        settings.language = LanguageOfLocale(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
    if (!places.portable) {
        MakeDirectories(places.configDirectory);
        MakeDirectories(places.dataDirectory);
    }
    window->ApplyLanguage();
    bool soundOk = SoundDeviceOpen(DesktopSoundRing());
    InitJoysticks();
    window->ResizeWindow();
    window->show();
    // A first start shows the About box over the window, before the
    // emulation starts.
    if (outcome == kSettingsFirstStart) RunCommand(Command::About);
    if (!mainWindow) {
        // Closed from the box (a fatal error): already shut down.
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        return;
    }
    const ColdStartResult started = ColdStart(DesktopSession());
    window->UpdateMenuState();
    window->Start();
    if (!soundOk)
        window->statusBar()->showMessage(
            QString::fromUtf8(Text({"Pas de sortie son : la vitesse suit l'horloge",
                                    "No sound output: speed follows the clock"})),
            10000);
    // An external ROM that is short (it still runs) or cannot be read.
    if (!started.romNote.empty())
        window->statusBar()->showMessage(QString::fromLocal8Bit(started.romNote.c_str()), 15000);
    if (!file.isEmpty()) OpenDroppedFile(file);
}

void ShutDown() {
    shuttingDown = true;
    if (mainWindow) {
        mainWindow->tools().CloseAll();
        ZoomPercents zoom = mainWindow->NormalZoom();
        settings.zoomWidthPercent = zoom.width;
        settings.zoomHeightPercent = zoom.height;
    }
    // The media first: a file chosen for a snapshot's tape is remembered.
    Session& s = DesktopSession();
    Vg5000& m = *s.machine;
    StorageFlushAtExit(m, s.media, s.host);
    PrinterClose(s.media);
    // A tape that has no file of the user's (a snapshot's) is never
    // remembered as writable: its name is only a suggestion.
    if (s.media.tape.file.empty()) m.config.tapeWriteProtect = true;
    char path[kPathSize];
    SettingsFilePath(s, path);
    if (!s.media.places.portable) MakeDirectories(s.media.places.configDirectory);
    SettingsWrite(s, path);
}

bool WriteBackBeforeRestore() {
    Session& s = DesktopSession();
    Vg5000& m = *s.machine;
    TapeFlush(m, s.media, s.host);
    SdWriteBack(m, s.media, s.host);
    if (!m.tapeDeck.loaded || !m.tapeDeck.modified) return true;
    // No file chosen, a failed write or changes kept as asked: going back
    // would drop them.
    return AskYesNo(QString::fromUtf8(Text({"Les changements de la cassette ne sont pas enregistrés et seront perdus.\n"
                                            "Continuer ?",
                                            "The tape's changes are not saved and will be lost.\nGo on?"})));
}

namespace {
void AfterMediaChange() {
    if (!mainWindow) return;
    mainWindow->RefreshStatusBar();
    mainWindow->UpdateMenuState();
}
}  // namespace

void RunCommand(Command command) {
    Session& s = DesktopSession();
    Vg5000& m = *s.machine;
    switch (command) {
        case Command::LoadTape: TapeLoad(m, s.media, s.host, true); AfterMediaChange(); break;
        case Command::UnloadTape: TapeUnload(m, s.media, s.host); AfterMediaChange(); break;
        case Command::LoadSd: SdLoad(m, s.media, s.host, true); AfterMediaChange(); break;
        case Command::UnloadSd: SdUnload(m, s.media, s.host); AfterMediaChange(); break;
        case Command::SaveScreenshot: MenuScreenshot(); break;
        case Command::SaveSnapshot: MenuSnapshot(); break;
        case Command::RestoreSnapshot: MenuRestore(); break;
        case Command::OpenFilesFolder: OpenFilesFolder(); break;
        case Command::QuickScreenshot: QuickScreenshotCommand(); break;
        case Command::QuickSnapshot: QuickSnapshotCommand(); break;
        case Command::QuickRestore: QuickRestoreCommand(); break;
        case Command::Pause: if (mainWindow) mainWindow->SetUserPause(!DesktopMachine().paused); break;
        case Command::InitProgram: InitProgram(DesktopMachine()); break;
        case Command::ColdStart:
            if (AskColdStart()) ColdStart(s);
            break;
        case Command::MaximumSpeed:
            if (mainWindow) mainWindow->action(Command::MaximumSpeed)->toggle();
            break;
        case Command::Rewind: if (mainWindow) mainWindow->Rewind(); break;
        case Command::Quit: if (mainWindow) mainWindow->close(); break;
        case Command::SimulateKeyboard:
        case Command::Settings:
        case Command::KeyMap:
        case Command::GraphicKeyboard:
        case Command::TapeUnit:
        case Command::Debugger:
        case Command::Help:
        case Command::About:
            if (mainWindow) mainWindow->tools().Open(command);
            break;
    }
}

void OpenFilesFolder() {
    const std::string& data = DesktopSession().media.places.dataDirectory;
    MakeDirectories(data);
    const QString folder = QFile::decodeName(data.c_str());
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(folder))) return;
    // No file manager took it: say where the folder is.
    static const TextPair nothingOpened = {"Aucun gestionnaire de fichiers n'a ouvert le dossier des fichiers :",
                                           "No file manager opened the files folder:"};
    ShowPlainBox((QString::fromUtf8(Text(nothingOpened)) + "\n" + folder).toLocal8Bit().constData(),
                 MessageText(kMsgWarningTitle));
}

namespace {
const TextPair kCannotOpenTitle = {" KORVEX - Fichier illisible", " KORVEX - File cannot be read"};

// The file named on the command line or dropped cannot be used: the box
// names it and says why.
void ShowCannotOpen(const QString& path, const std::string& reason) {
    std::string text = std::string(QFile::encodeName(path).constData()) + "\n" + reason;
    ShowPlainBox(text.c_str(), Text(kCannotOpenTitle));
}

// Whether the file can be read at all, the reason when it cannot.
bool Readable(const QString& path, std::string& reason) {
    ReadableFile f = OpenForReading(QFile::encodeName(path).constData(), INT64_MAX, reason);
    if (f.fd < 0) return false;
    CloseFile(f.fd);
    return true;
}
}  // namespace

void OpenDroppedFile(const QString& path) {
    QString suffix = QFileInfo(path).suffix().toLower();
    std::string reason;
    bool known = suffix == "k7" || suffix == "sd" || suffix == "mrx" || suffix == "txt";
    if (known && !Readable(path, reason)) {
        ShowCannotOpen(path, reason);
        return;
    }
    if (suffix == "k7") {
        // The dropped tape replaces the current one, which is written back
        // and forgotten first, so its bytes never reach the new file.
        Session& s = DesktopSession();
        if (s.machine->tapeDeck.loaded) TapeUnload(*s.machine, s.media, s.host);
        CopyPath(settings.tapePath, path);
        s.machine->config.tapeWriteProtect = true;
        std::string error = TapeLoad(*s.machine, s.media, s.host, false);
        AfterMediaChange();
        if (!DesktopMachine().tapeDeck.loaded) ShowCannotOpen(path, error);
    } else if (suffix == "sd") {
        Session& s = DesktopSession();
        SdUnload(*s.machine, s.media, s.host);
        CopyPath(settings.sdPath, path);
        std::string error = SdLoad(*s.machine, s.media, s.host, false);
        AfterMediaChange();
        if (!DesktopMachine().sdCard.sdImage) ShowCannotOpen(path, error);
    } else if (suffix == "mrx") {
        char name[kPathSize];
        CopyPath(name, path);
        RestoreSnapshotFrom(name, true);
    } else if (suffix == "txt") {
        CopyPath(settings.keyboardTextPath, path);
        LoadTextFile(DesktopMachine());
        DesktopMachine().typing.state = 1;
    } else {
        ShowPlainBox(QFile::encodeName(path).constData(),
                     Text({"Type de fichier inconnu (.k7, .sd, .mrx, .txt)",
                           "Unknown kind of file (.k7, .sd, .mrx, .txt)"}));
    }
}
