// Wrenpad's own start-up, call for call as in src/main.cpp; argv[1] is the program folder.
#include "app/frmmain.h"
#include "platform/ui/appsetup.h"
#include "probe.h"
#include <QApplication>
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    AppSetup::loadChineseTranslation(app);
    AppSetup::insertFontSubstitutions();
    frmmain window(QCoreApplication::arguments().value(1), QCoreApplication::arguments().mid(2));
    QApplication::setWindowIcon(window.windowIcon());
    StartupProbe::watch(&window);
    window.showStartup();
    return app.exec();
}
