#include "language.h"

#include <QCoreApplication>
#include <QTranslator>

std::optional<Language> languageNamed(const QString &code)
{
    if (code.compare(QLatin1String("zh"), Qt::CaseInsensitive) == 0)
        return Language::Chinese;
    if (code.compare(QLatin1String("en"), Qt::CaseInsensitive) == 0)
        return Language::English;
    return std::nullopt;
}

EnvironmentLanguage languageFromEnvironment()
{
    const QString value = qEnvironmentVariable("HT7250_LANG").trimmed();
    if (value.isEmpty())
        return {};
    if (const auto language = languageNamed(value))
        return {*language, {}};
    return {Language::Chinese, value};
}

bool useLanguage(Language language)
{
    // The window's texts are written in Chinese: Chinese needs only Qt's
    // own, English only the window's.
    static QTranslator window, qt;
    QCoreApplication::removeTranslator(&window);
    QCoreApplication::removeTranslator(&qt);
    QTranslator &wanted = language == Language::English ? window : qt;
    const QString file = language == Language::English ? QStringLiteral(":/i18n/ht7250-tool_en.qm")
                                                       : QStringLiteral(":/i18n/qtbase_zh_CN.qm");
    return wanted.load(file) && QCoreApplication::installTranslator(&wanted);
}
