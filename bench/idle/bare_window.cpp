// The floor for the idle benchmark: a plain Qt Quick window showing the QML file it is given.
#include <QGuiApplication>
#include <QQmlApplicationEngine>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.load(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[argc - 1])));
    return engine.rootObjects().isEmpty() ? 1 : app.exec();
}
