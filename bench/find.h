#pragma once

// Controls and subsystems of the main window, found by name or by type; a benchmark that
// cannot find one stops with the reason instead of timing a null pointer.
#include <QObject>
#include <QString>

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
