#include "desktop/media_commands.h"

#include <sys/stat.h>

#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <cstdio>
#include <string>

#include "core/files/files.h"
#include "core/machine/machine.h"
#include "core/shell/session.h"
#include "core/shell/texts.h"
#include "core/storage/sd_card.h"
#include "core/storage/tape_deck.h"
#include "desktop/app.h"
#include "desktop/main_window.h"
#include "desktop/platform/message_boxes.h"
#include "desktop/platform/modal.h"

namespace {
const TextPair kSdOutOfMemory = {"Défaut d'allocation mémoire pour la carte SD",
                                 "Not enough memory for the SD card"};
const TextPair kSdErrorTitle = {"Erreur", "Error"};
const TextPair kCannotOpenTitle = {" KORVEX - Fichier illisible", " KORVEX - File cannot be read"};
const TextPair kLockedText = {
    "%1\nest utilisé par un autre programme (%2) : il est ouvert en lecture seule, et ses changements ne "
    "seront enregistrés que sous un autre nom.",
    "%1\nis in use by another program (%2): it is opened read-only, and its changes will only be saved under "
    "another name."};

// Another program changed the tape or SD file: overwrite it, save under a
// new name, or drop the changes. Closing the box keeps them in memory;
// closing on a signal they go beside the file, unasked.
WriteBackAnswer AskAboutChangedFile(const std::filesystem::path& file, bool sd) {
    const WriteBackAnswer beside = {WriteBackChoice::Beside, {}};
    const WriteBackAnswer keep = {WriteBackChoice::Keep, {}};
    if (ClosingOnSignal()) return beside;
    HeapModal<QMessageBox> box(
        new QMessageBox(QMessageBox::Warning, QString::fromUtf8(Text(windowTexts[kWarningTitle])),
                        QString::fromUtf8(Text({"Le fichier a été modifié par un autre programme depuis sa lecture :",
                                                "The file was changed by another program since it was read:"})) +
                            "\n" + QFile::decodeName(file.c_str()),
                        QMessageBox::NoButton, mainWindow));
    QPushButton* overwrite = box->addButton(QString::fromUtf8(Text({"Écraser", "Overwrite"})), QMessageBox::AcceptRole);
    QPushButton* saveAs = box->addButton(QString::fromUtf8(Text({"Enregistrer sous…", "Save under a new name…"})),
                                         QMessageBox::ActionRole);
    QPushButton* discard = box->addButton(
        QString::fromUtf8(Text({"Abandonner les changements", "Discard the changes"})), QMessageBox::DestructiveRole);
    box->addButton(QMessageBox::Cancel);
    box.Exec();
    if (!box.get()) return ClosingOnSignal() ? beside : keep;
    QAbstractButton* clicked = box->clickedButton();
    if (clicked == overwrite) return {WriteBackChoice::Overwrite, {}};
    if (clicked == discard) return {WriteBackChoice::Discard, {}};
    if (ClosingOnSignal()) return beside;  // closed by the signal
    if (clicked == saveAs) {
        std::filesystem::path chosen = file;
        if (AskFileName(sd ? kFileSdImage : kFileTape, chosen, kDialogSave)) return {WriteBackChoice::SaveAs, chosen};
    }
    return keep;
}

// Where changes without a file go (a snapshot's tape, a medium opened
// read-only): only a file the user confirms, the name proposed. Closing on
// a signal, nobody can answer: a new file in the files folder under the
// proposed file name, so neither the changes nor the file named are lost.
// The proposed name may come from a snapshot: its directory is never used.
WriteBackAnswer AskWhereChangesGo(const Session& s, const std::filesystem::path& proposed, bool sd) {
    const WriteBackAnswer keep = {WriteBackChoice::Keep, {}};
    if (!ClosingOnSignal()) {
        std::filesystem::path chosen = proposed;
        if (AskFileName(sd ? kFileSdImage : kFileTape, chosen, kDialogSave)) return {WriteBackChoice::SaveAs, chosen};
        if (!ClosingOnSignal()) return keep;  // else the dialog was closed by the signal
    }
    std::string name = proposed.filename().string();
    if (name.empty()) name = sd ? "korvex.sd" : "korvex.k7";
    const std::string beside = FreeSiblingName(s.media.places.dataDirectory + name);
    if (beside.empty()) return keep;
    std::fprintf(stderr, "korvex: the %s's changes go to %s\n", sd ? "SD image" : "tape", beside.c_str());
    return {WriteBackChoice::SaveAs, beside};
}

// The lock still held on the file the name now names (a write-back
// replaces the file, so the lock is taken again after it).
bool HoldsLockOn(const Medium& medium) {
    struct stat held, now;
    return medium.lock.fd >= 0 && fstat(medium.lock.fd, &held) == 0 && stat(medium.file.c_str(), &now) == 0 &&
           held.st_dev == now.st_dev && held.st_ino == now.st_ino;
}

// A writable medium locked for this process; one another process holds
// loses its file (its changes are saved only where the user says) and the
// box names the holder.
void LockMedium(Vg5000& m, Medium& medium, bool writable, bool tape) {
    if (!writable || medium.file.empty()) {
        UnlockFile(medium.lock);
        return;
    }
    if (HoldsLockOn(medium)) return;
    UnlockFile(medium.lock);
    medium.lock = LockFile(medium.file.c_str());
    if (medium.lock.fd >= 0) return;
    const std::string holder = medium.lock.holder;
    const std::filesystem::path file = medium.file;
    medium.file.clear();
    if (tape) m.config.tapeWriteProtect = true;
    if (mainWindow) {
        mainWindow->RefreshStatusBar();
        mainWindow->UpdateMenuState();
    }
    const QString text = QString::fromUtf8(Text(kLockedText))
                             .arg(QFile::decodeName(file.c_str()), QString::fromLocal8Bit(holder.c_str()));
    if (ClosingOnSignal()) {
        std::fprintf(stderr, "korvex: %s\n", text.toLocal8Bit().constData());
        return;
    }
    ShowPlainBox(text.toLocal8Bit().constData(), Text(windowTexts[kWarningTitle]));
}

WriteBackResult WriteBack(Session& s, bool sd) {
    Vg5000& m = *s.machine;
    auto call = [&s, &m, sd](const WriteBackAnswer& answer) {
        return sd ? SdWriteBack(m, s.media, s.host, answer) : TapeFlush(m, s.media, s.host, answer);
    };
    WriteBackResult r = call(WriteBackAnswer{});
    if (r.kind == WriteBackKind::Changed) r = call(AskAboutChangedFile(r.file, sd));
    if (r.kind == WriteBackKind::NoFile) r = call(AskWhereChangesGo(s, r.file, sd));
    // A write replaced the file: its lock is taken again on the new one.
    if (r.kind == WriteBackKind::Written) LockWritableMedia(s);
    return r;
}

void AfterMediaChange(Session& s) {
    LockWritableMedia(s);
    if (!mainWindow) return;
    mainWindow->RefreshStatusBar();
    mainWindow->UpdateMenuState();
}

std::filesystem::path PathOf(const QString& path) { return std::filesystem::path(QFile::encodeName(path).toStdString()); }
}  // namespace

