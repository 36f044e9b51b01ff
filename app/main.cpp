#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName("Tarnwick");
    QMainWindow window;
    window.setWindowTitle("TARNWICK");
    window.show();
    return QApplication::exec();
}
