#pragma once
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <memory>

#include "form_view.h"
#include "frames.h"
#include "ht7250.h"
#include "message_boxes.h"
#include "reply_wait.h"
#include "serial_control.h"

class QComboBox;
namespace Ui { class frmMain; }

// The tool's one window: its controls, the state of the run, and one
// handler per control event. The handlers live in this folder, a file each
// subsystem: port handling, single read, receive, polling, parameter write,
// address, start-up, and the one road every request leaves by. The form is
// this class's own: those files read and change it through its view.
class frmMain : public QWidget
{
    Q_OBJECT
public:
    using Lamp = form::Lamp;

    // Runs the load steps before it returns; the window is then ready to show.
    frmMain(std::unique_ptr<SerialControl> comm, MessageBoxes &boxes, QWidget *parent = nullptr);
    ~frmMain() override;

    // The form alone as Designer holds it, made on `form`: every control
    // shown, with neither the window's look nor its logic.
    static void setUpBareForm(QWidget &form);

    // State of the run. Public so tests can set up a case directly.
    std::int16_t CommNum = 0;
    std::int16_t CommRate = 0;
    std::uint8_t HiByte = 0;  // CRC low-order byte: it travels first
    std::uint8_t LoByte = 0;  // CRC high-order byte
    bool PollEnabled = false;
    QString CmdText;
    std::int16_t ReplyMode = ht7250::reply::None;
    std::int16_t ReplyLength = 0;
    std::int32_t CommEventCount = 0;

    QTimer Timer2;
    SerialControl &MSComm1;

    Lamp lamp() const;

    // Event handlers.
    void Form_Load();
    void cmdCom_Click();
    void Command1_Click();
    void Combo1_Click();
    void Combo2_Click();
    void comDoOnce_Click();
    void cmdOneM_Click();
    void cmdStopOnce_Click();
    void Timer2_Timer();
    void cmdSet_Click(int index);
    void cmdReadAdd_Click();
    void cmdChangeID_Click();
    void MSComm1_OnComm();

    void OpenOnComm();
    void Crc16(const modbus::Frame &cmdstring, std::int16_t j);

    // Sets a list's chosen position and runs its choice handler inside the call.
    void chooseItem(QComboBox *combo, int index);

private:
    // What differs between the requests. The single read has tested the
    // port and lit the lamp already, and writes its frame before it shows the
    // text; the others empty the reply box, show the text, then test the port.
    enum class Kind { SingleRead, Service };
    struct Request {
        Kind kind;
        std::int16_t replyMode;
        std::int16_t threshold;
    };
    void sendRequest(modbus::Frame frame, Request request);
    void showRequestText(const QString &text);
    void connectControls();
    void fixLists();
    void choose(form::List list, int index);
    void setLamp(Lamp colour);
    // The open button's one message, also for a rate choice that reopens.
    void showOpenFailed();
    void showMessage(const QString &text, const QString &title = {},
                     MessageBoxes::Icon icon = MessageBoxes::Icon::None);
    QString settingsText() const;
    void singleRead(bool fromTick);
    // The awaited reply, whole: its values or its address into the fields.
    void decodeReply(const std::uint8_t *b, std::size_t n);
    // Receive side armed afresh: nothing gathered counts any more.
    void armReceive(int threshold);
    void refreshPortTips();

    std::unique_ptr<Ui::frmMain> ui;
    std::unique_ptr<SerialControl> comm_;
    MessageBoxes &boxes_;
    form::View view_;
    ReplyWait wait_;
    int openBoxes_ = 0; // message boxes open now
    QString tickRefusal_; // the message a polling tick showed for a field still wrong
};
