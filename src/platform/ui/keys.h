#pragma once

#include <QString>
#include <Qt>

// Simulated keystrokes for the widget that has the input focus, as if typed on the keyboard.
// Without a focus widget (no active window) nothing is delivered.
namespace Keys {

// Queues a press and release; they are handled after the caller returns, before later input.
void post(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString &text = {});

// Delivers a press and release and returns once both have been handled.
void send(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString &text = {});

// Queues the text as typed keys, every character as itself: nothing in it is a key command.
void type(const QString &text);

} // namespace Keys
