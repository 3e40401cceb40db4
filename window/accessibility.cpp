#include "accessibility.h"

#include <QAccessibleWidget>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>

#include "form_look.h"
#include "frmmain.h"
#include "line_shape.h"
#include "ui_frmmain.h"

namespace {

// "功 能 码" is spaced out to fill its box; a screen reader should say 功能码.
QString captionOf(const QLabel *label)
{
    static const QRegularExpression spacedHan(QStringLiteral("(?<=\\p{Han}) +(?=\\p{Han})"));
    return label->text().simplified().remove(spacedHan);
}

// `name` tells apart two controls whose captions read the same.
void nameAfter(QWidget *control, QLabel *caption, const QString &name = {})
{
    control->setAccessibleName(name.isEmpty() ? captionOf(caption) : name);
    caption->setBuddy(control);
    // On Linux Qt names a list after its current text, as GTK does, and gives
    // the caption through the label relation the buddy makes (on Windows the
    // name is the caption); the list's own field, where the focus and the
    // typing go, carries the caption as its name on both.
    if (auto *combo = qobject_cast<QComboBox *>(control); combo && combo->lineEdit())
        combo->lineEdit()->setAccessibleName(control->accessibleName());
}

QString colourName(frmMain::Lamp lamp)
{
    switch (lamp) {
    case frmMain::Lamp::Green: return QStringLiteral("绿色");
    case frmMain::Lamp::Yellow: return QStringLiteral("黄色");
    case frmMain::Lamp::Red: break;
    }
    return QStringLiteral("红色");
}

// The lamp speaks only through its colour; raising an image is the one thing
// that changes it, so its description follows every raise.
class LampDescription : public QObject
{
public:
    LampDescription(frmMain &window, QWidget *lamp) : QObject(lamp), window_(window), lamp_(lamp)
    {
        update();
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ZOrderChange)
            update();
        return QObject::eventFilter(watched, event);
    }

private:
    void update() { lamp_->setAccessibleDescription(colourName(window_.lamp())); }
    frmMain &window_;
    QWidget *lamp_;
};

// A control the user never sees, or a line that only decorates: nothing for
// an assistive tool to say or to work. Qt would give a hidden button its
// press and its name, and name a line after its group box.
class Silent : public QAccessibleWidget
{
public:
    Silent(QWidget *w, QAccessible::Role role) : QAccessibleWidget(w, role) {}
    QString text(QAccessible::Text) const override { return {}; }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.focusable = false;
        return s;
    }
    QList<std::pair<QAccessibleInterface *, QAccessible::Relation>>
    relations(QAccessible::Relation) const override
    {
        return {};
    }
    QStringList actionNames() const override { return {}; }
    void doAction(const QString &) override {}
};

// The role a silent object shows, kept on the object for the factory.
const char *const SilentRole = "ht7250SilentRole";

QAccessibleInterface *silentFactory(const QString &, QObject *object)
{
    const QVariant role = object->property(SilentRole);
    if (!role.isValid() || !object->isWidgetType())
        return nullptr;
    return new Silent(static_cast<QWidget *>(object), QAccessible::Role(role.toInt()));
}

void silence(QWidget *w, QAccessible::Role role)
{
    static bool installed = false;
    if (!installed) {
        QAccessible::installFactory(&silentFactory);
        installed = true;
    }
    w->setProperty(SilentRole, int(role));
    // Qt keeps the first interface it made for an object, and the form's
    // set-up made one already with each caption and state it set; the next
    // query makes the silent one. Nothing is shown yet that a reader knows.
    if (QAccessibleInterface *made = QAccessible::queryAccessibleInterface(w))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

} // namespace

