#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setOrganizationName("Halvorine");
    app.setApplicationName("Talvex");
    QMainWindow window;
    window.setWindowTitle("TALVEX");
    window.resize(1024, 720);
    window.show();
    return app.exec();
}
