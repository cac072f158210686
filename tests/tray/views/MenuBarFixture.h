/*
 * Builds the tray's view models over a real store environment and hands out the pieces the tray
 * tests drive. These are a status bar controller whose main views it builds on demand, plus
 * helpers to add modes and to switch the application palette. The members depend on each other
 * through the constructor's initialiser list, so the order they are declared in is the order they
 * are built.
 */
#pragma once

// The tray presence over real stores: the modes and the override in a database file, the
// shortcuts in a user-defaults file, a manual clock for the delayed panel restore.

#include "StoreEnvironment.h"

#include "modes/ModeDatabase.h"
#include "modes/ModeSelectionCoordinator.h"
#include "modes/ModesViewModel.h"
#include "platform/HotKeyCenter.h"
#include "platform/InMemoryHotKeyGrabber.h"
#include "platform/ManualScheduler.h"
#include "platform/SettingsLauncher.h"
#include "platform/UuidText.h"
#include "settings/views/MainView.h"
#include "tray/views/StatusBarController.h"
#include "storage/LocalTranscriptionDatabase.h"

#include <QApplication>
#include <QDir>
#include <QPalette>
#include <QStyle>

#include <memory>

namespace settingsviewtest {

// Returns a path in the test artefact folder, creating the folder on each call so that a save
// there never meets a missing directory.
inline QString artefactPath(const QString& name)
{
    QDir().mkpath(QStringLiteral(QV_ARTEFACT_DIR));
    return QStringLiteral(QV_ARTEFACT_DIR "/") + name;
}

// Switches the application between a light and a dark palette, as the desktop would.
inline void useAppearance(bool dark)
{
    // The dark branch sets only these roles on a default palette, while the light branch takes the
    // style's standard palette. The palette is application-wide, so tests switch back to light
    // when done.
    QPalette palette;
    if (dark) {
        palette.setColor(QPalette::Window, QColor(0x1E, 0x1E, 0x1E));
        palette.setColor(QPalette::WindowText, QColor(0xF2, 0xF2, 0xF2));
        palette.setColor(QPalette::Base, QColor(0x2A, 0x2A, 0x2A));
        palette.setColor(QPalette::Text, QColor(0xF2, 0xF2, 0xF2));
        palette.setColor(QPalette::Button, QColor(0x33, 0x33, 0x33));
        palette.setColor(QPalette::ButtonText, QColor(0xF2, 0xF2, 0xF2));
        palette.setColor(QPalette::PlaceholderText, QColor(0xA0, 0xA0, 0xA0));
    } else {
        palette = QApplication::style()->standardPalette();
    }
    QApplication::setPalette(palette);
}

struct MenuBarFixture {
    // Modes get a loader that returns a ready, empty ModeContext, so loading never waits.
    MenuBarFixture()
        : modeStore(*env.database, env.defaults, env.time.clock())
        , transcriptions(*env.database)
        , modes(modeStore, [] { return QtFuture::makeReadyFuture(ModeContext{}); }, scheduler)
        , modeSelection(transcriptions, modes, env.notifications)
        , hotKeys(env.defaults, grabber)
    {
    }

    // Saves the mode at an index equal to the current count, which puts it after the existing
    // ones. It then reloads both the modes and the selection so that views built afterwards see
    // it.
    Mode addMode(const QString& name)
    {
        const Mode mode{UuidText::make(), name, QStringLiteral("Rewrite"), {}, {}, std::nullopt};
        modeStore.saveMode(mode, int(modes.modes().size()));
        modes.loadModes();
        modeSelection.loadAvailableModes();
        return mode;
    }

    MainView* makeMainView()
    {
        // The last service counts main-window requests in mainWindowOpened. The fixture tracks the
        // view only through a QPointer, so whoever holds it owns and deletes it.
        auto* view = new MainView(MainView::Services{hotKeys, modeSelection, modes, launcher, [this] { ++mainWindowOpened; }});
        views.append(view);
        return view;
    }

    std::unique_ptr<StatusBarController> controller()
    {
        // The controller gets a factory rather than a view, so it builds its main view itself
        // through makeMainView.
        return std::make_unique<StatusBarController>(env.notifications, env.defaults, scheduler, [this] { return makeMainView(); });
    }

    // Members are built in declaration order, so env, scheduler and grabber must stay above the
    // members whose initialisers use them.
    testsupport::StoreEnvironment env;
    ManualScheduler scheduler;
    ModeDatabase modeStore;
    LocalTranscriptionDatabase transcriptions;
    ModesViewModel modes;
    ModeSelectionCoordinator modeSelection;
    InMemoryHotKeyGrabber grabber;
    HotKeyCenter hotKeys;
    RecordingSettingsLauncher launcher;
    int mainWindowOpened = 0;
    QList<QPointer<MainView>> views;
};

} // namespace settingsviewtest