void makeAccessible(frmMain &window)
{
    Ui::frmMain &ui = window.form();
    for (QWidget *w : neverShown(ui))
        silence(w, QAccessible::NoRole);
    for (LineShape *line : window.findChildren<LineShape *>())
        silence(line, QAccessible::Separator);

    nameAfter(ui.Combo1, ui.Label3);
    // Two controls are captioned 波特率: the line's rate and the sensor's setting.
    nameAfter(ui.Combo2, ui.Label5_2, QStringLiteral("串口波特率"));
    nameAfter(ui.Combo3, ui.Label5_0);
    nameAfter(ui.Combo4, ui.Label5_1);
    nameAfter(ui.Combo5, ui.Label5_3);
    nameAfter(ui.txtCommand, ui.Label7);
    nameAfter(ui.txtState, ui.Label1_0);
    nameAfter(ui.txtStationID, ui.Label8_0);
    nameAfter(ui.txtFunID, ui.Label8_3);
    nameAfter(ui.txtStartID, ui.Label8_1);
    nameAfter(ui.txtDataLength, ui.Label8_2);
    nameAfter(window.txtSetID[0], ui.Label2_7);
    nameAfter(ui.txtTimerSet, ui.Label8_4);
    // The counters' text is their value; what they count goes in the description.
    ui.lblErrCounter->setAccessibleDescription(QStringLiteral("成功接收计数"));
    ui.lblCounter->setAccessibleDescription(QStringLiteral("循环计数"));

    // Each value row: caption, field, then a unit or a range hint.
    const std::array<QLabel *, 8> rowCaption{ui.lblDanWei_2, ui.lblDanWei_1, ui.lblDanWei_6,
                                             ui.lblDanWei_5, ui.lblDanWei_7, ui.lblDanWei_12,
                                             ui.lblDanWei_9, ui.lblDanWei_11};
    const std::array<QLabel *, 8> rowNote{ui.lblDanWei_0, ui.lblDanWei_3, ui.Label2_4, ui.Label2_1,
                                          ui.Label2_3,    ui.Label2_2,    ui.Label2_6, ui.Label2_0};
    for (std::size_t row = 0; row < rowCaption.size(); ++row) {
        if (window.txtValue[row]->isHidden())
            continue;
        nameAfter(window.txtValue[row], rowCaption[row], row == 4 ? QStringLiteral("设备波特率") : QString());
        window.txtValue[row]->setAccessibleDescription(rowNote[row]->text());
    }
    // Three buttons say 设置; the row's field tells them apart.
    for (std::size_t i = 0; i < window.cmdSet.size(); ++i)
        if (!window.cmdSet[i]->isHidden())
            window.cmdSet[i]->setAccessibleName(window.cmdSet[i]->text() + QLatin1Char(' ')
                                                + window.txtValue[i + 2]->accessibleName());

    for (QWidget *lamp : std::initializer_list<QWidget *>{ui.Picture2, ui.imgConnected, ui.ImgYellow,
                                                          ui.imgNotConnected})
        lamp->setAccessibleName(ui.imgNotConnected->toolTip());
    auto *lampDescription = new LampDescription(window, ui.Picture2);
    for (QLabel *image : {ui.imgConnected, ui.ImgYellow, ui.imgNotConnected})
        image->installEventFilter(lampDescription);

    // The hex boxes are single fields to the user: Tab leaves them.
    ui.txtCommand->setTabChangesFocus(true);
    ui.txtState->setTabChangesFocus(true);

    // Reading order: the left group top to bottom, then the right groups top
    // to bottom, left to right in each row. Hidden controls keep their place.
    QWidget *const order[] = {
        ui.Combo1, ui.Combo2, ui.Combo3, ui.Combo4, ui.Combo5, ui.cmdCom, ui.Command1,
        ui.txtCommand, ui.txtState,
        ui.txtStationID, ui.txtFunID, ui.txtStartID, ui.txtDataLength,
        window.txtSetID[0], window.txtSetID[1], ui.cmdChangeID, ui.cmdReadAdd,
        window.txtValue[0], window.txtValue[1],
        window.txtValue[2], window.cmdSet[0], window.txtValue[3], window.cmdSet[1],
        window.txtValue[4], window.cmdSet[2], window.txtValue[5], window.cmdSet[3],
        window.txtValue[6], window.cmdSet[4], window.txtValue[7], window.cmdSet[5],
        ui.txtTimerSet, ui.comDoOnce, ui.cmdOneM, ui.cmdStopOnce,
    };
    for (std::size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);

    // Outside a dialog a button takes only Space; autoDefault adds Return and Enter.
    for (QPushButton *button : window.findChildren<QPushButton *>())
        button->setAutoDefault(true);
}
