#include "platform/ui/menuskin.h"

#include "platform/ui/vbcolor.h"

#include <QMainWindow>
#include <QMenuBar>

namespace MenuSkin {

namespace {

constexpr unsigned int kForeColor = 0x00FF0000;     // menu text
constexpr unsigned int kIconBarColor = 0x00FFC0FF;  // the strip left of the items
constexpr unsigned int kTextBarColor = 0x00FFFFFF;  // behind the item texts
constexpr unsigned int kDisabledColor = 0x00C0C0C0;
constexpr unsigned int kHoverBackColor = 0x00FF80FF;
constexpr unsigned int kHoverEdgeColor = 0x00C0E0FF;

QString name(unsigned int bgr)
{
    return fromBgr(bgr).name();
}

} // namespace

void attach(QMainWindow *window, bool enabled)
{
    if (!window || !window->menuBar())
        return;
    if (!enabled) {
        window->menuBar()->setStyleSheet(QString());
        return;
    }
    const QString sheet = QStringLiteral(
        "QMenuBar { background: palette(window); }"
        "QMenuBar::item { color: %1; background: transparent; padding: 2px 8px; }"
        "QMenuBar::item:selected, QMenuBar::item:pressed { background: %5; border: 1px solid %6; }"
        "QMenu { background: %3; color: %1; border: 1px solid %4; }"
        "QMenu::item { color: %1; background: %3; border-left: 24px solid %2;"
        " padding: 4px 24px 4px 8px; }"
        "QMenu::item:disabled { color: %4; }"
        "QMenu::item:selected { background: %5; border: 1px solid %6; border-left: 24px solid %2; }"
        "QMenu::item:disabled:selected { color: %4; }"
        "QMenu::separator { height: 1px; margin: 0px 4px 0px 0px; padding: 3px 0px;"
        " border-left: 24px solid %2; background: %4; background-clip: content; }")
        .arg(name(kForeColor), name(kIconBarColor), name(kTextBarColor), name(kDisabledColor),
             name(kHoverBackColor), name(kHoverEdgeColor));
    window->menuBar()->setStyleSheet(sheet);
}

} // namespace MenuSkin
