// The floor for start-up and memory: a bare Qt window with one Chinese label.
#include <QApplication>
#include <QLabel>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("温湿度传感器"));
    label.setWindowTitle(QStringLiteral("bench-floor"));
    label.resize(200, 60);
    label.show();
    return app.exec();
}
