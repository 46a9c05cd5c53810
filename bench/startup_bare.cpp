// The baseline: the least a Qt editor window can be.
#include "probe.h"
#include <QApplication>
#include <QMainWindow>
#include <QPlainTextEdit>
int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setCentralWidget(new QPlainTextEdit);
    StartupProbe::watch(&window);
    window.showMaximized();
    return app.exec();
}
