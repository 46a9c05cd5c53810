// Tools and Help: Notepad, the ASCII table window, the help page and the About box.
#include "app/frmmain.h"
#include "platform/launcher.h"
#include "platform/ui/appsetup.h"
#include "support/files.h"
#include "support/modaluser.h"
#include "support/pane.h"
#include "support/parts.h"
#include "tools/frmabout.h"
#include "tools/tools.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QtTest>

namespace {

QList<frmAbout *> tableWindows()
{
    QList<frmAbout *> found;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *table = qobject_cast<frmAbout *>(w))
            found << table;
    return found;
}

} // namespace

class TestTools : public QObject
{
    Q_OBJECT
public slots:
    void openUrl(const QUrl &url) { m_opened << url; }

private slots:
    void initTestCase();
    void asciiWindowIsSingleAndRecreated();
    void asciiPicture_data();
    void asciiPicture();
    void helpContents_data();
    void helpContents();
    void helpWithoutABrowser();
    void about();
    void notepadStartsFirstEditorFound();
    void desktopEntry_data();
    void desktopEntry();

private:
    QList<QUrl> m_opened;
};

void TestTools::initTestCase()
{
    AppSetup::loadChineseTranslation(*qApp);
}

void TestTools::asciiWindowIsSingleAndRecreated()
{
    QTemporaryDir dir;
    frmmain w(dir.path(), {});
    const Parts ui(&w);
    w.show();
    for (int i = 0; i < 5; ++i) // pressed many times quickly
        ui.Menu_View->trigger();
    QCOMPARE(tableWindows().size(), 1);
    QPointer<frmAbout> table = tableWindows().first();
    QCOMPARE(table->windowTitle(), QStringLiteral("ASCII码对照表"));
    QVERIFY(table->isVisible());
    QVERIFY(!table->parentWidget());
    QCOMPARE(table->minimumSize(), QSize(408, 256));
    QCOMPARE(table->maximumSize(), QSize(408, 256));
    QCOMPARE(table->size(), QSize(408, 256));
    const Qt::WindowFlags flags = table->windowFlags();
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QCOMPARE(table->windowIcon().cacheKey(), w.windowIcon().cacheKey());

    // The table outlives the main window and is destroyed by its own close button.
    w.close();
    QVERIFY(table->isVisible());
    QVERIFY(table->close());
    QTRY_VERIFY(table.isNull());
    QVERIFY(tableWindows().isEmpty());

    ui.Menu_View->trigger();
    QCOMPARE(tableWindows().size(), 1);
    QVERIFY(tableWindows().first()->isVisible());
}

void TestTools::asciiPicture_data()
{
    QTest::addColumn<int>("code");
    QTest::newRow("space shows a blank") << 32;
    QTest::newRow("first column") << 38;
    QTest::newRow("A") << 65;
    QTest::newRow("last column, cut by the edge") << 97;
    QTest::newRow("last row") << 126;
}

