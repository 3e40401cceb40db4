// Cyclic polling: start, stop and the tick.
#include <QLineEdit>

#include "field_number.h"
#include "frmmain.h"
#include "ui_frmmain.h"

void frmMain::cmdOneM_Click()
{
    ui->lblCounter->setText(QStringLiteral("1"));
    ui->lblErrCounter->setText(QStringLiteral("1"));
    CommEventCount = 1;
    tickRefusal_.clear(); // a fresh start says again what is wrong

    const auto entry = fieldNumber(ui->txtTimerSet->text());
    if (!entry)
        return showMessage(tr("你输入的定时时长格式有误，应该为数字，值范围为100-60000!"));
    if (!input::wholeInRange(input::roundDown(*entry), 50, 60000))
        return showMessage(tr("你输入的定时时长格式有误，应该为数字，值范围为50-60000!"));
    PollEnabled = true;
    // 60000.7 passes the test above and ticks every 60001 ms.
    Timer2.start(int(input::roundHalfEven(*entry)));
}

void frmMain::cmdStopOnce_Click() { Timer2.stop(); }

void frmMain::Timer2_Timer()
{
    if (openBoxes_ > 0) // a box is waiting for the user; do not stack another
        return;
    if (!fieldNumber(ui->txtDataLength->text()))
        ui->txtDataLength->setText(QStringLiteral("1"));
    if (ui->lblCounter->text().toLongLong() > 65535) {
        // Both counters restart together, or the counter test would hold
        // every read back until the request counter caught up.
        ui->lblCounter->setText(QStringLiteral("0"));
        ui->lblErrCounter->setText(QStringLiteral("0"));
        CommEventCount = 0;
    }
    if (PollEnabled)
        singleRead(true);
}
