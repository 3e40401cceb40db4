#include "register_notes.h"

#include <QLabel>
#include <QStringList>
#include <cmath>

#include "form_view.h"
#include "ht7250.h"
#include "reply.h"

namespace form {

namespace {

QString asShown(const ht7250::Register &r, float value)
{
    return QString::fromStdString(modbus::formatScaled(std::lround(double(value) * double(r.scale)), r.scale));
}

} // namespace

void fillRegisterNotes(QWidget &form)
{
    for (int row = 0; row < ht7250::NamedRegisters && row < ValueRows; ++row) {
        const ht7250::Register &r = ht7250::Registers[row];
        QLabel *note = control<QLabel>(form, RowNotes[row]);
        switch (r.writeRegister == ht7250::NotWritten ? ht7250::Allowed::Any : r.allowed) {
        case ht7250::Allowed::Any:
            note->setText(note->text().arg(QString::fromUtf8(r.unit)));
            break;
        case ht7250::Allowed::Span:
            note->setText(note->text().arg(asShown(r, r.lowest), asShown(r, r.highest)));
            break;
        case ht7250::Allowed::Rate: {
            QStringList rates;
            for (int rate : ht7250::Rates)
                rates << QString::number(rate);
            note->setText(note->text().arg(rates.join(QLatin1Char(','))));
            break;
        }
        }
    }
}

} // namespace form