void TestTools::asciiPicture()
{
    QFETCH(int, code);
    const QIcon icon;
    frmAbout table(icon);
    const QImage image = table.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(image.size(), QSize(408, 256));

    const QRgb black = qRgb(0, 0, 0), green = qRgb(0, 255, 0), yellow = qRgb(255, 255, 0),
               white = qRgb(255, 255, 255);
    // Horizontal extent of each colour within a region, as [first, last] columns.
    auto extent = [&](const QRect &region, QRgb colour) {
        QPair<int, int> span{INT_MAX, -1};
        for (int y = region.top(); y <= region.bottom(); ++y)
            for (int x = region.left(); x <= region.right(); ++x)
                if (image.pixel(x, y) == colour)
                    span = {qMin(span.first, x), qMax(span.second, x)};
        return span;
    };

    // Only the four colours, on black.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            QVERIFY2(p == black || p == green || p == yellow || p == white,
                     qPrintable(QStringLiteral("pixel %1,%2").arg(x).arg(y)));
        }
    QCOMPARE(image.pixel(0, 0), black);
    QCOMPARE(image.pixel(407, 255), black);
    // The last row whole: nothing of it reaches the window's bottom edge, where it would be cut.
    for (int x = 0; x < image.width(); ++x)
        QCOMPARE(image.pixel(x, 255), black);

    // The green title, centred over the picture, above the first row.
    const QRect titleBand(0, 0, 408, int(frmAbout::cellRect(32).top()));
    const auto title = extent(titleBand, green);
    QVERIFY(title.second > title.first + 50);
    QVERIFY(qAbs((title.first + title.second) / 2.0 - 411 / 2.0) <= 3);
    QCOMPARE(extent(titleBand, yellow).second, -1);

    // The entry: the character in yellow, "=" in white right after it, a space, the code in green.
    const QRect cell = frmAbout::cellRect(code).toAlignedRect().intersected(image.rect());
    const auto character = extent(cell, yellow);
    const auto equals = extent(cell, white);
    const auto number = extent(cell, green);
    QVERIFY(equals.second >= equals.first);
    QVERIFY(number.second >= number.first);
    const int advance = number.first - equals.first; // "=" and a space: two character widths
    QVERIFY(advance >= 8);
    if (code == 32) {
        QCOMPARE(character.second, -1);
    } else {
        QVERIFY(character.second >= character.first);
        QVERIFY(character.second < equals.first);
        QVERIFY(equals.first - character.first <= advance); // directly after, no gap
    }
    QVERIFY(equals.second < number.first - advance / 4);   // a space before the code
}

void TestTools::helpContents_data()
{
    QTest::addColumn<QString>("what");
    QTest::newRow("file") << "file";
    QTest::newRow("missing") << "missing";
    QTest::newRow("folder of that name") << "folder";
}

void TestTools::helpContents()
{
    QFETCH(QString, what);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath("bin"));
    const QString page = dir.filePath("bin/help.htm");
    if (what == "file")
        QVERIFY(writeBytes(page, "<html></html>"));
    else if (what == "folder")
        QVERIFY(QDir().mkpath(page));

    // A handler for file URLs stands in for the desktop's browser.
    m_opened.clear();
    QDesktopServices::setUrlHandler("file", this, "openUrl");
    frmmain w(dir.path(), {});
    const Parts ui(&w);
    ModalUser user({"ok"});
    ui.mnuHelpContents->trigger();
    QCoreApplication::processEvents();
    QDesktopServices::unsetUrlHandler("file");

    if (what == "file") {
        QCOMPARE(m_opened, QList<QUrl>{QUrl::fromLocalFile(page)});
        QCOMPARE(user.kinds(), QStringList{});
        QCOMPARE(lastNote(ui.tx1),
                 "\r\n帮助页面：" + page + "（如果没有打开，请用浏览器打开这个文件）");
    } else {
        QVERIFY(m_opened.isEmpty());
        QCOMPARE(user.boxes(), (QStringList{"错误", "帮助文件不存在", "确定"}));
    }
}

// With no browser the page opens in a window of Wrenpad's own, and the pane says so.
void TestTools::helpWithoutABrowser()
{
    QTemporaryDir dir;
    const QString page = dir.filePath("bin/help.htm");
    QVERIFY(writeBytes(page, "<html><head><meta charset=\"utf-8\"><title>Wrenpad 帮助</title></head>"
                             "<body><p>新文件按系统的编码保存</p></body></html>"));
    frmmain w(dir.path(), {});
    const Parts ui(&w);
    ui.mnuHelpContents->trigger();
    auto *help = w.findChild<QTextBrowser *>("help");
    QVERIFY(help && help->isVisible());
    QCOMPARE(help->windowTitle(), QStringLiteral("Wrenpad 帮助"));
    QVERIFY(help->toPlainText().contains(QStringLiteral("新文件按系统的编码保存")));
    QCOMPARE(lastNote(ui.tx1), "\r\n没有找到浏览器，帮助页面在 Wrenpad 的窗口中打开：" + page);
    ui.mnuHelpContents->trigger(); // the same window again
    QCOMPARE(w.findChildren<QTextBrowser *>().size(), 1);
}

