// The window without a mouse: accessible names, the keyboard focus order,
// buttons pressed from the keyboard, and the lamp's colour told in words.
#include <QAccessible>
#include <QComboBox>
#include <QGroupBox>

#include "line_shape.h"
#include "window_fixture.h"

namespace {

QString accessibleText(QWidget *w, QAccessible::Text t)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
    return iface ? iface->text(t) : QString();
}

// The captions that label a control (its own, then its group box's), as a
// screen reader finds them.
QStringList labelledBy(QWidget *w)
{
    QStringList labels;
    if (QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w))
        for (const auto &rel : iface->relations(QAccessible::Label))
            labels << rel.first->text(QAccessible::Name);
    return labels;
}

// The form control that has the focus: a list's own field counts as the list.
QString focusedControl()
{
    for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (!w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_")))
            return w->objectName();
    return {};
}

// Everything a button press can change, to compare a key press with a click.
QStringList effects(WindowFixture &f)
{
    QStringList out = f.comm->log;
    out << f.boxes.texts();
    out << QStringLiteral("lamp %1").arg(int(f.w->lamp()));
    out << QStringLiteral("timer %1").arg(f.w->Timer2.isActive());
    out << f.ui().lblCounter->text() << f.ui().txtCommand->toPlainText();
    return out;
}

enum class Before { Nothing, Polling };

} // namespace

class TestAccessibility : public QObject
{
    Q_OBJECT
private slots:
    void names_data();
    void names();
    void everyVisibleControlIsNamed();
    void tabFollowsReadingOrder();
    void keyPressesButton_data();
    void keyPressesButton();
    void lampColourIsDescribed();
    void hiddenControlsAreSilent_data();
    void hiddenControlsAreSilent();
    void linesAreNotNamed();
};

void TestAccessibility::names_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description"); // empty: not checked
    QTest::addColumn<QString>("caption");     // a list's label; empty: its name
    auto row = [](const char *control, const char *name, const char *description = "", const char *caption = "") {
        QTest::newRow(control) << QString::fromUtf8(name) << QString::fromUtf8(description) << QString::fromUtf8(caption);
    };
    row("Combo1", "串口号");
    // Captioned alike, told apart by name: the line's rate, the sensor's.
    row("Combo2", "串口波特率", "", "波特率");
    row("Combo3", "校验位");
    row("Combo4", "数据位");
    row("Combo5", "停止位");
    row("Picture2", "数据采集通讯状态指示");
    row("cmdCom", "打开串口");
    row("Command1", "关闭串口");
    row("txtCommand", "串口发送数据");
    row("txtState", "串口接收数据");
    row("lblErrCounter", "0", "成功接收计数");
    row("lblCounter", "0", "循环计数");
    row("txtStationID", "设备地址");
    row("txtFunID", "功能码");
    row("txtStartID", "超始地址");
    row("txtDataLength", "数据长度");
    row("txtSetID_0", "地址");
    row("cmdReadAdd", "读地址");
    row("txtValue_0", "温度值", "℃");
    row("txtValue_1", "湿度值", "%Rh");
    row("txtValue_2", "温度误差校准", "值范围为：-10.00到10.00");
    row("cmdSet_0", "设置 温度误差校准");
    row("txtValue_3", "湿度误差校准", "值范围为：-10.00到10.00");
    row("cmdSet_1", "设置 湿度误差校准");
    row("txtValue_4", "设备波特率", "值:2400,4800,9600,19200");
    row("cmdSet_2", "设置 设备波特率");
    row("txtTimerSet", "定时时长(ms)");
    row("comDoOnce", "单次");
    row("cmdOneM", "循环");
    row("cmdStopOnce", "停止");
}

