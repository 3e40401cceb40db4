#include "tool_style.h"

#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOption>
#include <QScreen>
#include <QStyleFactory>
#include <QWidget>
#include <algorithm>

void prepareToolPlatform()
{
    // On X11, after a frame handed over in shared memory, the next one that
    // paints the same place first waits for a round trip to the server. Both
    // frames of every exchange paint the lamp and the reply box, so every
    // frame cost two threads a wake-up. The few kilobytes of a frame go
    // through the socket instead, with nothing to wait for. Other platforms
    // do not read the variable; one the user set is left as it is.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
#ifdef Q_OS_WIN
    // Qt's FreeType engine rather than GDI, which rounds every advance to a
    // whole pixel: the texts then take the room they take on Linux, where
    // the form's fixed geometry is checked (useToolStyle sets the hinting).
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "windows:fontengine=freetype");
#endif
}

namespace {

// The classic style draws a field's sunken frame in lines one device pixel
// wide: above 100 % they leave rows of the frame unpainted, and the fields,
// which paint their whole box (form_look.cpp), would show there whatever
// was painted before, black as a rule. The panel fills its box first.
class ToolStyle : public QProxyStyle
{
public:
    ToolStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Windows"))) {}
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        if (element == PE_PanelLineEdit)
            painter->fillRect(option->rect, option->palette.window());
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
};

} // namespace

void useToolStyle()
{
    // One look on every desktop, the classic one of a bench tool; the window
    // sets its own palette. (Fusion shades group-box insides off the grey.)
    QApplication::setStyle(new ToolStyle);
#ifdef Q_OS_WIN
    // The form's face is Linux's; where Windows lacks it, Windows's own
    // Simplified Chinese faces take its place, not whatever CJK face Qt's
    // fallback meets first for the user's locale: SimSun, the face the
    // form's fixed geometry was drawn for, then YaHei.
    QFont::insertSubstitutions(QStringLiteral("Noto Sans CJK SC"),
                               {QStringLiteral("SimSun"), QStringLiteral("Microsoft YaHei")});
    // FreeType draws the texts there (prepareToolPlatform), hinted vertically
    // only as on Linux, so each advance keeps its fraction: the captions are
    // measured that way, and whole-pixel advances push "COM10" out of its list.
    QFont font = QApplication::font();
    font.setHintingPreference(QFont::PreferVerticalHinting);
    QApplication::setFont(font);
#endif
}

void setUpToolApplication()
{
    QApplication::setApplicationName(QStringLiteral("ht7250-tool"));
    // Lets a Wayland desktop match the window to its launcher entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("ht7250-tool"));
    useToolStyle();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/images/ht7250-tool.xpm")));
}

QPoint centredPlacement(const QRect &available, const QSize &size)
{
    const QPoint centred = available.center() - QRect(QPoint(), size).center();
    return {std::max(centred.x(), available.left()), std::max(centred.y(), available.top())};
}

void showToolWindow(QWidget &window)
{
    // Message boxes are windows of their own and take no palette from the
    // main window; on a dark desktop they should stay grey as well.
    QApplication::setPalette(window.palette());
    if (const QScreen *screen = window.screen())
        window.move(centredPlacement(screen->availableGeometry(), window.size()));
    window.show();
}
