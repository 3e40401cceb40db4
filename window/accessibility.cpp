#include "accessibility.h"

#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>

#include "form_look.h"
#include "form_view.h"
#include "line_shape.h"

namespace {

using form::Lamp;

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

QString colourName(Lamp lamp)
{
    switch (lamp) {
    case Lamp::Green: return QCoreApplication::translate("frmMain", "绿色");
    case Lamp::Yellow: return QCoreApplication::translate("frmMain", "黄色");
    case Lamp::Red: break;
    }
    return QCoreApplication::translate("frmMain", "红色");
}

// The lamp speaks only through its colour; raising an image is the one thing
// that changes it, so its description follows every raise.
class LampDescription : public QObject
{
public:
    LampDescription(const form::View &view, QWidget *lamp) : QObject(lamp), view_(view), lamp_(lamp)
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
    void update() { lamp_->setAccessibleDescription(colourName(view_.lamp())); }
    const form::View &view_;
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

void makeAccessible(QWidget &form, const form::View &view)
{
    using form::control;
    auto label = [&form](const char *name) { return control<QLabel>(form, name); };
    auto widget = [&form](const char *name) { return control<QWidget>(form, name); };
    auto field = [&form](const QString &name) {
        return control<QLineEdit>(form, name.toLatin1().constData());
    };
    auto button = [&form](const QString &name) {
        return control<QPushButton>(form, name.toLatin1().constData());
    };

    for (QWidget *w : neverShown(form))
        silence(w, QAccessible::NoRole);
    for (LineShape *line : form.findChildren<LineShape *>())
        silence(line, QAccessible::Separator);

    nameAfter(widget("Combo1"), label("Label3"));
    // Two controls are captioned 波特率: the line's rate and the sensor's setting.
    nameAfter(widget("Combo2"), label("Label5_2"), QCoreApplication::translate("frmMain", "串口波特率"));
    nameAfter(widget("Combo3"), label("Label5_0"));
    nameAfter(widget("Combo4"), label("Label5_1"));
    nameAfter(widget("Combo5"), label("Label5_3"));
    nameAfter(widget("txtCommand"), label("Label7"));
    nameAfter(widget("txtState"), label("Label1_0"));
    nameAfter(widget("txtStationID"), label("Label8_0"));
    nameAfter(widget("txtFunID"), label("Label8_3"));
    nameAfter(widget("txtStartID"), label("Label8_1"));
    nameAfter(widget("txtDataLength"), label("Label8_2"));
    nameAfter(widget("txtSetID_0"), label("Label2_7"));
    nameAfter(widget("txtTimerSet"), label("Label8_4"));
    // The counters' text is their value; what they count goes in the description.
    label("lblErrCounter")->setAccessibleDescription(QCoreApplication::translate("frmMain", "成功接收计数"));
    label("lblCounter")->setAccessibleDescription(QCoreApplication::translate("frmMain", "循环计数"));

    // Each value row: caption, field, then a unit or a range hint.
    const std::array<QLabel *, form::ValueRows> rowCaption{
        label("lblDanWei_2"), label("lblDanWei_1"), label("lblDanWei_6"),  label("lblDanWei_5"),
        label("lblDanWei_7"), label("lblDanWei_12"), label("lblDanWei_9"), label("lblDanWei_11")};
    std::array<QLabel *, form::ValueRows> rowNote{};
    for (std::size_t row = 0; row < rowNote.size(); ++row)
        rowNote[row] = label(form::RowNotes[row]);
    std::array<QLineEdit *, form::ValueRows> txtValue{};
    for (int row = 0; row < form::ValueRows; ++row)
        txtValue[std::size_t(row)] = field(QStringLiteral("txtValue_%1").arg(row));
    for (std::size_t row = 0; row < rowCaption.size(); ++row) {
        if (txtValue[row]->isHidden())
            continue;
        nameAfter(txtValue[row], rowCaption[row], row == 4 ? QCoreApplication::translate("frmMain", "设备波特率") : QString());
        txtValue[row]->setAccessibleDescription(rowNote[row]->text());
    }
    // Three buttons say 设置; the row's field tells them apart.
    std::array<QPushButton *, form::ValueRows - 2> cmdSet{};
    for (std::size_t i = 0; i < cmdSet.size(); ++i) {
        cmdSet[i] = button(QStringLiteral("cmdSet_%1").arg(i));
        if (!cmdSet[i]->isHidden())
            cmdSet[i]->setAccessibleName(cmdSet[i]->text() + QLatin1Char(' ')
                                         + txtValue[i + 2]->accessibleName());
    }

    QLabel *const images[] = {label("imgConnected"), label("ImgYellow"), label("imgNotConnected")};
    QWidget *const lampBox = widget("Picture2");
    lampBox->setAccessibleName(images[2]->toolTip());
    for (QLabel *image : images)
        image->setAccessibleName(images[2]->toolTip());
    auto *lampDescription = new LampDescription(view, lampBox);
    for (QLabel *image : images)
        image->installEventFilter(lampDescription);

    // The hex boxes are single fields to the user: Tab leaves them.
    for (const char *box : {"txtCommand", "txtState"})
        control<QPlainTextEdit>(form, box)->setTabChangesFocus(true);

    // Reading order: the left group top to bottom, then the right groups top
    // to bottom, left to right in each row. Hidden controls keep their place.
    QWidget *const order[] = {
        widget("Combo1"), widget("Combo2"), widget("Combo3"), widget("Combo4"), widget("Combo5"),
        widget("cmdCom"), widget("Command1"),
        widget("txtCommand"), widget("txtState"),
        widget("txtStationID"), widget("txtFunID"), widget("txtStartID"), widget("txtDataLength"),
        widget("txtSetID_0"), widget("txtSetID_1"), widget("cmdChangeID"), widget("cmdReadAdd"),
        txtValue[0], txtValue[1],
        txtValue[2], cmdSet[0], txtValue[3], cmdSet[1],
        txtValue[4], cmdSet[2], txtValue[5], cmdSet[3],
        txtValue[6], cmdSet[4], txtValue[7], cmdSet[5],
        widget("txtTimerSet"), widget("comDoOnce"), widget("cmdOneM"), widget("cmdStopOnce"),
    };
    for (std::size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);

    // Outside a dialog a button takes only Space; autoDefault adds Return and Enter.
    for (QPushButton *b : form.findChildren<QPushButton *>())
        b->setAutoDefault(true);
}