void TestTools::about()
{
    QTemporaryDir dir;
    frmmain w(dir.path(), {});
    const Parts ui(&w);
    ModalUser user({"ok"});
    ui.mnuHelpAbout->trigger();
    const QString text = QStringLiteral("               Wrenpad Windows版\r\n"
                                        "       作者：Halvern Ostrin\r\n"
                                        "主页:https://www.example.com/wrenpad\r\n"
                                        "         邮箱:wrenpad@example.org");
    QCOMPARE(user.boxes(), (QStringList{"关于Wrenpad Windows版", text, "确定"}));
}

void TestTools::notepadStartsFirstEditorFound()
{
    // Fake editors on a PATH of their own: the first on the list is not executable and is
    // passed over; the next one found wins over any later one.
    QTemporaryDir dir;
    const QString marks = dir.filePath("marks");
    const QByteArray script = "#!/bin/sh\necho \"$0\" >> '" + marks.toUtf8() + "'\n";
    QVERIFY(writeBytes(dir.filePath("gnome-text-editor"), script));
    QVERIFY(writeBytes(dir.filePath("gedit"), script, QFile::ExeOwner));
    QVERIFY(writeBytes(dir.filePath("kate"), script, QFile::ExeOwner));
    QVERIFY(QDir(dir.path()).mkdir("empty"));
    const QByteArray path = qgetenv("PATH");
    auto restorePath = qScopeGuard([&] { qputenv("PATH", path); });
    qputenv("PATH", dir.path().toUtf8());

    frmmain w(dir.path(), {});
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QTest::keyClick(&w, Qt::Key_F8);
    QTest::keyClick(&w, Qt::Key_F8);
    auto started = [&] { return QString::fromUtf8(readBytes(marks)).split('\n', Qt::SkipEmptyParts); };
    const QString gedit = dir.filePath("gedit");
    QTRY_COMPARE(started(), (QStringList{gedit, gedit}));

    // No editor installed: F8 does nothing.
    qputenv("PATH", dir.filePath("empty").toUtf8());
    QVERIFY(Launcher::textEditor().isEmpty());
    QTest::keyClick(&w, Qt::Key_F8);
    QTest::qWait(200);
    QCOMPARE(started().size(), 2);
}

void TestTools::desktopEntry_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("exec"); // the folder as Exec must quote it
    QTest::newRow("plain") << "wrenpad" << "wrenpad";
    QTest::newRow("quoted characters") << "my $apps%x" << "my \\\\$apps%%x";
}

void TestTools::desktopEntry()
{
    // The install step that writes the menu entry into the program folder, run on its own.
    QFETCH(QString, prefix);
    QFETCH(QString, exec);
    const QString cmake = QStandardPaths::findExecutable("cmake");
    const QString script = QFINDTESTDATA("../cmake/install_desktop_entry.cmake");
    const QString entry = QFINDTESTDATA("../assets/wrenpad.desktop");
    QVERIFY(!cmake.isEmpty() && !script.isEmpty() && !entry.isEmpty());
    QTemporaryDir dir;
    const QString folder = dir.filePath(prefix);
    QVERIFY(QDir().mkpath(folder));

    for (const QString &given : {folder, prefix}) { // --prefix absolute, or relative to here
        QProcess install;
        install.setWorkingDirectory(dir.path());
        install.start(cmake, {"-DCMAKE_INSTALL_PREFIX=" + given, "-DDESKTOP_ENTRY=" + entry,
                              "-P", script});
        QVERIFY(install.waitForFinished());
        QCOMPARE(install.exitCode(), 0);
        const QStringList lines =
            QString::fromUtf8(readBytes(folder + "/wrenpad.desktop")).split('\n');
        QVERIFY2(lines.contains(QStringLiteral("Exec=\"%1/%2/wrenpad\" %f").arg(dir.path(), exec)),
                 qPrintable(given));
        QVERIFY2(lines.contains(QStringLiteral("Icon=%1/wrenpad.png").arg(folder)),
                 qPrintable(given));
    }
}

QTEST_MAIN(TestTools)
#include "test_tools.moc"
