#pragma once

#include <QString>
#include <QStringList>

struct SourcePosition;

// What the source holds at the place a compiler message names, for a hint that must look at
// the code to say what to do there (a missing comma and a missing bracket give the same message).
namespace SourcePlace {

// "\t名=值" pairs, in this order where known:
//   前=the token before the place, 前类=its kind (字符串, 字符, 名字, 数, 符号), 前行=its line;
//   后=the token at the place on its line; 行首=the line's first token;
//   括号=how many more "(" than ")" the named line holds in its code; 括号内分号=how many ";"
//   it holds inside brackets;
//   函数=the function whose call's parentheses hold the place, 参数1=…参数N= its arguments.
// Strings and comments are skipped when counting; a tab in a value becomes a space.
QString facts(const QStringList &lines, const SourcePosition &at);

} // namespace SourcePlace
