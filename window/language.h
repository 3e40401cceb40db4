#pragma once
#include <QString>
#include <optional>

// The languages of the window. Chinese is the window as it always was, and
// the default whatever the system's locale; English is there by choice.
enum class Language { Chinese, English };

// "zh" or "en", in any case; nothing for anything else.
std::optional<Language> languageNamed(const QString &code);

// What HT7250_LANG chooses: Chinese when it is unset or empty. A value that
// names no language comes back in `unknown`, for the program to say so.
struct EnvironmentLanguage {
    Language language = Language::Chinese;
    QString unknown;
};
EnvironmentLanguage languageFromEnvironment();

// The window's texts from now on, and Qt's own (the buttons of a message
// box, the menu of a field), in that language. Before the window is made:
// its texts are set when it is built. False when a translation the build
// should have put into the program is missing.
bool useLanguage(Language language);
