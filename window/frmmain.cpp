#include "frmmain.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include "accessibility.h"
#include "form_look.h"
#include "register_notes.h"
#include "system_ports.h"
#include "ui_frmmain.h"

namespace {

// Typing into a list's field does nothing, however the typing ends. The
// list picks the item matching its field's text when editing finishes, on
// Return or on losing the focus (a click elsewhere, Tab, another window,
// its own list dropping down), so Return is swallowed and the field shows
// the item in force again before the focus leaves. The list forwards its
// focus and keys to its field directly, past any filter there: this one
// sits on the list.
class TypedTextPicksNothing : public QObject
{
public:
    explicit TypedTextPicksNothing(QComboBox *combo) : QObject(combo), combo_(combo) {}
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter)
                return true;
            break;
        }
        case QEvent::FocusOut:
            if (QLineEdit *field = combo_->lineEdit())
                field->setText(combo_->itemText(combo_->currentIndex()));
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QComboBox *combo_;
};

// A wheel step changes a list only while the list has the keyboard focus, as
// on Windows; Qt hands it to the list under the pointer, which would switch
// the port or the rate under a passing mouse.
class WheelNeedsFocus : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Wheel && !static_cast<QWidget *>(watched)->hasFocus()) {
            event->ignore();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

// Refreshes the port list's tool tips whenever the list drops down, so a
// freshly plugged adapter shows where it landed.
class OnShow : public QObject
{
public:
    OnShow(QObject *parent, std::function<void()> f) : QObject(parent), f_(std::move(f)) {}
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            f_();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> f_;
};

// The form's widgets made on the window, their notes from the register
// table, then the look, before the view looks its controls up.
QWidget &builtForm(QWidget &window, Ui::frmMain &ui)
{
    ui.setupUi(&window);
    form::fillRegisterNotes(window);
    applyFormLook(window);
    return window;
}

} // namespace

frmMain::frmMain(std::unique_ptr<SerialControl> comm, MessageBoxes &boxes, QWidget *parent)
    : QWidget(parent), MSComm1(*comm), ui(std::make_unique<Ui::frmMain>()),
      comm_(std::move(comm)), boxes_(boxes), view_(builtForm(*this, *ui))
{
    fixLists();
    connectControls();
    makeAccessible(*this, view_);
    Form_Load();
}

frmMain::~frmMain() = default;

void frmMain::setUpBareForm(QWidget &form)
{
    Ui::frmMain().setupUi(&form);
    form::fillRegisterNotes(form);
}

void frmMain::fixLists()
{
    for (QComboBox *combo : {ui->Combo1, ui->Combo2, ui->Combo3, ui->Combo4, ui->Combo5}) {
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->setCompleter(nullptr);
        combo->setFocusPolicy(Qt::StrongFocus); // not WheelFocus: a wheel step gives no focus
        combo->installEventFilter(new WheelNeedsFocus(combo));
        if (QLineEdit *field = combo->lineEdit()) {
            auto *filter = new TypedTextPicksNothing(combo);
            combo->installEventFilter(filter);
            field->installEventFilter(filter); // what is sent to the field itself
        }
    }
    // Only an open list shows its items' tips, so the scan of the system's
    // ports waits for that rather than delaying the window at start-up.
    ui->Combo1->view()->installEventFilter(new OnShow(ui->Combo1, [this] { refreshPortTips(); }));
}

void frmMain::connectControls()
{
    connect(ui->cmdCom, &QPushButton::clicked, this, &frmMain::cmdCom_Click);
    connect(ui->Command1, &QPushButton::clicked, this, &frmMain::Command1_Click);
    connect(ui->Combo1, &QComboBox::activated, this, &frmMain::Combo1_Click);
    connect(ui->Combo2, &QComboBox::activated, this, &frmMain::Combo2_Click);
    connect(ui->comDoOnce, &QPushButton::clicked, this, &frmMain::comDoOnce_Click);
    connect(ui->cmdOneM, &QPushButton::clicked, this, &frmMain::cmdOneM_Click);
    connect(ui->cmdStopOnce, &QPushButton::clicked, this, &frmMain::cmdStopOnce_Click);
    connect(&Timer2, &QTimer::timeout, this, &frmMain::Timer2_Timer);
    QPushButton *const cmdSet[] = {ui->cmdSet_0, ui->cmdSet_1, ui->cmdSet_2,
                                   ui->cmdSet_3, ui->cmdSet_4, ui->cmdSet_5};
    static_assert(std::size(cmdSet) == ht7250::ParameterButtons);
    for (int i = 0; i < int(std::size(cmdSet)); ++i)
        connect(cmdSet[i], &QPushButton::clicked, this, [this, i] { cmdSet_Click(i); });
    connect(ui->cmdReadAdd, &QPushButton::clicked, this, &frmMain::cmdReadAdd_Click);
    connect(ui->cmdChangeID, &QPushButton::clicked, this, &frmMain::cmdChangeID_Click);
    MSComm1.setOnComm([this] { MSComm1_OnComm(); });
}

void frmMain::refreshPortTips()
{
    const QList<ComDevice> devices = comDevices(ui->Combo1->count());
    for (int i = 0; i < devices.size(); ++i) {
        const ComDevice &d = devices[i];
        ui->Combo1->setItemData(i, d.shown.isEmpty() ? tr("此电脑上没有对应的串口设备")
                                   : d.present       ? d.shown
                                                     : tr("%1（设备不存在）").arg(d.shown),
                                Qt::ToolTipRole);
    }
}

void frmMain::chooseItem(QComboBox *combo, int index)
{
    if (combo == ui->Combo1)
        choose(form::List::Port, index);
    else if (combo == ui->Combo2)
        choose(form::List::Rate, index);
    else
        combo->setCurrentIndex(index);
}

void frmMain::choose(form::List list, int index)
{
    (list == form::List::Port ? ui->Combo1 : ui->Combo2)->setCurrentIndex(index);
    if (list == form::List::Port)
        Combo1_Click();
    else
        Combo2_Click();
}

void frmMain::setLamp(Lamp colour) { view_.setLamp(colour); }

frmMain::Lamp frmMain::lamp() const { return view_.lamp(); }

void frmMain::showMessage(const QString &text, const QString &title, MessageBoxes::Icon icon)
{
    // While a box is open its event loop keeps the polling timer ticking.
    ++openBoxes_;
    boxes_.show(this, text, title, icon);
    --openBoxes_;
}
