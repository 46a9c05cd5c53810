#include "platform/commondialog.h"

#include <QFileDialog>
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

bool CommonDialog::show(bool save)
{
    QFileDialog dialog(m_owner);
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
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        FileName.clear();
        return false;
    }
    FileName = dialog.selectedFiles().constFirst();
    return true;
}
