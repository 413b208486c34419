/*
 * Converts between std::string UTF-8 and QString. The program-text pair also maps line breaks, so
 * program text carries CR LF while widgets see bare LF.
 */
#include "desktop/QtText.h"

namespace tessaro::desktop {

QString fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string toUtf8(const QString& text)
{
    return text.toStdString();
}

std::string toProgramText(const QString& text)
{
    // CR LF shrinks to LF first, so "a\r\nb" ends with one CR LF, not CR CR LF.
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return lines.toStdString();
}

QString fromProgramText(std::string_view text)
{
    QString lines = fromUtf8(text);
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return lines;
}

} // namespace tessaro::desktop