void TestAccessibility::names()
{
    QFETCH(QString, name);
    QFETCH(QString, description);
    QFETCH(QString, caption);
    WindowFixture f;
    auto *w = f.w->findChild<QWidget *>(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(w);
    QVERIFY(w->isVisible());
    if (auto *combo = qobject_cast<QComboBox *>(w)) {
        // Each platform's readers have their own rule for a list, and Qt
        // follows it: on Linux (AT-SPI, as GTK does) its name is its current
        // text and the caption comes from the label relation; on Windows (UI
        // Automation) its name is the caption and the current text its value.
#ifdef Q_OS_WIN
        QCOMPARE(accessibleText(w, QAccessible::Name), name);
        QCOMPARE(accessibleText(w, QAccessible::Value), combo->currentText());
#else
        QCOMPARE(accessibleText(w, QAccessible::Name), combo->currentText());
#endif
        QVERIFY2(labelledBy(w).contains(caption.isEmpty() ? name : caption), qPrintable(labelledBy(w).join(u'|')));
        // Its field, where the focus and the typing go, is named after the caption.
        QCOMPARE(accessibleText(combo->lineEdit(), QAccessible::Name), name);
    } else {
        QCOMPARE(accessibleText(w, QAccessible::Name), name);
    }
    if (!description.isEmpty())
        QCOMPARE(accessibleText(w, QAccessible::Description), description);
}

void TestAccessibility::everyVisibleControlIsNamed()
{
    WindowFixture f;
    QStringList names;
    for (QWidget *w : f.w->findChildren<QWidget *>()) {
        const QString id = w->objectName();
        // Lines are decoration; Qt's own parts (a list's field) belong to their control.
        if (id.isEmpty() || id.startsWith(QLatin1String("qt_")) || !w->isVisible()
            || qobject_cast<LineShape *>(w))
            continue;
        const QString name = accessibleText(w, QAccessible::Name);
        QVERIFY2(!name.trimmed().isEmpty(), qPrintable(id));
        if (w->focusPolicy() & Qt::TabFocus)
            names << name;
    }
    // A reader can tell every control from the others, in its group box and
    // across them.
    QStringList unique = names;
    unique.removeDuplicates();
    QCOMPARE(unique, names);
}

void TestAccessibility::tabFollowsReadingOrder()
{
    const QStringList order{
        "Combo1", "Combo2", "Combo3", "Combo4", "Combo5", "cmdCom", "Command1", "txtCommand",
        "txtState",
        "txtStationID", "txtFunID", "txtStartID", "txtDataLength",
        "txtSetID_0", "cmdReadAdd",
        "txtValue_0", "txtValue_1", "txtValue_2", "cmdSet_0", "txtValue_3", "cmdSet_1",
        "txtValue_4", "cmdSet_2", "txtTimerSet", "comDoOnce", "cmdOneM", "cmdStopOnce"};
    WindowFixture f;
    QVERIFY(activate(f.w.get()));
    f.ui().Combo1->setFocus(Qt::TabFocusReason);

    QStringList forward{focusedControl()};
    for (int i = 0; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        forward << focusedControl();
    }
    QCOMPARE(forward, order + QStringList{order.first()}); // and round again
    // Tab leaves the hex boxes instead of going into their text.
    QCOMPARE(f.ui().txtCommand->toPlainText(), QString());

    QStringList backward;
    for (int i = 0; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        backward.prepend(focusedControl());
    }
    QCOMPARE(backward, order);
}

void TestAccessibility::keyPressesButton_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");
    QTest::addColumn<Before>("before");
    auto row = [](const char *tag, const char *button, Qt::Key key, Before before = Before::Nothing) {
        QTest::newRow(tag) << QString::fromLatin1(button) << int(key) << before;
    };
    row("cmdCom space", "cmdCom", Qt::Key_Space);
    row("cmdCom return", "cmdCom", Qt::Key_Return);
    row("Command1 enter", "Command1", Qt::Key_Enter);
    row("cmdReadAdd space", "cmdReadAdd", Qt::Key_Space);
    row("cmdSet_0 return", "cmdSet_0", Qt::Key_Return);
    row("cmdSet_1 space", "cmdSet_1", Qt::Key_Space);
    row("cmdSet_2 enter", "cmdSet_2", Qt::Key_Enter); // "0" is no baud rate: a message
    row("comDoOnce space", "comDoOnce", Qt::Key_Space);
    row("comDoOnce return", "comDoOnce", Qt::Key_Return);
    row("cmdOneM enter", "cmdOneM", Qt::Key_Enter);
    row("cmdStopOnce space", "cmdStopOnce", Qt::Key_Space, Before::Polling);
}

