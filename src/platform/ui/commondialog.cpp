#include "platform/ui/commondialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QFileSystemModel>
#include <QStringList>

CommonDialog::CommonDialog(QWidget *owner)
    : QObject(owner), m_owner(owner)
{
}

QString CommonDialog::toQtFilter(const QString &filter)
{
    const QStringList parts = filter.split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts.at(i + 1);
        patterns.replace(u';', u' ');
        filters << QStringLiteral("%1 (%2)").arg(parts.at(i), patterns);
    }
    return filters.join(QStringLiteral(";;"));
}

bool CommonDialog::ShowOpen()
{
    return show(false);
}

bool CommonDialog::ShowSave()
{
    return show(true);
}

namespace {

// Qt's dialog reads a typed name holding '"' as a list of quoted names and keeps only a piece:
// a name typed for saving is taken whole.
class LiteralSaveDialog : public QFileDialog
{
public:
    using QFileDialog::QFileDialog;

    QString typed; // the whole name, when it held a quote

    void accept() override
    {
        auto *edit = findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        const QString text = edit ? edit->text() : QString();
        if (acceptMode() != AcceptSave || !text.contains(u'"')) {
            QFileDialog::accept();
            return;
        }
        const QString path = QDir::cleanPath(directory().absoluteFilePath(text));
        if (QFileInfo(path).isDir()) {
            setDirectory(path);
            edit->clear();
            return;
        }
        typed = path;
        QDialog::accept();
    }
};

} // namespace

bool CommonDialog::show(bool save)
{
    LiteralSaveDialog dialog(m_owner);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // No extension is appended and no overwrite question is asked.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!Filter.isEmpty()) {
        dialog.setNameFilter(toQtFilter(Filter));
        // "*.*" means every file, as users know it, not only names holding a dot.
        auto *model = dialog.findChild<QFileSystemModel *>();
        auto everyFile = [model](const QString &filter) {
            if (model && filter.endsWith(QStringLiteral("(*.*)")))
                model->setNameFilters({QStringLiteral("*")});
        };
        connect(&dialog, &QFileDialog::filterSelected, &dialog, everyFile);
        everyFile(dialog.selectedNameFilter());
    }
    if (!FileName.isEmpty())
        dialog.selectFile(FileName);
    if (dialog.exec() != QDialog::Accepted
        || (dialog.typed.isEmpty() && dialog.selectedFiles().isEmpty())) {
        FileName.clear();
        return false;
    }
    FileName = dialog.typed.isEmpty() ? dialog.selectedFiles().constFirst() : dialog.typed;
    return true;
}
