#include "app/frmmain.h"
#include "platform/appsetup.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    AppSetup::loadChineseTranslation(app);
    AppSetup::insertFontSubstitutions();
    frmmain window(QCoreApplication::applicationDirPath(), QCoreApplication::arguments().mid(1));
    QApplication::setWindowIcon(window.windowIcon());
    window.showStartup();
    return app.exec();
}