void ShowCannotOpen(const QString& path, const std::string& reason) {
    std::string text = std::string(QFile::encodeName(path).constData()) + "\n" + reason;
    ShowPlainBox(text.c_str(), Text(kCannotOpenTitle));
}

void SaySdOutOfMemory() { ShowPlainBox(Text(kSdOutOfMemory), Text(kSdErrorTitle)); }

WriteBackResult WriteTapeBack(Session& s) { return WriteBack(s, false); }
WriteBackResult WriteSdBack(Session& s) { return WriteBack(s, true); }

bool TapeWrittenBackOrLetGo(Session& s) {
    const Vg5000& m = *s.machine;
    WriteTapeBack(s);
    if (!m.tapeDeck.loaded || !m.tapeDeck.modified) return true;
    // No file chosen, a failed write or changes kept as asked: going on
    // would drop them.
    return AskYesNo(QString::fromUtf8(Text({"Les changements de la cassette ne sont pas enregistrés et seront perdus.\n"
                                            "Continuer ?",
                                            "The tape's changes are not saved and will be lost.\nGo on?"})));
}

bool WriteMediaBackOrAgree(Session& s) {
    const Vg5000& m = *s.machine;
    WriteSdBack(s);
    if (m.sdCard.sdImage && m.sdCard.sdModified &&
        !AskYesNo(QString::fromUtf8(Text({"Les changements de la carte SD ne sont pas enregistrés et seront perdus.\n"
                                           "Continuer ?",
                                           "The SD image's changes are not saved and will be lost.\nGo on?"}))))
        return false;
    return TapeWrittenBackOrLetGo(s);
}

