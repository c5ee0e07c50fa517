#include "app/shell/Application.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication qt(argc, argv);
    quillon::app::Application application(qt);
    return application.run();
}
