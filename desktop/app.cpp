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
#include "desktop/desktop.h"
#include "desktop/main_window.h"
#include "desktop/media_commands.h"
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

bool shuttingDown = false;

// Closing on a signal, on standard error instead: no box would be answered.
void ShowWriteProblem(const QString& text) {
    if (ClosingOnSignal()) {
        std::fprintf(stderr, "korvex: %s\n", text.toLocal8Bit().constData());
        return;
    }
    HeapModal<QMessageBox> box(new QMessageBox(QMessageBox::Warning, QString::fromUtf8(Text(windowTexts[kWarningTitle])),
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
    if (Preferences().language != kFrench) return;
    auto* loaded = new QTranslator;
    if (loaded->load(QStringLiteral("qtbase_fr"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(loaded);
        translator = loaded;
    } else {
        delete loaded;
    }
}

bool AskFileName(FileKind kind, char* path, FileDialogMode mode) {
    std::filesystem::path chosen = path;
    if (!AskFileName(kind, chosen, mode)) return false;
    std::snprintf(path, kPathSize, "%s", chosen.c_str());
    return true;
}

bool AskFileName(FileKind kind, std::filesystem::path& path, FileDialogMode mode) {
    const FileKindInfo& info = fileKinds[kind];
    QStringList filters;
    for (const FileFilter& f : info.filters) {
        if (!f.pattern) break;
        // Qt matches "*" for every file where the Windows filter said "*.*".
        QString pattern = QString::fromLatin1(f.pattern) == "*.*" ? "*" : QString::fromLatin1(f.pattern);
        filters << QString::fromUtf8(Text(f.name)).section(" (", 0, 0) + " (" + pattern + ")";
    }
    HeapModal<QFileDialog> dialog(
        new QFileDialog(BoxOwner(), QString(), QFile::decodeName(path.c_str()), filters.join(";;")));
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
    path = QFile::encodeName(chosen).toStdString();
    return true;
}

void StartUp(Desktop& d, const QString& file) {
    qApp->setStyle(new NoAltMenuStyle);
    QApplication::setWindowIcon(ProgramIcon());
    auto* window = new MainWindow(d);
    window->setAttribute(Qt::WA_DeleteOnClose);

    // The hooks' context is the main window (null once it is gone).
    HostInterface& host = d.session.host;
    host.context = window;
    host.presentFrame = [](void* w) {
        if (w) static_cast<MainWindow*>(w)->PresentFrame();
    };
    host.refreshStatusBar = [](void* w) {
        if (w) static_cast<MainWindow*>(w)->RefreshStatusBar();
    };
    host.postWarning = [](void* w, int n) {
        if (w) static_cast<MainWindow*>(w)->PostWarning(n);
    };
    host.pauseChanged = [](void* w, bool paused) {
        if (!w) return;
        auto* window = static_cast<MainWindow*>(w);
        window->action(Command::Pause)->setChecked(paused);
        if (paused) window->ReleaseKeys();
        window->RefreshSpeedSign();
    };
    host.storage.updateMenuState = [](void* w) {
        if (w) static_cast<MainWindow*>(w)->UpdateMenuState();
    };
    host.files.write = ReportWrite;
    host.files.read = ReportRead;
    InstallCloseOnSignal();
    host.typingRefreshScreen = HostInterface::RefreshScreenHook;
    ConnectPrinter(d.session);

    // An installed copy keeps its files in the XDG directories, made now so
    // the first start leaves them ready and the files folder can be opened.
    FilePlaces places = WindowPlaces(ProcessEnvironment());
    SettingsReadOutcome outcome = SettingsInit(d.session, places);
    // No saved language yet: the locale's, until the settings are saved.
    if (outcome == kSettingsFirstStart)
        d.session.settings.language = LanguageOfLocale(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
    if (!places.portable) {
        MakeDirectories(places.configDirectory);
        MakeDirectories(places.dataDirectory);
    }
    window->ApplyLanguage();
    bool soundOk = SoundDeviceOpen(d.soundRing);
    InitJoysticks();
    window->ResizeWindow();
    window->show();
    // A first start shows the About box over the window, before the
    // emulation starts.
    if (outcome == kSettingsFirstStart) RunCommand(d, Command::About);
    if (!mainWindow) {
        // Closed from the box (a fatal error): already shut down.
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        return;
    }
    const ColdStartResult started = ColdStart(d.session);
    LockWritableMedia(d.session);
    if (started.sdOutOfMemory) SaySdOutOfMemory();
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
    if (!file.isEmpty()) OpenDroppedFile(d, file);
}

void ShutDown(Desktop& d) {
    shuttingDown = true;
    if (mainWindow) {
        mainWindow->tools().CloseAll();
        ZoomPercents zoom = mainWindow->NormalZoom();
        d.session.settings.zoomWidthPercent = zoom.width;
        d.session.settings.zoomHeightPercent = zoom.height;
    }
    // The media first: a file chosen for a snapshot's tape is remembered.
    // Closed by the user, they were written back (or let go) before.
    Session& s = d.session;
    Vg5000& m = *s.machine;
    if (ClosingOnSignal()) {
        WriteTapeBack(s);
        WriteSdBack(s);
    }
    UnlockFile(s.media.tape.lock);
    UnlockFile(s.media.sd.lock);
    PrinterClose(s.media);
    // A tape that has no file of the user's (a snapshot's) is never
    // remembered as writable: its name is only a suggestion.
    if (s.media.tape.file.empty()) m.config.tapeWriteProtect = true;
    if (!s.media.places.portable) MakeDirectories(s.media.places.configDirectory);
    SettingsWrite(s, SettingsFilePath(s).c_str());
}

bool WriteBackBeforeRestore(Desktop& d) { return WriteMediaBackOrAgree(d.session); }

void RunCommand(Desktop& d, Command command) {
    Session& s = d.session;
    switch (command) {
        case Command::LoadTape: LoadTapeCommand(d.session); break;
        case Command::UnloadTape: EjectTapeCommand(d.session); break;
        case Command::LoadSd: LoadSdCommand(d.session); break;
        case Command::UnloadSd: EjectSdCommand(d.session); break;
        case Command::SaveScreenshot: MenuScreenshot(d); break;
        case Command::SaveSnapshot: MenuSnapshot(d); break;
        case Command::RestoreSnapshot: MenuRestore(d); break;
        case Command::OpenFilesFolder: OpenFilesFolder(d); break;
        case Command::QuickScreenshot: QuickScreenshotCommand(d); break;
        case Command::QuickSnapshot: QuickSnapshotCommand(d); break;
        case Command::QuickRestore: QuickRestoreCommand(d); break;
        case Command::Pause: if (mainWindow) mainWindow->SetUserPause(!d.session.pause.paused); break;
        case Command::InitProgram: InitProgram(d.machine()); break;
        case Command::ColdStart:
            if (AskColdStart(s)) {
                // The media are written back as the user says before the
                // cold start reads them again.
                WriteTapeBack(s);
                WriteSdBack(s);
                ColdStart(s);
                LockWritableMedia(s);
            }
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

void OpenFilesFolder(Desktop& d) {
    const std::string& data = d.session.media.places.dataDirectory;
    MakeDirectories(data);
    const QString folder = QFile::decodeName(data.c_str());
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(folder))) return;
    // No file manager took it: say where the folder is.
    static const TextPair nothingOpened = {"Aucun gestionnaire de fichiers n'a ouvert le dossier des fichiers :",
                                           "No file manager opened the files folder:"};
    ShowPlainBox((QString::fromUtf8(Text(nothingOpened)) + "\n" + folder).toLocal8Bit().constData(),
                 Text(windowTexts[kWarningTitle]));
}

namespace {
// Whether the file can be read at all, the reason when it cannot.
bool Readable(const QString& path, std::string& reason) {
    ReadableFile f = OpenForReading(QFile::encodeName(path).constData(), INT64_MAX, reason);
    if (f.fd < 0) return false;
    CloseFile(f.fd);
    return true;
}
}  // namespace

void OpenDroppedFile(Desktop& d, const QString& path) {
    QString suffix = QFileInfo(path).suffix().toLower();
    std::string reason;
    bool known = suffix == "k7" || suffix == "sd" || suffix == "mrx" || suffix == "txt";
    if (known && !Readable(path, reason)) {
        ShowCannotOpen(path, reason);
        return;
    }
    if (suffix == "k7") {
        OpenTapeFile(d.session, path);
    } else if (suffix == "sd") {
        OpenSdFile(d.session, path);
    } else if (suffix == "mrx") {
        char name[kPathSize];
        CopyPath(name, path);
        RestoreSnapshotFrom(d, name, true);
    } else if (suffix == "txt") {
        d.session.media.keyboardTextPath = QFile::encodeName(path).toStdString();
        LoadTextFile(d.machine(), d.session.media.keyboardTextPath);
        d.machine().typing.state = 1;
    } else {
        ShowPlainBox(QFile::encodeName(path).constData(),
                     Text({"Type de fichier inconnu (.k7, .sd, .mrx, .txt)",
                           "Unknown kind of file (.k7, .sd, .mrx, .txt)"}));
    }
}
