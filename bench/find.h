#pragma once

// The main window as benchmarks start it, and its controls and subsystems found by name or by
// type; a benchmark that cannot find one stops with the reason instead of timing a null pointer.
#include "app/frmmain.h"
#include "platform/ui/appsetup.h"

#include <QApplication>
#include <QObject>
#include <QString>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <typeinfo>

// The window's child of type T named name, or its only child of type T when name is empty.
template <typename T>
T *need(const QObject *window, const char *name = "")
{
    T *found = window->findChild<T *>(QString::fromLatin1(name));
    if (!found) {
        std::fprintf(stderr, "no %s%s%s in the main window\n", typeid(T).name(),
                     *name ? " named " : "", name);
        std::exit(1);
    }
    return found;
}

// The main window as a user starts it, in an empty program folder, its start-up events
// handled; the application's translation and fonts set first.
struct ShownWindow
{
    explicit ShownWindow(QApplication &app)
    {
        AppSetup::loadChineseTranslation(app);
        AppSetup::insertFontSubstitutions();
        window.showStartup();
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    }
    QTemporaryDir folder;
    frmmain window{folder.path(), {}};
};
