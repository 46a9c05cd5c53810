#include "csource/fullwidth.h"

#include "csource/csource.h"

namespace {

struct Punctuation
{
    char16_t found;
    const char16_t *name;
    char ascii;
    const char16_t *asciiName;
};

// The ones an input method gives in place of C's own, with the name a student knows them by.
constexpr Punctuation kNamed[] = {
    {u'；', u"中文分号", ';', u"英文分号"},      {u'，', u"中文逗号", ',', u"英文逗号"},
    {u'：', u"中文冒号", ':', u"英文冒号"},      {u'（', u"中文左括号", '(', u"英文左括号"},
    {u'）', u"中文右括号", ')', u"英文右括号"},  {u'｛', u"全角左花括号", '{', u"英文左花括号"},
    {u'｝', u"全角右花括号", '}', u"英文右花括号"}, {u'【', u"中文左方括号", '[', u"英文左方括号"},
    {u'】', u"中文右方括号", ']', u"英文右方括号"}, {u'［', u"全角左方括号", '[', u"英文左方括号"},
    {u'］', u"全角右方括号", ']', u"英文右方括号"}, {u'“', u"中文左双引号", '"', u"英文双引号"},
    {u'”', u"中文右双引号", '"', u"英文双引号"},  {u'＂', u"全角双引号", '"', u"英文双引号"},
    {u'‘', u"中文左单引号", '\'', u"英文单引号"}, {u'’', u"中文右单引号", '\'', u"英文单引号"},
    {u'＇', u"全角单引号", '\'', u"英文单引号"},  {u'！', u"中文感叹号", '!', u"英文感叹号"},
    {u'？', u"中文问号", '?', u"英文问号"},      {u'、', u"中文顿号", ',', u"英文逗号"},
    {u'。', u"中文句号", '.', u"英文句点"},      {u'《', u"中文书名号", '<', u"英文小于号"},
    {u'》', u"中文书名号", '>', u"英文大于号"},  {u'＜', u"全角小于号", '<', u"英文小于号"},
    {u'＞', u"全角大于号", '>', u"英文大于号"},  {u'＝', u"全角等号", '=', u"英文等号"},
    {u'＋', u"全角加号", '+', u"英文加号"},      {u'－', u"全角减号", '-', u"英文减号"},
    {u'＊', u"全角星号", '*', u"英文星号"},      {u'／', u"全角斜杠", '/', u"英文斜杠"},
    {u'＆', u"全角与号", '&', u"英文与号"},      {u'｜', u"全角竖线", '|', u"英文竖线"},
    {u'＃', u"全角井号", '#', u"英文井号"},      {u'％', u"全角百分号", '%', u"英文百分号"},
    {u'…', u"中文省略号", '.', u"英文句点"},     {u'—', u"中文破折号", '-', u"英文减号"},
    {u'～', u"全角波浪号", '~', u"英文波浪号"},  {u'·', u"中文间隔号", '.', u"英文句点"},
    {u'　', u"全角空格", ' ', u"英文空格"},
};

const Punctuation *named(QChar c)
{
    if (c.unicode() < 0x80)
        return nullptr; // most of any source, at no cost
    for (const Punctuation &p : kNamed)
        if (p.found == c.unicode())
            return &p;
    return nullptr;
}

// The rest of the full-width forms of ASCII (letters, digits, signs) map one to one.
bool isFullWidthAscii(QChar c)
{
    return c.unicode() >= 0xFF01 && c.unicode() <= 0xFF5E;
}

bool isLineBreak(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator
        || c == QChar::LineSeparator;
}

} // namespace

QString FullWidth::Finding::describe() const
{
    QString name = QStringLiteral("全角字符");
    QString asciiName = QStringLiteral("英文字符");
    QChar ascii = QChar(found.unicode() - 0xFEE0);
    if (const Punctuation *p = named(found)) {
        name = QString::fromUtf16(p->name);
        asciiName = QString::fromUtf16(p->asciiName);
        ascii = QLatin1Char(p->ascii);
    }
    return QStringLiteral("第 %1 行第 %2 列：%3“%4”，应改为%5“%6”")
        .arg(line)
        .arg(column)
        .arg(name, found, asciiName, ascii);
}

QList<FullWidth::Finding> FullWidth::find(QStringView source)
{
    QList<Finding> found;
    CSource::State state = CSource::Code;
    int line = 1;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= source.size(); ++i) {
        if (i < source.size() && !isLineBreak(source.at(i)))
            continue;
        const QStringView text = source.mid(start, i - start);
        state = CSource::scanLine(text, state, [&](qsizetype at) {
            const QChar c = text.at(at);
            if (named(c) || isFullWidthAscii(c))
                found.append({line, int(at) + 1, c});
        });
        if (i + 1 < source.size() && source.at(i) == u'\r' && source.at(i + 1) == u'\n')
            ++i;
        ++line;
        start = i + 1;
    }
    return found;
}