void LockWritableMedia(Session& s) {
    Vg5000& m = *s.machine;
    LockMedium(m, s.media.tape, m.tapeDeck.loaded && !m.config.tapeWriteProtect, true);
    LockMedium(m, s.media.sd, m.sdCard.sdImage != nullptr, false);
}

void LoadTapeCommand(Session& s) {
    Vg5000& m = *s.machine;
    if (!TapeWrittenBackOrLetGo(s)) return;
    // A tape named here may be a new one, made on confirmation. Cancelled:
    // the tape in the deck stays.
    std::filesystem::path chosen = s.media.tapePath.empty() ? s.media.tape.name : s.media.tapePath;
    if (!AskFileName(kFileTape, chosen, kDialogOpenOrCreate)) return;
    const std::string error = TapeLoadFile(m, s.media, s.host, chosen, true);
    AfterMediaChange(s);
    if (!m.tapeDeck.loaded && mainWindow) mainWindow->PostWarning(kWarnTapeOpenError);
    (void)error;
}

void EjectTapeCommand(Session& s) {
    Vg5000& m = *s.machine;
    if (!TapeWrittenBackOrLetGo(s)) return;
    TapeUnload(m, s.media, s.host);
    AfterMediaChange(s);
}

void LoadSdCommand(Session& s) {
    Vg5000& m = *s.machine;
    WriteSdBack(s);
    std::filesystem::path chosen = s.media.sdPath;
    if (!AskFileName(kFileSdImage, chosen, kDialogOpenOrCreate)) return;
    const MediumLoad load = SdLoadFile(m, s.media, s.host, chosen, true);
    AfterMediaChange(s);
    if (load.outOfMemory) SaySdOutOfMemory();
}

void EjectSdCommand(Session& s) {
    Vg5000& m = *s.machine;
    WriteSdBack(s);
    SdUnload(m, s.media, s.host);
    AfterMediaChange(s);
}

bool OpenTapeFile(Session& s, const QString& path) {
    // The dropped tape replaces the current one, which is written back and
    // forgotten first, so its bytes never reach the new file.
    Vg5000& m = *s.machine;
    if (!TapeWrittenBackOrLetGo(s)) return false;
    const std::string error = TapeLoadFile(m, s.media, s.host, PathOf(path), false);
    AfterMediaChange(s);
    if (m.tapeDeck.loaded) return true;
    ShowCannotOpen(path, error);
    return false;
}

bool OpenSdFile(Session& s, const QString& path) {
    Vg5000& m = *s.machine;
    WriteSdBack(s);
    const MediumLoad load = SdLoadFile(m, s.media, s.host, PathOf(path), false);
    AfterMediaChange(s);
    if (m.sdCard.sdImage) return true;
    if (load.outOfMemory)
        SaySdOutOfMemory();
    else
        ShowCannotOpen(path, load.error);
    return false;
}
