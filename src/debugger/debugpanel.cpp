#include "debugger/debugpanel.h"

#include "platform/ui/richtextbox.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

const QColor DebugPanel::kChanged(210, 0, 0);

namespace {

constexpr int kGripWidth = 6;
const QColor kUnset(128, 128, 128);

// An array as a row of boxes: the index small above, the value inside.
class CellsDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QVariantList cells = index.data(DebugPanel::kCellsRole).toList();
        if (index.column() != 1 || cells.isEmpty()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        painter->save();
        if (option.state & QStyle::State_Selected)
            painter->fillRect(option.rect, option.palette.highlight().color().lighter(170));
        QFont small = option.font;
        small.setPointSizeF(small.pointSizeF() * 0.75);
        const QFontMetrics fm(option.font), sm(small);
        int x = option.rect.left() + 2;
        const int top = option.rect.top() + 1;
        const int boxTop = top + sm.height();
        const int boxHeight = option.rect.bottom() - boxTop - 1;
        for (const QVariant &cell : cells) {
            const QStringList c = cell.toStringList();
            const bool changed = c.value(2) == u"1";
            QFont valueFont = option.font;
            valueFont.setBold(changed);
            const int w = qMax(QFontMetrics(valueFont).horizontalAdvance(c[1]), sm.horizontalAdvance(c[0])) + 8;
            if (x > option.rect.right())
                break;
            painter->setFont(small);
            painter->setPen(kUnset);
            painter->drawText(QRect(x, top, w, sm.height()), Qt::AlignCenter, c[0]);
            const QRect box(x, boxTop, w, boxHeight);
            painter->setPen(QColor(96, 96, 96));
            painter->setBrush(changed ? QColor(255, 228, 228) : QColor(255, 255, 255));
            painter->drawRect(box);
            painter->setFont(valueFont);
            painter->setPen(changed ? DebugPanel::kChanged : option.palette.text().color());
            painter->drawText(box, Qt::AlignCenter, c[1]);
            x += w;
        }
        Q_UNUSED(fm);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (!index.data(DebugPanel::kCellsRole).toList().isEmpty())
            size.setHeight(QFontMetrics(option.font).height() * 2 + 6);
        return size;
    }
};

QWidget *section(const QString &caption, QWidget *body, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *label = new QLabel(caption, box);
    label->setStyleSheet(QStringLiteral("QLabel { background: #dde4f0; color: #000040; padding: 2px 4px; }"));
    layout->addWidget(label);
    layout->addWidget(body);
    return box;
}

QString shown(const DebugVariable &v)
{
    if (v.uninitialized)
        return QStringLiteral("未初始化");
    if (v.kind == DebugVariable::Kind::Struct)
        return QString();
    return v.value;
}

} // namespace

DebugPanel::DebugPanel(RichTextBox *editor) : QWidget(editor), m_editor(editor)
{
    setObjectName(QStringLiteral("debugPanel"));
    // Its own look, not the editor's navy and large type.
    setAutoFillBackground(true);
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(240, 240, 240));
    palette.setColor(QPalette::WindowText, Qt::black);
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::AlternateBase, QColor(245, 245, 250));
    palette.setColor(QPalette::Text, Qt::black);
    palette.setColor(QPalette::Button, QColor(240, 240, 240));
    palette.setColor(QPalette::ButtonText, Qt::black);
    palette.setColor(QPalette::Highlight, QColor(51, 142, 210));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    setPalette(palette);
    QFont font(QStringLiteral("宋体"));
    font.setPointSizeF(10.5);
    setFont(font);

    m_grip = new QWidget(this);
    m_grip->setCursor(Qt::SplitHCursor);
    m_grip->setStyleSheet(QStringLiteral("background: #b8c0d0;"));
    m_grip->installEventFilter(this);

    m_variables = new QTreeWidget;
    m_variables->setObjectName(QStringLiteral("debugVariables"));
    m_variables->setColumnCount(3);
    m_variables->setHeaderLabels({QStringLiteral("名称"), QStringLiteral("值"), QStringLiteral("类型")});
    m_variables->setItemDelegate(new CellsDelegate(m_variables));
    m_variables->setUniformRowHeights(false);
    m_variables->header()->setStretchLastSection(false);
    m_variables->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_variables->setColumnWidth(0, 90);
    m_variables->setColumnWidth(2, 80);
    connect(m_variables, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        const QString path = item->data(0, kPathRole).toString();
        if (!path.isEmpty())
            emit moreWanted(path);
    });

    m_stack = new QListWidget;
    m_stack->setObjectName(QStringLiteral("debugStack"));
    connect(m_stack, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!m_filling && row >= 0)
            emit frameChosen(m_stack->item(row)->data(Qt::UserRole).toInt());
    });

    m_split = new QSplitter(Qt::Vertical, this);
    m_split->addWidget(section(QStringLiteral("变量"), m_variables, m_split));
    m_split->addWidget(section(QStringLiteral("调用栈"), m_stack, m_split));
    m_split->setStretchFactor(0, 3);
    m_split->setStretchFactor(1, 1);

    connect(editor, &RichTextBox::resized, this, &DebugPanel::place);
    hide();
}