void TestAccessibility::keyPressesButton()
{
    QFETCH(QString, button);
    QFETCH(int, key);
    QFETCH(Before, before);

    // The same press by mouse and by keyboard, on two windows in the same state.
    auto prepare = [&](WindowFixture &f) {
        if (before == Before::Polling)
            f.click(f.ui().cmdOneM);
        return f.w->findChild<QPushButton *>(button);
    };
    WindowFixture clicked;
    QPushButton *target = prepare(clicked);
    QVERIFY(target);
    const QStringList unpressed = effects(clicked);
    clicked.click(target);
    const QStringList byMouse = effects(clicked);
    QVERIFY2(byMouse != unpressed, "the click itself changed nothing");

    WindowFixture keyed;
    target = prepare(keyed);
    QVERIFY(activate(keyed.w.get()));
    target->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), target);
    QTest::keyClick(target, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    QCOMPARE(effects(keyed), byMouse);
}

void TestAccessibility::lampColourIsDescribed()
{
    WindowFixture f;
    QWidget *lamp = f.ui().Picture2;
    QCOMPARE(f.w->lamp(), frmMain::Lamp::Red);
    QCOMPARE(accessibleText(lamp, QAccessible::Description), QStringLiteral("红色"));

    f.click(f.ui().comDoOnce); // port open: the request goes out
    QCOMPARE(f.w->lamp(), frmMain::Lamp::Yellow);
    QCOMPARE(accessibleText(lamp, QAccessible::Description), QStringLiteral("黄色"));

    f.comm->deliver(QByteArray::fromHex("01030A0A2816A8000000002580494B"));
    QCOMPARE(f.w->lamp(), frmMain::Lamp::Green);
    QCOMPARE(accessibleText(lamp, QAccessible::Description), QStringLiteral("绿色"));

    f.click(f.ui().Command1);
    QCOMPARE(f.w->lamp(), frmMain::Lamp::Red);
    QCOMPARE(accessibleText(lamp, QAccessible::Description), QStringLiteral("红色"));
}

// Rows 5 to 7, the new address and its 执行: nothing to say, nothing to
// work, whether pressed through the accessibility interface or clicked.
void TestAccessibility::hiddenControlsAreSilent_data()
{
    QTest::addColumn<QString>("control");
    for (const char *name : {"txtValue_5", "txtValue_6", "txtValue_7", "cmdSet_3", "cmdSet_4", "cmdSet_5",
                             "lblDanWei_12", "lblDanWei_9", "lblDanWei_11", "Label2_2", "Label2_6", "Label2_0",
                             "txtSetID_1", "cmdChangeID"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestAccessibility::hiddenControlsAreSilent()
{
    QFETCH(QString, control);
    WindowFixture f;
    // An entry the change would take, were it worked.
    f.ui().txtSetID[1]->setText(QStringLiteral("7"));
    f.ui().txtValue[5]->setText(QStringLiteral("2"));
    auto *w = f.w->findChild<QWidget *>(control);
    QVERIFY(w);
    QVERIFY(w->isHidden());
    QVERIFY(!w->isEnabled());
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
    QVERIFY(iface);
    for (QAccessible::Text t : {QAccessible::Name, QAccessible::Description, QAccessible::Value, QAccessible::Help})
        QCOMPARE(iface->text(t), QString());
    QVERIFY(iface->state().invisible);
    QVERIFY(iface->state().disabled);
    QVERIFY(!iface->state().focusable);
    QVERIFY(iface->relations().isEmpty());
    QVERIFY(!iface->textInterface() && !iface->editableTextInterface() && !iface->valueInterface());
    f.comm->clearRecord();
    if (QAccessibleActionInterface *actions = iface->actionInterface()) {
        QCOMPARE(actions->actionNames(), QStringList());
        actions->doAction(QAccessibleActionInterface::pressAction());
    }
    if (auto *button = qobject_cast<QAbstractButton *>(w))
        button->click();
    QVERIFY2(f.sent().isEmpty(), qPrintable(f.sent().join(u'|')));
    QVERIFY(f.boxes.shown.isEmpty());
}

// The lines only decorate: Qt would name them after their group box.
void TestAccessibility::linesAreNotNamed()
{
    WindowFixture f;
    const QList<LineShape *> lines = f.w->findChildren<LineShape *>();
    QCOMPARE(lines.size(), 2);
    for (LineShape *line : lines) {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(line);
        QVERIFY(iface);
        QCOMPARE(iface->role(), QAccessible::Separator);
        QCOMPARE(iface->text(QAccessible::Name), QString());
        QCOMPARE(iface->text(QAccessible::Description), QString());
    }
}

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
