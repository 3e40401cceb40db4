// Cyclic polling: start, stop and the tick.
#include "field_number.h"
#include "frmmain.h"

using form::Entry;

void frmMain::cmdOneM_Click()
{
    view_.setRequestCount(1);
    view_.setEventCount(1);
    CommEventCount = 1;
    tickRefusal_.clear(); // a fresh start says again what is wrong

    const auto entry = fieldNumber(view_.entry(Entry::Interval));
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
    if (!fieldNumber(view_.entry(Entry::Length)))
        view_.setEntry(Entry::Length, QStringLiteral("1"));
    if (view_.requestCount() > 65535) {
        // Both counters restart together, or the counter test would hold
        // every read back until the request counter caught up.
        view_.setRequestCount(0);
        view_.setEventCount(0);
        CommEventCount = 0;
    }
    if (PollEnabled)
        singleRead(true);
}
