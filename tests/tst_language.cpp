// The window's language: Chinese unless English is chosen, whatever the
// locale; in English every text the window shows is English, its messages
// too, and a message box's own button speaks the window's language.
#include <QAbstractItemView>
#include <QGroupBox>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTimer>

#include "han_text.h"
#include "language.h"
#include "window_fixture.h"

namespace {

const QString ChineseTitle = QStringLiteral("HT7250K 温湿度传感器工具软件V14.11.13");
const QString EnglishTitle = QStringLiteral("HT7250K Temperature and Humidity Sensor Tool V14.11.13");

// Every text of the window a user or an assistive tool meets.
QStringList shownTexts(QWidget &window)
{
    QStringList texts{window.windowTitle()};
    for (QWidget *w : window.findChildren<QWidget *>()) {
        texts << w->toolTip() << w->accessibleName() << w->accessibleDescription();
        if (auto *l = qobject_cast<QLabel *>(w))
            texts << l->text();
        else if (auto *b = qobject_cast<QAbstractButton *>(w))
            texts << b->text();
        else if (auto *g = qobject_cast<QGroupBox *>(w))
            texts << g->title();
        else if (auto *c = qobject_cast<QComboBox *>(w))
            for (int i = 0; i < c->count(); ++i)
                texts << c->itemText(i) << c->itemData(i, Qt::ToolTipRole).toString();
    }
    return texts;
}

// The real box as the tool shows it, read while it is open, then closed by
// its own button: its title and that button's text.
QStringList shownBox(const QString &text)
{
    QStringList seen;
    QTimer::singleShot(0, [&seen] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        seen << box->windowTitle() << box->button(QMessageBox::Ok)->text();
        box->button(QMessageBox::Ok)->click();
    });
    QtMessageBoxes boxes;
    boxes.show(nullptr, text, QString(), MessageBoxes::Icon::None);
    return seen;
}

} // namespace

class TestLanguage : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { QVERIFY(useLanguage(Language::Chinese)); }

    void namedLanguages_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("language"); // -1: none
        QTest::newRow("zh") << "zh" << int(Language::Chinese);
        QTest::newRow("ZH") << "ZH" << int(Language::Chinese);
        QTest::newRow("en") << "en" << int(Language::English);
        QTest::newRow("En") << "En" << int(Language::English);
        QTest::newRow("english") << "english" << -1;
        QTest::newRow("en_US") << "en_US" << -1;
        QTest::newRow("fr") << "fr" << -1;
        QTest::newRow("empty") << "" << -1;
    }
    void namedLanguages()
    {
        QFETCH(QString, code);
        QFETCH(int, language);
        const auto named = languageNamed(code);
        QCOMPARE(named ? int(*named) : -1, language);
        // The environment takes the same names; anything else is said, and Chinese.
        qputenv("HT7250_LANG", code.toUtf8());
        const EnvironmentLanguage fromEnvironment = languageFromEnvironment();
        qunsetenv("HT7250_LANG");
        QCOMPARE(fromEnvironment.language, named ? *named : Language::Chinese);
        QCOMPARE(fromEnvironment.unknown, named || code.isEmpty() ? QString() : code);
    }

    // No choice made: Chinese, with an English locale and an English
    // default locale as well; and the box's button says 确定.
    void chineseWhateverTheLocale()
    {
        qputenv("LANG", "en_US.UTF-8");
        qputenv("LC_ALL", "en_US.UTF-8");
        qputenv("LANGUAGE", "en");
        qunsetenv("HT7250_LANG");
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QVERIFY(useLanguage(languageFromEnvironment().language));
        WindowFixture f;
        QCOMPARE(f.w->windowTitle(), ChineseTitle);
        QCOMPARE(f.ui().comDoOnce->text(), QStringLiteral("单次"));
        QCOMPARE(shownBox(QStringLiteral("?")), (QStringList{QStringLiteral("HT7250 传感器工具"), QStringLiteral("确定")}));
        QLocale::setDefault(QLocale::c());
    }

    void englishWindow()
    {
        QVERIFY(useLanguage(Language::English));
        WindowFixture f;
        QCOMPARE(f.w->windowTitle(), EnglishTitle);
        QCOMPARE(f.ui().comDoOnce->text(), QStringLiteral("Read once"));
        // The port list's tool tips come when it drops down.
        f.ui().Combo1->showPopup();
        QTRY_VERIFY(f.ui().Combo1->view()->isVisible());
        f.ui().Combo1->hidePopup();
        QVERIFY(!f.ui().Combo1->itemData(0, Qt::ToolTipRole).toString().isEmpty());
        QStringList chinese;
        for (const QString &t : shownTexts(*f.w))
            if (hasHan(t))
                chinese << t;
        QVERIFY2(chinese.isEmpty(), qPrintable(chinese.join(u'|')));
        QCOMPARE(shownBox(QStringLiteral("?")), (QStringList{QStringLiteral("HT7250 Sensor Tool"), QStringLiteral("OK")}));
    }

    // The window's messages in English, as a technician meets them.
    void englishMessages_data()
    {
        QTest::addColumn<QString>("field"); // object name; empty: none
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("title");
        QTest::newRow("station") << "txtStationID" << "x" << "comDoOnce"
                                 << "The station address you entered is not valid!" << "";
        QTest::newRow("count") << "txtDataLength" << "9" << "comDoOnce"
                               << "The register count you entered is not valid; it should be 1-8!" << "";
        QTest::newRow("interval") << "txtTimerSet" << "20" << "cmdOneM"
                                  << "The interval you entered is not valid. It should be a number from 50 to 60000!" << "";
        QTest::newRow("offset") << "txtValue_2" << "11" << "cmdSet_0"
                                << "The value you entered is wrong. The valid range is -10 to 10!" << "";
        QTest::newRow("rate") << "txtValue_4" << "1200" << "cmdSet_2"
                              << "The value you entered is wrong. The valid values are 2400,4800,9600 or 19200!" << "";
        QTest::newRow("port closed") << "" << "" << "Command1|comDoOnce"
                                     << "Error opening the serial port. Is another program using it?" << "";
        QTest::newRow("open fails") << "" << "" << "cmdCom"
                                    << "The serial port is already open or in use!" << "Error";
    }
    void englishMessages()
    {
        QFETCH(QString, field);
        QFETCH(QString, entry);
        QFETCH(QString, button);
        QFETCH(QString, message);
        QFETCH(QString, title);
        QVERIFY(useLanguage(Language::English));
        WindowFixture f([](FakeSerialControl &fake) { fake.failReopen = true; });
        if (!field.isEmpty())
            form::control<QLineEdit>(*f.w, field.toLatin1().constData())->setText(entry);
        for (const QString &name : button.split(u'|'))
            f.click(form::control<QPushButton>(*f.w, name.toLatin1().constData()));
        QCOMPARE(f.boxes.texts(), QStringList{message});
        QCOMPARE(f.boxes.shown[0].title, title);
    }
};

QTEST_MAIN(TestLanguage)
#include "tst_language.moc"