void DebugPanel::setActive(bool active)
{
    if (active == !isHidden())
        return;
    if (active && m_width == 0)
        m_width = qMax(260, m_editor->width() * 2 / 5);
    m_editor->setRightMargin(active ? m_width : 0);
    setVisible(active);
    place();
}

void DebugPanel::place()
{
    if (isHidden())
        return;
    const QRect area = m_editor->contentsRect();
    const int width = qMin(m_width, qMax(80, area.width() - 80));
    if (width != m_editor->rightMargin())
        m_editor->setRightMargin(width);
    setGeometry(area.right() + 1 - width, area.top(), width, area.height());
    m_grip->setGeometry(0, 0, kGripWidth, height());
    m_split->setGeometry(kGripWidth, 0, width - kGripWidth, height());
}

bool DebugPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_grip)
        return QWidget::eventFilter(watched, event);
    auto *mouse = static_cast<QMouseEvent *>(event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        m_dragFrom = int(mouse->globalPosition().x());
        return true;
    case QEvent::MouseMove:
        if (m_dragFrom >= 0) {
            const int x = int(mouse->globalPosition().x());
            m_width = qBound(120, m_width - (x - m_dragFrom), qMax(120, m_editor->width() - 120));
            m_dragFrom = x;
            place();
        }
        return true;
    case QEvent::MouseButtonRelease:
        m_dragFrom = -1;
        return true;
    default:
        return false;
    }
}

QTreeWidgetItem *DebugPanel::addVariable(QTreeWidgetItem *parent, const DebugVariable &v)
{
    auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_variables);
    item->setText(0, v.name);
    item->setText(1, shown(v));
    item->setText(2, v.type);
    // A value is the program's own bytes: a tooltip would read "<img …>" in them as markup.
    item->setToolTip(1, QStringLiteral("<p style='white-space:pre'>%1</p>").arg(shown(v).toHtmlEscaped()));
    if (v.uninitialized)
        item->setForeground(1, kUnset);
    if (v.changed) {
        QFont bold = item->font(0);
        bold.setBold(true);
        for (int c = 0; c < 2; ++c) {
            item->setFont(c, bold);
            item->setForeground(c, kChanged);
        }
    }
    if (v.kind == DebugVariable::Kind::Array) {
        QVariantList cells;
        for (const DebugVariable &c : v.children)
            cells << QVariant(QStringList{c.name.mid(1, c.name.size() - 2), shown(c),
                                          c.changed ? QStringLiteral("1") : QStringLiteral("0")});
        if (v.total > v.children.size()) {
            cells << QVariant(QStringList{QStringLiteral("…"),
                                          QStringLiteral("还有 %1 个").arg(v.total - v.children.size()),
                                          QStringLiteral("0")});
            item->setData(0, kPathRole, v.path);
            item->setToolTip(0, QStringLiteral("双击显示更多元素"));
        }
        item->setData(1, kCellsRole, cells);
        item->setText(1, QString());
        return item;
    }
    for (const DebugVariable &c : v.children)
        addVariable(item, c);
    return item;
}

void DebugPanel::showVariables(const QList<DebugVariable> &variables)
{
    m_variables->setUpdatesEnabled(false);
    m_variables->clear();
    for (const DebugVariable &v : variables)
        addVariable(nullptr, v);
    m_variables->expandAll();
    m_variables->setUpdatesEnabled(true);
}

void DebugPanel::showStack(const QList<DebugFrame> &frames, int selected)
{
    m_filling = true;
    m_stack->clear();
    // The innermost call on top; frames outside the student's source in grey.
    for (int i = 0; i < frames.size(); ++i) {
        const DebugFrame &f = frames[i];
        QString text;
        if (f.skipped)
            text = QStringLiteral("…（省略 %1 层）…").arg(f.skipped);
        else if (!f.folded.isEmpty())
            text = QStringLiteral("库函数（%1 层）").arg(f.folded.size());
        else if (f.own)
            text = QStringLiteral("%1（第 %2 行）").arg(f.function).arg(f.line);
        else
            text = QStringLiteral("%1（库函数）").arg(f.function);
        auto *item = new QListWidgetItem(text, m_stack);
        item->setData(Qt::UserRole, i);
        if (!f.own || f.skipped) {
            item->setForeground(kUnset);
            item->setFlags(item->flags() & ~(Qt::ItemIsSelectable | Qt::ItemIsEnabled));
        }
    }
    m_stack->setCurrentRow(selected);
    m_filling = false;
}

void DebugPanel::clear()
{
    m_variables->clear();
    m_stack->clear();
}
